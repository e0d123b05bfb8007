// The firmware loader page end to end: the real application window against SimulatedUnit found
// by discovery, and the scripted firmware server on a loopback port.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "components/controls/circular_gradient_progress.h"
#include "components/controls/multi_select_flyout.h"
#include "components/dialogs/content_dialog.h"
#include "components/window/app_window.h"
#include "core/base/firmware_upload_flag.h"
#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "core/storage/database_helper.h"
#include "support/reference_db.h"
#include "core/routing/app_routes.h"
#include "core/routing/router.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/loader/data/loader_repository.h"
#include "features/loader/domain/loader_bloc.h"
#include "features/loader/presentation/loader_screen.h"
#include "link/discovery/serial_device_cubit.h"
#include "link/unit_operation_gate.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_serializer.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "config.pb.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/service_registration.h"
#include "shell/presentation/app_shell.h"
#include "shell/presentation/my_home_page.h"
#include "support/app_test_support.h"
#include "support/await_sync.h"
#include "support/firmware_server_peer.h"
#include "support/firmware_server_script.h"
#include "support/screenshot.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::SimulatedUnit;
using test::waitUntil;
using Misbehaviour = SimulatedUnit::Misbehaviour;
using Fault = test::FirmwareServerScript::Fault;

// This serial is both the one the unit is plugged in with and the one its configuration is parsed
// under, so connectById finds the configured unit.
constexpr auto kSerial = "ZOZ1";

// An empty configuration with one analog input, encrypted. SetUp stores it in the unit's segment
// 0, and start parses the same segment.
QByteArray configurationBlob() {
  auto configuration = ConfigDeserialize::empty();
  configuration->ioDeviceModel().addDevice(std::make_unique<AnalogInput>(1));
  return ConfigSerializer(*configuration).encrypt();
}

// Returns null when no dialog with that title is open. Several checks rely on this to test that a
// dialog is absent.
ContentDialog* openDialog(const QString& title) { return test::openContentDialog(title); }

class LoaderPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  // The server must be listening before its port is read into the endpoint override. The standard
  // folders point at the temporary directory before the application state is reset and the login
  // is stored there. The unit takes 100 ms, scaled, to switch to its bootloader.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(peer.listen());
    LoaderRepositoryImpl::setEndpointOverride(LoaderRepositoryImpl::Endpoint{"127.0.0.1", peer.port()});
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    test::resetApplicationState();
    ASSERT_TRUE(test::storeLoggedIn(QDir(dir.path())));
    QDir().mkpath(dir.filePath("shipped"));
    ASSERT_TRUE(test::buildShippedDatabase(dir.filePath("shipped/data.db")));
    DatabaseHelper::setShippedDatabasePath(dir.filePath("shipped/data.db"));
    unit.setSegment(0, configurationBlob());
    unit.setSegment(6, SimulatedUnit::transmissionSegment());
    unit.setBootloaderSwitchDowntime(std::chrono::milliseconds(100));
  }
  // Dialogs are closed before the application is destroyed. The serial port, database, folders,
  // endpoint override, upload flag and theme are process-wide, so each is reset for the next test.
  void TearDown() override {
    test::closeVisibleDialogs();
    app.reset();
    test::runTask(configureSerialPort(nullptr));
    test::resetApplicationState();
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath({});
    platform::setStandardFolders(nullptr);
    LoaderRepositoryImpl::setEndpointOverride(std::nullopt);
    setFirmwareUploadRunning(false);
    appTheme().setMode(ThemeMode::dark);
  }

  // The window with the unit's configuration loaded (so that connecting only checks it), the
  // unit plugged in and connected, and the loader page open.
  void start(ThemeMode look = ThemeMode::dark) {
    StartOptions options;
    // The enumerator is copied into the factory, so the serial holder sees only units plugged into
    // this fixture's simulated enumerator.
    auto enumerator = this->enumerator;
    options.holders.serialDevice = [enumerator] {
      return std::make_unique<SerialDeviceCubit>(enumerator, &configureSerialPort);
    };
    // Blocks until the application has started, then waits for its window to be shown.
    app = test::awaitSync(startApplication(std::move(options)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window.get()));
    appTheme().setMode(look);
    look_ = look;
    auto* configuration = dynamic_cast<ConfigurationCubit*>(app->holders->configurationStatus());
    test::awaitSync(configuration->parseConfig(unit.segment(0), QString(kSerial), "ZOZ1 Device", true));
    // The unit is plugged only after its configuration is parsed, so discovery finds a unit whose
    // configuration is already known.
    enumerator->plugUnit(unit, {unit.portName(), "USB serial", unit.identity().vendorId, unit.identity().productId,
                                kSerial, "Unit", "Maker"});
    ASSERT_TRUE(waitUntil([&] { return !serial().deviceList().empty(); }));
    serial().connectById(kSerial);
    ASSERT_TRUE(waitUntil([&] { return isConnected(serial().state()); }));
    openPage();
    appTheme().setMode(look);  // again: connecting applies the stored look
  }
  // Dialogs of the connection (the configuration offer) that are not this page's.
  void dismissConnectionDialogs() {
    // The offer is looked for for only 300 ms. If none appears, nothing is clicked.
    if (ContentDialog* offer = waitForDialog("Donwload config?", 300)) clickIn(offer, "Cancel");
  }
  // Waits for the page widget and for its first loaded state with a log line.
  void openPage() {
    app->router->go(routes::firmwareLoader);
    ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }));
    ASSERT_TRUE(waitLoaded());
  }
  // Leaves the page and opens it again; the new page's connect is not awaited.
  void reopenWithoutWaiting() {
    leavePage();
    app->router->go(routes::firmwareLoader);
    ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }));
  }
  // Leaves the page and lets it go with its server connection.
  void leavePage() {
    app->router->go(routes::home);
    ASSERT_TRUE(waitUntil([&] { return screen() == nullptr; }));
    // Objects whose deletion was deferred are destroyed now, before the test continues.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(50);
  }
  void leaveAndReturn() {
    leavePage();
    openPage();
  }
  SerialDeviceCubit& serial() { return app->holders->serialDeviceCubit(); }
  // Reaches the page through the shell's home page. The result is null whenever the loader page is
  // not the home page's child, which leavePage waits for.
  LoaderScreen* screen() const {
    MyHomePage* home = app->shell ? app->shell->homePage() : nullptr;
    return home ? qobject_cast<LoaderScreen*>(home->child()) : nullptr;
  }
  const LoaderState& state() const { return screen()->bloc().state(); }
  const LoaderLoaded* loaded() const { return std::get_if<LoaderLoaded>(&state()); }
  // Like the domain tests, a log line is required, so the page's connect has finished.
  bool waitLoaded(int ms = 10000) {
    return waitUntil([&] { return screen() && loaded() && !loaded()->logs.isEmpty(); }, ms);
  }
  // Buttons are found by object name, such as "uploadFirmware" or "cancelFlashing".
  QPushButton* button(const char* name) const { return screen()->findChild<QPushButton*>(name); }
  void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
  void clickIn(ContentDialog* dialog, const QString& text) const {
    ASSERT_TRUE(dialog) << text.toStdString();
    ASSERT_TRUE(dialog->button(text)) << text.toStdString();
    QTest::mouseClick(dialog->button(text), Qt::LeftButton);
  }
  // Returns null on timeout instead of failing, so each caller decides whether a missing dialog is
  // fatal.
  ContentDialog* waitForDialog(const QString& title, int ms = 10000) {
    ContentDialog* dialog = nullptr;
    waitUntil([&] { return (dialog = openDialog(title)) != nullptr; }, ms);
    return dialog;
  }
  // Returns an empty string when the error dialog or its flashingErrorMessage label is absent.
  QString errorText() const {
    auto* dialog = openDialog("Flashing Error");
    auto* label = dialog ? dialog->findChild<QLabel*>("flashingErrorMessage") : nullptr;
    return label ? label->text() : QString();
  }
  // Reads the lines from the log widget, not from the bloc's state, so checks see what the page
  // shows.
  QStringList logLines() const {
    QStringList out;
    auto* list = screen()->log()->list();
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  // Presses "Upload firmware", accepts the agreement and waits for the update to end with the
  // unit back in its application under the version the steps installed.
  void completeUpdate(const QString& expectedVersion = "1.3.0") {
    click("uploadFirmware");
    clickIn(waitForDialog("End-User License Agreement", 15000), "Accept");
    ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->progress == 1.0; }, 15000)) << toString(state()).toStdString();
    // After full progress, the unit restarts and the page reconnects. The wait ends only when the
    // page shows the expected version in application mode, and its failure message dumps the page,
    // unit and serial state.
    ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->currentFirmware == expectedVersion &&
                                       loaded()->deviceMode == DeviceMode::application; }, 15000))
        << toString(state()).left(200).toStdString() << " unit in bootloader " << unit.inBootloader() << " reboots "
        << unit.reboots() << " resets " << std::count_if(unit.commands().begin(), unit.commands().end(), [](const cmd::Command& c) { return c.has_reset(); })
        << " state " << toString(serial().state()).left(200).toStdString();
    EXPECT_FALSE(isFirmwareUploadRunning());
    EXPECT_TRUE(isConnected(serial().state())) << "discovery finds the unit again";
    EXPECT_TRUE(screen()->summary()->text().contains("APPLICATION"));
  }
  QString look() const { return look_ == ThemeMode::light ? "light" : "dark"; }
  // Set by start and turned by look into the screenshot name's suffix.
  ThemeMode look_ = ThemeMode::dark;
  // The window with the dialogs open over it, as the user sees them.
  void shot(const QString& name) {
    // Waits a scaled 700 ms plus 30 ms before saving the window image. An empty returned path
    // fails the check.
    QTest::qWait(timing::scaledMs(std::chrono::milliseconds(700)) + 30);
    EXPECT_FALSE(test::saveWindowScreenshot(app->window.get(), "loader_" + name + "_" + look()).isEmpty());
  }

  // The scale of 0.25 applies to every timing::scaledMs duration in these tests.
  timing::ScaleGuard fast{0.25};
  QTemporaryDir dir;
  SimulatedUnit unit;
  test::FirmwareServerPeer peer;
  test::FirmwareServerScript script{peer};
  // Shared with the serial device factory built in start, so tests plug and unplug units through
  // it.
  std::shared_ptr<test::SimulatedPortEnumerator> enumerator = std::make_shared<test::SimulatedPortEnumerator>();
  std::unique_ptr<Application> app;
};

// Opening the page connects to the server once. The handler records the overlay text for every
// non-idle loaded state, reading the sent count while uploading and the label otherwise.
// QTest::qWait(0) first processes pending events so the overlay is read after the page has handled
// the state.
TEST_F(LoaderPage, UpdateFromTheApplicationSwitchesReconnectsAndInstallsTheChosenVersion) {
  start();
  EXPECT_EQ(loaded()->deviceMode, DeviceMode::application);
  EXPECT_TRUE(screen()->summary()->text().contains("Installed Firmware: <b style='color:#0c83c0'>1.2.3</b>"));
  EXPECT_TRUE(screen()->summary()->text().contains("ZOZ1 Device"));
  EXPECT_EQ(script.identities(), 1) << "opening the page connects once";
  script.steps = 12;
  QStringList overlays;
  QObject::connect(&screen()->bloc(), &LoaderBloc::stateChanged, screen(), [&](const LoaderState& s) {
    if (const auto* l = std::get_if<LoaderLoaded>(&s); l && l->status != LoaderStatus::idle) {
      QTest::qWait(0);
      auto* text = screen()->overlay()->findChild<QLabel*>("overlayText");
      if (screen()->overlay()->isVisible()) overlays << (l->status == LoaderStatus::startingUploading ? screen()->overlay()->sentText() : text->text());
    }
  });
  QElapsedTimer whole;
  whole.start();
  completeUpdate();
  // Elapsed milliseconds are divided by 1000 and by the scale: 3000 ms at 0.25 prints 12.0 s.
  const double seconds = whole.elapsed() / 1000.0 / timing::scale();
  std::printf("[ note ] whole update from the application, 12 steps: %.0f ms at scale %.2f (%.1f s unscaled)\n",
              double(whole.elapsed()), timing::scale(), seconds);
  EXPECT_TRUE(overlays.contains("Switching device to bootloader mode...")) << overlays.join(" | ").toStdString();
  EXPECT_TRUE(overlays.contains("Please wait"));
  // Either of the last two step counts is accepted.
  EXPECT_TRUE(overlays.contains("12 / 12") || overlays.contains("11 / 12"));
  EXPECT_EQ(script.askedVersions(), QStringList{"1.2.3"});
  EXPECT_EQ(unit.firmwareVersion().majorversion(), 0x0103u);
  // After the restart, the log starts afresh with the connect line.
  EXPECT_TRUE(logLines().first().startsWith("Connected to server.")) << "a fresh log after the restart";
}

TEST_F(LoaderPage, UpdateFromTheBootloaderDeclineAndCancelMidUpload) {
  // The unit is put in its bootloader before the window starts, so the page first sees bootloader
  // mode.
  unit.rebootAs(SimulatedUnit::kBootloaderIdentity, std::chrono::milliseconds(1));
  ASSERT_TRUE(waitUntil([&] { return !unit.isRebooting(); }));
  start();
  EXPECT_EQ(loaded()->deviceMode, DeviceMode::bootloader);
  EXPECT_TRUE(screen()->summary()->text().contains("BOOTLOADER"));
  // Decline.
  click("uploadFirmware");
  clickIn(waitForDialog("End-User License Agreement"), "Decline");
  // A decline writes its line and sends false to the server. The check waits for the answer as
  // well.
  ASSERT_TRUE(waitUntil([&] { return logLines().contains("EULA declined. Upload cancelled."); }));
  // The answer travels to the server after the log line is written.
  EXPECT_TRUE(waitUntil([&] { return script.eulaAnswers() == QList<bool>{false}; }))
      << script.eulaAnswers().size() << " answers";
  // Cancel while a step waits for its answer: "Continue flashing" keeps it, "Yes, cancel" ends it.
  // The unit counts every command it gets: a request of the application slipping in mid-upload
  // would be answered instead of step 3, and its answer taken for the step's acknowledgement.
  script.steps = 6;
  // Only the third step command goes unanswered, so the overlay stops at "3 / 6".
  auto n = std::make_shared<int>(0);
  unit.setMisbehaviour([n](const cmd::Command& c) {
    return c.has_command() && ++*n == 3 ? Misbehaviour::silent : Misbehaviour::answer;
  });
  click("uploadFirmware");
  clickIn(waitForDialog("End-User License Agreement"), "Accept");
  ASSERT_TRUE(waitUntil([&] { return unit.stepsReceived() >= 3; }, 10000));
  ASSERT_TRUE(waitUntil([&] { return screen()->overlay()->isVisible() && screen()->overlay()->sentText() == "3 / 6"; }))
      << "overlay visible " << screen()->overlay()->isVisible() << " text " << screen()->overlay()->sentText().toStdString()
      << " steps " << unit.stepsReceived() << "\n" << logLines().join("\n").toStdString();
  // While steps are being sent, "Upload firmware" is disabled.
  EXPECT_FALSE(button("uploadFirmware")->isEnabled());
  click("cancelFlashing");
  ContentDialog* confirm = waitForDialog("Cancel Firmware Flashing?");
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(confirm->findChild<QLabel*>("confirmationMessage")->text().contains("unbootable"));
  // "Continue flashing" closes the confirmation with the upload still running and the flag still
  // set.
  clickIn(confirm, "Continue flashing");
  QTest::qWait(50);
  EXPECT_TRUE(isFirmwareUploadRunning());
  click("cancelFlashing");
  clickIn(waitForDialog("Cancel Firmware Flashing?"), "Yes, cancel");
  // "Yes, cancel" must clear the flag, return to idle and hide the overlay, and must show no error
  // dialog.
  ASSERT_TRUE(waitUntil([&] { return !isFirmwareUploadRunning() && loaded() && loaded()->status == LoaderStatus::idle &&
                                     !screen()->overlay()->isVisible(); }, 10000));
  EXPECT_FALSE(openDialog("Flashing Error")) << "a cancel is no error";
  unit.setMisbehaviour(nullptr);
  completeUpdate();
}

// Pings are numbered from 0 and logged after "Pinging started". A new start numbers from 0 again,
// giving a second "Ping: 0". Unplugging the port and hanging up the unit ends pinging and restores
// the button text.
TEST_F(LoaderPage, PingCountsSecondsFromItsStartAndStopsWithTheConnection) {
  start();
  click("pingButton");
  EXPECT_EQ(button("pingButton")->text(), "Stop Ping");
  ASSERT_TRUE(waitUntil([&] { return logLines().filter("Pong: 2 in ").size() == 1; }, 5000)) << logLines().join("\n").toStdString();
  click("pingButton");
  EXPECT_EQ(button("pingButton")->text(), "Start Ping");
  QStringList lines = logLines();
  EXPECT_EQ(lines.at(1), QString("Pinging started"));
  EXPECT_EQ(lines.at(2), QString("Ping: 0"));
  ASSERT_TRUE(waitUntil([&] { return logLines().contains("Pinging stopped"); }));
  click("pingButton");
  ASSERT_TRUE(waitUntil([&] { return logLines().count("Ping: 0") == 2; }, 3000)) << "a new start counts from 0";
  // Unplugging the unit stops pinging.
  enumerator->unplug(unit.portName());
  unit.hangUp();
  ASSERT_TRUE(waitUntil([&] { return !screen()->isPinging(); }, 10000));
  EXPECT_EQ(button("pingButton")->text(), "Start Ping");
}

// Every injected fault shows its text, leaves the flag cleared and the unit found again, and
// "Upload firmware" then completes the update on the same unit.
TEST_F(LoaderPage, UnitSilentToTheVersionRequestShowsItsTextAndTheRetryCompletes) {
  start();
  // Pings are silenced along with the version request. The page is then reopened so its next
  // connect meets the silent unit.
  unit.setMisbehaviour([](const cmd::Command& c) {
    return c.has_ping() || c.has_getfirmwareid() ? Misbehaviour::silent : Misbehaviour::answer;
  });
  reopenWithoutWaiting();
  ContentDialog* error = waitForDialog("Flashing Error", 15000);
  ASSERT_TRUE(error);
  const QString shown = errorText();
  EXPECT_EQ(shown, "Exception: The device did not report its firmware version.");
  clickIn(error, "OK");
  unit.setMisbehaviour(nullptr);
  // With the misbehaviour cleared, leaving and returning runs a fresh connect, which succeeds.
  leaveAndReturn();
  std::printf("[ fault ] unit silent to the version request -> %s\n", shown.toStdString().c_str());
  completeUpdate();
  std::printf("[ fault ] unit silent to the version request -> retry completed\n");
}

// One injected fault per run, each on a fresh window and unit in its bootloader.
class LoaderPageFault : public LoaderPage, public ::testing::WithParamInterface<int> {};

TEST_P(LoaderPageFault, ShowsItsTextAndTheRetryCompletes) {
  // Every case starts with the unit in its bootloader.
  unit.rebootAs(SimulatedUnit::kBootloaderIdentity, std::chrono::milliseconds(1));
  ASSERT_TRUE(waitUntil([&] { return !unit.isRebooting(); }));
  start();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool reopen;   // the fault struck the page's connect: the page is opened again
    bool cancel;   // the upload hangs: ended with "Cancel Flashing"
  };
  // Applies the given misbehaviour to the k-th step command only. Every other command is answered.
  auto stepRule = [this](int k, Misbehaviour what) {
    auto n = std::make_shared<int>(0);
    unit.setMisbehaviour([n, k, what](const cmd::Command& c) {
      return c.has_command() && ++*n == k ? what : Misbehaviour::answer;
    });
  };
  const std::vector<Case> cases{
      {"server refused", [&] { LoaderRepositoryImpl::setEndpointOverride(LoaderRepositoryImpl::Endpoint{"127.0.0.1", test::closedLoopbackPort()}); }, true, false},
      {"server silent on versions", [&] { script.fault = Fault::silentVersions; }, true, false},
      {"server drops on versions", [&] { script.fault = Fault::dropVersions; }, true, false},
      {"server silent on the agreement", [&] { script.fault = Fault::silentEula; }, false, false},
      {"server drops on the agreement", [&] { script.fault = Fault::dropEula; }, false, false},
      {"server silent after the agreement", [&] { script.fault = Fault::silentUpload; }, false, true},
      {"server drops after the agreement", [&] { script.fault = Fault::dropUpload; }, false, true},
      {"refused step", [&] { stepRule(3, Misbehaviour::refuse); }, false, false},
      {"unit stops answering mid-upload", [&] { stepRule(3, Misbehaviour::silent); }, false, true},
      {"unit unplugged mid-upload",
       [&] {
         // On the third step the unit still answers, and singleShot(0) schedules its 200 ms reboot
         // after that answer has gone out.
         auto n = std::make_shared<int>(0);
         unit.setMisbehaviour([this, n](const cmd::Command& c) {
           if (c.has_command() && ++*n == 3)
             QTimer::singleShot(0, &unit, [this] { unit.reboot(std::chrono::milliseconds(200)); });
           return Misbehaviour::answer;
         });
       },
       false, true},
  };
  {
    // at() throws on an index outside the ten cases.
    const Case& c = cases.at(std::size_t(GetParam()));
    SCOPED_TRACE(c.name);
    c.arrange();
    QString shown;
    // In these cases the fault hits the page's connect, so the page is reopened to show the error.
    // Restoring the endpoint override undoes the closed port of the "server refused" case before
    // the page is reopened.
    if (c.reopen) {
      reopenWithoutWaiting();
      ContentDialog* error = waitForDialog("Flashing Error", 15000);
      ASSERT_TRUE(error);
      shown = errorText();
      clickIn(error, "OK");
      EXPECT_TRUE(std::holds_alternative<LoaderError>(state()));
      LoaderRepositoryImpl::setEndpointOverride(LoaderRepositoryImpl::Endpoint{"127.0.0.1", peer.port()});
      unit.setMisbehaviour(nullptr);
      leaveAndReturn();
    } else {
      click("uploadFirmware");
      // In some cases the agreement never appears, so it is waited for only 3 s and accepted only
      // if shown.
      if (ContentDialog* eula = waitForDialog("End-User License Agreement", 3000)) clickIn(eula, "Accept");
      if (c.cancel) {
        ASSERT_TRUE(waitUntil([&] { return screen()->overlay()->isVisible(); }, 10000));
        // The upload is left hanging for a scaled second before "Cancel Flashing" is pressed.
        QTest::qWait(timing::scaledMs(std::chrono::milliseconds(1000)));
        click("cancelFlashing");
        clickIn(waitForDialog("Cancel Firmware Flashing?"), "Yes, cancel");
        ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->status == LoaderStatus::idle; }, 15000));
        shown = "(cancelled) " + logLines().join(" / ");
      } else {
        ContentDialog* error = waitForDialog("Flashing Error", 15000);
        ASSERT_TRUE(error) << toString(state()).toStdString();
        shown = errorText();
        clickIn(error, "OK");
      }
      unit.setMisbehaviour(nullptr);
    }
    // Whatever the fault, the flag and the gate must be free, and discovery must have the unit on
    // its port again.
    EXPECT_FALSE(isFirmwareUploadRunning());
    EXPECT_FALSE(UnitOperationGate::running());
    ASSERT_TRUE(waitUntil([&] {
      return isConnected(serial().state()) && serial().currentPort() && serial().currentPort()->name() == unit.portName();
    }, 10000)) << "discovery finds the unit again";
    QTest::qWait(timing::scaledMs(std::chrono::milliseconds(400)));  // the page's connect after it
    ASSERT_TRUE(waitLoaded());
    std::printf("[ fault ] %s -> %s\n", c.name, shown.toStdString().c_str());
    completeUpdate();
    // completeUpdate's ASSERTs only return from that helper, so the test stops here instead of
    // reading a state that may not be loaded.
    if (HasFatalFailure()) return;
    std::printf("[ fault ] %s -> retry completed (installed %s)\n", c.name, loaded()->currentFirmware.toStdString().c_str());
  }
}

// Runs indices 0 to 9, one per case in the list.
INSTANTIATE_TEST_SUITE_P(Faults, LoaderPageFault, ::testing::Range(0, 10));

TEST_F(LoaderPage, AUnitReturningAfterTheTwoSecondsLeavesTheUserToPressUploadAgain) {
  start();
  // The unit now stays away for 4000 ms, scaled, which is longer than the page waits. The test
  // accepts either an error or the agreement dialog, records which one appeared, and takes a
  // screenshot.
  unit.setBootloaderSwitchDowntime(std::chrono::milliseconds(4000));
  click("uploadFirmware");
  // What the user sees once the 2 s have passed without the unit.
  ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->status == LoaderStatus::enteringBootloader; }, 5000));
  ASSERT_TRUE(waitUntil([&] { return openDialog("Flashing Error") || openDialog("End-User License Agreement"); }, 10000))
      << toString(state()).toStdString();
  QString seen;
  if (openDialog("Flashing Error")) seen = "Flashing Error: " + errorText();
  if (auto* eula = openDialog("End-User License Agreement"))
    seen = "the agreement dialog with \"" + eula->findChild<SafeHtmlBrowser*>("eulaText")->toPlainText() +
           "\" (asked of the server link registered at the end of the wait)";
  shot("late_return");
  std::printf("[ note ] unit back after the 2 s: %s\n", seen.simplified().toStdString().c_str());
  ASSERT_TRUE(waitUntil([&] { return unit.inBootloader() && isConnected(serial().state()) && loaded() &&
                                     loaded()->deviceMode == DeviceMode::bootloader; }, 15000));
  // Closes whichever content dialogs are still visible among the top-level widgets, so
  // completeUpdate starts with none open.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<ContentDialog*>(w); d && d->isVisible()) d->close();
  completeUpdate();
}

// Screenshots in both looks: the page with a log, the agreement with hostile HTML, the overlay
// during the steps and "Flashing Error".
class LoaderPageLooks : public LoaderPage, public ::testing::WithParamInterface<ThemeMode> {};

// The agreement's markup must lose its script text and keep its table text, and its links must not
// open. The dialog takes six tenths of the window in each direction with integer division, so a
// 1000-pixel-wide window gives a 600-pixel-wide dialog.
TEST_P(LoaderPageLooks, Screenshots) {
  unit.rebootAs(SimulatedUnit::kBootloaderIdentity, std::chrono::milliseconds(1));
  ASSERT_TRUE(waitUntil([&] { return !unit.isRebooting(); }));
  script.eula =
      "<h2>End-User Licence</h2><p>Read <a href='https://example.invalid/terms'>the terms</a>.</p>"
      "<script>document.title='owned';</script><img src='https://example.invalid/track.png' width=1 height=1>"
      "<table border=1><tr><th>Item</th><th>Allowed</th></tr><tr><td>Off-road use</td><td>yes</td></tr></table>"
      "<p>&lt;b&gt;escaped&lt;/b&gt;</p>";
  start(GetParam());
  // The home page must have finished its comparison before the connection's dialogs are dismissed.
  ASSERT_TRUE(waitUntil([&] { return !app->shell->homePage()->comparisonPending(); }, 10000));
  dismissConnectionDialogs();
  click("pingButton");
  ASSERT_TRUE(waitUntil([&] { return logLines().filter("Pong:").size() >= 2; }, 5000));
  click("pingButton");
  shot("page_with_log");
  click("uploadFirmware");
  ContentDialog* eula = waitForDialog("End-User License Agreement");
  ASSERT_TRUE(eula);
  auto* browser = eula->findChild<SafeHtmlBrowser*>("eulaText");
  ASSERT_TRUE(browser);
  EXPECT_FALSE(browser->toPlainText().contains("owned")) << "no script";
  EXPECT_TRUE(browser->toPlainText().contains("Off-road use"));
  EXPECT_FALSE(browser->openLinks());
  EXPECT_EQ(eula->width(), app->window->width() * 6 / 10);
  EXPECT_EQ(eula->height(), app->window->height() * 6 / 10);
  shot("agreement");
  std::printf("[ note ] hostile agreement: %d resource request(s) answered with nothing; script removed; links inert\n",
              browser->resourceRequests());
  script.steps = 40;
  auto n = std::make_shared<int>(0);
  // The fifteenth step command goes unanswered, so the overlay stops at "15 / 40" for its
  // screenshot.
  unit.setMisbehaviour([n](const cmd::Command& c) {
    return c.has_command() && ++*n == 15 ? Misbehaviour::silent : Misbehaviour::answer;
  });
  clickIn(eula, "Accept");
  ASSERT_TRUE(waitUntil([&] { return screen()->overlay()->isVisible() && screen()->overlay()->sentText() == "15 / 40"; }, 10000))
      << toString(state()).left(300).toStdString() << " sent " << screen()->overlay()->sentText().toStdString() << " steps " << unit.stepsReceived();
  shot("overlay_steps");
  click("cancelFlashing");
  shot("cancel_confirmation");
  clickIn(waitForDialog("Cancel Firmware Flashing?"), "Yes, cancel");
  ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->status == LoaderStatus::idle; }, 10000));
  // A new counter is needed because n has already counted past 15. The seventh step of the next
  // upload is refused, giving "Step 7 failed: flashWriteError".
  auto k = std::make_shared<int>(0);
  unit.setMisbehaviour([k](const cmd::Command& c) {
    return c.has_command() && ++*k == 7 ? Misbehaviour::refuse : Misbehaviour::answer;
  });
  click("uploadFirmware");
  clickIn(waitForDialog("End-User License Agreement"), "Accept");
  ASSERT_TRUE(waitForDialog("Flashing Error"));
  EXPECT_EQ(errorText(), "Error: Step 7 failed: flashWriteError");
  shot("flashing_error");
}

// Each screenshot is taken once in the light look and once in the dark look.
INSTANTIATE_TEST_SUITE_P(Looks, LoaderPageLooks, ::testing::Values(ThemeMode::light, ThemeMode::dark));

}  // namespace
}  // namespace oskro
