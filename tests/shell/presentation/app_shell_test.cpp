/*
 * Drives the real application window with QTest: login, routing, the navigation pane in its
 * layouts, title-bar commands, icon colours in both looks, the settings dialog, search, releasing
 * the firmware server link, the live-data ticker and close confirmation. The fixture roots the
 * standard folders in a temporary directory and resets application state. start() builds the app
 * with a simulated port enumerator for the serial-device holder and a counter in place of the
 * read-configuration action. Units are plugged into the enumerator at run time, and screenshots
 * are saved along the way.
 */
#include "shell/presentation/app_shell.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "components/theme/app_style.h"
#include "components/theme/theme_colors.h"
#include "components/window/app_window.h"
#include "components/window/close_confirmation.h"
#include "components/window/title_bar.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "shell/domain/service_registration.h"
#include "core/platform/standard_folders.h"
#include "core/routing/router.h"
#include "core/storage/app_config_store.h"
#include "core/storage/kv_store.h"
#include "core/storage/perspective_store.h"
#include "core/storage/storage_bootstrap.h"
#include "core/storage/storage_paths.h"
#include "core/utils/ticker.h"
#include "link/discovery/serial_device_cubit.h"
#include "shell/presentation/my_home_page.h"
#include "shell/presentation/navigation_pane.h"
#include "features/loader/data/loader_repository.h"
#include "features/loader/domain/firmware_selection.h"
#include "features/login/data/auth_store.h"
#include "core/preferences/app_theme.h"
#include "features/login/domain/auth_controller.h"
#include "features/login/presentation/login_screen.h"
#include "support/app_test_support.h"
#include "support/await_sync.h"
#include "support/screenshot.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::awaitSync;
using test::waitUntil;

// A server link that counts its disposals and otherwise stands in like the stand-alone one.
class CountingLoader : public LoaderRepository {
 public:
  // Every call but dispose returns an empty value at once, so the firmware pages can run without a
  // server.
  QCoro::Task<QStringList> fetchServerVersions() override { co_return QStringList(); }
  QCoro::Task<QString> readCurrentFirmwareVersion() override { co_return QString(); }
  QCoro::Task<QString> uploadFirmwareFromServer(QString) override { co_return QString(); }
  QCoro::Task<FirmwareDataModel> confirmEule(bool) override { co_return FirmwareDataModel{}; }
  QCoro::Task<> sendPackageToServer(QByteArray) override { co_return; }
  QCoro::Task<> dispose() override {
    // Counted rather than flagged, because the firmware-loader test expects dispose to be reached
    // more than once.
    ++disposed;
    co_return;
  }
  int disposed = 0;
};

class AppShellTest : public ::testing::Test {
 protected:
  // The look is installed once for the suite, since the widgets read it when they are built.
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Storage paths are resolved under the temporary directory, so stored logins and settings from
    // one test never reach another.
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    test::resetApplicationState();
    test::acceptTestLogin();
    // A fresh enumerator per test starts with no port plugged, which is why the pane first shows
    // "No Device found".
    enumerator = std::make_shared<test::SimulatedPortEnumerator>();
  }
  void TearDown() override {
    // The window and shell go before the port is disconnected and the global state is reset.
    app.reset();
    test::runTask(configureSerialPort(nullptr));
    test::resetApplicationState();
    platform::setStandardFolders(nullptr);
  }
  // Writes a logged-in record into the temporary folder before start(), so the app opens at "/"
  // instead of the login screen.
  void storeLogin() { ASSERT_TRUE(test::storeLoggedIn(QDir(dir.path()))); }
  void start() {
    StartOptions options;
    auto enumerator = this->enumerator;
    // The factory captures its own copy of the shared enumerator, not `this`, and the cubit
    // connects through the real configureSerialPort.
    options.holders.serialDevice = [enumerator] {
      return std::make_unique<SerialDeviceCubit>(enumerator, &configureSerialPort);
    };
    // Replaces the read action with a counter, so a click on "Read Configuration" shows up as
    // `reads` going up by one.
    options.actions.readConfiguration = [this] { ++reads; };
    app = awaitSync(startApplication(std::move(options)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window.get()));
  }
  Router& router() { return *app->router; }
  MyHomePage* home() { return app->shell->homePage(); }
  NavigationPane* pane() { return home()->pane(); }
  // The page body sits beside the pane once the window has laid itself out again.
  void settle() {
    QWidget* body = home()->findChild<QWidget*>("pageBody");
    ASSERT_TRUE(body);
    // Expanded, the body must start past the pane's width; in the compact layout it starts past
    // the 48-pixel rail.
    const int edge = pane()->layoutMode() == PaneLayout::expanded ? pane()->width() : 48;
    ASSERT_TRUE(waitUntil([&] { return body->mapTo(app->window.get(), QPoint()).x() >= edge; }));
  }
  void clickEntry(const QString& title) {
    QTreeWidgetItem* item = pane()->itemFor(title);
    ASSERT_TRUE(item) << title.toStdString();
    QTreeWidget* tree = item->treeWidget();
    // Scrolling first keeps the centre of visualItemRect inside the viewport; an item out of view
    // would get the click somewhere else.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
  }

  timing::ScaleGuard fast{0.05};
  QTemporaryDir dir;
  std::shared_ptr<test::SimulatedPortEnumerator> enumerator;
  std::unique_ptr<Application> app;
  int reads = 0;
};

// Before login there is no home page and no serial-device holder; the holder is created only once
// the home page appears. The auth box and the settings root sit in different storage folders.
TEST_F(AppShellTest, StartsAtTheLoginWithStorageInItsTwoFoldersAndNoHolderYet) {
  start();
  EXPECT_EQ(router().location().full(), "/login");
  ASSERT_TRUE(app->shell->loginScreen());
  EXPECT_FALSE(app->shell->homePage());
  EXPECT_FALSE(app->holders->hasSerialDeviceCubit());
  EXPECT_EQ(KvStore::box("auth_state_v1")->folder(), getPersistentStoragePath("hive_boot"));
  EXPECT_EQ(KvStore::root(), getPersistentStoragePath("hive_settings"));
  EXPECT_TRUE(locator().isRegistered<LoaderRepository>());  // the stand-alone services
  EXPECT_EQ(app->window->minimumSize(), QSize(500, 600));
  EXPECT_EQ(app->window->windowTitle(), "Zelvo Oskro");
  EXPECT_TRUE(app->window->isCloseIntercepted());

  LoginScreen* login = app->shell->loginScreen();
  QTest::keyClicks(login->usernameField(), " engineer ");
  QTest::keyClicks(login->passwordField(), "s3cret");
  // Return in the password field submits the form; no button is clicked.
  QTest::keyClick(login->passwordField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return home() != nullptr; }));
  EXPECT_EQ(router().location().full(), "/");
  EXPECT_TRUE(app->holders->hasSerialDeviceCubit());
}

TEST_F(AppShellTest, StoredLoginOpensTheMainWindowAtHome) {
  storeLogin();
  start();
  EXPECT_EQ(router().location().full(), "/");
  ASSERT_TRUE(home());
  EXPECT_EQ(app->shell->shownRoute(), "/");
  // Unknown locations end on the router's error page.
  router().go("/nowhere");
  ASSERT_TRUE(app->shell->errorPage());
  router().go("/candump");
  EXPECT_EQ(app->shell->shownRoute(), "/candump");
}

TEST_F(AppShellTest, MainWindowWithoutAUnitAndWithTheSimulatedUnitConnected) {
  storeLogin();
  start();
  app->window->resize(1280, 800);
  pane()->setLayoutMode(PaneLayout::expanded);
  // Waits for the placeholder row, the sign that the first scan has finished with no ports.
  ASSERT_TRUE(waitUntil([&] { return pane()->itemFor("No Device found") != nullptr; }));
  EXPECT_TRUE(home()->commandArea()->findChildren<QToolButton*>().isEmpty());
  EXPECT_EQ(home()->statusBarSlot()->height(), 25);
  EXPECT_EQ(home()->titleBar()->commandArea()->width(), 220);
  settle();
  EXPECT_FALSE(test::saveScreenshot(app->window.get(), "main_window_no_unit").isEmpty());

  test::SimulatedUnit unit;
  // The serial "ZOZ0042" becomes the row title "ZOZ0042 Device"; the row is expanded so its
  // Connect child can be clicked.
  enumerator->plug({unit.portName(), "USB serial", unit.identity().vendorId, unit.identity().productId, "ZOZ0042",
                    "Unit", "Maker"});
  ASSERT_TRUE(waitUntil([&] { return pane()->itemFor("ZOZ0042 Device") != nullptr; }));
  pane()->itemFor("ZOZ0042 Device")->setExpanded(true);
  clickEntry("Connect");
  // Connecting is given 10000 ms, more than the other waits.
  ASSERT_TRUE(waitUntil([&] { return isConnected(app->holders->serialDeviceCubit().state()); }, 10000));
  ASSERT_TRUE(waitUntil([&] { return home()->command("Write") != nullptr; }));
  EXPECT_TRUE(pane()->itemFor("ZOZ0042 Device (Connected)"));
  EXPECT_TRUE(pane()->itemFor("Disconnect"));
  for (const char* label : {"Write", "Read", "Backup", "Restart", "Start Logging"})
    ASSERT_TRUE(home()->command(label)) << label;
  EXPECT_EQ(home()->command("Read")->toolTip(), "Read from device");
  EXPECT_TRUE(home()->command("Read")->isEnabled());
  EXPECT_FALSE(home()->command("Start Logging")->isEnabled());  // nothing loaded
  EXPECT_TRUE(home()->command("Write")->isEnabled());           // the write dialog asks first
  EXPECT_TRUE(pane()->itemFor("Firmware Loader")->flags().testFlag(Qt::ItemIsEnabled));
  pane()->itemFor("ZOZ0042 Device (Connected)")->setExpanded(true);
  clickEntry("Read Configuration");
  // The click reached the stubbed action exactly once, without any real read.
  EXPECT_EQ(reads, 1);
  // The look the connection applied settles before the picture.
  QTest::qWait(50);
  settle();
  EXPECT_FALSE(test::saveScreenshot(app->window.get(), "main_window_connected").isEmpty());

  // Commands that overflow the area are reached by scrolling it, also with the wheel.
  auto* scroller = home()->findChild<QScrollArea*>("commandScroller");
  ASSERT_TRUE(scroller);
  QScrollBar* bar = scroller->horizontalScrollBar();
  // The commands overflow once the layout has settled.
  ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
  EXPECT_TRUE(bar->isVisible());
  const QPointF inside(10, 10);
  // One wheel notch down, with a vertical angle of -120, must move the horizontal bar of the
  // command area.
  QWheelEvent wheel(inside, scroller->viewport()->mapToGlobal(inside), {}, QPoint(0, -120), Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(scroller->viewport(), &wheel);
  EXPECT_GT(bar->value(), 0);

  // Icons follow the theme: drawn in the text colour of the current look.
  auto ink = [](const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(20, 20)).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).alpha() > best.alpha()) best = image.pixelColor(x, y);
    return best;
  };
  // Lightness within 40 is accepted, because this test draws the icon at the default ratio.
  auto near = [](const QColor& a, const QColor& b) { return std::abs(a.lightness() - b.lightness()) < 40; };
  for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    appTheme().setMode(mode);
    // The new look reaches the widgets only after setMode returns, so the check is retried until
    // the palette and both icons agree.
    ASSERT_TRUE(waitUntil([&] {
      const QColor text = home()->palette().color(QPalette::Text);
      return home()->command("Write") && near(ink(home()->command("Write")->icon()), text) &&
             near(ink(pane()->itemFor("Home")->icon(0)), text);
    })) << themeModeName(mode).toStdString();
  }
}

// The pane, the title bar with its commands and the window buttons, in both looks: every
// entry, command and window button shows its icon in the look's text colour (white on the
// red tile), and none is left without one.
TEST_F(AppShellTest, PaneAndTitleBarIconsInBothLooks) {
  storeLogin();
  start();
  app->window->resize(1280, 800);
  pane()->setLayoutMode(PaneLayout::expanded);
  test::SimulatedUnit unit;
  enumerator->plug({unit.portName(), "USB serial", unit.identity().vendorId, unit.identity().productId, "ZOZ0042",
                    "Unit", "Maker"});
  ASSERT_TRUE(waitUntil([&] { return pane()->itemFor("ZOZ0042 Device") != nullptr; }));
  pane()->itemFor("ZOZ0042 Device")->setExpanded(true);
  clickEntry("Connect");
  ASSERT_TRUE(waitUntil([&] { return isConnected(app->holders->serialDeviceCubit().state()); }, 10000));
  ASSERT_TRUE(waitUntil([&] { return home()->command("Write") != nullptr; }));
  // The look the connection applies settles before the looks are switched.
  QTest::qWait(50);
  settle();

  auto ink = [](const QIcon& icon) {
    // Drawn at ratio 2.0, so the most opaque pixel lies inside a stroke and can be compared
    // exactly with the text colour.
    const QImage image = icon.pixmap(QSize(20, 20), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).alpha() > best.alpha()) best = image.pixelColor(x, y);
    return best;
  };
  const QStringList entries{"Home",           "ZOZ0042 Device (Connected)", "Read Configuration", "Disconnect",
                            "Configuration",  "Controller",                 "I/O Settings",       "Tuning",
                            "Expert Tools",   "Pressure Calculator",        "Segment Reader",     "Config Compare",
                            "Can Dump",       "Data Logger",                "Firmware Loader",    "Settings"};
  for (auto [mode, look] : {std::pair{ThemeMode::dark, "dark"}, std::pair{ThemeMode::light, "light"}}) {
    SCOPED_TRACE(look);
    appTheme().setMode(mode);
    const ThemeColors colors = ThemeColors::current();
    // The colours are read back from the switched look, so the expected text colour belongs to
    // that look.
    ASSERT_EQ(colors.isDark(), mode == ThemeMode::dark);
    const QColor text = colors.text;
    pane()->setLayoutMode(PaneLayout::expanded);
    // Both parents are expanded so their children are found and are visible in the screenshots.
    pane()->itemFor("ZOZ0042 Device (Connected)")->setExpanded(true);
    pane()->itemFor("Expert Tools")->setExpanded(true);
    ASSERT_TRUE(waitUntil([&] {
      return home()->command("Write") && ink(home()->command("Write")->icon()).rgb() == text.rgb() &&
             ink(pane()->itemFor("Home")->icon(0)).rgb() == text.rgb() &&
             home()->palette().color(QPalette::Text).rgb() == text.rgb();
    }));
    QTest::qWait(50);
    settle();
    for (const QString& title : entries) {
      QTreeWidgetItem* item = pane()->itemFor(title);
      ASSERT_TRUE(item) << title.toStdString();
      ASSERT_FALSE(item->icon(0).isNull()) << title.toStdString();
      const QColor expected = title == "Tuning" ? QColor(Qt::white) : text;
      EXPECT_EQ(ink(item->icon(0)).rgb(), expected.rgb()) << title.toStdString();
    }
    for (const char* label : {"Write", "Read", "Backup", "Restart"})
      EXPECT_EQ(ink(home()->command(label)->icon()).rgb(), text.rgb()) << label;
    // Start Logging keeps this one red in both looks instead of following the text colour.
    EXPECT_EQ(ink(home()->command("Start Logging")->icon()).rgb(), QColor(0xe8, 0x11, 0x23).rgb());
    TitleBar* bar = home()->titleBar();
    for (QToolButton* button : {bar->minimizeButton(), bar->maximizeButton(), bar->closeButton()})
      EXPECT_EQ(ink(button->icon()).rgb(), text.rgb()) << button->objectName().toStdString();
    QTest::qWait(50);
    settle();
    EXPECT_FALSE(test::saveScreenshot(pane(), QStringLiteral("navigation_pane_%1").arg(look)).isEmpty());
    EXPECT_FALSE(test::saveScreenshot(bar, QStringLiteral("title_bar_%1").arg(look)).isEmpty());
    EXPECT_FALSE(test::saveScreenshot(app->window.get(), QStringLiteral("main_window_%1").arg(look)).isEmpty());
  }
  // The theme is global, so the default look is restored for the tests that follow.
  appTheme().applyDefaults();
}

TEST_F(AppShellTest, CollapsedPaneOpensOverThePageAndCoversIt) {
  storeLogin();
  start();
  app->window->resize(1280, 800);
  pane()->setLayoutMode(PaneLayout::compact);
  settle();
  // Compact is the 48-pixel rail; the toggle opens the 280-pixel overlay with its search box, and
  // the body stays at 48 because the pane covers the page instead of pushing it aside.
  EXPECT_EQ(pane()->width(), 48);
  QTest::mouseClick(pane()->findChild<QToolButton*>("paneToggle"), Qt::LeftButton);
  ASSERT_TRUE(pane()->isOverlayOpen());
  EXPECT_EQ(pane()->width(), 280);
  EXPECT_TRUE(pane()->searchBox()->isVisible());
  EXPECT_EQ(home()->findChild<QWidget*>("pageBody")->mapTo(app->window.get(), QPoint()).x(), 48);  // not pushed aside
  // Gives the overlay time to paint before the window is grabbed.
  QTest::qWait(20);
  const QImage picture = app->window->grab().toImage();
  test::saveScreenshot(app->window.get(), "main_window_pane_open");
  // Beside the entries the pane shows its own fill, not the page under it.
  const QPoint spot = pane()->mapTo(app->window.get(), QPoint(pane()->width() - 4, pane()->height() / 2));
  // The grab is in device pixels, so logical points are scaled before reading colours; the spot 4
  // pixels inside the pane's edge must differ from the page 60 pixels to its right.
  const qreal ratio = picture.devicePixelRatio();
  EXPECT_NE(picture.pixelColor(spot * ratio), picture.pixelColor((spot + QPoint(60, 0)) * ratio));
  // A press on the page beside it closes it, and so does choosing a page.
  QWidget* body = home()->findChild<QWidget*>("pageBody");
  // A point 50 pixels from the body's right edge lies clear of the overlay; the click goes to
  // whatever widget is there, as a real press would.
  const QPoint beside = body->mapTo(app->window.get(), QPoint(body->width() - 50, body->height() / 2));
  QWidget* target = app->window->childAt(beside);
  ASSERT_TRUE(target);
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(app->window.get(), beside));
  EXPECT_FALSE(pane()->isOverlayOpen());
  EXPECT_EQ(router().location().full(), "/");
  QTest::mouseClick(pane()->findChild<QToolButton*>("paneToggle"), Qt::LeftButton);
  ASSERT_TRUE(pane()->isOverlayOpen());
  // Choosing a page navigates, closes the overlay and returns the pane to the 48-pixel rail.
  clickEntry("Can Dump");
  EXPECT_EQ(router().location().full(), "/candump");
  EXPECT_FALSE(pane()->isOverlayOpen());
  EXPECT_EQ(pane()->width(), 48);
}

TEST_F(AppShellTest, PaneNavigatesOnlyWhenTheLocationChangesAndOpensTheSettingsDialog) {
  storeLogin();
  start();
  app->window->resize(1280, 800);
  pane()->setLayoutMode(PaneLayout::expanded);
  // Counts locationChanged, so the second click on the current entry must not add a move: the
  // count stays at 1.
  QSignalSpy moves(&router(), &Router::locationChanged);
  clickEntry("Can Dump");
  EXPECT_EQ(router().location().full(), "/candump");
  EXPECT_EQ(pane()->highlighted()->title, "Can Dump");
  clickEntry("Can Dump");
  EXPECT_EQ(moves.count(), 1);
  clickEntry("Config Compare");
  EXPECT_EQ(router().location().full(), "/expert-mode/config-compare");
  // Disabled entries do nothing.
  clickEntry("Configuration");
  EXPECT_EQ(router().location().full(), "/expert-mode/config-compare");

  clickEntry("Settings");
  ASSERT_TRUE(waitUntil([&] { return pane()->settingsDialog() != nullptr; }));
  // 900 × 640 from the 1280 × 800 window: 80 % of 1280 is 1024, capped at 900, and 80 % of 800 is
  // 640.
  EXPECT_EQ(pane()->settingsDialog()->size(), QSize(900, 640));
  pane()->settingsDialog()->close();
  // Going to /settings makes the dialog go away, and while there the Settings entry opens no
  // dialog.
  router().go("/settings");
  ASSERT_TRUE(waitUntil([&] { return pane()->settingsDialog() == nullptr; }));
  clickEntry("Settings");
  EXPECT_FALSE(pane()->settingsDialog());
}

TEST_F(AppShellTest, SearchSuggestsEnabledEntriesAndGoesThere) {
  storeLogin();
  start();
  pane()->setLayoutMode(PaneLayout::expanded);
  ASSERT_TRUE(waitUntil([&] { return pane()->itemFor("No Device found") != nullptr; }));
  // With no unit, the suggestions are only the enabled entries, in the domain order: Expert Tools'
  // child first, then Home.
  EXPECT_EQ(pane()->suggestionTexts(), (QStringList{"Expert Tools", "Config Compare", "Home"}));
  EXPECT_EQ(pane()->searchBox()->placeholderText(), "Search");
  QTest::keyClicks(pane()->searchBox(), "comp");
  // The row is looked up by its text after typing, since filtering on "comp" changes the rows.
  const int row = static_cast<int>(pane()->suggestionTexts().indexOf("Config Compare"));
  pane()->chooseSuggestion(row);
  EXPECT_EQ(router().location().full(), "/expert-mode/config-compare");
  // Choosing also clears the box and drops its focus, so the next keys do not filter again.
  EXPECT_TRUE(pane()->searchBox()->text().isEmpty());
  EXPECT_FALSE(pane()->searchBox()->hasFocus());
}

TEST_F(AppShellTest, LeavingTheFirmwareLoaderReleasesTheServerLink) {
  storeLogin();
  start();
  auto loader = std::make_shared<CountingLoader>();
  // Replaces the stand-alone loader, so the test can count how often leaving the page disposes it.
  locator().registerSingleton<LoaderRepository>(loader);
  lastSelectedFirmwareVersion() = "1.2.3";
  QSignalSpy handled(home(), &MyHomePage::routeHandled);
  router().go("/settings");
  // Each go() is awaited through routeHandled, so the count is read only after the shell has
  // handled the route.
  ASSERT_TRUE(handled.wait());
  EXPECT_EQ(loader->disposed, 0);
  router().go("/firmware-loader");
  ASSERT_TRUE(handled.wait());
  // Entering the firmware loader, or leaving any other page, does not dispose the link; only
  // leaving the loader does.
  EXPECT_EQ(loader->disposed, 0);
  router().go("/datalogger");
  ASSERT_TRUE(handled.wait());
  // The route clean-up, and the page with its holder as they go (a real link acts once).
  EXPECT_GE(loader->disposed, 1);
  // Leaving also clears the chosen version, and the registration itself stays, so the page can be
  // opened again.
  EXPECT_TRUE(lastSelectedFirmwareVersion().isEmpty());
  EXPECT_TRUE(locator().isRegistered<LoaderRepository>());
}

TEST_F(AppShellTest, TickerFollowsTheRefreshRateSetting) {
  storeLogin();
  start();
  Ticker* ticker = home()->liveDataTicker();
  // The ticker is created paused and not running, before any live data is requested.
  EXPECT_FALSE(ticker->running());
  EXPECT_TRUE(ticker->paused());
  // Before the settings are read the interval is 50 ms; the stored default of 30 Hz gives 33 ms.
  ASSERT_TRUE(waitUntil([&] { return ticker->intervalMs() == 33; }));
  // Only the refresh rate differs from the defaults; at 60 Hz the interval becomes 17 ms, 1000 /
  // 60 rounded.
  awaitSync(AppConfigStore::save(AppConfig{}.copyWith({.loggerRefreshRateHz = 60})));
  ASSERT_TRUE(waitUntil([&] { return ticker->intervalMs() == 17; }));
}

TEST_F(AppShellTest, ClosingIsConfirmedOnce) {
  storeLogin();
  start();
  // The window intercepts close, so close() only opens the confirmation.
  app->window->close();
  ASSERT_TRUE(home()->closeConfirmation());
  QTest::mouseClick(home()->closeConfirmation()->noButton(), Qt::LeftButton);
  EXPECT_TRUE(app->window->isVisible());
  // After "No" the window stays and the confirmation is gone, so a second close asks again.
  ASSERT_TRUE(waitUntil([&] { return !home()->closeConfirmation(); }));
  app->window->close();
  ASSERT_TRUE(home()->closeConfirmation());
  QTest::mouseClick(home()->closeConfirmation()->yesButton(), Qt::LeftButton);
  // After "Yes" the page is marked as closing, the window is hidden and the live-data ticker has
  // stopped.
  EXPECT_TRUE(home()->isClosing());
  EXPECT_FALSE(app->window->isVisible());
  EXPECT_FALSE(home()->liveDataTicker()->running());
}

}  // namespace
}  // namespace oskro
