// The UDS page end to end: the real application window, the "UDS Parameters" dialog opened over
// it, the unit's data source registered as on a connect, the simulated unit relaying to the
// simulated transmission module, and the simulated cable as the second route.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "components/dialogs/content_dialog.h"
#include "components/window/app_window.h"
#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "features/uds/data/iso_tp_adapter.h"
#include "features/uds/data/uds_repository.h"
#include "features/uds/domain/uds_parameters_state.h"
#include "features/uds/presentation/uds_parameters_dialog.h"
#include "features/uds/presentation/uds_parameters_screen.h"
#include "link/discovery/serial_device_cubit.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/service_registration.h"
#include "shell/presentation/app_shell.h"
#include "support/app_test_support.h"
#include "support/await_sync.h"
#include "support/screenshot.h"
#include "support/simulated_cable.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_transmission_module.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::SimulatedUnit;
using test::waitUntil;

class UdsPage : public ::testing::TestWithParam<ThemeMode> {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  // SetUp runs in a set order. The standard folders point at the temporary directory before the
  // state is reset and the login is stored, so the application reads and writes only there. The
  // unit is tied to the module before its port is registered, so relayed requests get answers. The
  // cable is listed only in the enumerator the dialog receives.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    test::resetApplicationState();
    ASSERT_TRUE(test::storeLoggedIn(QDir(dir.path())));
    unit.setIsoTpModule(&module);
    // The cable's port goes into the enumerator handed to the dialog, not into discovery's
    // listing. Its relay target is the same module the unit talks to, so both routes reach one set
    // of answers.
    enumerator->plug({cable.portName(), "USB serial", 0x0403, 0x6001, "DCAN1", "K+DCAN", "maker"});
    StartOptions options;
    // Discovery gets its own empty listing. Its scans therefore find nothing and cannot replace
    // the registration made at the end of SetUp.
    auto listing = std::make_shared<test::SimulatedPortEnumerator>();  // no unit for discovery to find
    options.holders.serialDevice = [listing] { return std::make_unique<SerialDeviceCubit>(listing, &configureSerialPort); };
    app = test::awaitSync(startApplication(std::move(options)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window.get()));
    appTheme().setMode(GetParam());  // after start-up, which applies the stored look
    // The unit's port registered as a connect registers it.
    SerialPortInfo info{unit.portName(), "USB serial", unit.identity().vendorId, unit.identity().productId, "ZOZ1", "Unit", "Maker"};
    // The port is opened before configureSerialPort runs, as a connect does. runTask waits for the
    // registration, so a dialog opened later finds the unit's data source already in place.
    auto port = std::make_shared<test::IdentifiedPort>(unit.makePort(), info);
    ASSERT_TRUE(port->openReadWrite());
    test::runTask(configureSerialPort(port));
  }
  void TearDown() override {
    // The QPointer is null when a test has already closed the dialog, so only a live dialog is
    // deleted. It is deleted while the application still exists.
    if (dialog) delete dialog.data();
    app.reset();
    test::runTask(configureSerialPort(nullptr));
    // The registration is cleared with nullptr before the state is reset. The look is set back to
    // dark so a light run does not carry over into the next test.
    test::resetApplicationState();
    platform::setStandardFolders(nullptr);
    appTheme().setMode(ThemeMode::dark);
  }

  void open() {
    // The dialog gets the enumerator that lists the cable. The screen is then found as a child of
    // the dialog, and the helpers below rely on it being set.
    dialog = showUdsParametersDialog(app->window.get(), enumerator);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    screen = dialog->findChild<UdsParametersScreen*>();
    ASSERT_TRUE(screen);
  }
  template <class W>
  W* child(const char* name) const { return screen->findChild<W*>(QString::fromLatin1(name)); }
  QString value(const char* name) const { return child<QLabel>(name)->text(); }
  void click(const char* name) const {
    auto* b = child<QPushButton>(name);
    ASSERT_TRUE(b) << name;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Flattens the DTC table row by row, three cells per row. A missing cell reads "?", so a change
  // in shape shows in the comparison. The empty page is one row: "-", "-", "No DTCs".
  QStringList dtcCells() const {
    QStringList out;
    auto* table = child<QTableWidget>("dtcTable");
    for (int r = 0; r < table->rowCount(); ++r)
      for (int c = 0; c < 3; ++c) out << (table->item(r, c) ? table->item(r, c)->text() : "?");
    return out;
  }
  // Keeps only the ISO-TP send requests the unit received, in the order they were sent, each
  // payload as lower-case hex. Enable and other commands are skipped, so indices count payloads
  // only.
  QStringList relayed() const {
    QStringList out;
    for (const auto& c : unit.commands())
      if (c.req_case() == cmd::Command::kIsoTpSendMessageReq)
        out << QString::fromLatin1(QByteArray::fromStdString(c.isotpsendmessagereq().data()).toHex());
    return out;
  }
  // The frames the simulated cable received, as hex, in the order they arrived.
  QStringList overCable() const {
    QStringList out;
    for (const auto& f : cable.framesReceived()) out << QString::fromLatin1(f.data.toHex());
    return out;
  }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }
  // Waits 30 ms so pending repaints land before the capture. The file name ends with the look,
  // e.g. "uds_parameters_filled_dark"; an empty returned path means nothing was saved.
  void shot(const QString& name) {
    QTest::qWait(30);
    EXPECT_FALSE(test::saveScreenshot(dialog.data(), "uds_parameters_" + name + "_" + look()).isEmpty());
  }
  // Waits until the combo lists exactly the one plugged cable port. setCurrentIndex alone does not
  // emit activated, so the signal is emitted here to run the screen's handler as a user's pick
  // would.
  void chooseCablePort() {
    auto* ports = child<QComboBox>("cablePort");
    ASSERT_TRUE(waitUntil([&] { return ports->count() == 1; }));
    ports->setCurrentIndex(0);
    emit ports->activated(0);
  }

  // Members are built in declaration order and destroyed in reverse. The module is declared before
  // the unit and the cable, which hold pointers to it, so it outlives both. The timing scale is
  // declared first, so it holds for the whole fixture.
  timing::ScaleGuard fast{0.05};
  QTemporaryDir dir;
  test::SimulatedTransmissionModule module;
  SimulatedUnit unit;
  test::SimulatedCable cable{&module};
  std::shared_ptr<test::SimulatedPortEnumerator> enumerator = std::make_shared<test::SimulatedPortEnumerator>();
  std::unique_ptr<Application> app;
  QPointer<ContentDialog> dialog;
  UdsParametersScreen* screen = nullptr;
};

// Opening the dialog alone triggers the identification requests. The buttons then drive reads,
// clears and manual requests, each checked by the payloads the unit relayed.
TEST_P(UdsPage, OpeningAsksTheModuleAndTheButtonsReadAndClear) {
  open();
  EXPECT_EQ(dialog->title(), "UDS Parameters");
  EXPECT_LE(dialog->width(), 1200);
  EXPECT_LE(dialog->height(), 860);
  EXPECT_EQ(dialog->maximumSize(), QSize(1200, 860));
  ASSERT_TRUE(dialog->button("Close"));

  // The relay first, then the identification; the rest follows the answers.
  ASSERT_TRUE(waitUntil([&] { return value("infoValue2") == "Locked"; }));
  // Records the kind of every command the unit received, in order. The relay must be enabled
  // before the first payload is sent.
  std::vector<cmd::Command::ReqCase> order;
  for (const auto& c : unit.commands()) order.push_back(c.req_case());
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], cmd::Command::kIsoTpEnableReq);
  EXPECT_EQ(order[1], cmd::Command::kIsoTpSendMessageReq);
  EXPECT_EQ(relayed().mid(0, 3), QStringList({"22f101", "22f190", "22c000"}));
  EXPECT_EQ(value("infoValue0"), "-");  // Type: nothing fills it
  EXPECT_EQ(value("infoValue1"), "WZO5A8C00TS123456");
  EXPECT_EQ(value("infoValue3"), "00001a2b-001.002.003");
  EXPECT_EQ(value("infoValue4"), "00002c3d-004.005.006");
  EXPECT_EQ(value("infoValue5"), "00003e4f-007.008.009");
  EXPECT_EQ(value("infoValue6"), "00005a6b-010.011.012");
  EXPECT_EQ(value("infoValue7"), "00009eaf-016.017.018");
  // The locked state is marked through a dynamic "highlighted" property on the label, not through
  // its text alone.
  EXPECT_TRUE(child<QLabel>("infoValue2")->property("highlighted").toBool());
  EXPECT_EQ(dtcCells(), QStringList({"-", "-", "No DTCs"}));
  EXPECT_EQ(value("ratioValue0"), "-");

  click("dtcRead");
  // Three rows of three cells. The third code has no known description, so its last cell stays
  // empty.
  ASSERT_TRUE(waitUntil([&] { return dtcCells().size() == 9; }));
  EXPECT_EQ(dtcCells(), QStringList({"420001", "", "Electronic pressure control valve A: Short circuit to ground",
                                     "cf0403", "", "EGS,PT-CAN: Communication fault", "421999", "", ""}));
  click("ratioRefresh");
  ASSERT_TRUE(waitUntil([&] { return value("ratioValue0") == "Adapted"; }));
  EXPECT_EQ(value("ratioValue1"), "3.15");
  EXPECT_EQ(value("ratioValue2"), "3.15");
  shot("filled");

  click("dtcClear");
  ASSERT_TRUE(waitUntil([&] { return dtcCells() == QStringList({"-", "-", "No DTCs"}); }));
  // A clear is followed by a fresh read, and these two are the last payloads relayed. The table
  // returns to its single "No DTCs" row.
  EXPECT_EQ(relayed().mid(relayed().size() - 2), QStringList({"14ffffff", "19020c"}));
  click("ratioClear");
  ASSERT_TRUE(waitUntil([&] { return relayed().last() == "2eda1500"; }));
  click("ratioRefresh");
  ASSERT_TRUE(waitUntil([&] { return value("ratioValue0") == "Not adapted"; }));
  shot("no_dtcs");

  // Manual requests: spaces and lower case are fine; half a byte or nothing sends nothing.
  auto* text = child<QLineEdit>("manualText");
  EXPECT_EQ(text->placeholderText(), "UDS Send Message (hex)");
  // The module's answer changes before the manual request is sent. The request's answer lands in
  // the same info field, so "Unlocked" proves the typed bytes went out and were read back.
  module.immobiliserLocked = false;
  QTest::keyClicks(text, "22 c0 00");
  click("manualSend");
  ASSERT_TRUE(waitUntil([&] { return value("infoValue2") == "Unlocked"; }));
  // The count is taken after the manual send. Neither rejected text relays anything, so the
  // payload at this index must be the first one tcmRefresh sends. Had either rejected text gone
  // out, it would sit there instead.
  const int count = int(relayed().size());
  for (const char* rejected : {"22F", ""}) {
    text->setText(rejected);
    click("manualSend");
  }
  click("tcmRefresh");
  ASSERT_TRUE(waitUntil([&] { return relayed().size() > count; }));
  EXPECT_EQ(relayed().at(count), "22f101");
}

// The second route: the cable is connected directly beside the unit's relay, and then each route
// is cut in turn.
TEST_P(UdsPage, DirectCableFailedThenConnectedThenBothRoutesUnplugged) {
  open();
  ASSERT_TRUE(waitUntil([&] { return value("infoValue2") == "Locked"; }));
  auto* connectButton = child<QPushButton>("cableConnect");
  auto* ports = child<QComboBox>("cablePort");
  auto* target = child<QLineEdit>("cableTarget");
  EXPECT_EQ(ports->placeholderText(), "Serial port");
  EXPECT_EQ(target->placeholderText(), "Target ID (hex)");
  EXPECT_EQ(target->text(), "18");
  EXPECT_EQ(value("cableStatus"), "Not connected");
  EXPECT_FALSE(connectButton->isEnabled());  // no port chosen

  // Ports from this enumerator now fail to open. The status is read right after the click with no
  // wait, so the open attempt and the status text both update within the click.
  enumerator->setFailOpen(true);
  chooseCablePort();
  ASSERT_TRUE(connectButton->isEnabled());
  click("cableConnect");
  EXPECT_EQ(value("cableStatus"), "Failed to open " + cable.portName());
  EXPECT_EQ(connectButton->text(), "Connect");
  shot("cable_failed");

  enumerator->setFailOpen(false);
  click("cableConnect");
  EXPECT_EQ(value("cableStatus"), "Connected to " + cable.portName());
  EXPECT_EQ(connectButton->text(), "Disconnect");
  // While connected, the port and target fields are locked so the open route cannot be changed
  // underneath.
  EXPECT_FALSE(ports->isEnabled());
  EXPECT_FALSE(target->isEnabled());

  // Requests now go out on both routes and both answers are read.
  const int before = int(relayed().size());
  click("dtcRead");
  ASSERT_TRUE(waitUntil([&] { return overCable().contains("19020c") && relayed().size() > before; }));
  ASSERT_TRUE(waitUntil([&] { return dtcCells().size() == 9; }));
  shot("cable_connected");

  // The unit goes: its route falls silent, the cable still answers.
  unit.hangUp();
  // The module now holds one code with no trailing entries. A single row with this new description
  // can only have come over the cable, since the unit is gone.
  module.dtcs = {{0x420401, 0x08}};
  module.dtcTrailing.clear();
  click("dtcRead");
  ASSERT_TRUE(waitUntil([&] { return dtcCells().size() == 3; }));
  EXPECT_EQ(dtcCells().at(2), "Gear-ratio monitoring: Clutch A not plausible");

  // The cable goes too: the page stays as it was, the adapter tells why, nothing spins.
  auto& adapter = screen->state().adapter();
  // The spy is attached before the cable hangs up so the error signal is not missed.
  QSignalSpy errors(&adapter, &IsoTpAdapter::lastErrorChanged);
  cable.hangUp();
  ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
  click("dtcClear");
  click("tcmRefresh");
  // Neither click may change the table or the status. Losing the route leaves "Connected" shown
  // until the button, now reading "Disconnect", is clicked and closes the adapter.
  QTest::qWait(200);
  EXPECT_EQ(dtcCells().size(), 3);
  EXPECT_EQ(value("cableStatus"), "Connected to " + cable.portName());
  click("cableConnect");
  EXPECT_EQ(value("cableStatus"), "Not connected");
  EXPECT_FALSE(adapter.isOpen());
}

TEST_P(UdsPage, ClosingTheDialogSwitchesTheRelayOffAndReleasesTheCable) {
  open();
  ASSERT_TRUE(waitUntil([&] { return value("infoValue2") == "Locked"; }));
  chooseCablePort();
  click("cableConnect");
  ASSERT_EQ(value("cableStatus"), "Connected to " + cable.portName());
  QTest::mouseClick(dialog->button("Close"), Qt::LeftButton);
  // The QPointer turns null once the dialog object is deleted. After that the relay on the unit
  // must be switched off.
  ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); }));
  ASSERT_TRUE(waitUntil([&] { return !unit.isoTpEnabled(); }));
  // The cable's port was released: another adapter opens it.
  IsoTpAdapter again(enumerator);
  EXPECT_TRUE(again.open(cable.portName())) << again.lastError().value_or("").toStdString();
}

// Each test runs once per look, and the suffix names the run "dark" or "light".
INSTANTIATE_TEST_SUITE_P(Looks, UdsPage, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

// Built without the application: an adapter over an empty enumerator and a repository over nullptr
// are enough to lay out the screen. processEvents lets each resize settle before positions are
// compared. At 520 px the send button sits below the text field; at 900 px its top is not below
// the field's middle, so both share one row.
TEST(UdsPageLayout, NarrowPageStacksTheManualRequest) {
  auto adapter = std::make_shared<IsoTpAdapter>(std::make_shared<test::SimulatedPortEnumerator>());
  UdsParametersScreen screen(adapter, std::make_shared<UdsRepository>(nullptr));
  screen.resize(520, 700);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  QApplication::processEvents();
  auto* text = screen.findChild<QLineEdit*>("manualText");
  auto* send = screen.findChild<QPushButton*>("manualSend");
  EXPECT_GT(send->mapTo(&screen, QPoint()).y(), text->mapTo(&screen, QPoint()).y());
  screen.resize(900, 700);
  QApplication::processEvents();
  EXPECT_EQ(send->mapTo(&screen, QPoint()).y() > text->mapTo(&screen, QPoint()).y() + text->height() / 2, false);
}

}  // namespace
}  // namespace oskro
