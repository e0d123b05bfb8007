#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "components/dialogs/content_dialog.h"
#include "core/network/update_feed.h"

namespace oskro {

// "Update available": the release's title, the installed and the available version, "Later"
// and "Install update". Texts from the feed are shown as plain text.
class UpdateAvailableDialog : public ContentDialog {
  Q_OBJECT
 public:
  UpdateAvailableDialog(const AppUpdateInfo& info, const QString& installed, QWidget* parent = nullptr);
};

// Gives the platform's updater the installation's feed and its hourly schedule; the plain
// updater of this machine offers what its schedule finds over `host`'s window.
QCoro::Task<> configureAppUpdater(QPointer<QWidget> host);

// Asks whether to install; true for "Install update".
QCoro::Task<bool> showUpdateAvailableDialog(QPointer<QWidget> host, AppUpdateInfo info);

// The main window's update check: once, after the window's first frame. Every failure ends it
// silently and the window works on.
class AppUpdateCheck : public QObject {
  Q_OBJECT
 public:
  explicit AppUpdateCheck(QWidget* home);
  bool updateCheckDone() const { return updateCheckDone_; }
  // The check has run to its end.
  bool checkEnded() const { return ended_; }

 signals:
  // The check has ended, whatever its outcome.
  void finished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static QCoro::Task<> checkForAppUpdate(QPointer<AppUpdateCheck> self, QPointer<QWidget> home);

  QPointer<QWidget> home_;
  bool updateCheckDone_ = false;
  bool scheduled_ = false;
  bool ended_ = false;
};

}  // namespace oskro
