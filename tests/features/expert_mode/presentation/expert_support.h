/*
 * Shared fixture for the expert-mode screen tests, parameterized by theme. SetUp roots the
 * standard folders in a temporary directory, stores a login, builds a shipped database and
 * installs the answering picker. start() launches the application, and connectWithLoaded() adds a
 * parsed configuration and a connected simulated unit. Tests open screens by route, find dialogs
 * by title and count the commands the unit received. TearDown undoes the global state so the next
 * test starts fresh.
 */
#pragma once

// The expert tools end to end: the real window, a simulated unit connected through discovery,
// and a configuration with controller maps loaded as read from that unit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "components/controls/info_bar.h"
#include "support/info_bar_log.h"
#include "components/dialogs/content_dialog.h"
#include "components/window/app_window.h"
#include "config.pb.h"
#include "config_maps.pb.h"
#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "core/routing/app_routes.h"
#include "core/routing/router.h"
#include "core/storage/database_helper.h"
#include "features/configuration/domain/config_file_dialogs.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/expert_mode/domain/offline_segment_cache.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_serializer.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/map_data_table_model.h"
#include "model/controllers/map_list_model.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/service_registration.h"
#include "shell/presentation/app_shell.h"
#include "shell/presentation/my_home_page.h"
#include "support/app_test_support.h"
#include "support/await_sync.h"
#include "support/reference_db.h"
#include "support/screenshot.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro::test {

// Serial number the simulated unit reports and the configuration is parsed for; kName is the
// display name that appears in the connected message.
inline const QString kSerial = QStringLiteral("ZOZ1");
inline const QString kName = QStringLiteral("ZOZ1 Device");


// Answers the open-file picker with a path set by the test.
class AnsweringPicker : public ConfigFileDialogs {
 public:
  // Returned from every open request; empty means the user cancelled.
  std::optional<QString> answer;
  // The last list of extensions asked for, kept for tests to check.
  QStringList askedExtensions;
  // Save requests are always answered as cancelled.
  QCoro::Task<std::optional<QString>> pickSavePath(QString, QString, QStringList) override { co_return std::nullopt; }
  QCoro::Task<std::optional<QString>> pickOpenPath(QStringList extensions) override {
    askedExtensions = extensions;
    co_return answer;
  }
};

// Returns the first visible top-level ContentDialog with exactly this title, or nullptr.
inline ContentDialog* visibleDialog(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<ContentDialog*>(w); d && d->isVisible() && d->title() == title) return d;
  return nullptr;
}

// Returns nullptr when no such dialog shows before waitUntil gives up.
inline ContentDialog* waitForDialog(const QString& title) {
  ContentDialog* d = nullptr;
  waitUntil([&] { return (d = visibleDialog(title)) != nullptr; });
  return d;
}

class ExpertWindow : public ::testing::TestWithParam<ThemeMode> {
 protected:
  static void SetUpTestSuite() { installAppLook(); }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Every standard folder lives under the temporary directory for the length of the test.
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    resetApplicationState();
    ASSERT_TRUE(storeLoggedIn(QDir(dir.path())));
    // The database is closed before the shipped path changes, so the next open uses the new file.
    DatabaseHelper::closeDatabase();
    QDir().mkpath(dir.filePath("shipped"));
    ASSERT_TRUE(buildShippedDatabase(dir.filePath("shipped/data.db")));
    DatabaseHelper::setShippedDatabasePath(dir.filePath("shipped/data.db"));
    // The picker is kept in the fixture as well as shared, so tests can set its answer and read
    // what it was asked.
    picker = std::make_shared<AnsweringPicker>();
    ConfigFileDialogs::setShared(picker);
    enumerator = std::make_shared<SimulatedPortEnumerator>();
    unit = std::make_unique<SimulatedUnit>();
  }
  void TearDown() override {
    // A dialog owned by another goes with it: hold them by guarded pointers.
    QList<QPointer<QWidget>> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(w)) dialogs << w;
    // Deleting through the guard skips dialogs already deleted along with their owner, since
    // deleting a null pointer does nothing.
    for (const QPointer<QWidget>& d : dialogs) delete d.data();
    // The application goes first, followed by the serial port hook, global state, segment cache,
    // picker, database and folders it used.
    app.reset();
    runTask(configureSerialPort(nullptr));
    resetApplicationState();
    OfflineSegmentCache::clear();
    ConfigFileDialogs::setShared(nullptr);
    DatabaseHelper::closeDatabase();
    platform::setStandardFolders(nullptr);
    // The theme goes back to dark so that a light run does not carry over into the next test.
    appTheme().setMode(ThemeMode::dark);
  }

  // A configuration with the first controller's maps, as written for a unit.
  QByteArray controllerBlob() {
    auto config = ConfigDeserialize::empty();
    // Controller type 1 is created in an empty configuration; a failure is reported, but the blob
    // is still returned.
    auto created = runTask(config->controllerFactory().createControllerByType(1));
    EXPECT_TRUE(created.ok()) << created.error.value_or("");
    return ConfigSerializer(*config).encrypt();
  }

  void start() {
    StartOptions options;
    auto e = enumerator;
    // The serial holder is built on the simulated enumerator, so a unit plugged into it becomes
    // discoverable.
    options.holders.serialDevice = [e] { return std::make_unique<SerialDeviceCubit>(e, &configureSerialPort); };
    app = awaitSync(startApplication(std::move(options)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window.get()));
    ASSERT_TRUE(waitUntil([&] { return home() != nullptr; }));
    // The theme is set after the window is exposed; InfoBarLog then records the info bars shown on
    // that window.
    appTheme().setMode(GetParam());
    bars = std::make_unique<InfoBarLog>(app->window.get());
    // Shell messages are collected so connectWithLoaded can wait for the connected text.
    QObject::connect(home(), &MyHomePage::infoBarShown, home(),
                     [this](const QString& message, InfoBarSeverity) { shellMessages << message; });
  }
  // The window with this configuration loaded as read from the unit, the unit connected.
  void connectWithLoaded(const QByteArray& blob) {
    // Segment 0 holds the same blob, so a read from the unit matches what was parsed.
    unit->setSegment(0, blob);
    start();
    // The configuration is parsed as if read from this unit before the unit is plugged in and
    // connected.
    awaitSync(configuration().parseConfig(blob, kSerial, kName, true));
    ASSERT_TRUE(ConfigurationStateX::isReady(configuration().state()));
    enumerator->plugUnit(*unit, {unit->portName(), "USB serial", unit->identity().vendorId, unit->identity().productId,
                                 kSerial, "Unit", "Maker"});
    ASSERT_TRUE(waitUntil([&] { return serialCubit().deviceList().size() > 0; }));
    serialCubit().connectById(kSerial);
    ASSERT_TRUE(waitUntil([&] { return isConnected(serialCubit().state()); }));
    ASSERT_TRUE(waitUntil([&] { return shellMessages.contains("Connected to " + kName); }));
    appTheme().setMode(GetParam());  // a connect applies the stored look
  }
  template <class Screen>
  Screen* open(const QString& route) {
    app->router->go(route);
    Screen* screen = nullptr;
    // Returns nullptr if the screen does not become the home page's child in time.
    waitUntil([&] { return (screen = qobject_cast<Screen*>(home()->child())) != nullptr; });
    return screen;
  }

  MyHomePage* home() { return app->shell ? app->shell->homePage() : nullptr; }
  SerialDeviceCubit& serialCubit() { return app->holders->serialDeviceCubit(); }
  ConfigurationCubit& configuration() { return *app->holders->configurationCubit(); }
  std::shared_ptr<ConfigDeserialize> loaded() { return ConfigurationStateX::config(configuration().state()); }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }
  void shot(QWidget* w, const QString& name) {
    // A short pause lets pending paints finish before the capture; the file name gets the look as
    // its suffix.
    QTest::qWait(60);
    EXPECT_FALSE(saveScreenshot(w, name + "_" + look()).isEmpty());
  }
  // Counts the requests of one kind that the simulated unit has received.
  int commands(cmd::Command::ReqCase kind) const {
    int n = 0;
    for (const auto& c : unit->commands()) n += c.req_case() == kind;
    return n;
  }
  bool waitForBar(const QString& m, int timeoutMs = 5000) { return waitUntil([&] { return bars->has(m); }, timeoutMs); }

  // Members are destroyed in reverse order of declaration, so the temporary folder outlives the
  // application and the unit.
  timing::ScaleGuard fast{0.05};
  QTemporaryDir dir;
  std::shared_ptr<AnsweringPicker> picker;
  std::shared_ptr<SimulatedPortEnumerator> enumerator;
  std::unique_ptr<SimulatedUnit> unit;
  std::unique_ptr<Application> app;
  std::unique_ptr<InfoBarLog> bars;
  QStringList shellMessages;
};

}  // namespace oskro::test
