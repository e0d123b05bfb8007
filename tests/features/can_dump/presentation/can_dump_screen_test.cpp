// The CAN dump page end to end: the real application window against SimulatedUnit found by
// discovery, with a configuration whose networks sit on the unit's CAN pins, and real dump
// files in a temporary folder.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "components/controls/toggle_switch.h"
#include "components/dialogs/content_dialog.h"
#include "components/window/app_window.h"
#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "core/routing/app_routes.h"
#include "core/routing/router.h"
#include "core/storage/database_helper.h"
#include "features/can_dump/domain/can_networks.h"
#include "features/can_dump/domain/candump_bloc.h"
#include "features/can_dump/presentation/can_dump_screen.h"
#include "features/can_dump/presentation/can_frame_table.h"
#include "features/can_dump/presentation/can_settings_dialog.h"
#include "features/can_dump/presentation/import_candump_dialog.h"
#include "features/can_dump/presentation/imported_dump_tab.h"
#include "features/can_dump/presentation/resizable_split.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_serializer.h"
#include "model/config/configuration_state.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_output.h"
#include "model/kinds/canbus_factory.h"
#include "model/device_parameter.h"
#include "features/can_dump/presentation/custom_outputs_panel.h"
#include "features/can_dump/presentation/add_custom_input_dialog.h"
#include "features/can_dump/presentation/can_expert_mode_view.h"
#include "features/can_dump/presentation/custom_inputs_panel.h"
#include "features/can_dump/presentation/send_message_dialog.h"
#include "features/can_dump/presentation/can_rx_form.h"
#include "features/parameter_tree/presentation/parameter_tree.h"
#include "model/controllers/controller_parameters.h"
#include "model/kinds/canbus_signal_input.h"
#include "components/dialogs/confirmation_dialog.h"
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

namespace oskro {
namespace {

using test::SimulatedUnit;
using test::waitUntil;

// Each CanWindow test builds a fresh temporary root with a logged-in store and a shipped database,
// and puts a configuration blob in the simulated unit's segment 0. It then calls startWindow,
// optionally connectUnit, and openPage in that order before acting through the page's actions,
// panels and dialogs. Helpers find widgets by object name and dialogs by title, and poll with
// waitUntil because the bloc, the serial link and the dialogs answer asynchronously. The unit
// records every command it receives, so tests assert on what reached it by request case.
// TxChannels checks packing and encoding without a window, and CanWindowLooks reruns two
// walkthroughs in each look with screenshots; kSerial is both the plugged serial number and the id
// connected to.
constexpr auto kSerial = "ZOZ1";

// Networks with CAN IDs 1 and 3; the unit's device type has CAN pins for buses 1 and 2. With
// `outputs`, transmit channels: three of frame 0x100 on network 2 at offsets 4, 0 and 2, and
// one of the same identifier on network 1.
QByteArray configurationBlob(bool outputs = false) {
  // Starts from an empty configuration so the only devices are the ones added below; the blob is
  // later served as the unit's segment 0 and parsed by startWindow.
  auto configuration = ConfigDeserialize::empty();
  if (outputs) {
    // Listed out of offset order (4, 0, 2 on network 2) so the tests can check that the panels and
    // the frame dialog sort channels by offset.
    const struct {
      int net, offset;
      const char* name;
    } channels[] = {{2, 4, "Gear"}, {2, 0, "Pressure"}, {2, 2, "Torque"}, {1, 0, "Lamp"}};
    for (const auto& c : channels) {
      auto output = configuration->canbusFactory().createCanbusOutput();
      output->setItemName(c.name);
      output->canId->setValue(qint64(c.net));
      output->frameId->setValue(qint64(0x100));
      output->offset->setValue(qint64(c.offset));
      output->length->setValue(qint64(2));
      // Gives each channel a distinct default of ten times its offset, e.g. Gear at offset 4 gets
      // 40.
      output->defaultValue->setValue(qint64(c.offset * 10));
      configuration->ioDeviceModel().addDevice(std::move(output));
    }
  }
  // Network 3 is added before network 1, and 3 has no CAN pin on the device type, so the network
  // filter must both drop it and not depend on insertion order.
  for (int id : {3, 1}) {
    auto network = std::make_unique<CanbusNetwork>();
    network->setPin(id);
    network->setItemName(QStringLiteral("Vehicle CAN %1").arg(id));
    configuration->ioDeviceModel().addDevice(std::move(network));
  }
  // The serializer's encrypted output is what parseConfig expects as a segment.
  return ConfigSerializer(*configuration).encrypt();
}

// Stands in for the shared file picker: pickFile ignores its arguments and returns whatever a test
// stored in answer, so "selectFile" opens that path without a native dialog.
class AnsweringPicker : public CandumpFilePicker {
 public:
  QString answer;
  QString pickFile(QWidget*, const QString&, const QString&) override { return answer; }
};

class CanWindow : public ::testing::Test {
 protected:
  // Installed once per suite, before any window exists.
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override {
    // Every later path (standard folders, shipped database, recordings) lives under this
    // directory, so a failed temporary directory stops the test here.
    ASSERT_TRUE(dir.isValid());
    // Rooting the standard folders in the temporary directory keeps the capture folder and stored
    // state per test; TearDown resets this to nullptr.
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    // Runs after the folders are rooted so the reset state is created under the temporary root.
    test::resetApplicationState();
    ASSERT_TRUE(test::storeLoggedIn(QDir(dir.path())));
    QDir().mkpath(dir.filePath("shipped"));
    // The shipped database must exist before its path is registered with DatabaseHelper.
    ASSERT_TRUE(test::buildShippedDatabase(dir.filePath("shipped/data.db")));
    DatabaseHelper::setShippedDatabasePath(dir.filePath("shipped/data.db"));
    unit.setSegment(0, configurationBlob());
    unit.setSegment(6, SimulatedUnit::transmissionSegment());
    // A fast stream (one frame batch per 100 ms) so the live table fills quickly; tests that need
    // a silent bus raise this period to 1000000 ms.
    unit.setCandumpRate(std::chrono::milliseconds(100), 6);
    // Every import dialog in the suite reads the shared picker, so this must happen before any
    // "Import Dump".
    CandumpFilePicker::setShared(picker);
  }
  void TearDown() override {
    // Dialogs are closed while the window still exists, before app is destroyed.
    test::closeVisibleDialogs();
    app.reset();
    // Detaches the serial port hook once the application is gone, waiting for the task to finish.
    test::runTask(configureSerialPort(nullptr));
    test::resetApplicationState();
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath({});
    platform::setStandardFolders(nullptr);
    CandumpFilePicker::setShared(nullptr);
    // Restores the dark look because CanWindowLooks sets light mode on a process-wide theme.
    appTheme().setMode(ThemeMode::dark);
  }

  // Must run before connectUnit and openPage; look is remembered in look_ so later helpers can
  // reapply it.
  void startWindow(ThemeMode look = ThemeMode::dark) {
    look_ = look;
    StartOptions options;
    // Copied into a local so the lambda captures the shared_ptr, not this; the cubit built by the
    // holder then shares the fixture's simulated enumerator.
    auto enumerator = this->enumerator;
    options.holders.serialDevice = [enumerator] {
      return std::make_unique<SerialDeviceCubit>(enumerator, &configureSerialPort);
    };
    app = test::awaitSync(startApplication(std::move(options)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window.get()));
    // A fixed size keeps the split widths and the screenshots comparable between runs.
    app->window->resize(1400, 860);
    appTheme().setMode(look);
    // Loads the unit's configuration segment without any connection, which is why the page has
    // networks and a "Custom Input" command even in tests that never connect.
    test::awaitSync(configuration()->parseConfig(unit.segment(0), QString(kSerial), "ZOZ1 Device", true));
  }
  void connectUnit() {
    // The descriptor carries the unit's own port name and USB ids with kSerial as serial number,
    // so discovery lists it and connectById can find it.
    enumerator->plugUnit(unit, {unit.portName(), "USB serial", unit.identity().vendorId, unit.identity().productId,
                                kSerial, "Unit", "Maker"});
    // Discovery is asynchronous: connecting before the list fills would find no device.
    ASSERT_TRUE(waitUntil([&] { return !serial().deviceList().empty(); }));
    serial().connectById(kSerial);
    ASSERT_TRUE(waitUntil([&] { return isConnected(serial().state()); }));
    appTheme().setMode(look_);  // again: connecting applies the stored look
  }
  void openPage() {
    // Navigation is asynchronous; the wait ends only once the home page's child is a
    // CanDumpScreen.
    app->router->go(routes::canDump);
    ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }));
  }
  void leavePage() {
    app->router->go(routes::home);
    ASSERT_TRUE(waitUntil([&] { return screen() == nullptr; }));
    // Processes the deleteLater requests of the old page so the screen is actually destroyed
    // before the test checks that capture stopped.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  SerialDeviceCubit& serial() { return app->holders->serialDeviceCubit(); }
  // Returns nullptr if the configuration holder is not a ConfigurationCubit; callers dereference
  // it directly.
  ConfigurationCubit* configuration() { return dynamic_cast<ConfigurationCubit*>(app->holders->configurationStatus()); }
  CandumpBloc& bloc() { return app->holders->candumpBloc(); }
  // Null whenever the shell, its home page or a CanDumpScreen child is missing, which is what
  // openPage and leavePage poll on.
  CanDumpScreen* screen() const {
    MyHomePage* home = app->shell ? app->shell->homePage() : nullptr;
    return home ? qobject_cast<CanDumpScreen*>(home->child()) : nullptr;
  }
  QWidget* commandButton(const QString& text) {
    QAction* a = screen()->action(text);
    // Looks the action up by its current text, so it finds "Pause" only while that label is shown,
    // then maps it to its widget on the "canCommandBar" toolbar.
    return a ? screen()->findChild<QToolBar*>("canCommandBar")->widgetForAction(a) : nullptr;
  }
  // Fails with the action's text when the action is missing or disabled, rather than triggering
  // nothing.
  void trigger(const QString& text) {
    QAction* a = screen()->action(text);
    ASSERT_TRUE(a) << text.toStdString();
    ASSERT_TRUE(a->isEnabled()) << text.toStdString();
    a->trigger();
  }
  // Polls until a content dialog with this title is open and returns nullptr after ms
  // milliseconds, so callers must check the result.
  ContentDialog* waitForDialog(const QString& title, int ms = 3000) {
    ContentDialog* d = nullptr;
    waitUntil([&] { return (d = test::openContentDialog(title)) != nullptr; }, ms);
    return d;
  }
  // Six rows is the threshold the tests treat as a filled live table; false while the page is
  // closed.
  bool liveRowsFilled() { return screen() && screen()->liveModel()->rowCount() >= 6; }
  // Keeps the unit's order of receipt, so back() is the latest command of that kind.
  std::vector<cmd::Command> commandsOf(cmd::Command::ReqCase kind) const {
    std::vector<cmd::Command> out;
    for (const auto& c : unit.commands())
      if (c.req_case() == kind) out.push_back(c);
    return out;
  }
  QString look() const { return look_ == ThemeMode::dark ? "dark" : "light"; }
  void shot(QWidget* w, const QString& name) {
    // Reapplied because connecting can switch the theme a little after connectUnit returns; the 40
    // ms wait lets the repaint land before capture.
    appTheme().setMode(look_);  // connecting applies the stored look a little later
    QTest::qWait(40);
    // The file is named can_dump_<name>_<look>, and an empty returned path counts as a failed
    // save.
    EXPECT_FALSE(test::saveScreenshot(w, "can_dump_" + name + "_" + look()).isEmpty());
  }
  // Reads the configuration currently held by the cubit's state, so it reflects every edit saved
  // through the page.
  std::shared_ptr<ConfigDeserialize> loaded() { return ConfigurationStateX::config(configuration()->state()); }
  std::vector<CanbusSignalInput*> inputs() {
    std::vector<CanbusSignalInput*> out;
    for (const auto& d : loaded()->ioDeviceModel().devices())
      if (auto* i = dynamic_cast<CanbusSignalInput*>(d.get())) out.push_back(i);
    return out;
  }
  // QComboBox emits activated only on user interaction, not on setCurrentIndex, so it is emitted
  // by hand for handlers bound to activated.
  static void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  // Selecting all and typing through real key events replaces the text and fires the edit signals
  // that setText would not.
  static void retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Adds an RX group on network 1 with one input on 0x123 through the two dialogs.
  AddCustomInputDialog* addRxSignal(const QString& name, bool save = true) {
    // The flow is: group dialog, frame id 0x123, the add-channel button, then the signal dialog
    // for that frame.
    screen()->inputsPanel()->findChild<QPushButton*>("addRxGroup")->click();
    auto* group = qobject_cast<AddCanRxDialog*>(waitForDialog("Add CAN Rx"));
    // Returns nullptr when a dialog never appears, so callers can ASSERT on the result.
    if (!group) return nullptr;
    retype(group->field("frameId"), "0x123");
    EXPECT_TRUE(group->addChannelButton()->isEnabled());
    group->addChannelButton()->click();
    auto* signal = qobject_cast<AddCustomInputDialog*>(waitForDialog("Add CAN Rx Signal"));
    if (!signal) return nullptr;
    // The signal dialog inherits the group's frame id and locks it.
    EXPECT_EQ(signal->field("canId")->text(), "0x123");
    EXPECT_TRUE(signal->field("canId")->isReadOnly());
    retype(signal->field("name"), name);
    // Start byte 1 and an output bound of 2 give the 0..1 to 0..2 mapping that turns raw 17 into
    // 34 in the live tests.
    retype(signal->field("startByte"), "1");
    retype(signal->field("out2"), "2");
    // With save false, the signal dialog stays open over the group dialog so a caller can inspect
    // its preview or try a refused save.
    if (!save) return signal;
    signal->button("Save")->click();
    // Saving is asynchronous; the group lists its inputs only once the save lands.
    waitUntil([&] { return group->groupInputs().size() == 1; });
    EXPECT_EQ(group->findChild<QLabel*>("inputCount")->text(), "CAN bus inputs: 1");
    group->button("Done")->click();
    return signal;
  }

  QStringList recordedFiles() const {
    QStringList out;
    // Searches the whole temporary root recursively, so a recording is found wherever the capture
    // folder sits under it.
    QDirIterator it(dir.path(), {"*.candump"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    return out;
  }

  // First member, so the timing guard with 0.2 is in force before the unit and the window exist
  // and is released after everything else.
  timing::ScaleGuard fast{0.2};
  QTemporaryDir dir;
  SimulatedUnit unit;
  // Created per fixture and shared with the serial cubit in startWindow, so plugUnit and unplugAll
  // drive discovery directly.
  std::shared_ptr<test::SimulatedPortEnumerator> enumerator = std::make_shared<test::SimulatedPortEnumerator>();
  std::shared_ptr<AnsweringPicker> picker = std::make_shared<AnsweringPicker>();
  // Owns the whole application; TearDown resets it explicitly before the serial port hook is
  // cleared.
  std::unique_ptr<Application> app;
  ThemeMode look_ = ThemeMode::dark;
};

TEST_F(CanWindow, WithoutUnitCommandsAskForOneAndNothingStarts) {
  startWindow();
  openPage();
  // Gives the page time to send a start command if it wrongly tried, before checking that none
  // reached the unit.
  QTest::qWait(100);
  EXPECT_TRUE(commandsOf(cmd::Command::kCandumpStart).empty());
  // Both commands need a connected unit, so they are disabled and their tooltip says why.
  for (const QString name : {"Record", "CAN Settings"}) {
    QAction* a = screen()->action(name);
    ASSERT_TRUE(a) << name.toStdString();
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(a->toolTip(), "Please connect device");
  }
  EXPECT_FALSE(screen()->action("Pause")->isVisible());
  // Enabled without a unit because startWindow parsed the configuration directly.
  EXPECT_TRUE(screen()->action("Custom Input")->isEnabled());  // a configuration is loaded
  EXPECT_EQ(screen()->tabTitles(), QStringList{"Live"});
  EXPECT_EQ(screen()->liveEmptyText(), "NO CAN FRAMES RECEIVED YET");
  EXPECT_FALSE(screen()->errorBarShown());
  // The split starts with the side panel at its minimum.
  auto* split = screen()->split();
  // 260 is the side panel's width at the fixed 1400 by 860 window size.
  EXPECT_EQ(split->leftPane()->width(), 260);
  // The networks on the device type's CAN pins: bus 1 only (bus 2 has no network, 3 no pin).
  auto* networks = screen()->findChild<QComboBox*>("networkFilter");
  // Of networks 3 and 1, only network 1 sits on a pin the device type has (pins 1 and 2), so
  // exactly one entry is listed, with network id 1 as its data.
  ASSERT_EQ(networks->count(), 1);
  const auto loaded = getCanNetworks(ConfigurationStateX::config(configuration()->state()).get());
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(networks->itemText(0), loaded[0]->itemName());
  EXPECT_EQ(networks->itemData(0).toInt(), 1);
}

TEST_F(CanWindow, CaptureFollowsTheConnectionAndThePage) {
  startWindow();
  connectUnit();
  openPage();
  // Opening the page while connected starts the capture on the unit without any command from the
  // test.
  ASSERT_TRUE(waitUntil([&] { return unit.candumpRunning(); }));
  ASSERT_TRUE(waitUntil([&] { return liveRowsFilled(); }));
  EXPECT_TRUE(screen()->action("Pause")->isVisible());
  EXPECT_TRUE(screen()->action("Record")->isEnabled());
  // Pause holds the table while the capture goes on.
  trigger("Pause");
  ASSERT_TRUE(waitUntil([&] { return screen()->action("Resume") != nullptr; }));
  trigger("Resume");
  ASSERT_TRUE(waitUntil([&] { return screen()->action("Pause") != nullptr; }));

  // Losing the unit must bring the bloc back to idle and disable recording.
  enumerator->unplugAll();
  ASSERT_TRUE(waitUntil([&] { return !isConnected(serial().state()); }));
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<CandumpIdle>(bloc().state()); }));
  EXPECT_FALSE(screen()->action("Record")->isEnabled());

  // Reconnecting with the page still open restarts the capture by itself.
  connectUnit();
  ASSERT_TRUE(waitUntil([&] { return unit.candumpRunning() && std::holds_alternative<CandumpStreaming>(bloc().state()); }));
  // Leaving the page must stop the capture on the unit, not only on the screen.
  leavePage();
  ASSERT_TRUE(waitUntil([&] { return !unit.candumpRunning(); }));
  EXPECT_TRUE(std::holds_alternative<CandumpIdle>(bloc().state()));
}

TEST_F(CanWindow, FiltersKeepMatchingRowsAndClearTogether) {
  startWindow();
  connectUnit();
  openPage();
  ASSERT_TRUE(waitUntil([&] { return liveRowsFilled(); }));
  // Paused so the rows stop changing while each filter case is counted.
  trigger("Pause");  // a still table to count
  ASSERT_TRUE(waitUntil([&] { return screen()->action("Resume") != nullptr; }));
  QTest::qWait(50);
  // Gathers the shown frame ids as lowercase hex without prefix, sorted, e.g. 0x18DAF110 as
  // "18daf110".
  auto ids = [&] {
    QStringList out;
    for (const FrameRow& r : screen()->liveModel()->rows()) out << QString::number(r.msgId, 16);
    out.sort();
    return out;
  };
  auto* text = screen()->findChild<QLineEdit*>("frameIdFilter");
  auto* clear = screen()->findChild<QPushButton*>("clearFilters");
  auto* all = screen()->findChild<QPushButton*>("allNetworks");
  // Nothing is filtered yet, so clear has nothing to do.
  EXPECT_FALSE(clear->isEnabled());
  const struct {
    const char* filter;
    std::optional<int> bus;
    QStringList want;
  } cases[] = {
      {"1", std::nullopt, {"100", "101", "102", "103", "123", "18daf110", "1abcde"}},
      {"18d", std::nullopt, {"18daf110"}},
      {"1", 1, {"18daf110"}},
      {"0x", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    text->setText(c.filter);
    screen()->setBusFilter(c.bus);
    const QStringList got = ids();
    for (const QString& id : got) EXPECT_TRUE(c.want.contains(id)) << c.filter << " " << id.toStdString();
    EXPECT_EQ(got.isEmpty(), c.want.isEmpty()) << c.filter;
    // "All networks" is enabled only while a network filter is set.
    EXPECT_EQ(all->isEnabled(), c.bus.has_value());
    EXPECT_TRUE(clear->isEnabled());
  }
  EXPECT_EQ(screen()->liveEmptyText(), "No live frames match the current filters.");
  // Spaces alone do not count as a filter, so clear is disabled again.
  text->setText("   ");
  screen()->setBusFilter(std::nullopt);
  EXPECT_FALSE(clear->isEnabled());  // spaces only, no network
  text->setText("7");
  screen()->setBusFilter(1);
  // One click resets the text and the network together, and the table fills again.
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_EQ(text->text(), "");
  EXPECT_FALSE(screen()->busFilter());
  EXPECT_GE(screen()->liveModel()->rowCount(), 6);
}

TEST_F(CanWindow, SettingsReachTheUnitAndARefusalShowsTheErrorBar) {
  startWindow();
  connectUnit();
  openPage();
  ASSERT_TRUE(waitUntil([&] { return unit.candumpRunning() && std::holds_alternative<CandumpStreaming>(bloc().state()); }));
  trigger("CAN Settings");
  ContentDialog* dialog = waitForDialog("CAN Bus Settings");
  ASSERT_TRUE(dialog);
  // The dialog caps its width at 680.
  EXPECT_LE(dialog->maximumWidth(), 680);
  // An empty bus field is sent as CAN id 0.
  dialog->findChild<QLineEdit*>("canBus")->clear();
  dialog->findChild<QLineEdit*>("baud")->setText("250000");
  dialog->button("Apply")->click();
  // Waits for termination because it is sent after the baud rate, so both have arrived once it
  // has.
  ASSERT_TRUE(waitUntil([&] { return !commandsOf(cmd::Command::kCanSetupTermination).empty(); }));
  const auto baud = commandsOf(cmd::Command::kCanSetupBaudrate).back().cansetupbaudrate();
  EXPECT_EQ(baud.canid(), 0u);
  EXPECT_EQ(baud.baudrate(), 250000);
  EXPECT_FALSE(baud.fdenable());
  // FD stays off but its rate still goes out at its default of 2000000.
  EXPECT_EQ(baud.fdbaudrate(), 2000000);
  const auto term = commandsOf(cmd::Command::kCanSetupTermination).back().cansetuptermination();
  EXPECT_EQ(term.canid(), 0u);
  EXPECT_FALSE(term.enabletermination());

  // The unit refuses: the live table says so (the next frame would clear it: a quiet bus).
  unit.setCandumpRate(std::chrono::milliseconds(1000000));
  unit.setCanAnswer(SimulatedUnit::CanAnswer::fault);
  trigger("CAN Settings");
  dialog = waitForDialog("CAN Bus Settings");
  ASSERT_TRUE(dialog);
  // Bus 2 with FD and termination on, checked below in the refused commands, which are still
  // recorded by the unit.
  dialog->findChild<QLineEdit*>("canBus")->setText("2");
  dialog->findChild<ToggleSwitch*>("fd")->setChecked(true);
  dialog->findChild<ToggleSwitch*>("termination")->setChecked(true);
  dialog->button("Apply")->click();
  ASSERT_TRUE(waitUntil([&] { return screen()->errorBarShown(); }));
  EXPECT_FALSE(screen()->errorBarText().isEmpty());
  const auto fd = commandsOf(cmd::Command::kCanSetupBaudrate).back().cansetupbaudrate();
  EXPECT_EQ(fd.canid(), 2u);
  EXPECT_TRUE(fd.fdenable());
  EXPECT_TRUE(commandsOf(cmd::Command::kCanSetupTermination).back().cansetuptermination().enabletermination());
  // Cancel sends nothing.
  const auto before = unit.commands().size();
  trigger("CAN Settings");
  dialog = waitForDialog("CAN Bus Settings");
  ASSERT_TRUE(dialog);
  dialog->button("Cancel")->click();
  QTest::qWait(100);
  // Two applies, each sending one baud rate and one termination command, make 4; the cancel adds
  // none.
  EXPECT_EQ(commandsOf(cmd::Command::kCanSetupBaudrate).size() + commandsOf(cmd::Command::kCanSetupTermination).size(),
            4u);
  (void)before;
}

TEST_F(CanWindow, ARefusalBeforeTheFirstFrameShowsOverTheEmptyCard) {
  // With no frame ever arriving, the live table stays on its empty card when the refusal comes.
  unit.setCandumpRate(std::chrono::milliseconds(1000000));  // a silent bus
  unit.setCanAnswer(SimulatedUnit::CanAnswer::fault);
  startWindow();
  connectUnit();
  openPage();
  // Streaming has begun, yet nothing has failed, so no error bar shows before Apply.
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<CandumpStreaming>(bloc().state()); }));
  EXPECT_FALSE(screen()->errorBarShown());
  trigger("CAN Settings");
  ContentDialog* dialog = waitForDialog("CAN Bus Settings");
  ASSERT_TRUE(dialog);
  dialog->button("Apply")->click();
  ASSERT_TRUE(waitUntil([&] { return screen()->errorBarShown(); }));
  // The error bar shows over the empty card without replacing its text.
  EXPECT_EQ(screen()->liveEmptyText(), "NO CAN FRAMES RECEIVED YET");
  // An accepted setting clears it.
  unit.setCanAnswer(SimulatedUnit::CanAnswer::ok);
  trigger("CAN Settings");
  dialog = waitForDialog("CAN Bus Settings");
  ASSERT_TRUE(dialog);
  dialog->button("Apply")->click();
  // Only an accepted setting clears the bar here, since no frame arrives on this bus.
  ASSERT_TRUE(waitUntil([&] { return !screen()->errorBarShown(); }));
}

TEST_F(CanWindow, DroppedDumpsOpenTabsAndAskBeforeReplacing) {
  startWindow();
  openPage();
  // Two frames in the dump format the page reads: time, bus, hex id, hex data.
  const QByteArray dump = "0.000000 0 123 0102\n0.010000 1 456 03\n";
  // Setting the shared pending request is how a dropped file reaches the page, which opens it in a
  // new tab and selects it.
  CanDumpScreen::pendingImportRequest().set(std::make_shared<PendingFileImport>(PendingFileImport{"a.candump", dump}));
  ASSERT_TRUE(waitUntil([&] { return screen()->tabCount() == 2; }));
  EXPECT_EQ(screen()->tabTitles(), (QStringList{"Live", "a.candump"}));
  EXPECT_EQ(screen()->selectedTab(), 1);
  // The request is consumed once handled, so it cannot open twice.
  EXPECT_FALSE(CanDumpScreen::pendingImportRequest().value());
  auto* first = qobject_cast<ImportedDumpTab*>(screen()->tab(1));
  ASSERT_TRUE(first);
  // Parsing runs in the background; the next import must wait for it.
  ASSERT_TRUE(waitUntil([&] { return !first->importing(); }));

  // A dump tab is selected: the page asks. Cancel drops the import.
  CanDumpScreen::pendingImportRequest().set(std::make_shared<PendingFileImport>(PendingFileImport{"b.candump", dump}));
  ContentDialog* ask = waitForDialog("Import CAN dump");
  ASSERT_TRUE(ask);
  QStringList words;
  for (auto* l : ask->findChildren<QLabel*>()) words << l->text();
  EXPECT_TRUE(words.contains("Replace the current tab with \"b.candump\", or open it in a new tab?"));
  // Cancel drops the request as well as the import.
  ask->button("Cancel")->click();
  QTest::qWait(50);
  EXPECT_EQ(screen()->tabCount(), 2);
  EXPECT_FALSE(CanDumpScreen::pendingImportRequest().value());

  CanDumpScreen::pendingImportRequest().set(std::make_shared<PendingFileImport>(PendingFileImport{"c.candump", dump}));
  ask = waitForDialog("Import CAN dump");
  ASSERT_TRUE(ask);
  // "Add new tab" appends after the others and selects the new tab.
  ask->button("Add new tab")->click();
  ASSERT_TRUE(waitUntil([&] { return screen()->tabCount() == 3; }));
  EXPECT_EQ(screen()->selectedTab(), 2);

  // Replace keeps the place and the selection, with a fresh tab.
  screen()->tabView()->setCurrentIndex(1);
  // Moves the first tab's playback off 0 so the replacement can be seen starting fresh.
  first->playback().setCurrentIndex(1);
  CanDumpScreen::pendingImportRequest().set(std::make_shared<PendingFileImport>(PendingFileImport{"d.candump", dump}));
  ask = waitForDialog("Import CAN dump");
  ASSERT_TRUE(ask);
  ask->button("Replace current")->click();
  // The new file takes the replaced tab's place, between Live and c.candump.
  ASSERT_TRUE(waitUntil([&] { return screen()->tabTitles() == QStringList({"Live", "d.candump", "c.candump"}); }));
  EXPECT_EQ(screen()->selectedTab(), 1);
  auto* replaced = qobject_cast<ImportedDumpTab*>(screen()->tab(1));
  ASSERT_TRUE(waitUntil([&] { return !replaced->importing(); }));
  // A fresh tab starts its playback at 0, not at the replaced tab's 1.
  EXPECT_EQ(replaced->playback().currentIndex(), 0u);

  // Expert mode is per tab; closing a tab selects Live.
  trigger("Expert Mode");
  EXPECT_TRUE(screen()->split()->collapsed());
  EXPECT_TRUE(screen()->action("Exit Expert Mode"));
  screen()->tabView()->setCurrentIndex(2);
  EXPECT_FALSE(screen()->split()->collapsed());
  EXPECT_TRUE(screen()->action("Expert Mode"));
  screen()->tabView()->setCurrentIndex(1);
  EXPECT_TRUE(screen()->split()->collapsed());
  // Closing a tab that is not selected still moves the selection to Live, which leaves expert mode
  // and reopens the split.
  screen()->closeTab(2);  // not the selected one
  EXPECT_EQ(screen()->selectedTab(), 0);
  EXPECT_EQ(screen()->tabTitles(), (QStringList{"Live", "d.candump"}));
  EXPECT_FALSE(screen()->split()->collapsed());
  // The Live tab has no close button.
  EXPECT_FALSE(screen()->tabView()->tabBar()->tabButton(0, QTabBar::RightSide));
}

TEST_F(CanWindow, AWaitingDropIsOpenedWhenThePageOpens) {
  startWindow();
  CanDumpScreen::pendingImportRequest().set(
      std::make_shared<PendingFileImport>(PendingFileImport{"early.candump", "0.000000 0 7FF 01\n"}));
  openPage();
  ASSERT_TRUE(waitUntil([&] { return screen()->tabCount() == 2; }));
  EXPECT_EQ(screen()->tabTitles()[1], "early.candump");
  // Opening the page consumes the request.
  EXPECT_FALSE(CanDumpScreen::pendingImportRequest().value());
}

TEST_F(CanWindow, TransmitFramesAreListedAndDeletedAfterTheQuestion) {
  // Served instead of the plain configuration, so the page starts with four transmit channels.
  unit.setSegment(0, configurationBlob(true));
  startWindow();
  openPage();
  auto* panel = screen()->findChild<CustomOutputsPanel*>();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->findChild<QPushButton*>("addTxFrame")->isEnabled());
  // Frames are grouped by network and identifier, network 1 first, even though network 2's
  // channels come first in the configuration.
  EXPECT_EQ(panel->frameTitles(), (QStringList{"CAN 1 • 0x100", "CAN 2 • 0x100"}));
  // Frame keys are network, frame id in decimal (256 = 0x100) and a third part, here 0.
  panel->toggleFrame("2:256:0");
  QStringList channels;
  for (auto* row : panel->findChildren<QFrame*>("txChannel")) channels << row->findChildren<QLabel*>()[1]->text();
  // Rows follow offset order (0, 2, 4), not the configured order (4, 0, 2).
  EXPECT_EQ(channels, (QStringList{"offset 0 • len 2", "offset 2 • len 2", "offset 4 • len 2"}));
  shot(app->window.get(), "tx_panel");

  // Deleting a frame asks first and counts its channels in the question.
  panel->confirmDeleteFrame("2:256:0");
  ContentDialog* ask = waitForDialog("Delete CAN Bus Tx Frame");
  ASSERT_TRUE(ask);
  QStringList words;
  for (auto* l : ask->findChildren<QLabel*>()) words << l->text();
  EXPECT_TRUE(words.contains("Are you sure you want to delete this Tx frame and its 3 channel(s)?"));
  ask->button("Cancel")->click();
  QTest::qWait(50);
  EXPECT_EQ(panel->frameTitles().size(), 2);
  panel->confirmDeleteFrame("2:256:0");
  ask = waitForDialog("Delete CAN Bus Tx Frame");
  ASSERT_TRUE(ask);
  // Confirming removes all three channels, leaving only network 1's frame.
  qobject_cast<ConfirmationDialog*>(ask)->confirmButton()->click();
  ASSERT_TRUE(waitUntil([&] { return panel->frameTitles() == QStringList{"CAN 1 • 0x100"}; }));
}

TEST_F(CanWindow, ReceiveInputsAreAddedShownLiveEditedAndDeleted) {
  // Puts frame 0x123 on bus 1, where the receive input's network is.
  unit.setCandumpFirstBus(1);  // 0x123 on bus 1, the network "CAN 1" of the inputs
  startWindow();
  connectUnit();
  openPage();
  ASSERT_TRUE(waitUntil([&] { return liveRowsFilled(); }));
  CustomInputsPanel* panel = screen()->inputsPanel();
  EXPECT_EQ(panel->findChild<QLabel*>("noRxGroups")->text(), "No RX groups");
  // Remembered so the checks can prove that previews and refused edits never register a frame.
  const int registered = loaded()->canbusFactory().inputFrames->size();
  addRxSignal("Counter");
  ASSERT_TRUE(waitUntil([&] { return panel->groupTitles() == QStringList{"CAN 1 • 0x123"}; }));
  // Saving registered the input once; the previews registered nothing.
  EXPECT_EQ(loaded()->canbusFactory().inputFrames->size(), registered + 1);
  // Key 291 is 0x123 in decimal, on network 1.
  panel->toggleGroup("1:291:0");
  // Byte 1 of 0x123 is 0x11, mapped 0..1 -> 0..2.
  ASSERT_TRUE(waitUntil([&] { return panel->valueRows() == QList<QPair<QString, QString>>{{"Counter", "34"}}; }));

  // An edit with identifiers that do not read or do not fit: refused, with the reason.
  ASSERT_EQ(inputs().size(), 1u);
  CanbusSignalInput* input = inputs()[0];
  // Set outside the form to prove that an update keeps fields the dialog does not show.
  input->saturate->setValue(true);
  screen()->openInputDialog(input);
  auto* edit = qobject_cast<AddCustomInputDialog*>(waitForDialog("Edit CAN Rx Signal"));
  ASSERT_TRUE(edit);
  // Unlike a new signal, an edit may change the identifier.
  EXPECT_FALSE(edit->field("canId")->isReadOnly());
  const struct {
    const char* id;
    int frame;
    const char* error;
  } refusals[] = {{"zz", 0, "Invalid number \"zz\"."},
                  {"0x800", 0, "Standard IDs must be between 0x000 and 0x7FF."},
                  {"0x20000000", 1, "Extended IDs must be between 0x0 and 0x1FFFFFFF."}};
  for (const auto& r : refusals) {
    retype(edit->field("canId"), r.id);
    choose(edit->choice("frame"), r.frame);
    edit->button("Update")->click();
    EXPECT_TRUE(edit->isVisible()) << r.id;
    EXPECT_EQ(edit->errorText(), r.error);
  }
  EXPECT_EQ(loaded()->canbusFactory().inputFrames->size(), registered + 1);
  // Typed without a prefix, "1A3" is read as hex 0x1A3.
  retype(edit->field("canId"), "1A3");
  choose(edit->choice("frame"), 0);
  edit->button("Update")->click();
  ASSERT_TRUE(waitUntil([&] { return !edit->isVisible() && panel->groupTitles() == QStringList{"CAN 1 • 0x1A3"}; }));
  ASSERT_EQ(inputs().size(), 1u);
  EXPECT_EQ(inputs()[0]->frameId->intValue(), 0x1A3);
  EXPECT_EQ(inputs()[0]->saturate->flagValue(), true);  // what the form does not show stays
  // Still one registered frame: the update moved the input rather than adding one.
  EXPECT_EQ(loaded()->canbusFactory().inputFrames->size(), registered + 1);

  // A group edit moves its inputs; the timeout only when it was typed.
  inputs()[0]->timeout->setValue(qint64(500));
  // Opens the group of network 1, frame 0x1A3, for editing.
  screen()->openRxGroupDialog(1, 0x1A3, FrameType::ftStandard, true);
  auto* group = qobject_cast<AddCanRxDialog*>(waitForDialog("Edit CAN Rx"));
  ASSERT_TRUE(group);
  retype(group->field("frameId"), "0x200");
  group->button("Done")->click();
  // Changing the group's frame id moves its input with it, giving the new group title.
  ASSERT_TRUE(waitUntil([&] { return panel->groupTitles() == QStringList{"CAN 1 • 0x200"}; }));
  EXPECT_EQ(inputs()[0]->timeout->intValue(), 500);
  screen()->openRxGroupDialog(1, 0x200, FrameType::ftStandard, true);
  group = qobject_cast<AddCanRxDialog*>(waitForDialog("Edit CAN Rx"));
  ASSERT_TRUE(group);
  retype(group->field("timeout"), "750");
  group->button("Done")->click();
  // A typed timeout is applied to the group's inputs.
  ASSERT_TRUE(waitUntil([&] { return inputs()[0]->timeout->intValue() == 750; }));

  // A second input of the same name is refused; the own name is kept on edit.
  AddCustomInputDialog* twin = addRxSignal("Counter", false);
  ASSERT_TRUE(twin);
  twin->button("Save")->click();
  ASSERT_TRUE(waitForDialog("Duplicate Name"));
  test::openContentDialog("Duplicate Name")->button("OK")->click();
  // The duplicate warning leaves the signal dialog open for a new name.
  EXPECT_TRUE(twin->isVisible());
  twin->button("Cancel")->click();
  // Closes the group dialog left behind by the unsaved signal.
  test::closeVisibleDialogs();

  // Delete after the question.
  panel->confirmDelete(inputs()[0]);
  auto* ask = qobject_cast<ConfirmationDialog*>(waitForDialog("Delete CAN Bus Input"));
  ASSERT_TRUE(ask);
  ask->confirmButton()->click();
  // Deleting the last input also removes its group from the panel.
  ASSERT_TRUE(waitUntil([&] { return inputs().empty() && panel->groupTitles().isEmpty(); }))
      << inputs().size() << " " << panel->groupTitles().join(",").toStdString();
}

TEST_F(CanWindow, TypingIdentifiersAndCancellingRegistersNothing) {
  startWindow();
  openPage();
  const int registered = loaded()->canbusFactory().inputFrames->size();
  AddCustomInputOptions options;
  options.canNetwork = 1;
  // Built directly with network 1 to type into the identifier field without the group dialog.
  auto* dialog = new AddCustomInputDialog(bloc(), *configuration(), options, screen());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  // Each typed value, valid or not, previews without registering anything.
  for (const char* id : {"0x1", "0x12", "0x123", "7FF", "zz", "-5"}) retype(dialog->field("canId"), id);
  choose(dialog->choice("dataType"), 6);  // Float32 little endian
  // The chosen type fixes the length at 4 bytes and highlights bytes 0 to 3.
  EXPECT_EQ(dialog->field("lengthBytes")->text(), "4");
  EXPECT_EQ(dialog->preview()->highlighted(), (std::vector<bool>{true, true, true, true, false, false, false, false}));
  // No unit is connected here, so no frame feeds the raw value.
  EXPECT_EQ(dialog->rawText(), "Raw: 0");
  dialog->button("Cancel")->click();
  QTest::qWait(50);
  // Cancel leaves the registered frames and the inputs as they were.
  EXPECT_EQ(loaded()->canbusFactory().inputFrames->size(), registered);
  EXPECT_TRUE(inputs().empty());
}

TEST_F(CanWindow, TransmitFramesPackTheirChannelsAndSaveOnlyWhatChecksOut) {
  unit.setSegment(0, configurationBlob(true));
  startWindow();
  connectUnit();
  openPage();
  ASSERT_TRUE(waitUntil([&] { return unit.candumpRunning() && std::holds_alternative<CandumpStreaming>(bloc().state()); }));
  CustomOutputsPanel* panel = screen()->outputsPanel();
  // The frame of three 2-byte channels at 0, 2, 4 loads as three 16-bit channels.
  std::vector<CanbusOutput*> frame;
  for (const auto& d : loaded()->ioDeviceModel().devices())
    if (auto* o = dynamic_cast<CanbusOutput*>(d.get()); o && o->canId->intValue() == 2) frame.push_back(o);
  std::sort(frame.begin(), frame.end(), [](auto* a, auto* b) { return a->offset->intValue() < b->offset->intValue(); });
  screen()->openTxFrameDialog(frame);
  auto* dialog = qobject_cast<SendMessageDialog*>(waitForDialog("Edit CANbus Transmit Frame (tx)"));
  ASSERT_TRUE(dialog);
  // Offsets 0, 2 and 4 of 2 bytes each end at byte 6, so the dialog reads a DLC of 6 and has no
  // fourth channel.
  EXPECT_EQ(dialog->dlc(), 6);
  EXPECT_EQ(dialog->channelName(0)->text(), "Pressure");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dialog->channelOffset(i), 2 * i);
  EXPECT_FALSE(dialog->channelOffset(3));
  // Widening the first channel would move the others: asked first; refused, nothing changes.
  choose(dialog->channelKind(0), 5);
  dialog->button("Update")->click();
  auto* ask = qobject_cast<ConfirmationDialog*>(waitForDialog("Move TX channels?"));
  ASSERT_TRUE(ask);
  QStringList words;
  for (auto* l : ask->findChildren<QLabel*>()) words << l->text();
  EXPECT_TRUE(words.join(" ").contains("Pressure, Torque, Gear")) << words.join(" ").toStdString();
  ask->cancelButton()->click();
  QTest::qWait(30);
  // Refusing the move leaves Torque at offset 2.
  EXPECT_EQ(frame[1]->offset->intValue(), 2);
  // Kind 2 restores the original width so the next update needs no move.
  choose(dialog->channelKind(0), 2);
  // Clearing a name removes that output; the others keep their ids.
  const qint64 gearId = frame[2]->id;
  dialog->channelName(2)->clear();
  dialog->button("Update")->click();
  ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
  ASSERT_TRUE(waitUntil([&] {
    return !std::any_of(loaded()->ioDeviceModel().devices().begin(), loaded()->ioDeviceModel().devices().end(),
                        [&](const auto& d) { return dynamic_cast<CanbusOutput*>(d.get()) && static_cast<CanbusOutput*>(d.get())->id == gearId; });
  }));
  // The update renames saved channels with the suffix "_tx".
  EXPECT_EQ(frame[0]->itemName(), "Pressure_tx");

  // A new frame: refused identifiers, then a test frame with a bound channel.
  panel->findChild<QPushButton*>("addTxFrame")->click();
  dialog = qobject_cast<SendMessageDialog*>(waitForDialog("New CANbus Transmit Frame (tx)"));
  ASSERT_TRUE(dialog);
  const struct {
    const char* id;
    int type;
    const char* error;
  } refusals[] = {{"0x800", 0, "Standard IDs must be between 0x000 and 0x7FF."},
                  {"20000000", 1, "Extended IDs must be between 0x0 and 0x1FFFFFFF."},
                  {"0xzz", 0, "Invalid number \"0xzz\"."}};
  // Bare digits are read as hex: "20000000" is 0x20000000, over the extended limit.
  for (const auto& r : refusals) {
    retype(dialog->field("identifier"), r.id);
    choose(dialog->choice("frameType"), r.type);
    dialog->button("Save")->click();
    EXPECT_EQ(dialog->errorText(), r.error) << r.id;
  }
  choose(dialog->choice("frameType"), 0);
  retype(dialog->field("identifier"), "321");
  dialog->button("Save")->click();
  // A valid identifier alone is not enough; at least one named channel is required.
  EXPECT_EQ(dialog->errorText(), "Add at least one named channel before saving.");
  // With no controller outputs in the configuration, picking one only sets an error.
  dialog->pickControllerOutput(1);
  EXPECT_EQ(dialog->errorText(), "No controller output parameters are available.");
  choose(dialog->choice("dlc"), 6);
  choose(dialog->channelKind(0), 2);
  retype(dialog->channelName(0), "rpm");
  choose(dialog->channelKind(1), 5);
  // A stand-alone parameter with the real value 12.5 to bind to channel 1.
  ControllerParameters pressure(nullptr, "Pressure", {.value = ParameterValue{12.5}, .parameterType = ParameterKind::real});
  dialog->bindChannel(1, {&pressure, "Shift / Pressure"});
  // Binding clears the earlier error.
  EXPECT_EQ(dialog->errorText(), "");
  EXPECT_EQ(dialog->bindingPath(1), "Shift / Pressure");
  shot(dialog, "tx_dialog_bound");
  const auto sent = commandsOf(cmd::Command::kCanSendMessage).size();
  // Sends the frame without saving, which the unit records as a send command.
  dialog->button("Send Test Frame")->click();
  ASSERT_TRUE(waitUntil([&] { return commandsOf(cmd::Command::kCanSendMessage).size() == sent + 1; }));
  const auto message = commandsOf(cmd::Command::kCanSendMessage).back().cansendmessage();
  EXPECT_EQ(message.msgid(), 0x321u);
  // The new frame goes out on network 1 as a standard identifier.
  EXPECT_EQ(message.canid(), 1u);
  EXPECT_FALSE(message.isextended());
  // 16-bit 0, then 12.5 as a big-endian single (41 48 00 00), cut at the DLC.
  EXPECT_EQ(QByteArray::fromStdString(message.data()).toHex(' '), "00 00 41 48 00 00");
  dialog->button("Save")->click();
  ASSERT_TRUE(waitUntil([&] { return panel->frameTitles().contains("CAN 1 • 0x321"); }));
  QStringList names;
  for (const auto& d : loaded()->ioDeviceModel().devices())
    if (auto* o = dynamic_cast<CanbusOutput*>(d.get()); o && o->frameId->intValue() == 0x321) names << o->itemName();
  // The bound channel takes the parameter's name plus "_tx", listed after "rpm_tx".
  EXPECT_EQ(names, (QStringList{"rpm_tx", "Pressure_tx"}));
}

// Checks the packing and encoding functions alone, without a window or a unit.
TEST(TxChannels, KindsPackAndEncodeAsTheyShould) {
  const struct {
    std::array<int, 8> kinds;
    int dlc;
    std::vector<std::optional<int>> want;
  } packs[] = {
      {{5, 5, 2, 0, 0, 0, 0, 0}, 8, {0, 4, std::nullopt}},
      {{2, 2, 0, 0, 0, 0, 0, 0}, 3, {0, 2, std::nullopt}},
      {{0, 0, 0, 0, 0, 0, 0, 0}, 0, {std::nullopt}},
      {{0, 0, 0, 0, 0, 0, 0, 0}, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  // Only the slots listed in want are compared.
  for (const auto& p : packs) {
    const auto got = txChannelOffsets(p.kinds, p.dlc);
    for (std::size_t i = 0; i < p.want.size(); ++i) EXPECT_EQ(got[i], p.want[i]) << p.dlc << " slot " << i;
  }
  const struct {
    int kind;
    double value;
    bool big;
    std::vector<std::uint8_t> want;
  } values[] = {
      {1, -2, true, {0xFE}},
      {2, 0x1234, true, {0x12, 0x34}},
      {2, 0x1234, false, {0x34, 0x12}},
      {3, -1.9, true, {0xFF, 0xFF}},
      {5, 1.0, true, {0x3F, 0x80, 0x00, 0x00}},
      {5, 1.0, false, {0x00, 0x00, 0x80, 0x3F}},
      {0, 1e300, true, {0x00}},
  };
  for (const auto& v : values) EXPECT_EQ(encodeTxChannelValue(v.kind, v.value, v.big), v.want) << v.kind << " " << v.value;
}

// Adds a theme parameter to the fixture so each walkthrough runs in light and dark.
class CanWindowLooks : public CanWindow, public ::testing::WithParamInterface<ThemeMode> {};

// The road of an engineer: connect, capture, set up a bus, record, import the recording and
// play it to its end, then disconnect. Screenshots of each view in this look.
TEST_P(CanWindowLooks, CaptureRecordImportAndReplay) {
  // The look is passed to startWindow so later screenshots reapply it.
  startWindow(GetParam());
  connectUnit();
  openPage();
  ASSERT_TRUE(waitUntil([&] { return liveRowsFilled(); }));
  trigger("Record");
  ASSERT_TRUE(waitUntil([&] { return screen()->action("Stop recording") != nullptr; }));
  // 400 ms of streaming gives the recording frames before it stops.
  QTest::qWait(400);  // frames go into the file meanwhile
  trigger("Stop recording");
  ASSERT_TRUE(waitUntil([&] { return screen()->action("Record") != nullptr; }));
  // Exactly one recording is expected under the temporary root.
  ASSERT_EQ(recordedFiles().size(), 1);

  // A refused setting: the error bar over the live table (on a quiet bus, as the next frame
  // clears it).
  trigger("Pause");
  ASSERT_TRUE(waitUntil([&] { return screen()->action("Resume") != nullptr; }));
  // A quiet bus so no new frame clears the error bar before the screenshot.
  unit.setCandumpRate(std::chrono::milliseconds(1000000));
  unit.setCanAnswer(SimulatedUnit::CanAnswer::fault);
  trigger("CAN Settings");
  ContentDialog* settings = waitForDialog("CAN Bus Settings");
  ASSERT_TRUE(settings);
  shot(settings, "settings_dialog");
  settings->button("Apply")->click();
  ASSERT_TRUE(waitUntil([&] { return screen()->errorBarShown(); }));
  // Answers ok again so later settings are accepted, while the bar stays up until something clears
  // it.
  unit.setCanAnswer(SimulatedUnit::CanAnswer::ok);
  QTest::qWait(60);
  shot(app->window.get(), "live_error_bar");
  trigger("Resume");

  // The recording, from the capture folder.
  trigger("Import Dump");
  ContentDialog* import = waitForDialog("Import CAN Dump");
  ASSERT_TRUE(import);
  auto* importDialog = qobject_cast<ImportCandumpDialog*>(import);
  // The dialog lists the capture folder in the background; the recording must be its only file.
  ASSERT_TRUE(waitUntil([&] { return !importDialog->loading(); }));
  ASSERT_EQ(importDialog->files().size(), 1);
  importDialog->select(0);
  shot(import, "import_dialog");
  import->button("Import")->click();
  ASSERT_TRUE(waitUntil([&] { return screen()->tabCount() == 2; }));
  // The tab is titled with the recording's file name.
  EXPECT_EQ(screen()->tabTitles()[1], QFileInfo(recordedFiles()[0]).fileName());
  auto* tab = qobject_cast<ImportedDumpTab*>(screen()->tab(1));
  ASSERT_TRUE(waitUntil([&] { return !tab->importing(); }));
  const std::size_t frames = tab->playback().frames().size();
  ASSERT_GE(frames, 6u);
  // Starts from the middle so playing runs the second half to the last frame.
  tab->playback().setCurrentIndex(frames / 2);
  shot(app->window.get(), "dump_tab_mid_playback");
  tab->findChild<QPushButton*>("play")->click();
  // Playback may take a while, so this wait allows 10000 ms.
  ASSERT_TRUE(waitUntil([&] { return !tab->playback().playing(); }, 10000));
  EXPECT_EQ(tab->playback().currentIndex(), frames - 1);
  EXPECT_GE(tab->model()->rowCount(), 6);

  // The manual pick of a file outside the capture folder.
  picker->answer = recordedFiles()[0];
  trigger("Import Dump");
  import = waitForDialog("Import CAN Dump");
  ASSERT_TRUE(import);
  import->findChild<QPushButton*>("selectFile")->click();
  ASSERT_TRUE(waitUntil([&] { return screen()->tabCount() == 3; }));

  // A trace of another format, picked by hand: no frames, and the tab names the file.
  picker->answer = dir.filePath("trace.asc");
  {
    QFile trace(picker->answer);
    ASSERT_TRUE(trace.open(QIODevice::WriteOnly));
    // A trace in another text format whose lines the importer does not read as frames.
    trace.write("date Thu Dec 14 15:00:00 2023\nbase hex  timestamps absolute\nno internal events logged\n"
                "   0.000000 1  123             Rx   d 4 DE AD BE EF\n   0.200000 1  123             Rx   r 0\n");
  }
  trigger("Import Dump");
  import = waitForDialog("Import CAN Dump");
  ASSERT_TRUE(import);
  import->findChild<QPushButton*>("selectFile")->click();
  ASSERT_TRUE(waitUntil([&] { return screen()->tabCount() == 4; }));
  auto* foreign = qobject_cast<ImportedDumpTab*>(screen()->tab(3));
  ASSERT_TRUE(foreign);
  ASSERT_TRUE(waitUntil([&] { return !foreign->importing(); }));
  // The empty tab names the picked file.
  EXPECT_EQ(foreign->emptyText(), "No CAN frames found in trace.asc");
  // Each import selects its new tab, here the fourth.
  EXPECT_EQ(screen()->selectedTab(), 3);
  shot(app->window.get(), "dump_tab_no_frames");

  enumerator->unplugAll();
  // Unplugging returns the bloc to idle.
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<CandumpIdle>(bloc().state()); }));
  EXPECT_FALSE(unit.candumpRunning() && unit.isHungUp());
}

// Signals, receive inputs and a transmit frame defined over the live capture, in this look.
TEST_P(CanWindowLooks, ExpertViewAndSidePanels) {
  // Loads the transmit channels and puts 0x123 on bus 1.
  unit.setSegment(0, configurationBlob(true));
  unit.setCandumpFirstBus(1);  // 0x123 on bus 1, the network "CAN 1" of the receive input
  startWindow(GetParam());
  connectUnit();
  openPage();
  ASSERT_TRUE(waitUntil([&] { return liveRowsFilled(); }));

  // Expert mode over the live capture: two plots, a counting byte in each (the signals
  // defined before, as a dump tab would have left them).
  auto first = std::make_shared<CanSignalDefinition>();
  first->id = "sig-0";
  first->bus = 1;
  first->frame = 0x123;
  auto second = std::make_shared<CanSignalDefinition>();
  second->id = "sig-1";
  second->bus = 2;
  second->frame = 0x18DAF110;
  // Plot index 1 puts the second signal on its own plot, so adding a plot shows two charts.
  second->offsetBits = 16;
  second->plotIndex = 1;
  screen()->signalDefinitions()->setValue({first, second});
  trigger("Expert Mode");
  auto* view = screen()->findChild<CanExpertModeView*>();
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->isLive());
  view->addPlot();
  ASSERT_TRUE(waitUntil([&] { return view->chart(0) && view->chart(1); }, 5000));
  // The first signal's analysis must find matching live frames.
  EXPECT_NE(view->analysis().value(first->id), "No matching frames");
  EXPECT_EQ(screen()->signalDefinitions()->value().size(), 2u);
  shot(app->window.get(), "expert_two_plots");
  trigger("Exit Expert Mode");

  // Receive: a group with one input, its dialog with the live preview first.
  AddCustomInputDialog* signal = addRxSignal("Counter", false);
  ASSERT_TRUE(signal);
  // Raw 17 comes from byte 1 of 0x123, scaled to the 34 checked next.
  ASSERT_TRUE(waitUntil([&] { return signal->rawText() == "Raw: 17"; }));
  EXPECT_EQ(signal->resultText(), "Result: 34 rpm");
  EXPECT_EQ(signal->preview()->highlighted()[1], true);
  shot(signal, "rx_signal_dialog");
  signal->button("Save")->click();
  // Saving returns to the group dialog, which stayed open behind the signal dialog.
  auto* group = qobject_cast<AddCanRxDialog*>(test::openContentDialog("Add CAN Rx"));
  ASSERT_TRUE(group);
  ASSERT_TRUE(waitUntil([&] { return group->groupInputs().size() == 1; }));
  shot(group, "rx_group_dialog");
  group->button("Done")->click();
  CustomInputsPanel* inputs = screen()->inputsPanel();
  ASSERT_TRUE(waitUntil([&] { return inputs->groupTitles() == QStringList{"CAN 1 • 0x123"}; }));
  // Opens the new group and network 2's transmit frame so both panels show rows for the
  // screenshot.
  inputs->toggleGroup("1:291:0");
  screen()->outputsPanel()->toggleFrame("2:256:0");
  ASSERT_TRUE(waitUntil([&] { return inputs->valueRows().size() == 1 && inputs->valueRows()[0].second == "34"; }));
  // Reapplied because connecting may have changed the look since the start.
  appTheme().setMode(look_);
  ASSERT_TRUE(waitUntil([&] {
    auto* row = inputs->findChild<QWidget*>("rxInput");
    return row && row->isVisible();
  }));
  shot(app->window.get(), "side_panels");

  // The channel edit dialog with the output's settings.
  CanbusOutput* output = nullptr;
  for (const auto& d : loaded()->ioDeviceModel().devices())
    if ((output = dynamic_cast<CanbusOutput*>(d.get()))) break;
  ASSERT_TRUE(output);
  screen()->outputsPanel()->editChannel(output);
  ContentDialog* channel = waitForDialog("Edit CAN Signal");
  ASSERT_TRUE(channel);
  auto* tree = channel->findChild<ControlledTreeView*>("canSignalTree");
  ASSERT_TRUE(tree);
  // It opens with every setting in view: each row that has rows below it is open.
  int groups = 0;
  // Walks the tree recursively, counting each row that has children and checking that it is
  // expanded.
  const std::function<void(const ControlledTreeItems&)> expectOpen = [&](const ControlledTreeItems& items) {
    for (const auto& item : items) {
      if (item->children.empty()) continue;
      ++groups;
      EXPECT_TRUE(tree->isExpanded(ControlledTreeView::keyOf(*item)));
      expectOpen(item->children);
    }
  };
  expectOpen(tree->items());
  // At least the output's row and one group below it must be open.
  EXPECT_GE(groups, 2) << "the output's row and a group below it";
  shot(channel, "tx_channel_dialog");
  channel->button("Close")->click();

  // The transmit dialog with a channel bound to a controller output.
  screen()->outputsPanel()->findChild<QPushButton*>("addTxFrame")->click();
  auto* tx = qobject_cast<SendMessageDialog*>(waitForDialog("New CANbus Transmit Frame (tx)"));
  ASSERT_TRUE(tx);
  choose(tx->channelKind(0), 2);
  retype(tx->channelName(0), "rpm");
  // A controller parameter of the output-device kind to bind a channel to.
  ControllerParameters solenoid(nullptr, "Solenoid A", {.parameterType = ParameterKind::outputDevice});
  tx->bindChannel(1, {&solenoid, "Shift / Solenoid A"});
  shot(tx, "tx_dialog");
  // Cancelled, so the frame is only shown, never saved.
  tx->button("Cancel")->click();

  enumerator->unplugAll();
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<CandumpIdle>(bloc().state()); }));
}

// Runs each CanWindowLooks test in light and dark, naming the instances after the look.
INSTANTIATE_TEST_SUITE_P(Looks, CanWindowLooks, ::testing::Values(ThemeMode::light, ThemeMode::dark),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
