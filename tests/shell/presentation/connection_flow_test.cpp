// The main road end to end: the real application window (offscreen) against a simulated unit
// on a pseudo-terminal, through connecting, downloading, comparing, writing, erasing,
// restarting, and losing the unit on the way.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "components/controls/info_bar.h"
#include "components/dialogs/content_dialog.h"
#include "components/theme/app_style.h"
#include "components/window/app_window.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "shell/domain/service_registration.h"
#include "core/platform/standard_folders.h"
#include "core/storage/app_config_store.h"
#include "core/storage/kv_store.h"
#include "core/storage/perspective_store.h"
#include "core/storage/storage_bootstrap.h"
#include "core/utils/ticker.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/configuration/presentation/configuration_dialogs.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_serializer.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/digital_input.h"
#include "link/discovery/serial_device_cubit.h"
#include "shell/domain/app_holders.h"
#include "shell/presentation/app_shell.h"
#include "shell/presentation/my_home_page.h"
#include "shell/presentation/progress_dialog.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/login/data/auth_store.h"
#include "core/preferences/app_theme.h"
#include "support/app_test_support.h"
#include "support/await_sync.h"
#include "support/screenshot.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"
#include "support/window_shot.h"

namespace oskro {
namespace {

using test::awaitSync;
using test::SimulatedUnit;
using test::waitUntil;

// Each test roots the standard folders in a fresh temporary directory and prepares a simulated
// unit whose segment 0 holds an encrypted configuration and whose segment 6 holds the transmission
// segment. start() then launches the application with a serial-device cubit fed by the simulated
// enumerator, and hooks the home page's signals to record every info bar, its last severity and
// every progress message. Tests plug units into the enumerator, connect by serial, and press
// dialog buttons found by title. They then check what was shown and which commands the unit
// recorded. loadConfiguration and connectUnit need start() to have run first, because both reach
// into the running application.
constexpr auto kSerial = "ZOZ1";
// kName is the configuration name given to parseConfig; the greeting "Connected to " + kName and
// the loaded state's configName are both expected to carry it.
constexpr auto kName = "ZOZ1 Device";

// A configuration blob with `analog` analog inputs and `digital` digital inputs, each on its
// own logger channel.
QByteArray configurationBlob(int analog, int digital) {
  // Devices are numbered from 1 within each kind, so configurationBlob(2, 1) adds AnalogInput(1),
  // AnalogInput(2) and DigitalInput(1), three devices in all; configurationBlob(0, 0) gives a
  // configuration with none.
  auto configuration = ConfigDeserialize::empty();
  for (int i = 0; i < analog; ++i) configuration->ioDeviceModel().addDevice(std::make_unique<AnalogInput>(i + 1));
  for (int i = 0; i < digital; ++i) configuration->ioDeviceModel().addDevice(std::make_unique<DigitalInput>(i + 1));
  // The encrypted bytes are what a unit keeps in segment 0 and what parseConfig takes, so the same
  // blob can be both loaded locally and stored on the unit for a comparison to match.
  return ConfigSerializer(*configuration).encrypt();
}

// Tests treat a null result as "no dialog with this title is open", so the helper serves both for
// finding a dialog and for asserting that none appeared.
ContentDialog* openDialog(const QString& title) { return test::openContentDialog(title); }

class ConnectionFlow : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before any test builds a window.
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override {
    // Everything the application stores, including the backups counted by backupCopies, lands
    // under this directory, so the test stops if it could not be created.
    ASSERT_TRUE(dir.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    // Application state is reset before the login is stored, so the stored login is the only state
    // carried into start().
    test::resetApplicationState();
    ASSERT_TRUE(test::storeLoggedIn(QDir(dir.path())));
    // A fresh enumerator for each test; start() captures this pointer, so plugging into it later
    // reaches the running cubit.
    enumerator = std::make_shared<test::SimulatedPortEnumerator>();
    unit = std::make_unique<SimulatedUnit>();
    // Default contents: two analog inputs and one digital input in segment 0 and a transmission
    // segment in segment 6; tests that need other contents overwrite segment 0 before plugging the
    // unit.
    unit->setSegment(0, configurationBlob(2, 1));
    unit->setSegment(6, SimulatedUnit::transmissionSegment());
  }
  void TearDown() override {
    // The application is destroyed first, so it is gone before the serial port configuration and
    // the standard folders it was started with are cleared.
    app.reset();
    test::runTask(configureSerialPort(nullptr));
    test::resetApplicationState();
    platform::setStandardFolders(nullptr);
  }

  void start() {
    StartOptions options;
    // Copies the shared pointer so that the factory lambda holds its own reference instead of
    // capturing this.
    auto enumerator = this->enumerator;
    // Replaces only the serial-device holder, so the cubit lists ports from the simulated
    // enumerator while the other holders are left as startApplication builds them.
    options.holders.serialDevice = [enumerator] {
      return std::make_unique<SerialDeviceCubit>(enumerator, &configureSerialPort);
    };
    // awaitSync blocks until the startup task finishes; the window and the home page are then
    // awaited separately, since they appear after it.
    app = awaitSync(startApplication(std::move(options)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window.get()));
    ASSERT_TRUE(waitUntil([&] { return home() != nullptr; }));
    // Uses home() as the context object, so the connection ends when the home page is destroyed;
    // messages shown before start() returns are not recorded.
    QObject::connect(home(), &MyHomePage::infoBarShown, home(),
                     [this](const QString& message, InfoBarSeverity severity) {
                       // infoBars keeps every occurrence in order, so a repeated message is
                       // counted, as the single-greeting checks rely on; severities keeps only the
                       // latest per text.
                       infoBars << message;
                       severities[message] = severity;
                     });
    QObject::connect(home(), &MyHomePage::progressShown, home(), [this](const QString& message) {
      progress << message;
      // A screenshot is taken at the moment the progress text appears, but only for texts the test
      // mapped in screenshotProgress.
      if (screenshotProgress.contains(message)) shot(screenshotProgress.value(message));
    });
  }
  void plug(SimulatedUnit& u, const QString& serial = kSerial) {
    // The listing entry takes its vendor and product ids from the unit's identity, so a unit built
    // with another identity, such as the bootloader one, is listed as such; the serial defaults to
    // kSerial.
    enumerator->plugUnit(u, {u.portName(), "USB serial", u.identity().vendorId, u.identity().productId, serial,
                             "Unit", "Maker"});
  }
  void connectUnit(const QString& serial = kSerial) {
    // Connecting waits until the cubit's list holds a device with this serial, so connectById is
    // not called before the enumerator's change has reached the cubit.
    ASSERT_TRUE(waitUntil([&] {
      const auto& list = serialCubit().deviceList();
      return std::any_of(list.begin(), list.end(), [&](const SerialDevicePtr& d) { return d->serialNumber == serial; });
    }));
    serialCubit().connectById(serial);
  }
  // Loads a configuration as if it had been read from this unit earlier.
  void loadConfiguration(const QByteArray& blob) {
    QSignalSpy loaded(&configuration(), &ConfigurationCubit::stateChanged);
    awaitSync(configuration().parseConfig(blob, QString(kSerial), kName, true));
    // On failure, prints the configuration state to show why it did not become ready.
    ASSERT_TRUE(ConfigurationStateX::isReady(configuration().state())) << toString(configuration().state()).toStdString();
  }

  // Starts the window with this configuration loaded (as read from the unit earlier), then
  // connects the unit holding the same one and waits for the greeting.
  void connectWithLoaded(const QByteArray& blob) {
    // The unit gets the same blob that is loaded, so the comparison made on connecting finds no
    // difference and ends in the greeting.
    unit->setSegment(0, blob);
    start();
    // The configuration is loaded before the unit is plugged, so it is already in place when the
    // connection is handled.
    loadConfiguration(blob);
    plug(*unit);
    connectUnit();
    ASSERT_TRUE(waitForInfo(QString("Connected to ") + kName));
  }

  // Returns null until the shell exists, which start() polls for before hooking the signals.
  MyHomePage* home() { return app->shell ? app->shell->homePage() : nullptr; }
  SerialDeviceCubit& serialCubit() { return app->holders->serialDeviceCubit(); }
  // configurationStatus is cast down to ConfigurationCubit to reach parseConfig, isReady and the
  // state variant.
  ConfigurationCubit& configuration() { return *dynamic_cast<ConfigurationCubit*>(app->holders->configurationStatus()); }
  DeviceConfigurationCubit& transfer() { return app->holders->deviceConfigurationCubit(); }
  DeviceLiveDataBloc& liveData() { return app->holders->deviceLiveDataBloc(); }
  // Tests compare these shared pointers by identity to tell whether the loaded configuration was
  // replaced or kept.
  std::shared_ptr<ConfigDeserialize> loadedConfig() { return ConfigurationStateX::config(configuration().state()); }

  // Looks at every message recorded since the last clear, not only the most recent one.
  bool shown(const QString& message) const { return infoBars.contains(message); }
  bool waitForInfo(const QString& message, int timeoutMs = 5000) {
    return waitUntil([&] { return shown(message); }, timeoutMs);
  }
  // waitUntil's result is ignored here; a timeout leaves the pointer null, and callers assert on
  // that.
  ContentDialog* waitForDialog(const QString& title, int timeoutMs = 5000) {
    ContentDialog* dialog = nullptr;
    waitUntil([&] { return (dialog = openDialog(title)) != nullptr; }, timeoutMs);
    return dialog;
  }
  // Counts the commands the unit has recorded of one kind. The segment filter applies only to
  // configuration reads, so commandsOf(kReadConfiguration, 6) counts just reads of segment 6,
  // while a segment given with any other kind is ignored.
  int commandsOf(cmd::Command::ReqCase kind, std::optional<std::uint32_t> segment = std::nullopt) const {
    int n = 0;
    for (const auto& c : unit->commands()) {
      if (c.req_case() != kind) continue;
      if (segment && kind == cmd::Command::kReadConfiguration && c.readconfiguration().segment() != *segment) continue;
      ++n;
    }
    return n;
  }

  // Backup copies of configurations read from a unit, in any unit's folder.
  int backupCopies() const {
    int n = 0;
    // Walks the whole temporary directory recursively, so copies in any unit's subfolder are
    // found.
    QDirIterator it(dir.path(), {"*.conf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
      if (QFileInfo(it.next()).dir().dirName() == "configBackup") ++n;
    return n;
  }

  // The main window with its open dialogs drawn over it, as the user sees it.
  void shot(const QString& name) { test::saveWindowWithDialogs(app->window.get(), "connection_flow_" + name); }


  // Scales timing by 0.05 for the fixture's lifetime; the comparison-limit test stacks a 1.0 guard
  // on top for part of its run.
  timing::ScaleGuard fast{0.05};
  // Declared before app, so the folders outlive the application even though TearDown also destroys
  // it explicitly.
  QTemporaryDir dir;
  std::shared_ptr<test::SimulatedPortEnumerator> enumerator;
  std::unique_ptr<SimulatedUnit> unit;
  std::unique_ptr<Application> app;
  QStringList infoBars;
  QMap<QString, InfoBarSeverity> severities;  // the last severity of each message
  QStringList progress;
  // Maps a progress text to the screenshot name taken when that text is shown.
  QMap<QString, QString> screenshotProgress;
  // Set by answerMismatch so that the mismatch tests can check afterwards whether the loaded
  // configuration was replaced.
  std::shared_ptr<ConfigDeserialize> before;

  void answerMismatch(const QString& answer);
};

TEST_F(ConnectionFlow, ConnectWithNothingLoadedOffersTheDownloadThenStartsLiveData) {
  // Slow enough answers that every progress step is on screen for a while.
  unit->dropReads(6, 1);  // the transmission segment answers at the second try
  screenshotProgress = {{"Downloading configuration...", "02_downloading"},
                        {"Loading configuration...", "03_loading"}};
  start();
  plug(*unit);
  shot("00_listed");
  connectUnit();

  ContentDialog* offer = waitForDialog("Donwload config?");
  ASSERT_TRUE(offer);
  // While the offer is open the greeting is held back; it is expected only after the download has
  // finished.
  EXPECT_TRUE(home()->downloadPromptOpen());
  EXPECT_FALSE(shown(QString("Connected to ") + kName));  // only once the offer is over
  shot("01_offer");
  offer->button("Download")->click();

  ASSERT_TRUE(waitForInfo("Configuration loaded successfully"));
  ASSERT_TRUE(waitForInfo(QString("Connected to ") + kName));
  // The parse's own progress turns the text to the plain wait.
  EXPECT_EQ(progress.mid(0, 3),
            (QStringList{"Downloading configuration...", "Loading configuration...", "Please wait..."}));
  ASSERT_TRUE(waitUntil([&] { return !home()->progressDialog(); }));
  shot("04_loaded");

  const auto config = loadedConfig();
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->loadedFromDevice);
  // The first read of segment 6 was dropped, so the transmission data can only come from the
  // retry.
  ASSERT_TRUE(config->transmissionConfigData) << "read at the second try";
  EXPECT_EQ(config->transmissionConfigData->inputs_size(), 1);
  EXPECT_EQ(std::get<ConfigurationLoaded>(configuration().state()).configName, kName);
  // Two reads of segment 6 are expected: one dropped and one answered.
  EXPECT_EQ(commandsOf(cmd::Command::kReadConfiguration, 6), 2);
  EXPECT_EQ(backupCopies(), 1) << "the download offer keeps a copy";

  // Live data runs with the configuration's enabled channels.
  ASSERT_TRUE(waitUntil([&] { return unit->loggerRunning(); }));
  EXPECT_TRUE(home()->liveDataTicker()->running());
  // The channels live data requested match the logger channels the unit actually runs.
  EXPECT_EQ(liveData().requestedChannels().size(), unit->loggerChannels().size());
  // At least three channels: one each for the two analog inputs and the one digital input.
  EXPECT_GE(unit->loggerChannels().size(), 3u);
  ASSERT_TRUE(waitUntil([&] { return unit->loggerPacketsSent() > 2; }));
  EXPECT_FALSE(home()->downloadPromptOpen());
  // Exactly one greeting, although the offer, the download and the parse all came in between.
  EXPECT_EQ(infoBars.count(QString("Connected to ") + kName), 1);
}

TEST_F(ConnectionFlow, OfferCancelledLeavesNothingLoadedAndStillGreets) {
  start();
  plug(*unit);
  connectUnit();
  ContentDialog* offer = waitForDialog("Donwload config?");
  ASSERT_TRUE(offer);
  offer->button("Cancel")->click();
  ASSERT_TRUE(waitForInfo(QString("Connected to ") + kName));
  EXPECT_FALSE(configuration().isReady());
  // Cancelling the offer reads no segment at all, not even for a comparison.
  EXPECT_EQ(commandsOf(cmd::Command::kReadConfiguration), 0);
  EXPECT_FALSE(unit->loggerRunning());
}

TEST_F(ConnectionFlow, ConnectWithTheSameConfigurationLoadedChecksQuietly) {
  const QByteArray blob = configurationBlob(2, 1);
  unit->setSegment(0, blob);
  screenshotProgress = {{"Checking device configuration...", "05_checking"}};
  start();
  loadConfiguration(blob);
  const auto before = loadedConfig();
  // Clears the messages from the local load, so the check below that no load success was shown
  // concerns only the connection.
  infoBars.clear();
  plug(*unit);
  connectUnit();
  ASSERT_TRUE(waitForInfo(QString("Connected to ") + kName));
  EXPECT_TRUE(progress.contains("Checking device configuration..."));
  // The same pointer proves that the quiet check did not replace the loaded configuration.
  EXPECT_EQ(loadedConfig(), before);
  EXPECT_FALSE(openDialog("Configuration Mismatch"));
  EXPECT_FALSE(shown("Configuration loaded successfully"));
  EXPECT_FALSE(home()->comparisonPending());
  EXPECT_EQ(backupCopies(), 0) << "a comparison's read keeps no copy";
  ASSERT_TRUE(waitUntil([&] { return unit->loggerRunning(); }));
  EXPECT_TRUE(home()->liveDataTicker()->running());
  ASSERT_TRUE(waitUntil([&] { return !home()->progressDialog(); }));
}

// A unit holding another configuration than the loaded one; `answer` to the question.
void ConnectionFlow::answerMismatch(const QString& answer) {
  // The unit holds three analog and two digital inputs while one analog input is loaded locally,
  // so the comparison must find a difference.
  unit->setSegment(0, configurationBlob(3, 2));
  start();
  loadConfiguration(configurationBlob(1, 0));
  before = loadedConfig();
  plug(*unit);
  connectUnit();
  ContentDialog* mismatch = waitForDialog("Configuration Mismatch");
  ASSERT_TRUE(mismatch);
  // The question's text is searched for among all the dialog's labels, since its position in the
  // dialog is not fixed.
  bool text = false;
  for (auto* label : mismatch->findChildren<QLabel*>())
    text = text || label->text() == "Device configuration is different than your local configuration.";
  EXPECT_TRUE(text);
  // While the question is open the comparison no longer counts as pending.
  EXPECT_FALSE(home()->comparisonPending());
  shot("06_mismatch");
  mismatch->button(answer)->click();
  ASSERT_TRUE(waitForInfo(QString("Connected to ") + kName));
}

TEST_F(ConnectionFlow, DifferentConfigurationKeptLocal) {
  answerMismatch("Keep local");
  // A short wait lets any reads or writes that keeping the local configuration might send show up
  // before the commands are counted.
  QTest::qWait(50);
  EXPECT_EQ(loadedConfig(), before);
  // Keeping the local configuration reads no transmission segment and writes nothing to the unit.
  EXPECT_EQ(commandsOf(cmd::Command::kReadConfiguration, 6), 0);
  EXPECT_EQ(commandsOf(cmd::Command::kWriteConfiguration), 0);
}

TEST_F(ConnectionFlow, DifferentConfigurationDownloadedWithItsTransmissionConfiguration) {
  answerMismatch("Download device config");
  // Waits until the loaded pointer changes, since the download finishes after the greeting may
  // already have been shown.
  ASSERT_TRUE(waitUntil([&] { return loadedConfig() && loadedConfig() != before; }));
  EXPECT_TRUE(loadedConfig()->transmissionConfigData) << "taken with its transmission configuration";
  // Five devices: the unit's three analog and two digital inputs.
  EXPECT_EQ(loadedConfig()->ioDeviceModel().devices().size(), 5u);
  EXPECT_EQ(std::get<ConfigurationLoaded>(configuration().state()).configName, kName);
  EXPECT_EQ(backupCopies(), 0) << "a comparison's read keeps no copy";
}

TEST_F(ConnectionFlow, ComparisonTimeLimitAndALateAnswerThatIsStillAskedAbout) {
  unit->setSegment(0, configurationBlob(3, 2));
  // The first read of segment 0 goes unanswered, so the comparison reaches its time limit.
  unit->dropReads(0, 1);
  start();
  loadConfiguration(configurationBlob(1, 0));
  const auto before = loadedConfig();
  // Clears the load's messages so that the later check for a load success concerns only this
  // connection.
  infoBars.clear();
  // The comparison's limit runs at the test's pace; the read that follows waits in real time.
  std::optional<timing::ScaleGuard> realTime;
  // The real-time guard is installed only once the comparison has started, so its limit still runs
  // under the fixture's 0.05 scale.
  QObject::connect(home(), &MyHomePage::comparisonStarted, home(), [&] { realTime.emplace(1.0); });
  plug(*unit);
  connectUnit();
  // Waits up to 8 seconds for the timeout message.
  ASSERT_TRUE(waitForInfo("Device config check timeout (10s).", 8000));
  EXPECT_FALSE(home()->comparisonPending());
  // Exactly one read of segment 0 was sent, the one the unit dropped; no second read is made after
  // the limit.
  ASSERT_TRUE(waitUntil([&] { return commandsOf(cmd::Command::kReadConfiguration, 0) == 1; }));

  // The unit answers after the limit: the answer is compared, and the user is asked.
  cmd::Response late;
  // The late answer is built by hand from the unit's own segment 0, so its content is the 3 + 2
  // configuration that differs from the loaded one.
  late.mutable_readconfiguration()->set_segment(0);
  late.mutable_readconfiguration()->set_result(cmd::ok);
  late.mutable_readconfiguration()->set_data(unit->segment(0).toStdString());
  unit->sendResponse(late);
  ContentDialog* mismatch = waitForDialog("Configuration Mismatch");
  ASSERT_TRUE(mismatch);
  EXPECT_EQ(loadedConfig(), before) << "nothing replaced before the answer";
  mismatch->button("Keep local")->click();
  // Restores the fixture's scaled pace once the question is answered.
  realTime.reset();
  ASSERT_TRUE(waitForInfo(QString("Connected to ") + kName));
  EXPECT_EQ(loadedConfig(), before);
  EXPECT_FALSE(shown("Configuration loaded successfully"));
}

TEST_F(ConnectionFlow, WriteWithRefusalsThenSuccessThenFailureAndRetry) {
  const QByteArray blob = configurationBlob(2, 1);
  ASSERT_NO_FATAL_FAILURE(connectWithLoaded(blob));
  // Clears the messages from connecting, so the progress list starts at the write.
  progress.clear();
  infoBars.clear();

  // Refused twice, then taken.
  unit->refuseWrites(2);
  ASSERT_TRUE(home()->command("Write"));
  home()->command("Write")->click();
  ContentDialog* confirm = waitForDialog("Write Configuration");
  ASSERT_TRUE(confirm);
  confirm->button("Write Only")->click();
  ASSERT_TRUE(waitForInfo("Device configuration has been written!", 8000));
  EXPECT_EQ(progress.mid(0, 3),
            (QStringList{"Writing configuration...", "Retrying write (2/10)...", "Retrying write (3/10)..."}));
  // The written configuration is read back with the transmission segment and taken.
  ASSERT_TRUE(waitForInfo("Configuration loaded successfully", 8000));
  EXPECT_TRUE(loadedConfig()->transmissionConfigData);
  ASSERT_TRUE(waitUntil([&] { return !home()->progressDialog(); }));

  // Refused every time: the failure dialog, whose Retry writes again.
  infoBars.clear();
  // Ten refusals match the ten attempts shown as "/10", so every attempt fails and the failure
  // dialog opens.
  unit->refuseWrites(10);
  home()->command("Write")->click();
  confirm = waitForDialog("Write Configuration");
  ASSERT_TRUE(confirm);
  confirm->button("Write Only")->click();
  // A longer wait covers all ten attempts before the failure dialog appears.
  ContentDialog* failed = waitForDialog("Could not write config to device", 15000);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(waitUntil([&] { return !home()->progressDialog(); }));  // closed by a deferred deletion
  const QStringList texts = [&] {
    QStringList t;
    for (auto* l : failed->findChildren<QLabel*>()) t << l->text();
    return t;
  }();
  EXPECT_TRUE(texts.join("\n").contains("Exception: Error occuried during write configuration")) << texts.join("|").toStdString();
  shot("07_write_failed");
  // Erases are counted before Retry, so the check below shows that Retry sent exactly one more
  // erase.
  const int erases = commandsOf(cmd::Command::kEraseConfiguration);
  failed->button("Retry")->click();
  ASSERT_TRUE(waitForInfo("Device configuration has been written!", 8000));
  EXPECT_EQ(commandsOf(cmd::Command::kEraseConfiguration), erases + 1) << "the whole write again, erase included";
}

TEST_F(ConnectionFlow, WriteAndRebootTakesTheWrittenConfigurationBackBeforeTheReset) {
  const QByteArray blob = configurationBlob(2, 1);
  unit->setRebootOnReset(SimulatedUnit::kRebootDowntime);
  ASSERT_NO_FATAL_FAILURE(connectWithLoaded(blob));
  infoBars.clear();
  // Transmission reads are counted before the write, so the follow-up read after it can be told
  // apart.
  const int transmissionReadsBefore = commandsOf(cmd::Command::kReadConfiguration, 6);

  home()->command("Write")->click();
  ContentDialog* confirm = waitForDialog("Write Configuration");
  ASSERT_TRUE(confirm);
  confirm->button("Write & Reboot")->click();
  // On failure, lists every info bar shown so far.
  ASSERT_TRUE(waitUntil([&] { return home()->restartingDialog() != nullptr; }, 8000)) << infoBars.join(" | ").toStdString();
  shot("08_restarting");
  EXPECT_EQ(home()->restartingDialog()->heading(), "Device Restarting");
  EXPECT_EQ(home()->restartingDialog()->message(), "Please wait");
  // The follow-up read the transmission segment and parsed before the reset went out.
  ASSERT_TRUE(shown("Configuration loaded successfully"));
  EXPECT_GT(commandsOf(cmd::Command::kReadConfiguration, 6), transmissionReadsBefore);
  const auto& commands = unit->commands();
  // Records the index of the last read of segment 6 and of the first reset in the unit's command
  // list, so their order can be compared.
  int lastTransmissionRead = -1, reset = -1;
  for (int i = 0; i < int(commands.size()); ++i) {
    if (commands[std::size_t(i)].has_readconfiguration() && commands[std::size_t(i)].readconfiguration().segment() == 6)
      lastTransmissionRead = i;
    if (commands[std::size_t(i)].has_reset() && reset < 0) reset = i;
  }
  ASSERT_GE(reset, 0);
  // The transmission segment must have been read before the reset went out, while the unit could
  // still answer.
  EXPECT_LT(lastTransmissionRead, reset);
  EXPECT_TRUE(loadedConfig()->transmissionConfigData);

  // The unit comes back: the dialog closes, no "Disconnected", and the unit is checked again.
  ASSERT_TRUE(waitUntil([&] { return unit->reboots() == 1 && !unit->isRebooting(); }));
  ASSERT_TRUE(waitUntil([&] { return home()->restartingDialog() == nullptr; }));
  // Waits for exactly one greeting after the reboot, since the info bars were cleared before the
  // write.
  ASSERT_TRUE(waitUntil([&] { return infoBars.count(QString("Connected to ") + kName) == 1; }));
  EXPECT_FALSE(std::any_of(infoBars.begin(), infoBars.end(), [](const QString& m) { return m.startsWith("Disconnected"); }));
  EXPECT_FALSE(openDialog("Configuration Mismatch"));
}

TEST_F(ConnectionFlow, EraseAndRestartFeedback) {
  const QByteArray blob = configurationBlob(1, 1);
  ASSERT_NO_FATAL_FAILURE(connectWithLoaded(blob));
  progress.clear();

  // The erase confirmation is opened directly with the current state, the home page as parent and
  // the transfer cubit, not through a command button.
  confirmEraseDialog(configuration().state(), QPointer<QWidget>(home()), QPointer<DeviceConfigurationCubit>(&transfer()));
  ContentDialog* erase = waitForDialog("Erase Configuration");
  ASSERT_TRUE(erase);
  erase->button("Erase")->click();
  ASSERT_TRUE(waitForInfo("Device configuration has benn erased!", 8000));
  EXPECT_TRUE(progress.contains("Erasing configuration..."));
  // The erase leaves segment 0 on the unit empty.
  EXPECT_TRUE(unit->segment(0).isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !home()->progressDialog(); }));
  // The erase has ended (its success shown for its moment, the state back).
  ASSERT_TRUE(waitUntil([&] {
    return std::holds_alternative<DeviceConfigurationLoaded>(transfer().state()) ||
           std::holds_alternative<DeviceConfigurationInitial>(transfer().state());
  }));
  // A short pause after the erase state returns, before Restart is pressed.
  QTest::qWait(50);

  // "Restart" on a unit that does not come back: the dialog closes by itself after its limit;
  // a second reset while it is open changes nothing.
  home()->command("Restart")->click();
  ASSERT_TRUE(waitUntil([&] { return home()->restartingDialog() != nullptr; })) << infoBars.join(" | ").toStdString();
  QPointer<ProgressDialog> restarting = home()->restartingDialog();
  EXPECT_TRUE(home()->awaitingRestart());
  // A second Restart while waiting keeps the same dialog open.
  home()->command("Restart")->click();
  EXPECT_EQ(home()->restartingDialog(), restarting);
  ASSERT_TRUE(waitUntil([&] { return home()->restartingDialog() == nullptr; }));
  EXPECT_FALSE(home()->awaitingRestart());
  // Two resets reach the unit, one for each click, although only one dialog opened.
  EXPECT_EQ(commandsOf(cmd::Command::kReset), 2);
}

TEST_F(ConnectionFlow, LosingTheUnitInEachPhaseNeverGreetsAfterwards) {
  // During the download offer: the unit goes, the offer is cancelled, no greeting follows.
  start();
  plug(*unit);
  connectUnit();
  ContentDialog* offer = waitForDialog("Donwload config?");
  ASSERT_TRUE(offer);
  // Removes the unit from the listing and cuts its line, the way a real unplug would look.
  enumerator->unplugAll();
  unit->hangUp();
  ASSERT_TRUE(waitUntil([&] { return !isConnected(serialCubit().state()); }));
  // The offer is cancelled only after the disconnect has been seen, so no greeting may follow.
  offer->button("Cancel")->click();
  ASSERT_TRUE(waitUntil([&] { return openDialog("Donwload config?") == nullptr; }));
  QTest::qWait(100);
  EXPECT_FALSE(shown(QString("Connected to ") + kName));

  // During the comparison: the unit goes before it answers; the comparison ends.
  unit = std::make_unique<SimulatedUnit>();
  unit->setSegment(0, configurationBlob(2, 1));
  // A silent unit never answers, so the comparison stays pending until the unit goes.
  unit->setSilent(true);
  loadConfiguration(configurationBlob(2, 1));
  plug(*unit);
  // No connectUnit call here: the cubit reconnects on its own when the unit is listed again.
  ASSERT_TRUE(waitUntil([&] { return isConnected(serialCubit().state()); }));  // reconnected by itself
  ASSERT_TRUE(waitUntil([&] { return home()->comparisonPending(); }));
  enumerator->unplugAll();
  unit->hangUp();
  // Waits up to 8 seconds for the pending comparison to end after the disconnect.
  ASSERT_TRUE(waitUntil([&] { return !home()->comparisonPending(); }, 8000));
  QTest::qWait(100);
  EXPECT_FALSE(shown(QString("Connected to ") + kName));
  EXPECT_FALSE(openDialog("Configuration Mismatch"));

  // A disconnect with another unit listed says which unit went.
  SimulatedUnit other;
  unit = std::make_unique<SimulatedUnit>();
  unit->setSegment(0, configurationBlob(2, 1));
  // The other unit is plugged first under another serial, so two units are listed when the
  // disconnect happens.
  plug(other, "ZOZ2");
  plug(*unit);
  ASSERT_TRUE(waitForInfo(QString("Connected to ") + kName, 8000));
  // Disconnects through the cubit with a callback that returns true.
  awaitSync(serialCubit().disconnect([]() -> QCoro::Task<bool> { co_return true; }, QPointer<QObject>(home())));
  ASSERT_TRUE(waitForInfo(QString("Disconnected ") + kName));
  EXPECT_FALSE(home()->liveDataTicker()->running());
  EXPECT_FALSE(home()->liveLogSaving());
}

TEST_F(ConnectionFlow, EmptySegmentOnTheUnitIsAskedAboutAndWarned) {
  // Segment 0 holds ten bytes that are not a configuration.
  unit->setSegment(0, QByteArray(10, '\x01'));
  start();
  loadConfiguration(configurationBlob(2, 1));
  const auto before = loadedConfig();
  infoBars.clear();
  plug(*unit);
  connectUnit();
  // The few bytes cannot be read, so they differ from the loaded configuration.
  ContentDialog* mismatch = waitForDialog("Configuration Mismatch");
  ASSERT_TRUE(mismatch);
  ASSERT_TRUE(waitForInfo("Exception: Device configuration is empty and cleaned!"));
  // The empty-configuration message is shown as a warning, not an error.
  EXPECT_EQ(severities.value("Exception: Device configuration is empty and cleaned!"), InfoBarSeverity::warning);
  mismatch->button("Keep local")->click();
  ASSERT_TRUE(waitForInfo(QString("Connected to ") + kName));
  ASSERT_TRUE(waitUntil([&] { return !home()->progressDialog(); }));
  EXPECT_EQ(loadedConfig(), before);
  EXPECT_FALSE(home()->comparisonPending());
}

TEST_F(ConnectionFlow, LogSavingFollowsTheEnabledChannelsAndEndsWithTheConnection) {
  // A configuration without devices, so no channel is enabled for logging.
  const QByteArray nothingToLog = configurationBlob(0, 0);
  unit->setSegment(0, nothingToLog);
  start();
  loadConfiguration(nothingToLog);
  // A second unit stays listed, so when this unit goes the list is not empty; the farewell then
  // carries an empty name.
  SimulatedUnit other;
  plug(other, "ZOZ2");
  plug(*unit);
  connectUnit();
  ASSERT_TRUE(waitForInfo(QString("Connected to ") + kName));

  // No enabled channel: nothing changes.
  ASSERT_TRUE(home()->command("Start Logging"));
  home()->command("Start Logging")->click();
  ASSERT_TRUE(waitForInfo("No enabled log channels"));
  EXPECT_EQ(severities.value("No enabled log channels"), InfoBarSeverity::warning);
  EXPECT_FALSE(home()->liveLogSaving());
  EXPECT_FALSE(liveData().fileLoggingEnabled());
  // After the warning, the Start Logging command is still offered.
  EXPECT_TRUE(home()->command("Start Logging"));

  // A configuration with channels: acquisition already runs with them and is not started again.
  awaitSync(configuration().parseConfig(configurationBlob(2, 1), QString(kSerial), kName, true));
  ASSERT_TRUE(waitUntil([&] { return unit->loggerRunning() && unit->loggerChannels().size() >= 3; }));
  ASSERT_TRUE(waitUntil([&] { return !liveData().requestedChannels().empty(); }));
  // Logger starts are counted before the click, so the check below shows that saving started
  // without a new logger start.
  const int starts = commandsOf(cmd::Command::kLoggerStart);
  home()->command("Start Logging")->click();
  ASSERT_TRUE(waitForInfo("Log file saving started"));
  EXPECT_EQ(severities.value("Log file saving started"), InfoBarSeverity::success);
  EXPECT_TRUE(home()->liveLogSaving());
  EXPECT_TRUE(liveData().fileLoggingEnabled());
  EXPECT_TRUE(home()->command("Stop Logging"));
  // While saving, the Start Logging command is replaced by Stop Logging.
  EXPECT_FALSE(home()->command("Start Logging"));
  ASSERT_TRUE(waitUntil([&] { return unit->loggerPacketsSent() > 3; }));
  EXPECT_EQ(commandsOf(cmd::Command::kLoggerStart), starts);

  home()->command("Stop Logging")->click();
  ASSERT_TRUE(waitForInfo("Log file saving stopped"));
  EXPECT_EQ(severities.value("Log file saving stopped"), InfoBarSeverity::info);
  EXPECT_FALSE(home()->liveLogSaving());
  EXPECT_FALSE(liveData().fileLoggingEnabled());
  EXPECT_TRUE(home()->command("Start Logging"));

  // Saving again, then the unit goes while another stays listed: the farewell has no name to
  // give, and saving and acquisition end.
  home()->command("Start Logging")->click();
  ASSERT_TRUE(waitUntil([&] { return home()->liveLogSaving(); }));
  // Only this unit's port is removed; the other unit stays listed.
  enumerator->unplug(unit->portName());
  unit->hangUp();
  ASSERT_TRUE(waitForInfo("Disconnected ", 8000));
  // The nameless farewell is shown as a warning.
  EXPECT_EQ(severities.value("Disconnected "), InfoBarSeverity::warning);
  EXPECT_FALSE(home()->liveLogSaving());
  EXPECT_FALSE(liveData().fileLoggingEnabled());
  EXPECT_FALSE(home()->liveDataTicker()->running());
}

TEST_F(ConnectionFlow, UnpluggingTheOnlyUnitEndsTheConnectionAndItsReturnConnectsAgain) {
  const QByteArray blob = configurationBlob(2, 1);
  ASSERT_NO_FATAL_FAILURE(connectWithLoaded(blob));
  ASSERT_TRUE(waitUntil([&] { return unit->loggerRunning(); }));
  home()->command("Start Logging")->click();
  ASSERT_TRUE(waitUntil([&] { return home()->liveLogSaving(); }));
  infoBars.clear();

  // No unit is left in the list: the connection ends as any disconnect does.
  enumerator->unplugAll();
  unit->hangUp();
  ASSERT_TRUE(waitForInfo("Disconnected ", 8000)) << toString(serialCubit().state()).toStdString();
  EXPECT_FALSE(home()->liveDataTicker()->running());
  EXPECT_FALSE(home()->liveLogSaving());
  EXPECT_FALSE(liveData().fileLoggingEnabled());
  // Once disconnected, the Start Logging command is no longer offered.
  EXPECT_TRUE(home()->command("Start Logging") == nullptr);

  // The unit comes back and is connected again by itself: checked, greeted, acquiring.
  unit = std::make_unique<SimulatedUnit>();
  unit->setSegment(0, blob);
  plug(*unit);
  ASSERT_TRUE(waitForInfo(QString("Connected to ") + kName, 8000));
  ASSERT_TRUE(waitUntil([&] { return unit->loggerRunning(); }));
  EXPECT_TRUE(home()->liveDataTicker()->running());
  // Only one farewell was shown across the loss and the return.
  EXPECT_EQ(infoBars.count("Disconnected "), 1);
}

TEST_F(ConnectionFlow, FailuresAreShownAsErrors) {
  start();
  plug(*unit);
  // Opening fails only from here on, after the unit is already listed, so the connect attempt
  // itself fails.
  enumerator->setFailOpen(true);
  connectUnit();
  // The failure message names the serial, not the configuration name.
  const QString failed = QString("Failed to connect ") + kSerial + ", Please try disconnect & connect device";
  ASSERT_TRUE(waitForInfo(failed));
  EXPECT_EQ(severities.value(failed), InfoBarSeverity::error);
  EXPECT_FALSE(openDialog("Donwload config?"));
  EXPECT_FALSE(shown(QString("Connected to ") + kName));

  // A configuration failure is shown too, also when its text speaks of a timeout.
  infoBars.clear();
  // Parsed under the serial "Timeout unit"; the resulting error message must contain that text.
  awaitSync(configuration().parseConfig(configurationBlob(1, 0), QString("Timeout unit"), kName, true));
  ASSERT_TRUE(std::holds_alternative<ConfigurationError>(configuration().state()));
  const QString message = std::get<ConfigurationError>(configuration().state()).message;
  ASSERT_TRUE(message.contains("Timeout unit")) << message.toStdString();
  ASSERT_TRUE(waitForInfo(message));
  // Shown as an error, although its text speaks of a timeout.
  EXPECT_EQ(severities.value(message), InfoBarSeverity::error);
  ASSERT_TRUE(waitUntil([&] { return !home()->progressDialog(); }));
}

TEST_F(ConnectionFlow, RepublishedConnectionRunsNothingAgainAndBootloaderSkipsTheConfiguration) {
  start();
  loadConfiguration(configurationBlob(2, 1));
  unit->setSegment(0, configurationBlob(2, 1));
  plug(*unit);
  // Counts how often the home page handled a connection, so a republished connected state can be
  // told from a new one.
  QSignalSpy handled(home(), &MyHomePage::connectionHandled);
  connectUnit();
  ASSERT_TRUE(waitForInfo(QString("Connected to ") + kName));
  // Reads of segment 0 made by the first check; the count must not grow when the state is
  // published again.
  const int reads = commandsOf(cmd::Command::kReadConfiguration, 0);
  // Another unit appears: connected is published again for the same unit.
  SimulatedUnit other;
  plug(other, "ZOZ2");
  // Waits until the connected state lists both units, meaning it has been published again.
  ASSERT_TRUE(waitUntil([&] {
    const auto* c = std::get_if<SerialDeviceConnected>(&serialCubit().state());
    return c && c->devices.size() == 2;
  }));
  // Gives a second handling time to happen before counting.
  QTest::qWait(100);
  EXPECT_EQ(handled.count(), 1);
  EXPECT_EQ(commandsOf(cmd::Command::kReadConfiguration, 0), reads);
  EXPECT_EQ(infoBars.count(QString("Connected to ") + kName), 1);

  // A unit in its bootloader: no comparison, no offer, only the greeting.
  awaitSync(serialCubit().disconnect([]() -> QCoro::Task<bool> { co_return true; }, QPointer<QObject>(home())));
  // This unit is built with an explicit vendor and product identity, which the listing passes on.
  SimulatedUnit loader({0x04D8, 0xE4C0});
  plug(loader, "ZOZ9");
  connectUnit("ZOZ9");
  ASSERT_TRUE(waitForInfo("Connected to ZOZ9 Bootloader"));
  // Either the bootloader received no commands at all, or none of them was a configuration read.
  EXPECT_TRUE(loader.commands().empty() || std::none_of(loader.commands().begin(), loader.commands().end(),
                                                         [](const cmd::Command& c) { return c.has_readconfiguration(); }));
  EXPECT_FALSE(home()->comparisonPending());
  EXPECT_FALSE(openDialog("Donwload config?"));
}

}  // namespace
}  // namespace oskro
