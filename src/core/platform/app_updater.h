#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "core/network/update_feed.h"

namespace oskro::platform {

// The platform's updater: it is given the feed and a check interval, checks on its own
// schedule, and on request checks now and leads the user from there.
class AppUpdater {
 public:
  virtual ~AppUpdater() = default;
  virtual void setFeedUrl(const QUrl& feed) = 0;
  virtual void setScheduledCheckInterval(std::chrono::seconds interval) = 0;
  virtual QCoro::Task<> checkForUpdates() = 0;
};

// The updater of this machine, which has no installer of its own: it asks the feed on its
// schedule and offers a version once (through `offer`); checking now opens the release's
// download address from the feed (through `openUrl`). Nothing is downloaded or run here.
class PlainAppUpdater : public AppUpdater {
 public:
  PlainAppUpdater(QString version, QString buildNumber);
  void setFeedUrl(const QUrl& feed) override;
  void setScheduledCheckInterval(std::chrono::seconds interval) override;
  QCoro::Task<> checkForUpdates() override;

  // Shows an update found on the schedule (the version has not been offered before).
  std::function<void(const AppUpdateInfo&)> offer;
  // Opens an http or https address in the browser.
  std::function<void(const QUrl&)> openUrl;
  // Notes a version as offered, so the schedule does not offer it again.
  void markOffered(const QString& version) { offered_.insert(version); }

  const QUrl& feedUrl() const { return feed_; }
  std::optional<std::chrono::seconds> scheduledInterval() const { return interval_; }
  bool scheduleRunning() const { return timer_.isActive(); }
  // Runs one scheduled check at once (what the timer runs).
  QCoro::Task<> scheduledCheck();

 private:
  QString version_;
  QString buildNumber_;
  QUrl feed_;
  std::optional<std::chrono::seconds> interval_;
  QTimer timer_;
  std::set<QString> offered_;
  bool checking_ = false;
  // Gone with this object: a check still on its way then touches nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The application's updater (a PlainAppUpdater for the running version until one is set).
AppUpdater& appUpdater();
void setAppUpdater(std::shared_ptr<AppUpdater> updater);

}  // namespace oskro::platform
