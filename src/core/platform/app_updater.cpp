/*
 * PlainAppUpdater runs two kinds of check on top of fetchAvailableAppUpdate. scheduledCheck,
 * driven by timer_, offers each new version once through offer, and checkForUpdates opens the
 * download url through openUrl. Both keep a weak copy of alive_, so a check that finishes after
 * the updater is gone returns without touching it. appUpdater creates the process-wide instance on
 * first use unless setAppUpdater has installed one.
 */
#include "core/platform/app_updater.h"

#include "core/base/app_info.h"
#include "core/base/timing.h"

namespace oskro::platform {

PlainAppUpdater::PlainAppUpdater(QString version, QString buildNumber)
    : version_(std::move(version)), buildNumber_(std::move(buildNumber)) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { scheduledCheck(); });
}

void PlainAppUpdater::setFeedUrl(const QUrl& feed) { feed_ = feed; }

void PlainAppUpdater::setScheduledCheckInterval(std::chrono::seconds interval) {
  interval_ = interval;
  timing::start(timer_, std::chrono::duration_cast<std::chrono::milliseconds>(interval));
}

QCoro::Task<> PlainAppUpdater::scheduledCheck() {
  // checking_ keeps scheduled checks from overlapping when the timer fires while a slow fetch is
  // still waiting.
  if (checking_) co_return;
  checking_ = true;
  const std::weak_ptr<int> alive = alive_;
  QCoro::Task<std::optional<AppUpdateInfo>> fetching = fetchAvailableAppUpdate(feed_, version_, buildNumber_);
  const std::optional<AppUpdateInfo> found = co_await std::move(fetching);
  if (alive.expired()) co_return;
  checking_ = false;
  // Example: once version "1.5" has been offered, or marked through markOffered, every later check
  // skips it.
  if (!found || offered_.count(found->version)) co_return;
  offered_.insert(found->version);
  if (offer) offer(*found);
}

QCoro::Task<> PlainAppUpdater::checkForUpdates() {
  const std::weak_ptr<int> alive = alive_;
  QCoro::Task<std::optional<AppUpdateInfo>> fetching = fetchAvailableAppUpdate(feed_, version_, buildNumber_);
  const std::optional<AppUpdateInfo> found = co_await std::move(fetching);
  if (alive.expired()) co_return;
  if (!found || found->downloadUrl.isEmpty() || !openUrl) co_return;
  openUrl(found->downloadUrl);
}

namespace {
std::shared_ptr<AppUpdater>& current() {
  static std::shared_ptr<AppUpdater> updater;
  return updater;
}
}  // namespace

AppUpdater& appUpdater() {
  if (!current()) current() = std::make_shared<PlainAppUpdater>(AppInfo::version(), AppInfo::buildNumber());
  return *current();
}

void setAppUpdater(std::shared_ptr<AppUpdater> updater) { current() = std::move(updater); }

}  // namespace oskro::platform
