/*
 * Shows the update offer over the main window and runs the one start-up check. AppUpdateCheck
 * waits for its home widget's first Show event, then on the next event-loop turn runs
 * checkForAppUpdate. That coroutine configures the platform updater with the installation's feed
 * and an hourly schedule, fetches the feed, and, if the window is visible, asks through
 * UpdateAvailableDialog. A "yes" hands over to the updater's checkForUpdates. Scheduled checks
 * reuse the same dialog through offerScheduledUpdate, installed as the plain updater's offer
 * callback. Widgets and the check are held as QPointer and tested again after each await, since
 * any of them may be destroyed while a coroutine is suspended.
 */
#include "shell/presentation/update_check.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "components/dialogs/dialog_end.h"
#include "core/base/app_info.h"
#include "core/platform/app_updater.h"
#include "core/platform/platform.h"
#include "features/login/data/installation_settings.h"

namespace oskro {

namespace {

// Qt::PlainText stops Qt from guessing rich text, so markup in a feed title is shown literally;
// word wrap lets long text stay inside the dialog's 440-wide content.
QLabel* plainLabel(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// Joins version and build number, e.g. version "1.4.0" and build "87" give "1.4.0+87".
QString installedVersion() { return AppInfo::version() + QLatin1Char('+') + AppInfo::buildNumber(); }

// When the settings cannot be loaded, an empty host is passed on and appUpdateFeedUrl alone
// decides the feed.
QUrl installationFeed() {
  const auto settings = InstallationSettings::load();
  return appUpdateFeedUrl(settings ? settings->updateHost : QString());
}

// Does nothing off the desktop or for a null host; otherwise shows, raises and activates host's
// top-level window so the dialog that follows opens over a window in front.
void bringWindowForward(QWidget* host) {
  if (!isDesktop() || !host) return;
  QWidget* window = host->window();
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

// Only the "Install update" button calls accept(), and that is what showUpdateAvailableDialog
// reads as consent.
UpdateAvailableDialog::UpdateAvailableDialog(const AppUpdateInfo& info, const QString& installed, QWidget* parent)
    : ContentDialog(QStringLiteral("Update available"), parent) {
  setObjectName("updateAvailableDialog");
  setMaximumContentSize(440, 600);
  setMinimumWidth(360);
  auto* title = plainLabel(info.title, QStringLiteral("updateTitle"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  body()->addWidget(title);
  body()->addWidget(plainLabel(QStringLiteral("Installed: ") + installed, QStringLiteral("updateInstalled"), this));
  body()->addWidget(plainLabel(QStringLiteral("Available: ") + info.version, QStringLiteral("updateAvailable"), this));
  addButton(QStringLiteral("Later"), false, [this] { reject(); });
  addButton(QStringLiteral("Install update"), true, [this] { accept(); });
}

// A vanished host gives false without showing anything; the dialog is parented to the host's
// window, and open() shows it window-modal and returns at once.
QCoro::Task<bool> showUpdateAvailableDialog(QPointer<QWidget> host, AppUpdateInfo info) {
  if (!host) co_return false;
  QPointer<UpdateAvailableDialog> dialog = new UpdateAvailableDialog(info, installedVersion(), host->window());
  dialog->open();
  co_await untilDialogEnded(dialog);
  // The dialog may have been destroyed with its window while suspended; a vanished dialog counts
  // as "no".
  const bool install = dialog && dialog->result() == QDialog::Accepted;
  if (dialog) dialog->deleteLater();
  co_return install;
}

namespace {

// Scheduled offers skip a hidden or destroyed window, so no dialog appears over nothing; host is
// tested again after the dialog because it may close meanwhile.
QCoro::Task<> offerScheduledUpdate(QPointer<QWidget> host, AppUpdateInfo info) {
  if (!host || !host->isVisible()) co_return;
  bringWindowForward(host);
  QCoro::Task<bool> asking = showUpdateAvailableDialog(host, info);
  const bool install = co_await std::move(asking);
  if (!install || !host) co_return;
  bringWindowForward(host);
  co_await platform::appUpdater().checkForUpdates();
}

}  // namespace

QCoro::Task<> configureAppUpdater(QPointer<QWidget> host) {
  const QUrl feed = installationFeed();
  platform::AppUpdater& updater = platform::appUpdater();
  if (auto* plain = dynamic_cast<platform::PlainAppUpdater*>(&updater)) {
    // The lambda captures the QPointer, so an offer arriving after the window is gone returns at
    // once; the returned Task is not awaited.
    plain->offer = [host](const AppUpdateInfo& info) { offerScheduledUpdate(host, info); };
    plain->openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  }
  updater.setFeedUrl(feed);
  // Scheduled checks run every hour (3600 s).
  updater.setScheduledCheckInterval(std::chrono::seconds(3600));
  co_return;
}

// The check is a child of home, so it dies with the window; the filter is installed here, so the
// check must exist before the window is first shown or the first Show is missed.
AppUpdateCheck::AppUpdateCheck(QWidget* home) : QObject(home), home_(home) { home->installEventFilter(this); }

// scheduled_ lets only the first Show start the check, so later hide/show cycles do nothing;
// returning false lets every event reach the widget unchanged.
bool AppUpdateCheck::eventFilter(QObject* watched, QEvent* event) {
  if (watched == home_ && event->type() == QEvent::Show && !scheduled_) {
    scheduled_ = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] { checkForAppUpdate(this, home_); });
  }
  return false;
}

// Static and fed QPointers because this object may be destroyed across awaits; updateCheckDone_ is
// set before the first await, so a second call returns at once.
QCoro::Task<> AppUpdateCheck::checkForAppUpdate(QPointer<AppUpdateCheck> self, QPointer<QWidget> home) {
  if (!self || self->updateCheckDone_) co_return;
  self->updateCheckDone_ = true;
  try {
    QCoro::Task<> configuring = configureAppUpdater(home);
    co_await std::move(configuring);
    QCoro::Task<std::optional<AppUpdateInfo>> fetching =
        fetchAvailableAppUpdate(installationFeed(), AppInfo::version(), AppInfo::buildNumber());
    const std::optional<AppUpdateInfo> found = co_await std::move(fetching);
    if (found && home && home->isVisible()) {
      // The version is recorded on the plain updater before the user is asked.
      if (auto* plain = dynamic_cast<platform::PlainAppUpdater*>(&platform::appUpdater())) plain->markOffered(found->version);
      bringWindowForward(home);
      // Visibility is tested again after raising, because on non-desktop platforms
      // bringWindowForward does nothing.
      if (home && home->isVisible()) {
        QCoro::Task<bool> asking = showUpdateAvailableDialog(home, *found);
        const bool install = co_await std::move(asking);
        if (install && home) {
          bringWindowForward(home);
          co_await platform::appUpdater().checkForUpdates();
        }
      }
    }
  } catch (const std::exception&) {
    // The check never reaches the user.
  }
  // If the check was destroyed with its window, neither ended_ nor finished() follows; otherwise
  // both follow on every path, exception or not.
  if (!self) co_return;
  self->ended_ = true;
  emit self->finished();
}

}  // namespace oskro
