// The adaptation dialogs end to end: the real application window, the real holders
// (DeviceConfigurationCubit, DeviceLiveDataBloc, ConfigurationCubit) and the simulated unit
// on the registered port, with a configuration of the shipped 8-speed controller whose engine
// speed, brake and adaptation gear are logged. Screenshots of every dialog in both looks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "../adaptation_test_config.h"
#include "components/dialogs/content_dialog.h"
#include "components/window/app_window.h"
#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "core/storage/database_helper.h"
#include "features/adaptation/presentation/adaptation_dialogs.h"
#include "features/adaptation/presentation/adaptation_entry.h"
#include "features/adaptation/presentation/adaptation_widgets.h"
#include "features/adaptation/presentation/transmission_adaptation_screen.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/dynamic_adaptation_segment.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_serializer.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/service_registration.h"
#include "shell/presentation/app_shell.h"
#include "support/app_test_support.h"
#include "support/await_sync.h"
#include "support/reference_db.h"
#include "support/screenshot.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::SimulatedUnit;
using test::waitUntil;

// Segment number under which SetUp stores the learnt image on the simulated unit; the setup-dialog
// tests read it back after each reset.
constexpr std::uint32_t kDynamicSegment = 4;

// Returns the first visible ContentDialog whose title matches, or nullptr. Hidden dialogs are
// skipped, so the tests treat a nullptr result as the dialog having closed.
ContentDialog* openDialog(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<ContentDialog*>(w); d && d->isVisible() && d->title() == title) return d;
  return nullptr;
}

// Same search by object name, used where the title is not distinctive, such as the setup dialog
// titled "Adaptation".
ContentDialog* openDialogNamed(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<ContentDialog*>(w); d && d->isVisible() && d->objectName() == name) return d;
  return nullptr;
}

// Serializes the message to a std::string and copies its bytes into a QByteArray.
QByteArray bytesOf(const google::protobuf::MessageLite& m) {
  const std::string s = m.SerializeAsString();
  return QByteArray(s.data(), qsizetype(s.size()));
}

// A learnt dynamic adaptation: map 5 with 6 columns and 5 rows, all non-zero.
QByteArray learntSegment() {
  config::Map3D table;
  for (int c = 0; c < 6; ++c) table.add_x(c);
  for (int r = 0; r < 5; ++r) table.add_y(r);
  // 6 columns times 5 rows is 30 cells, so each cell gets one value, 100 to 129, and none is zero.
  for (int i = 0; i < 30; ++i) table.add_values(100 + i);
  config::ConfigData data;
  auto* map = data.add_maps();
  map->set_id(5);
  // The table is nested as its serialized bytes in the map's config field, not as a message.
  map->set_config(bytesOf(table).toStdString());
  // Wraps the serialized ConfigData in the segment image form the simulated unit stores.
  return SimulatedUnit::segmentImage(bytesOf(data));
}

// Parameterized by ThemeMode, so every test runs once in the dark look and once in the light look,
// and its screenshots carry the look's name.
class AdaptationScreens : public ::testing::TestWithParam<ThemeMode> {
 protected:
  // Runs once for the whole suite, before any application is started, so every test shares one
  // look setup and one reference database.
  static void SetUpTestSuite() {
    test::installAppLook();
    ASSERT_TRUE(test::SuiteReferenceDatabase::install());
  }
  static void TearDownTestSuite() { test::SuiteReferenceDatabase::remove(); }
  // Rooting the standard folders in the temporary directory comes before the state reset and login
  // storage, so both write under the temporary directory.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    test::resetApplicationState();
    test::SuiteReferenceDatabase::use();
    ASSERT_TRUE(test::storeLoggedIn(QDir(dir.path())));
    StartOptions options;
    auto listing = std::make_shared<test::SimulatedPortEnumerator>();
    // The serial-device holder lists only the simulated port, so the application never sees real
    // serial ports.
    options.holders.serialDevice = [listing] { return std::make_unique<SerialDeviceCubit>(listing, &configureSerialPort); };
    // The status bar polls the adaptation status too; its own polling is tested with the bar.
    options.actions.makeStatusBar = [](QWidget* parent) -> QWidget* { return new QWidget(parent); };
    // Blocks until the application has started; the window must be exposed before the theme is
    // switched.
    app = test::awaitSync(startApplication(std::move(options)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window.get()));
    appTheme().setMode(GetParam());
    // The learnt segment is stored before the port is registered, so the unit already holds it
    // when the application first reaches it.
    unit.setSegment(kDynamicSegment, learntSegment());
    connectUnit();
  }
  void TearDown() override {
    // Stops the live-data requests first, so none are queued against holders that app.reset
    // destroys.
    packets.stop();
    // Dialogs asked from a dialog are its children: collect first, then delete what is left.
    std::vector<QPointer<QDialog>> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w)) dialogs.emplace_back(d);
    // Deleting a parent dialog deletes its child dialogs; their QPointers turn null, so each
    // dialog is deleted at most once.
    for (auto& d : dialogs)
      if (d) delete d.data();
    app.reset();
    // Unregisters the port after the application is gone, then resets the state and the folders
    // and leaves the theme dark for the next test.
    test::runTask(configureSerialPort(nullptr));
    test::resetApplicationState();
    platform::setStandardFolders(nullptr);
    appTheme().setMode(ThemeMode::dark);
  }

  // Registers an opened port that reports the simulated unit's vendor and product identity.
  // ASSERT_TRUE here returns only from this helper, not from the test.
  void connectUnit() {
    SerialPortInfo info{unit.portName(), "USB serial", unit.identity().vendorId, unit.identity().productId, "ZOZ1", "Unit", "Maker"};
    auto port = std::make_shared<test::IdentifiedPort>(unit.makePort(), info);
    ASSERT_TRUE(port->openReadWrite());
    test::runTask(configureSerialPort(port));
  }
  // Loads the fixture configuration as read from the unit; learns its logger channels.
  void loadConfiguration(test::AdaptationConfigOptions options = {}) {
    // Forced off for every caller, because the writer numbers every device itself.
    options.numbered = false;  // the writer numbers every device
    auto built = test::runTask(test::buildAdaptationConfig(options));
    ASSERT_TRUE(built.ok()) << built.error.value_or("");
    // The built configuration is encrypted and parsed as if it had been read from the unit, so the
    // cubit holds what a real read would give.
    const QByteArray blob = ConfigSerializer(**built.value).encrypt();
    test::awaitSync(configurationCubit().parseConfig(blob, QStringLiteral("ZOZ1"), QStringLiteral("ZOZ1 Device"), true));
    auto loaded = ConfigurationStateX::config(configurationCubit().state());
    ASSERT_TRUE(loaded);
    // Channel ids are found by name among the channels the adaptation needs; a missing Brake
    // leaves brakeChannel at -1.
    for (const auto& c : requiredAdaptationCaptureChannels(loaded.get())) {
      if (c.name == "Engine RPM") rpmChannel = c.channelId;
      if (c.name == "Brake") brakeChannel = c.channelId;
      if (c.name == "Adaptation Gear") gearChannel = c.channelId;
    }
    // Only RPM and gear are required, because the no-brake test builds a configuration without a
    // brake channel.
    ASSERT_GE(rpmChannel, 0);
    ASSERT_GE(gearChannel, 0);
  }
  void engine(int rpm, bool brake) {
    unit.setLoggerValue(std::uint32_t(rpmChannel), rpm);
    // The brake value is written only when a brake channel exists, as 1 for applied and 0 for
    // released.
    if (brakeChannel >= 0) unit.setLoggerValue(std::uint32_t(brakeChannel), brake ? 1 : 0);
  }
  // Live packets asked for at 60 Hz, as the live-data ticker does.
  void livePackets() {
    QObject::connect(&packets, &QTimer::timeout, [this] { liveData().add(DeviceLiveDataRequestLogData{}); });
    // A 16 ms interval gives about 62 requests a second. The connection has no context object, so
    // it lasts as long as the timer member.
    packets.start(16);
  }

  ConfigurationCubit& configurationCubit() { return *app->holders->configurationCubit(); }
  DeviceConfigurationCubit& holder() { return app->holders->deviceConfigurationCubit(); }
  DeviceLiveDataBloc& liveData() { return app->holders->deviceLiveDataBloc(); }
  AdaptationContext context() {
    AdaptationContext c;
    c.holder = &holder();
    c.liveData = &liveData();
    ConfigurationCubit* cubit = app->holders->configurationCubit();
    // The configuration is read from the cubit's state at each call, so a dialog sees the current
    // configuration, not a copy taken when it opened.
    c.config = [cubit] { return ConfigurationStateX::config(cubit->state()); };
    return c;
  }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }
  void shot(QWidget* w, const QString& name) {
    // Uses EXPECT, so a failed screenshot is reported without stopping the test; the file name is
    // adaptation_<name>_<look>.
    QTest::qWait(300);  // colour fades and the layout settle
    EXPECT_FALSE(test::saveScreenshot(w, "adaptation_" + name + "_" + look()).isEmpty());
  }
  QPointer<ContentDialog> openGearView() {
    // The close counter restarts at 0 for each opening, so counts in the tests refer to the latest
    // gear view only.
    closed = 0;
    // The fixture's controller outlives each dialog, so its state survives a hide and is shown
    // again on the next opening.
    auto dialog = showTransmissionAdaptationDialog(app->window.get(), context(), &controller, 8, [this] { ++closed; });
    // EXPECT instead of ASSERT, because gtest's fatal assertions need a void function and this one
    // returns the dialog.
    EXPECT_TRUE(dialog);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    return dialog;
  }
  static TransmissionAdaptationScreen* screenOf(ContentDialog* dialog) {
    // A deleted dialog reads as null through QPointer, so this then gives nullptr.
    return dialog ? dialog->findChild<TransmissionAdaptationScreen*>() : nullptr;
  }
  static QStringList tiles(const GearAdaptationState& s) {
    QStringList out;
    // One "label:status" string per gear, in order, so two states' tiles compare as lists.
    for (const auto& g : s.gears) out << g.label + ":" + labelOf(g.status);
    return out;
  }
  int commands(cmd::Command::ReqCase kind) const {
    int n = 0;
    // Each comparison adds 1 when true, counting the recorded unit commands of that kind.
    for (const auto& c : unit.commands()) n += c.req_case() == kind;
    return n;
  }

  // Declared first, so the 0.2 timing scale is in force before the other members are built and
  // stays until they are all destroyed.
  timing::ScaleGuard fast{0.2};
  QTemporaryDir dir;
  SimulatedUnit unit;
  std::unique_ptr<Application> app;
  TransmissionAdaptationController controller;
  QTimer packets;
  int closed = 0;
  int rpmChannel = -1;
  int brakeChannel = -1;
  int gearChannel = -1;
};

TEST_P(AdaptationScreens, GearViewWaitsForTheEngineStartsAndFollowsTheUnitToTheEnd) {
  loadConfiguration();
  engine(0, true);
  unit.setCalibrationPhases(std::chrono::milliseconds(500), std::chrono::milliseconds(6000));
  // Nine gear values, matching the nine tiles checked below, each reported for 600 ms on the gear
  // channel.
  unit.setAdaptationGears(std::uint32_t(gearChannel), {-1, 1, 3, 5, 7, 2, 4, 6, 8}, std::chrono::milliseconds(600));
  // Every answer comes 40 ms late; with requests every 16 ms this tests that status requests do
  // not pile up.
  unit.setAnswerDelay(std::chrono::milliseconds(40));
  livePackets();

  QPointer<ContentDialog> dialog = openGearView();
  ASSERT_TRUE(screenOf(dialog));
  EXPECT_EQ(screenOf(dialog)->state().gears.size(), 9u);
  EXPECT_TRUE(dialog->button("Hide")->isVisible());
  EXPECT_TRUE(dialog->button("Cancel")->isVisible());
  EXPECT_FALSE(dialog->button("Done")->isVisible());

  // Engine off, brake applied: the touchpoint precondition waits.
  ASSERT_TRUE(waitUntil([&] { return openDialog("Prepare Touchpoint Adaptation") != nullptr; }));
  ContentDialog* waiting = openDialog("Prepare Touchpoint Adaptation");
  ASSERT_TRUE(waitUntil([&] {
    auto* row = waiting->findChild<PreconditionStatusRow*>("preconditionBrake");
    return row && row->value() == "Brake applied";
  }));
  shot(waiting, "precondition_touchpoint");
  // Escape is ignored while the precondition wait is shown, and no calibration starts while it
  // waits.
  QTest::keyClick(waiting, Qt::Key_Escape);
  EXPECT_TRUE(waiting->isVisible()) << "Escape does not end the wait";
  EXPECT_EQ(unit.calibrationStarts(), 0);

  // Engine running with the brake released meets the precondition, so exactly one calibration
  // start must follow.
  engine(850, false);
  ASSERT_TRUE(waitUntil([&] { return unit.calibrationStarts() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return screenOf(dialog)->state().doneCount >= 3; }, 10000));
  const auto& running = screenOf(dialog)->state();
  EXPECT_TRUE(running.running);
  EXPECT_TRUE(running.message.startsWith("Adapting ")) << running.message.toStdString();
  shot(dialog, "gear_view_running");

  // Hidden and opened again mid-run: the same tiles, message and percentage.
  QTest::mouseClick(dialog->button("Hide"), Qt::LeftButton);
  EXPECT_EQ(closed, 1);
  ASSERT_TRUE(waitUntil([&] { return !dialog; }));
  // Copied before the view is reopened, so the comparison is against the state from before the
  // hide.
  const GearAdaptationState kept = controller.state();
  // Hiding detaches the controller from the view but keeps its state.
  EXPECT_FALSE(controller.attached());
  dialog = openGearView();
  EXPECT_EQ(tiles(screenOf(dialog)->state()), tiles(kept));
  EXPECT_EQ(screenOf(dialog)->state().message, kept.message);
  EXPECT_EQ(screenOf(dialog)->state().progress, kept.progress);
  EXPECT_TRUE(screenOf(dialog)->state().running);

  ASSERT_TRUE(waitUntil([&] { return screenOf(dialog)->state().finished; }, 15000));
  const auto& finished = screenOf(dialog)->state();
  EXPECT_EQ(finished.message, "Adaptation completed");
  EXPECT_EQ(gear_adaptation::percentText(finished.progress), "100%");
  for (const auto& g : finished.gears) EXPECT_EQ(g.status, GearAdaptStatus::done) << g.label.toStdString();
  EXPECT_FALSE(screenOf(dialog)->polling());
  ASSERT_TRUE(waitUntil([&] { return dialog->button("Done")->isVisible(); }));
  EXPECT_FALSE(dialog->button("Hide")->isVisible());
  shot(dialog, "gear_view_finished");

  // With packets at 60 Hz and late answers, never more than one status request at a time.
  EXPECT_LE(unit.maxOutstandingStatusRequests(), 1);
  EXPECT_GT(unit.statusRequests(), 3);
  QTest::mouseClick(dialog->button("Done"), Qt::LeftButton);
  // openGearView reset the counter, so Done brings it to 1 for the reopened view.
  EXPECT_EQ(closed, 1);
  ASSERT_TRUE(waitUntil([&] { return !dialog; }));
  EXPECT_TRUE(controller.isFinished());
}

TEST_P(AdaptationScreens, CancelConfirmedResetsTheUnitAndNoOrEscapeLeaveIt) {
  loadConfiguration();
  engine(900, false);
  // Unlike the gear-view test, the unit's run here never ends by itself, so only the confirmed
  // reset ends it.
  unit.setCalibrationPhases(std::chrono::milliseconds(200), std::chrono::milliseconds(0));  // runs until reset
  unit.setAdaptationGears(std::uint32_t(gearChannel), {-1, 1, 3}, std::chrono::milliseconds(200));
  livePackets();
  QPointer<ContentDialog> dialog = openGearView();
  // Waits until the unit reports calibration status 6 and at least one gear is done before
  // cancelling.
  ASSERT_TRUE(waitUntil([&] { return unit.calibrationStatus() == 6 && screenOf(dialog)->state().doneCount >= 1; }, 10000));

  QTest::mouseClick(dialog->button("Cancel"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Cancel Adaptation") != nullptr; }));
  ContentDialog* confirm = openDialog("Cancel Adaptation");
  shot(confirm, "cancel_confirmation");
  QTest::mouseClick(confirm->button("No"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Cancel Adaptation") == nullptr; }));
  QTest::mouseClick(dialog->button("Cancel"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Cancel Adaptation") != nullptr; }));
  QTest::keyClick(openDialog("Cancel Adaptation"), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Cancel Adaptation") == nullptr; }));
  // Neither "No" nor Escape on the question sends a reset, and the gear view stays open.
  EXPECT_EQ(commands(cmd::Command::kReset), 0);
  EXPECT_TRUE(dialog);

  QTest::mouseClick(dialog->button("Cancel"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Cancel Adaptation") != nullptr; }));
  QTest::mouseClick(openDialog("Cancel Adaptation")->button("Yes, Cancel"), Qt::LeftButton);
  // "Yes, Cancel" sends exactly one reset and closes the view through the close callback.
  ASSERT_TRUE(waitUntil([&] { return commands(cmd::Command::kReset) == 1 && !dialog; }));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(unit.calibrationStatus(), 1) << "the reset ended the run";
  EXPECT_GE(controller.state().doneCount, 1) << "the controller keeps the last state";
  EXPECT_FALSE(controller.attached());

  // Escape closes the gear view without the close callback.
  dialog = openGearView();
  QTest::keyClick(dialog.data(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !dialog; }));
  // The reopened view starts with a close count of 0, and Escape leaves it there.
  EXPECT_EQ(closed, 0);
}

TEST_P(AdaptationScreens, UnpluggedDuringTheGearViewItStopsAskingAndNeverFinishes) {
  loadConfiguration();
  engine(900, false);
  unit.setCalibrationPhases(std::chrono::milliseconds(200), std::chrono::milliseconds(0));
  livePackets();
  QPointer<ContentDialog> dialog = openGearView();
  ASSERT_TRUE(waitUntil([&] { return screenOf(dialog)->state().controllerAdaptationSeen; }, 10000));
  ASSERT_TRUE(screenOf(dialog)->polling());
  test::runTask(configureSerialPort(nullptr));  // the stand-alone repository answers idle
  ASSERT_TRUE(waitUntil([&] { return !screenOf(dialog)->polling(); }));
  // The extra wait gives a late answer time to arrive, to show that the view still does not finish
  // after the port is gone.
  QTest::qWait(300);
  EXPECT_FALSE(screenOf(dialog)->state().finished);
  EXPECT_NE(screenOf(dialog)->state().message, "Adaptation completed");
}

TEST_P(AdaptationScreens, AStartTheUnitNeverAnswersLeavesTheViewPollingAnIdleUnit) {
  loadConfiguration();
  engine(900, false);
  // The unit records the start but never answers it.
  unit.setCalibrationStartAnswered(false);
  livePackets();
  QPointer<ContentDialog> dialog = openGearView();
  ASSERT_TRUE(waitUntil([&] { return unit.calibrationStarts() == 1; }, 10000));
  // The start times out (the holder tells why); the poll goes on and sees an idle unit.
  ASSERT_TRUE(waitUntil([&] { return screenOf(dialog)->polling(); }, 10000));
  ASSERT_TRUE(waitUntil([&] { return screenOf(dialog)->state().message == "Starting adaptation..."; }));
  EXPECT_FALSE(screenOf(dialog)->state().running);
  EXPECT_FALSE(screenOf(dialog)->state().finished);
  // The holder's notification state carries the reason the start failed, while the view keeps its
  // starting message.
  EXPECT_TRUE(std::holds_alternative<DeviceConfigurationShowNotification>(holder().state()));
}

TEST_P(AdaptationScreens, WithoutABrakeChannelThePreconditionWaitsForLiveData) {
  // Builds the configuration without a brake channel, so brakeChannel stays -1 and engine() writes
  // only RPM.
  loadConfiguration({.brake = false});
  engine(900, false);
  livePackets();
  QPointer<ContentDialog> dialog = openGearView();
  ASSERT_TRUE(waitUntil([&] { return openDialog("Prepare Touchpoint Adaptation") != nullptr; }, 10000));
  ContentDialog* waiting = openDialog("Prepare Touchpoint Adaptation");
  ASSERT_TRUE(waitUntil([&] {
    auto* status = waiting->findChild<QLabel*>("preconditionStatus");
    return status && status->text() == "Waiting for Engine RPM and Brake live data...";
  }));
  // The RPM row shows "Reading..." until live data arrives.
  EXPECT_EQ(waiting->findChild<PreconditionStatusRow*>("preconditionRpm")->value(), "Reading...");
  shot(waiting, "precondition_no_brake");
  QTest::mouseClick(waiting->button("Cancel"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Prepare Touchpoint Adaptation") == nullptr; }));
  EXPECT_EQ(unit.calibrationStarts(), 0);
  // Cancelling the precondition wait means the run was never confirmed, so the unit receives no
  // start and the view never polls.
  EXPECT_FALSE(screenOf(dialog)->polling()) << "not confirmed: nothing polled";
}

TEST_P(AdaptationScreens, SetupDialogStartsOutputAdaptationAndResetsTheDynamicAdaptation) {
  loadConfiguration();
  engine(0, true);
  livePackets();
  // An idle status opens the setup dialog; the empty title and empty callback are not used for
  // this choice.
  auto shown = test::runTask(openAdaptationDialogFor(app->window.get(), context(), AdaptationStatus::idle, &controller, 8,
                                                     QString(), {}));
  ASSERT_TRUE(shown.ok());
  auto* setup = qobject_cast<AdaptationSetupDialog*>(shown.value->data());
  ASSERT_TRUE(setup);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(setup));
  EXPECT_EQ(setup->title(), "Adaptation");
  auto badge = [&](const char* name) { return setup->findChild<AdaptationOptionButton*>(name)->badgeText(); };
  // Both badges read "Learnt" because every cell of the stored learnt segment is non-zero.
  EXPECT_EQ(badge("touchpointResetButton"), "Learnt");
  EXPECT_EQ(badge("factoryResetButton"), "Learnt");
  EXPECT_FALSE(setup->button("Finish")->isVisible());
  shot(setup, "setup");

  // RPM 0: the output precondition is met at once, no dialog.
  QTest::mouseClick(setup->findChild<AdaptationOptionButton*>("outputAdaptationButton"), Qt::LeftButton);
  // While the output adaptation runs, the dialog is busy and its Close button is disabled.
  ASSERT_TRUE(waitUntil([&] { return setup->busy(); }));
  EXPECT_FALSE(setup->button("Close")->isEnabled());
  EXPECT_EQ(openDialog("Prepare Output Adaptation"), nullptr);
  ASSERT_TRUE(waitUntil([&] { return setup->success(); }));
  EXPECT_EQ(setup->statusMessage(), "Output adaptation completed successfully");
  // The dialog reports success as soon as the start is accepted, while the unit still reports
  // status 3.
  EXPECT_EQ(unit.calibrationStatus(), 3) << "the unit waits for its own preconditions";
  EXPECT_TRUE(setup->button("Finish")->isVisible());
  shot(setup, "setup_success");

  // Touchpoint reset: no question; the segment's last four rows are cleared.
  const QByteArray before = unit.segment(kDynamicSegment);
  QTest::mouseClick(setup->findChild<AdaptationOptionButton*>("touchpointResetButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return setup->statusMessage() == "Touchpoint adaptation has been reset"; }));
  // The expected image comes from the same decode and touchpoint-reset functions, so the check is
  // that the dialog writes exactly that image to the unit.
  EXPECT_EQ(unit.segment(kDynamicSegment),
            DynamicAdaptationSegment::withTouchpointReset(DynamicAdaptationSegment::decode(before)).image());
  EXPECT_EQ(badge("touchpointResetButton"), "Not Learnt");
  // Only the touchpoint part was cleared, so the factory-reset badge reports a partial state.
  EXPECT_EQ(badge("factoryResetButton"), "Partially Learnt - left Touchpoint");
  EXPECT_FALSE(setup->success());
  shot(setup, "setup_touchpoint_reset");

  // Factory reset: asked first; "Cancel" keeps everything.
  QTest::mouseClick(setup->findChild<AdaptationOptionButton*>("factoryResetButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Factory reset Dynamic adaptation") != nullptr; }));
  shot(openDialog("Factory reset Dynamic adaptation"), "factory_reset_confirmation");
  QTest::mouseClick(openDialog("Factory reset Dynamic adaptation")->button("Cancel"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Factory reset Dynamic adaptation") == nullptr; }));
  // "Cancel" on the question leaves the segment as it was.
  EXPECT_FALSE(unit.segment(kDynamicSegment).isEmpty());
  QTest::mouseClick(setup->findChild<AdaptationOptionButton*>("factoryResetButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Factory reset Dynamic adaptation") != nullptr; }));
  QTest::mouseClick(openDialog("Factory reset Dynamic adaptation")->button("Factory Reset"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return setup->statusMessage() == "Dynamic adaptation has been factory reset"; }));
  // A confirmed factory reset leaves the segment empty, and both badges then read "Not Learnt".
  EXPECT_TRUE(unit.segment(kDynamicSegment).isEmpty());
  EXPECT_EQ(badge("touchpointResetButton"), "Not Learnt");
  EXPECT_EQ(badge("factoryResetButton"), "Not Learnt");
  shot(setup, "setup_factory_reset");
  QTest::keyClick(setup, Qt::Key_Escape);
  // Waits by object name, because the title "Adaptation" alone does not tell the setup dialog
  // apart.
  ASSERT_TRUE(waitUntil([&] { return openDialogNamed("adaptationSetupDialog") == nullptr; }));
}

TEST_P(AdaptationScreens, SetupDialogReportsFailuresAndAsksBeforeResealingADamagedSegment) {
  loadConfiguration();
  // Engine running with the brake applied; the static adaptation below counts this as met.
  engine(900, true);
  livePackets();
  QByteArray corrupt = learntSegment();
  // XOR with 0x33 changes the last byte, so the stored image no longer decodes as intact and the
  // dialog asks before resealing it.
  corrupt[corrupt.size() - 1] = char(corrupt.at(corrupt.size() - 1) ^ 0x33);
  unit.setSegment(kDynamicSegment, corrupt);
  auto shown = test::runTask(showAdaptationSetupDialog(app->window.get(), context()));
  QPointer<AdaptationSetupDialog> setup = *shown.value;
  ASSERT_TRUE(setup);

  QTest::mouseClick(setup->findChild<AdaptationOptionButton*>("touchpointResetButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Damaged dynamic adaptation") != nullptr; }));
  shot(openDialog("Damaged dynamic adaptation"), "reseal_confirmation");
  QTest::mouseClick(openDialog("Damaged dynamic adaptation")->button("Cancel"), Qt::LeftButton);
  // Cancelling the reseal question leaves the damaged image as it was and sends no erase command.
  ASSERT_TRUE(waitUntil([&] { return !setup->busy(); }));
  EXPECT_EQ(unit.segment(kDynamicSegment), corrupt);
  EXPECT_EQ(commands(cmd::Command::kEraseConfiguration), 0);

  // A write refused after the erase: the original image goes back.
  unit.refuseWrites(1);
  QTest::mouseClick(setup->findChild<AdaptationOptionButton*>("touchpointResetButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Damaged dynamic adaptation") != nullptr; }));
  QTest::mouseClick(openDialog("Damaged dynamic adaptation")->button("Reset anyway"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return setup->statusMessage().value_or("").startsWith("Touchpoint adaptation reset failed"); }));
  EXPECT_EQ(setup->statusMessage(), "Touchpoint adaptation reset failed: Exception: Error occuried during write "
                                    "configuration The previous adaptation data were restored.");
  // The damaged image is written back byte for byte after the refused write.
  EXPECT_EQ(unit.segment(kDynamicSegment), corrupt);

  // While a configuration write runs, the reset is refused with the gate's text.
  {
    // The lease holds the gate until the end of this block, so the static adaptation below is not
    // refused by it.
    auto lease = UnitOperationGate::tryAcquire(QStringLiteral("the configuration write"));
    QTest::mouseClick(setup->findChild<AdaptationOptionButton*>("touchpointResetButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !setup->busy(); }));
    EXPECT_EQ(setup->statusMessage(),
              "Touchpoint adaptation reset failed: Exception: " + UnitBusyError::textFor("the configuration write"));
  }
  shot(setup, "setup_failure");

  // Static adaptation: brake applied with the engine running is met; a start the unit refuses
  // (the link fails) does not count as successful.
  unit.setMisbehaviour([](const cmd::Command& c) {
    // Only the calibration start goes unanswered; every other command is answered normally.
    return c.req_case() == cmd::Command::kCalibrationStart ? SimulatedUnit::Misbehaviour::silent
                                                           : SimulatedUnit::Misbehaviour::answer;
  });
  QTest::mouseClick(setup->findChild<AdaptationOptionButton*>("staticAdaptationButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return setup->statusMessage() == "Static adaptation could not be started"; }, 10000));
  EXPECT_FALSE(setup->success());
  EXPECT_FALSE(setup->busy());
}

TEST_P(AdaptationScreens, ProgressDialogIgnoresEscapeAndAConfirmedCancelResetsTheUnit) {
  // The status is set before the dialog opens, so the dialog meets the unit in that state.
  unit.setCalibrationStatus(4);
  int cancelled = 0;
  // An output-adaptation status opens the progress dialog, whose label shows the given title in
  // capitals.
  auto shown = test::runTask(openAdaptationDialogFor(app->window.get(), context(), AdaptationStatus::outputAdaptation,
                                                     &controller, 8, QStringLiteral("Output Adaptation"),
                                                     [&] { ++cancelled; }));
  QPointer<QDialog> progress = *shown.value;
  ASSERT_TRUE(progress);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(progress.data()));
  EXPECT_EQ(progress->findChild<QLabel*>("progressStatus")->text(), "OUTPUT ADAPTATION");
  shot(progress, "progress");
  // Escape does not close the progress dialog.
  QTest::keyClick(progress.data(), Qt::Key_Escape);
  EXPECT_TRUE(progress->isVisible());

  // The button is looked up once and reused, because "No" leaves the same dialog open.
  auto* cancel = static_cast<ContentDialog*>(progress.data())->button("Cancel Adaptation");
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Cancel Adaptation") != nullptr; }));
  QTest::mouseClick(openDialog("Cancel Adaptation")->button("No"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Cancel Adaptation") == nullptr; }));
  EXPECT_TRUE(progress);
  EXPECT_EQ(cancelled, 0);

  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Cancel Adaptation") != nullptr; }));
  QTest::mouseClick(openDialog("Cancel Adaptation")->button("Yes, Cancel"), Qt::LeftButton);
  // A confirmed cancel closes the dialog, sends one reset and calls the cancel callback once.
  ASSERT_TRUE(waitUntil([&] { return !progress && commands(cmd::Command::kReset) == 1; }));
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(unit.calibrationStatus(), 1);

  // The status bar closes the dialog through its handle while the question is open: the
  // answer still counts.
  progress = showAdaptationProgressDialog(app->window.get(), context(), [&] { ++cancelled; }, "Output Waiting");
  ASSERT_TRUE(progress);
  QTest::mouseClick(static_cast<ContentDialog*>(progress.data())->button("Cancel Adaptation"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return openDialog("Cancel Adaptation") != nullptr; }));
  // Closes the progress dialog from outside while the question is still open; the question must
  // stay open.
  progress->done(QDialog::Accepted);
  ASSERT_TRUE(waitUntil([&] { return !progress; }));
  ASSERT_TRUE(openDialog("Cancel Adaptation"));
  QTest::mouseClick(openDialog("Cancel Adaptation")->button("Yes, Cancel"), Qt::LeftButton);
  // The "Yes, Cancel" on the orphaned question still sends a second reset and calls the second
  // dialog's callback.
  ASSERT_TRUE(waitUntil([&] { return commands(cmd::Command::kReset) == 2; }));
  EXPECT_EQ(cancelled, 2);
}

// Names each instance by its look, so test names end in dark or light.
INSTANTIATE_TEST_SUITE_P(Looks, AdaptationScreens, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
