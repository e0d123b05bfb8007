// The status bar of the real window against a simulated unit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "components/controls/info_bar.h"
#include "components/dialogs/content_dialog.h"
#include "components/window/app_window.h"
#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_serializer.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/service_registration.h"
#include "shell/presentation/app_shell.h"
#include "shell/presentation/my_home_page.h"
#include "shell/presentation/status_bar.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "support/app_test_support.h"
#include "support/can_preset_fixture.h"
#include "support/window_test.h"
#include "support/reference_db.h"
#include "core/storage/database_helper.h"
#include "support/screenshot.h"
#include "support/await_sync.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::SimulatedUnit;
using test::waitUntil;

// Builds a fault record that differs only by its id; component, type and category stay fixed, so
// two calls with distinct ids give the two faults that "Errors: 2" counts below.
cmd::FaultItem fault(std::uint32_t id) {
  cmd::FaultItem item;
  item.set_faultid(id);
  item.set_componentid(1);
  item.set_type(1);
  item.set_category(2);
  return item;
}

// Fixture run once per theme mode. Each test gets a fresh temporary folder, a shipped reference
// database, a simulated unit holding a configuration segment, and a started window whose home page
// holds the status bar.
class StatusBarWindow : public ::testing::TestWithParam<ThemeMode> {
 protected:
  // installAppLook keeps one static style, so installing it once per suite is enough.
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(test::prepareWindowTest(QDir(dir.path())));
    QDir().mkpath(dir.filePath("shipped"));
    // The shipped database is built inside the temporary folder and registered before the window
    // starts, so the window opens this copy.
    ASSERT_TRUE(test::buildShippedDatabase(dir.filePath("shipped/data.db")));
    DatabaseHelper::setShippedDatabasePath(dir.filePath("shipped/data.db"));
    auto configuration = ConfigDeserialize::empty();
    configuration->ioDeviceModel().addDevice(std::make_unique<AnalogInput>(1));
    // Segment 0 of the unit holds an encrypted configuration with one analog input; the first test
    // later parses this same segment.
    unit.setSegment(0, ConfigSerializer(*configuration).encrypt());
    app = test::startWindow(enumerator);
    ASSERT_TRUE(app);
    appTheme().setMode(GetParam());
    // The home page and its status bar appear asynchronously, so SetUp waits for bar() instead of
    // failing on the first look.
    ASSERT_TRUE(waitUntil([&] { return bar() != nullptr; }));
  }
  void TearDown() override {
    test::finishWindowTest(app);
  }
  // Returns null while the shell or its home page is not there yet, which is why callers wrap it
  // in waitUntil.
  StatusBar* bar() {
    auto* home = app->shell ? app->shell->homePage() : nullptr;
    return home ? home->findChild<StatusBar*>() : nullptr;
  }
  // Plugs the simulated unit under the given serial, connects to it by that serial and declines
  // the configuration offer. The second test passes another serial and expects an I/O CAN unit.
  void connectUnit(const QString& serial = "ZOZ1") {
    enumerator->plugUnit(unit, {unit.portName(), "USB serial", unit.identity().vendorId, unit.identity().productId, serial,
                                "Unit", "Maker"});
    // connectById can only find the unit once the plug has reached the cubit's device list, hence
    // the wait.
    ASSERT_TRUE(waitUntil([&] { return !app->holders->serialDeviceCubit().deviceList().empty(); }));
    app->holders->serialDeviceCubit().connectById(serial);
    ContentDialog* offer = nullptr;
    // Declining the offer means a configuration loads only when the test itself parses or updates
    // one.
    ASSERT_TRUE(waitUntil([&] { return (offer = test::openContentDialog("Donwload config?")) != nullptr; }));
    offer->button("Cancel")->click();
    appTheme().setMode(GetParam());  // connecting applies the unit's stored look
  }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }
  // Grabs the bar alone onto a strip 8 pixels taller, leaving a 4-pixel gray band above and below,
  // and saves it as e.g. status_bar_preset_dead_light.png. processEvents lets pending repaints
  // land before the grab.
  void shot(const QString& name) {
    QApplication::processEvents();
    QDir().mkpath(test::screenshotDir());
    const QPixmap strip = bar()->grab();
    QPixmap picture(strip.width(), strip.height() + 8);
    picture.fill(Qt::gray);
    QPainter(&picture).drawPixmap(0, 4, strip);
    EXPECT_TRUE(picture.save(test::screenshotDir() + "/status_bar_" + name + "_" + look() + ".png"));
  }

  // As the first member it is constructed before the window starts and destroyed after everything
  // else.
  timing::ScaleGuard fast{0.1};
  QTemporaryDir dir;
  // Handed to the window by startWindow; the fixture keeps its own reference so it can plug the
  // unit later.
  std::shared_ptr<test::SimulatedPortEnumerator> enumerator = std::make_shared<test::SimulatedPortEnumerator>();
  SimulatedUnit unit;
  std::unique_ptr<Application> app;
};

// Takes one unit through its whole connection: bar before any unit, connected with two faults,
// configuration loaded, faults cleared, an adaptation started and finished, and disconnected while
// busy.
TEST_P(StatusBarWindow, FollowsTheConnectionTheConfigurationTheFaultsAndTheAdaptation) {
  EXPECT_EQ(bar()->itemTexts(), (QStringList{"Not Connected", "Not ready"}));
  EXPECT_TRUE(bar()->item("connection")->blinks());
  EXPECT_EQ(bar()->height(), 25);
  shot("not_connected");

  // The faults are set before connecting, so the first fault read already counts two.
  unit.setFaults({fault(3), fault(7)});
  connectUnit();
  // The errors item exists only while connected, so the wait checks for it before reading its
  // text.
  ASSERT_TRUE(waitUntil([&] { return bar()->item("errors") && bar()->item("errors")->text() == "Errors: 2"; }));
  EXPECT_EQ(bar()->item("connection")->text(), "Connected");
  EXPECT_FALSE(bar()->item("connection")->blinks());
  ASSERT_TRUE(bar()->item("device"));
  EXPECT_TRUE(bar()->item("device")->text().startsWith("ZOZ1"));
  ASSERT_TRUE(bar()->item("adaptation"));
  EXPECT_EQ(bar()->item("adaptation")->text(), "Idle");
  EXPECT_TRUE(bar()->item("errors")->hasTap());
  // With faults present the errors item gets a fixed background and a tap action; both are gone
  // again at zero faults below.
  EXPECT_EQ(bar()->item("errors")->background(), QColor(0xff, 0xc1, 0x07));
  EXPECT_FALSE(bar()->item("liveData")) << "nothing loaded";
  EXPECT_FALSE(bar()->item("uds")) << "a ZOZ is no I/O CAN unit";

  // A configuration arrives: "Ready", "Live Data", and the unit's CAN capture starts once.
  test::runTask(app->holders->configurationCubit()->parseConfig(unit.segment(0), QString("ZOZ1"), "c.conf", true));
  // On failure the message prints the configuration cubit's state and every item text, showing
  // where loading stopped.
  ASSERT_TRUE(waitUntil([&] { return bar()->item("ready")->text() == "Ready"; }))
      << toString(app->holders->configurationCubit()->state()).toStdString() << " | "
      << bar()->itemTexts().join(",").toStdString();
  ASSERT_TRUE(bar()->item("liveData"));
  // The capture is checked on the unit's side and on the bar's, so it is the bar that started it.
  ASSERT_TRUE(waitUntil([&] { return unit.candumpRunning(); }));
  EXPECT_TRUE(bar()->canListenerStarted());
  shot("connected_ready");

  // The faults cleared on the unit: the count follows, with the bar's own colour and no tap.
  unit.setFaults({});
  ASSERT_TRUE(waitUntil([&] { return bar()->item("errors") && bar()->item("errors")->text() == "Errors: 0"; }));
  EXPECT_FALSE(bar()->item("errors")->hasTap());

  // The unit starts an output adaptation: the bar shows it and the progress dialog opens by
  // itself; back at idle it closes.
  unit.setCalibrationStatus(3);
  // Status 3 must read "Output Waiting" with a black foreground in both themes.
  ASSERT_TRUE(waitUntil([&] { return bar()->item("adaptation") && bar()->item("adaptation")->text() == "Output Waiting"; }));
  EXPECT_EQ(bar()->item("adaptation")->foreground(), QColor(Qt::black));
  ASSERT_TRUE(waitUntil([&] { return bar()->adaptationDialogOpen(); }));
  shot("output_waiting");
  // Status 1 brings the bar back to "Idle", and the adaptation dialog closes.
  unit.setCalibrationStatus(1);
  ASSERT_TRUE(waitUntil([&] { return !bar()->adaptationDialogOpen() && bar()->item("adaptation")->text() == "Idle"; }));
  // The simulated unit records the most status requests pending at once; above 1 would mean the
  // bar asked again before an answer came.
  EXPECT_LE(unit.maxOutstandingStatusRequests(), 1) << "one adaptation request at a time";

  // Disconnected: the last adaptation status is kept for the next unit.
  unit.setCalibrationStatus(2);
  // Status 2 reads "Busy"; this is the value the bar must keep after disconnecting.
  ASSERT_TRUE(waitUntil([&] { return bar()->item("adaptation") && bar()->item("adaptation")->text() == "Busy"; }));
  // Disconnects through the cubit with a confirmation coroutine that always yields true.
  test::runTask(app->holders->serialDeviceCubit().disconnect([]() -> QCoro::Task<bool> { co_return true; }, bar()));
  ASSERT_TRUE(waitUntil([&] { return bar()->item("connection")->text() == "Not Connected"; }));
  EXPECT_EQ(bar()->lastAdaptationStatus(), AdaptationStatus::busy);
  EXPECT_FALSE(bar()->item("errors"));
}

// Connects an I/O CAN unit with a configuration holding one ECU preset on the second CAN network.
// Frames on the wrong bus, then on the right one, then none, must turn its item dead, alive and
// dead again. The UDS and alerts items are checked along the way.
TEST_P(StatusBarWindow, PresetGoesAliveThenDeadAndAnIoCanUnitShowsUdsAndAlerts) {
  // An I/O CAN unit, and a configuration with an ECU preset listening for 0x2A0 on CAN 2.
  connectUnit("DAV7");
  ASSERT_TRUE(waitUntil([&] { return bar()->item("connection")->text() == "Connected"; }));
  auto configuration = ConfigDeserialize::empty();
  test::addCanNetwork(*configuration, 1);
  // Network 1 exists only so the preset sits on another network; frames marked bus 1 must not
  // count for it.
  IODevice* network = test::addCanNetwork(*configuration, 2);
  test::addPreset(*configuration, network, 5, "[" + test::identifierField(0x2A0) + "]");
  app->holders->configurationCubit()->updateConfig(configuration);
  ASSERT_TRUE(waitUntil([&] { return bar()->canListenerStarted() && unit.candumpRunning(); }));
  ASSERT_TRUE(waitUntil([&] { return bar()->item("preset0") != nullptr; }));
  EXPECT_EQ(bar()->item("preset0")->text(), "ECU");
  // Only one preset was added, so no second preset item may appear.
  EXPECT_FALSE(bar()->item("preset1"));
  // The first background is taken as the dead colour to compare against, whatever the theme makes
  // it.
  const QColor dead = *bar()->item("preset0")->background();

  // Its frames on another bus leave it dead; on its own bus it is alive within a second.
  auto frame = [](std::uint32_t bus) {
    // canid carries the bus number and msgid the identifier the preset listens for, with eight
    // data bytes of 0x01.
    cmd::CandumpResp f;
    f.set_canid(bus);
    f.set_msgid(0x2A0);
    f.set_data(std::string(8, '\x01'));
    return f;
  };
  QTimer feed;
  std::uint32_t bus = 1;
  // The lambda reads bus by reference, so setting bus = 2 later moves the feed without restarting
  // the timer.
  QObject::connect(&feed, &QTimer::timeout, [&] { unit.sendCandumpFrame(frame(bus)); });
  feed.start(50);
  // Proves that frames on bus 1 do reach the bar before checking that the preset stays dead while
  // they keep coming for 300 ms.
  ASSERT_TRUE(waitUntil([&] { return bar()->lastSeen().size() > 0; }));
  QTest::qWait(300);
  EXPECT_EQ(bar()->item("preset0")->background(), dead);
  bus = 2;
  // Up to 5000 ms for the colour to change once frames arrive on bus 2.
  ASSERT_TRUE(waitUntil([&] { return bar()->item("preset0") && bar()->item("preset0")->background() != dead; }, 5000));
  const QColor alive = *bar()->item("preset0")->background();
  // Channels are compared instead of exact colours, so the check holds in both themes.
  EXPECT_GT(alive.green(), alive.red()) << "green while alive";
  EXPECT_GT(dead.red(), dead.green()) << "red while dead";

  // The UDS item of an I/O CAN unit, and the active alerts.
  ASSERT_TRUE(bar()->item("uds"));
  EXPECT_EQ(bar()->item("uds")->text(), "UDS");
  // The UDS item has this fixed background in both themes and a tap action.
  EXPECT_EQ(bar()->item("uds")->background(), QColor(0x98, 0x04, 0xAE));
  EXPECT_TRUE(bar()->item("uds")->hasTap());
  EXPECT_FALSE(bar()->item("adaptation")) << "no ZOZ";
  LiveDataAlertCubit& alerts = app->holders->liveDataAlertCubit();
  // The alert cubit is awaited until it has loaded for this unit's serial before a rule is added.
  ASSERT_TRUE(waitUntil([&] { return alerts.state().loaded && alerts.deviceSerial() == QString("DAV7"); }));
  test::runTask(alerts.addRule(LiveDataAlertRule{"oil", 7, "Oil", LiveDataAlertOperator::greaterThanOrEqual, 100, true}));
  DataLoggerDataModel packet;
  // Value 120 for id 7 meets the rule's greaterThanOrEqual 100, so exactly one alert is active and
  // the item reads "Alerts: 1".
  packet.data = {LogValue{7, 120}};
  alerts.evaluate(packet);
  ASSERT_TRUE(waitUntil([&] { return bar()->item("alerts") != nullptr; }));
  EXPECT_EQ(bar()->item("alerts")->text(), "Alerts: 1");
  EXPECT_TRUE(bar()->item("alerts")->blinks());
  EXPECT_TRUE(bar()->item("alerts")->hasTap());
  ASSERT_TRUE(bar()->item("preset0"));
  shot("uds_alerts_preset_alive");

  // The frames stop: dead again once a second has passed without one.
  feed.stop();
  // With no frames, the preset returns to the recorded dead colour; 5000 ms leaves margin over the
  // one-second window.
  ASSERT_TRUE(waitUntil([&] { return bar()->item("preset0") && bar()->item("preset0")->background() == dead; }, 5000));
  shot("preset_dead");
}

// Each test runs twice, named dark and light, so both themes get their own screenshots.
INSTANTIATE_TEST_SUITE_P(Looks, StatusBarWindow, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
