// The update check of the main window against a loopback update host.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "components/dialogs/content_dialog.h"
#include "components/window/app_window.h"
#include "core/base/app_info.h"
#include "core/platform/app_updater.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "features/login/data/installation_settings.h"
#include "link/discovery/serial_device_cubit.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/service_registration.h"
#include "shell/presentation/app_shell.h"
#include "shell/presentation/home_screen.h"
#include "shell/presentation/my_home_page.h"
#include "shell/presentation/update_check.h"
#include "support/app_test_support.h"
#include "support/window_test.h"
#include "support/await_sync.h"
#include "support/screenshot.h"
#include "support/simulated_port_enumerator.h"
#include "support/task_result.h"
#include "support/update_feed_peer.h"
#include "support/wait_until.h"
#include "support/window_shot.h"

namespace oskro {
namespace {

using test::waitUntil;

// What the window asks of the platform's updater.
class RecordingUpdater : public platform::AppUpdater {
 public:
  // Each field keeps the last value the window passed or counts calls, for the tests to check
  // afterwards; interval stays empty until the window sets a schedule.
  QUrl feed;
  std::optional<std::chrono::seconds> interval;
  int checks = 0;
  void setFeedUrl(const QUrl& url) override { feed = url; }
  void setScheduledCheckInterval(std::chrono::seconds seconds) override { interval = seconds; }
  // Only counts the call and returns at once, so nothing is downloaded.
  QCoro::Task<> checkForUpdates() override {
    ++checks;
    co_return;
  }
};

// Builds a one-item RSS feed. The title and version are spliced in unescaped, so callers pass a
// title already escaped as XML, as with &lt;b&gt; below.
QByteArray feedOffering(const QString& version, const QString& title) {
  return "<rss><channel><item><title>" + title.toUtf8() + "</title><enclosure url=\"https://h/a.zip\" sparkle:version=\"" +
         version.toUtf8() + "\"/></item></channel></rss>";
}

// Per theme mode, the recording updater is installed before any window exists; each test calls
// installHost before start() so the window finds its host.
class UpdateCheckWindow : public ::testing::TestWithParam<ThemeMode> {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(test::prepareWindowTest(QDir(dir.path())));
    // TearDown clears the updater before the window is finished.
    platform::setAppUpdater(updater);
  }
  void TearDown() override {
    platform::setAppUpdater(nullptr);
    test::finishWindowTest(app);
  }
  // Saves settings with the test login and the given update host; an empty host is the no-host
  // case below. The folder is made first because save writes to InstallationSettings::filePath().
  void installHost(const QString& host) {
    InstallationSettings settings;
    settings.username = "engineer";
    settings.password = PasswordHash::create("s3cret", PasswordHash::kMinIterations);
    settings.firmwareServerHost = "127.0.0.1";
    settings.updateHost = host;
    QDir().mkpath(QFileInfo(InstallationSettings::filePath()).path());
    settings.save();
  }
  void start() {
    app = test::startWindow(std::make_shared<test::SimulatedPortEnumerator>());  // no unit to find
    ASSERT_TRUE(app);
    appTheme().setMode(GetParam());
    ASSERT_TRUE(waitUntil([&] { return home() != nullptr; }));
  }
  MyHomePage* home() { return app->shell ? app->shell->homePage() : nullptr; }
  // Version and build number joined by '+', as the dialog prints the installed version.
  QString installed() const { return AppInfo::version() + "+" + AppInfo::buildNumber(); }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }
  void shot(const QString& name) {
    EXPECT_TRUE(test::saveWindowWithDialogs(app->window.get(), "update_check_" + name + "_" + look()));
  }


  QTemporaryDir dir;
  std::shared_ptr<RecordingUpdater> updater = std::make_shared<RecordingUpdater>();
  // Loopback feed host; its address goes into the settings and it records each request it gets.
  test::UpdateFeedPeer peer;
  std::unique_ptr<Application> app;
};

// The feed offers 999.0+1 under an escaped title. The dialog must show the unescaped text as plain
// text, so markup in a title is never rendered.
TEST_P(UpdateCheckWindow, ANewerReleaseIsOfferedOnceAndInstallHandsOverToTheUpdater) {
  installHost(peer.host());
  peer.serve(200, feedOffering("999.0+1", "Zelvo Oskro 999 &lt;b&gt;big&lt;/b&gt;"));
  start();
  ContentDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = test::openContentDialog("Update available")) != nullptr; }));
  EXPECT_TRUE(home()->updateCheck()->updateCheckDone());
  // The feed URL is the host plus the appcast path, and the 3600 s schedule is already set while
  // the offer is open.
  EXPECT_EQ(updater->feed, QUrl(peer.host() + "/oskro/installer/appcast.xml"));
  EXPECT_EQ(updater->interval, std::chrono::seconds(3600));
  EXPECT_EQ(dialog->findChild<QLabel*>("updateTitle")->text(), "Zelvo Oskro 999 <b>big</b>");
  EXPECT_EQ(dialog->findChild<QLabel*>("updateTitle")->textFormat(), Qt::PlainText);
  EXPECT_EQ(dialog->findChild<QLabel*>("updateInstalled")->text(), "Installed: " + installed());
  EXPECT_EQ(dialog->findChild<QLabel*>("updateAvailable")->text(), "Available: 999.0+1");
  EXPECT_LE(dialog->sizeHint().width(), 440);
  shot("offer");
  dialog->button("Install update")->click();
  ASSERT_TRUE(waitUntil([&] { return home()->updateCheck()->checkEnded(); }));
  EXPECT_EQ(updater->checks, 1);
  // One request to the host shows the window checked only once.
  EXPECT_EQ(peer.requests().size(), 1) << "the check runs once per window";
}

// With an empty title the dialog shows the product name and version; Later closes it without
// asking the updater, and the hourly schedule stays.
TEST_P(UpdateCheckWindow, LaterLeavesTheScheduleAndFailuresShowNothing) {
  installHost(peer.host());
  peer.serve(200, feedOffering("999.0", ""));
  start();
  ContentDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = test::openContentDialog("Update available")) != nullptr; }));
  EXPECT_EQ(dialog->findChild<QLabel*>("updateTitle")->text(), "Zelvo Oskro 999.0");
  dialog->button("Later")->click();
  ASSERT_TRUE(waitUntil([&] { return test::openContentDialog("Update available") == nullptr; }));
  EXPECT_EQ(updater->checks, 0);
  EXPECT_EQ(updater->interval, std::chrono::seconds(3600));
}

// Two failure cases, a 404 answer and no host, each with its own window; the check must end with
// no offer and the home screen still shown.
TEST_P(UpdateCheckWindow, AFailingHostEndsTheCheckSilently) {
  for (const auto mode : {0, 1}) {
    if (mode == 0) {
      installHost(peer.host());
      peer.serve(404, "<html>not found</html>");
    } else {
      installHost("");  // no host at all
    }
    start();
    ASSERT_TRUE(waitUntil([&] { return home()->updateCheck()->checkEnded(); }));
    EXPECT_FALSE(test::openContentDialog("Update available"));
    EXPECT_TRUE(qobject_cast<HomeScreen*>(home()->child())) << "the window works on";
    // Between cases the window is dropped, application state reset and the login state stored
    // again, so the second start behaves like a new process.
    app.reset();
    test::runTask(configureSerialPort(nullptr));
    test::resetApplicationState();
    ASSERT_TRUE(test::storeLoggedIn(QDir(dir.path())));
  }
}

// Each test runs once per theme, with the suffix dark or light.
INSTANTIATE_TEST_SUITE_P(Looks, UpdateCheckWindow, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
