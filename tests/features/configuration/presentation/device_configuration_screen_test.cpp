// The device configuration screen in the real window: the shipped ZOZ and I/O CAN types from
// the repository's reference database, its dialogs and the pinout, and the road from the
// form to the unit: "Configure", the write, and the unit's segment read back.

#include <QComboBox>
#include <QLineEdit>
#include <iostream>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QDoubleSpinBox>
#include <QTabWidget>

#include "components/controls/multi_select_flyout.h"
#include "components/dialogs/confirmation_dialog.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/configuration/domain/pinout_rules.h"
#include "features/configuration/domain/transmission_config_cubit.h"
#include "features/configuration/presentation/config_form.h"
#include "features/configuration/presentation/device_configuration_screen.h"
#include "features/configuration/presentation/pinout_viz_page.h"
#include "features/expert_mode/presentation/expert_support.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_preset_json.h"
#include "model/kinds/digital_output.h"
#include "model/controllers/controller_parameters.h"
#include "model/kinds/pwm_output.h"

namespace oskro {
namespace {

using namespace test;

// Adds form helpers on top of ExpertWindow: device types looked up in the database, a wait for the
// cubit to finish loading, opening the screen with its rows built, and picking flyout items the
// way a click does.
class DeviceConfigurationPage : public ExpertWindow {
 protected:
  TransmissionConfigCubit& cubit() { return *app->holders->transmissionConfigCubit(); }
  // Takes the first type with that exact name; a failed list read counts as empty, and a missing
  // type records a failure and returns a default type so the test goes on and fails later.
  ConfigDeviceType typeNamed(const QString& name) {
    for (const auto& t : runTask(DatabaseHelper().getDeviceList()).value.value_or(QList<ConfigDeviceType>{}))
      if (t.deviceName == name) return t;
    ADD_FAILURE() << "no device type " << name.toStdString();
    return {};
  }
  // An ASSERT inside a void helper only leaves the helper, so callers still run after a timeout.
  void settle() { ASSERT_TRUE(waitUntil([&] { return !cubit().state().loading; })); }
  DeviceConfigurationScreen* openScreen() {
    auto* screen = open<DeviceConfigurationScreen>(routes::configuration);
    EXPECT_TRUE(screen);
    // Rows are built synchronously so row() lookups right after opening find them.
    if (screen) screen->rebuildNow();
    return screen;
  }
  void createNew(const QString& type) {
    // The new configuration is created from the named type, then the helper waits for the cubit to
    // finish loading it.
    awaitSync(configuration().createNewConfiguration(typeNamed(type)));
    settle();
  }
  template <class T>
  T* in(QWidget* row, const char* name = nullptr) {
    // A null row gives null instead of being dereferenced; with no name, a child of type T is
    // returned.
    return row ? (name ? row->findChild<T*>(name) : row->findChild<T*>()) : nullptr;
  }
  // Picks the item of that label in a flyout, as a click on its row does.
  void pick(MultiSelectFlyout* flyout, const QString& label) {
    ASSERT_TRUE(flyout);
    flyout->open();
    ASSERT_TRUE(flyout->isOpen());
    auto* model = flyout->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      // Only item rows can match; other kinds of row are skipped even if their text is equal.
      if (model->kindAt(row) != FlyoutListModel::Kind::item) continue;
      if (model->data(model->index(row), Qt::DisplayRole).toString() != label) continue;
      QListView* list = flyout->listView();
      // Scrolling first makes visualRect valid for rows below the fold, so the click lands on the
      // row.
      list->scrollTo(model->index(row));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(row)).center());
      // Closed if the click left it open, so the next pick starts from a closed flyout.
      if (flyout->isOpen()) flyout->close();
      return;
    }
    FAIL() << "no item " << label.toStdString();
  }
};

TEST_P(DeviceConfigurationPage, ZozFormShowsItsRowsAndPins) {
  start();
  createNew("ZOZ");
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->row("Controller"), nullptr) << "a ZOZ has no controller row";
  QWidget* transmission = screen->row("Transmission Protocol");
  ASSERT_TRUE(transmission);
  EXPECT_TRUE(in<QComboBox>(transmission)) << "a plain drop-down";
  EXPECT_EQ(in<QComboBox>(transmission, "canCombo"), nullptr);
  EXPECT_EQ(screen->row("Selected Presets"), nullptr);
  EXPECT_FALSE(in<QPushButton>(screen->row("Car / ECU Protocol"), "setupButton")->isEnabled());
  // The default wheel diameter of a new configuration of this type.
  EXPECT_EQ(in<QSpinBox>(screen->row("Wheel Diameter (mm)"))->value(), 1800);
  EXPECT_EQ(in<QComboBox>(screen->row("Car / ECU Protocol"), "canCombo")->count(), 2);
  EXPECT_EQ(in<QComboBox>(screen->row("Car / ECU Protocol"), "canCombo")->width(), 90);
  // Pin rows: labelled by the connector's numbers; the power pins say so.
  EXPECT_TRUE(screen->row("Analog Inputs 25"));
  EXPECT_TRUE(screen->row("Digital Input 36"));
  EXPECT_TRUE(screen->row("Digital Outputs 12"));
  EXPECT_TRUE(screen->row("Power Outputs 20"));
  // With a transmission protocol chosen, the rebuilt analog rows offer parameters; an unbound row
  // keeps its setup button disabled.
  awaitSync(cubit().setTransmissionProtocol(1));
  screen->rebuildNow();
  QWidget* unbound = screen->row("Analog Inputs 27");
  EXPECT_FALSE(in<QPushButton>(unbound, "setupButton")->isEnabled());
  // Choosing a parameter binds the row's ordinal (pin 27 is the third analog pin).
  pick(in<MultiSelectFlyout>(unbound, "pinChoice"), "(Transmission sensors) - Turbine speed");
  screen->rebuildNow();
  // Bindings are keyed by the row's ordinal among analog pins (3), not by the connector number 27.
  EXPECT_EQ(cubit().state().analogInputBindings.keys(), std::vector<int>{3});
  EXPECT_TRUE(in<QPushButton>(screen->row("Analog Inputs 27"), "setupButton")->isEnabled());
  shot(app->window.get(), "devconfig_zoz");
  screen->ioTabs()->setCurrentIndex(1);
  // Switching the tab is written back to the cubit's state.
  EXPECT_EQ(cubit().state().selectedTabIndex, 1);
  screen->rebuildNow();
  shot(app->window.get(), "devconfig_zoz_outputs");
}

TEST_P(DeviceConfigurationPage, IoCanFormByNumberOfTransmissionPresets) {
  start();
  createNew("IO CAN");
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(screen->row("Controller"));
  struct Case {
    QList<int> presets;
    bool can, setup, selected;
  };
  // No preset gives a CAN combo without setup; one preset adds the setup button; two presets drop
  // both and add a Selected Presets row with one entry per preset.
  const std::vector<Case> cases{{{}, true, false, false}, {{70}, true, true, false}, {{70, 71}, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presets.size());
    awaitSync(cubit().setMultipleTransmissionProtocols(c.presets));
    screen->rebuildNow();
    QWidget* row = screen->row("Transmission Protocol");
    EXPECT_EQ(in<QComboBox>(row, "canCombo") != nullptr, c.can);
    EXPECT_EQ(in<QPushButton>(row, "setupButton") != nullptr, c.setup);
    QWidget* selected = screen->row("Selected Presets");
    EXPECT_EQ(selected != nullptr, c.selected);
    if (selected) {
      EXPECT_EQ(selected->findChildren<QWidget*>("selectedPreset").size(), 2);
    }
    shot(app->window.get(), QStringLiteral("devconfig_iocan_%1_presets").arg(c.presets.size()));
  }
}

TEST_P(DeviceConfigurationPage, DialogsOfTheForm) {
  start();
  createNew("ZOZ");
  auto* screen = openScreen();
  ASSERT_TRUE(screen);

  // Validation: nothing chosen yet.
  QTest::mouseClick(screen->configureButton(), Qt::LeftButton);
  // Configure with nothing chosen opens a validation dialog rather than the confirmation.
  ContentDialog* validation = waitForDialog("Validation");
  ASSERT_TRUE(validation);
  shot(validation, "devconfig_validation");
  QTest::mouseClick(validation->button("OK"), Qt::LeftButton);

  // The wheel size calculator: 265/35R18 first, the widest tyre, the unrounded diameter.
  QTest::mouseClick(screen->findChild<QPushButton*>("calculateWheel"), Qt::LeftButton);
  ContentDialog* wheel = waitForDialog("Wheel Size Calculation");
  ASSERT_TRUE(wheel);
  auto* calculator = wheel->findChild<WheelSizeCalculator*>();
  EXPECT_EQ(calculator->tireLine()->text(), "Tire size: 265/35R18");
  // 265/35R18 gives 18 × 25.4 + 265 × 0.35 × 2 = 457.2 + 185.5 = 642.7, shown rounded as 643.
  EXPECT_EQ(calculator->diameterLine()->text(), "Overall Diameter: 643 mm");
  shot(wheel, "devconfig_wheel_calculator");
  EXPECT_EQ(calculator->widthBox()->count(), 21);
  EXPECT_EQ(calculator->heightBox()->count(), 13);
  EXPECT_EQ(calculator->rimBox()->count(), 12);
  calculator->widthBox()->lineEdit()->setText("33");
  // Typing into the editable box only filters the list; only an activated entry changes the width.
  EXPECT_EQ(calculator->width(), 265) << "typing only filters";
  emit calculator->widthBox()->activated(calculator->widthBox()->findText("335"));
  emit calculator->heightBox()->activated(calculator->heightBox()->findText("85"));
  emit calculator->rimBox()->activated(calculator->rimBox()->findText("24"));
  EXPECT_EQ(calculator->tireLine()->text(), "Tire size: 335/85R24");
  EXPECT_EQ(calculator->diameterLine()->text(), "Overall Diameter: 1,179 mm");
  QTest::mouseClick(wheel->button("OK"), Qt::LeftButton);
  // 335/85R24 gives 609.6 + 569.5 = 1179.1; the cubit keeps this unrounded value, while the line
  // shows 1,179.
  EXPECT_DOUBLE_EQ(cubit().state().wheelSize, 24 * 25.4 + 335 * 85 / 100.0 * 2);

  // CAN setup of the car/ECU preset, on CAN 2.
  cubit().setEcuProtocol(50);
  awaitSync(cubit().setEcuCan("CAN 2"));
  awaitSync(screen->presetSetup(50, "CAN 2"));
  // The CAN setup dialog has an empty title, so it is found by that.
  ContentDialog* can = waitForDialog("");
  ASSERT_TRUE(can);
  auto* tabs = can->findChild<QTabWidget*>("canSetupTabs");
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->tabText(0), "Preset Settings");
  EXPECT_EQ(tabs->tabText(1), "CAN Settings");
  shot(can, "devconfig_can_setup");
  QTest::mouseClick(can->button("Close"), Qt::LeftButton);

  // I/O settings of an analog input.
  auto* input = awaitSync(cubit().ensureAnalogInput(3));
  // ensureAnalogInput(3) supplies the input for ordinal 3, which the settings dialog titles as
  // "Analog Input 3 Pin:#3 Setup".
  showIOSettingsDialog(screen, *loaded(), *input);
  ContentDialog* io = waitForDialog("Analog Input 3 Pin:#3 Setup");
  ASSERT_TRUE(io);
  shot(io, "devconfig_io_settings");
  QTest::mouseClick(io->button("Close"), Qt::LeftButton);
}

// The visible CAN setup dialog, or none.
ContentDialog* canSetupDialog() {
  // Only a visible ContentDialog holding the CAN setup tabs counts; nullptr lets tests assert that
  // no such dialog is open.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<ContentDialog*>(w); d && d->isVisible() && d->findChild<QTabWidget*>("canSetupTabs"))
      return d;
  return nullptr;
}

// The shifter's "Setup" makes its preset before it looks for the network; the other presets
// look first. On a bus the type lacks, only the shifter's preset is left behind.
TEST_P(DeviceConfigurationPage, ShifterSetupMakesThePresetBeforeTheNetworkLookUp) {
  // CAN 7 does not exist on this type, so the ECU preset (50) is refused without being created,
  // while the shifter flag (true) creates preset 40 first and then opens no dialog.
  start();
  createNew("ZOZ");
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  // Counts CAN presets of one type in the loaded configuration's device model.
  const auto presetsOfType = [&](int type) {
    int n = 0;
    for (const auto& d : loaded()->ioDeviceModel().devices())
      if (auto* p = dynamic_cast<CanbusPresetJson*>(d.get()); p && p->type == type) ++n;
    return n;
  };
  awaitSync(screen->presetSetup(50, "CAN 7"));
  EXPECT_TRUE(waitForBar("This device type has no CAN bus for the selected presets."));
  EXPECT_EQ(presetsOfType(50), 0) << "the ECU preset is not made without its network";
  awaitSync(screen->presetSetup(40, "CAN 7", true));
  EXPECT_EQ(presetsOfType(40), 1) << "the shifter's preset comes first";
  EXPECT_EQ(canSetupDialog(), nullptr);
  // On an existing bus the shifter's dialog opens with its preset.
  awaitSync(screen->presetSetup(41, "CAN 2", true));
  ContentDialog* can = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (can = canSetupDialog()) != nullptr; }));
  EXPECT_EQ(presetsOfType(41), 1);
  QTest::mouseClick(can->button("Close"), Qt::LeftButton);
}

// Page keys move the wheel diameter by 10 and the differential ratio by 0.5; the arrows keep
// the single step. Every change reaches the holder (which rebuilds the form).
TEST_P(DeviceConfigurationPage, NumberBoxesTakeTheirLargeSteps) {
  // Page Up on the wheel box adds 10, and the change must reach the cubit's wheelSize.
  start();
  createNew("ZOZ");
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  screen->rebuildNow();
  auto* wheel = in<QSpinBox>(screen->row("Wheel Diameter (mm)"));
  ASSERT_TRUE(wheel);
  const int wheelBefore = wheel->value();
  QTest::keyClick(wheel, Qt::Key_PageUp);
  EXPECT_EQ(wheel->value(), wheelBefore + 10);
  EXPECT_TRUE(waitUntil([&] { return cubit().state().wheelSize == wheelBefore + 10; }));
  struct Step {
    double from;
    Qt::Key key;
    double to;
  };
  // Page keys step the ratio by 0.5 and arrows by 0.1; the rows from 9.8 and 1.2 expect 10.0 and
  // 1.0 rather than 10.3 and 0.7.
  const std::vector<Step> steps{{3.0, Qt::Key_PageUp, 3.5}, {3.0, Qt::Key_PageDown, 2.5},
                                {3.0, Qt::Key_Up, 3.1},     {9.8, Qt::Key_PageUp, 10.0},
                                {1.2, Qt::Key_PageDown, 1.0}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.from);
    QDoubleSpinBox* ratio = nullptr;
    // Looked up again every step because each change rebuilds the form, which can leave an earlier
    // pointer stale.
    ASSERT_TRUE(waitUntil([&] { return (ratio = in<QDoubleSpinBox>(screen->row("Diff Ratio"))) != nullptr; }));
    ratio->setValue(step.from);
    QTest::keyClick(ratio, step.key);
    EXPECT_DOUBLE_EQ(ratio->value(), step.to);
    EXPECT_TRUE(waitUntil([&] { return std::abs(cubit().state().diffRatio - step.to) < 1e-9; }));
  }
}

TEST_P(DeviceConfigurationPage, PinoutWithACanHighPinSelected) {
  start();
  createNew("ZOZ");
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  QTest::mouseClick(screen->findChild<QPushButton*>("showPinout"), Qt::LeftButton);
  auto* page = screen->window()->findChild<PinoutVizPage*>();
  // The pinout page may open outside the screen's window, so every top-level widget is searched as
  // well.
  if (!page)
    for (QWidget* w : QApplication::topLevelWidgets())
      if ((page = w->findChild<PinoutVizPage*>())) break;
  ASSERT_TRUE(page);
  EXPECT_EQ(page->pins().size(), 48);
  page->selectPin(41);  // CAN 1 high
  EXPECT_EQ(pinout::borderOf(41, page->selectedPin(), page->hoveredPin(), page->pins()), pinout::Border::selected);
  // Pin 42 is drawn as the pair of the selected CAN-high pin 41.
  EXPECT_EQ(pinout::borderOf(42, page->selectedPin(), page->hoveredPin(), page->pins()), pinout::Border::canPair);
  EXPECT_EQ(page->rowLabel(41), "CAN 1") << "init added the network of CAN 1";
  EXPECT_EQ(page->rowLabel(25), "Not Assigned");
  shot(page->window(), "devconfig_pinout");
}

// The road from the form to the unit.
TEST_P(DeviceConfigurationPage, ConfiguredZozIsWrittenAndReadBackOnTheSamePins) {
  // The unit starts out holding a blank serialized configuration of this type, loaded as if read
  // from it.
  auto blank = ConfigDeserialize::createNew(typeNamed("ZOZ"));
  connectWithLoaded(ConfigSerializer(*blank).encrypt());
  settle();
  auto* screen = openScreen();
  ASSERT_TRUE(screen);

  // Controller, car/ECU preset on CAN 2, shifter.
  auto* protocol = in<QComboBox>(screen->row("Transmission Protocol"));
  ASSERT_TRUE(protocol);
  // Emitting activated stands in for the user's choice; the rebuild waits until the cubit holds
  // protocol 1.
  emit protocol->activated(protocol->findText("ZOZ 8-speed automatic"));
  ASSERT_TRUE(waitUntil([&] { return cubit().state().transmissionProtocol == 1; }));
  screen->rebuildNow();
  pick(in<MultiSelectFlyout>(screen->row("Car / ECU Protocol")), "Engine ECU broadcast (11-bit)");
  auto* ecuCan = in<QComboBox>(screen->row("Car / ECU Protocol"), "canCombo");
  emit ecuCan->activated(ecuCan->findText("CAN 2"));
  ASSERT_TRUE(waitUntil([&] { return cubit().state().ecuCan == "CAN 2"; }));
  screen->rebuildNow();
  pick(in<MultiSelectFlyout>(screen->row("Shifter")), "Shift-by-wire selector lever");
  screen->rebuildNow();

  // Wheel size through the calculator: 225/45R17.
  QTest::mouseClick(screen->findChild<QPushButton*>("calculateWheel"), Qt::LeftButton);
  ContentDialog* wheel = waitForDialog("Wheel Size Calculation");
  ASSERT_TRUE(wheel);
  auto* calculator = wheel->findChild<WheelSizeCalculator*>();
  emit calculator->widthBox()->activated(calculator->widthBox()->findText("225"));
  emit calculator->heightBox()->activated(calculator->heightBox()->findText("45"));
  // 225/45R17 gives 431.8 + 202.5 = 634.3 mm by the formula DialogsOfTheForm checks.
  emit calculator->rimBox()->activated(calculator->rimBox()->findText("17"));
  QTest::mouseClick(wheel->button("OK"), Qt::LeftButton);
  screen->rebuildNow();

  // An analog input, a digital output pin and a power pin.
  pick(in<MultiSelectFlyout>(screen->row("Analog Inputs 33"), "pinChoice"), "(Transmission sensors) - Turbine speed");
  screen->rebuildNow();
  pick(in<MultiSelectFlyout>(screen->row("Digital Outputs 9"), "pinChoice"), "Shift lock");
  screen->rebuildNow();
  pick(in<MultiSelectFlyout>(screen->row("Power Outputs 14"), "pinChoice"), "Park lock magnet");
  screen->rebuildNow();
  shot(app->window.get(), "devconfig_zoz_filled");

  // "Configure", confirmed.
  const auto before = loaded();
  QTest::mouseClick(screen->configureButton(), Qt::LeftButton);
  auto* confirm = qobject_cast<ConfirmationDialog*>(waitForDialog("Configure"));
  ASSERT_TRUE(confirm);
  shot(confirm, "devconfig_configure_confirm");
  QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return loaded() != before && !cubit().state().loading; }));
  auto fresh = loaded();
  EXPECT_EQ(std::get<ConfigurationLoaded>(configuration().state()).configName, "New Config");

  // The landed write sends it; the landed reader decodes the unit's segment.
  ASSERT_TRUE(awaitSync(app->holders->deviceConfigurationCubit().writeConfiguration(fresh)));
  ConfigurationCubit reader;
  awaitSync(reader.parseConfig(unit->segment(0), kSerial, kName, true));
  auto back = ConfigurationStateX::config(reader.state());
  ASSERT_TRUE(back);
  QStringList written;
  for (const auto& device : back->ioDeviceModel().devices()) {
    // Presets are tested first, and each device adds at most one line; other device kinds are left
    // out.
    if (auto* p = dynamic_cast<CanbusPresetJson*>(device.get()))
      written << QStringLiteral("preset %1 on CAN %2").arg(p->type).arg(p->getPin());
    else if (dynamic_cast<AnalogInput*>(device.get()))
      written << QStringLiteral("analog %1 %2").arg(device->itemName()).arg(device->getPin());
    else if (dynamic_cast<DigitalOutput*>(device.get()))
      written << QStringLiteral("digital output %1 %2").arg(device->itemName()).arg(device->getPin());
    else if (dynamic_cast<PWMOutput*>(device.get()))
      written << QStringLiteral("pwm %1 %2").arg(device->itemName()).arg(device->getPin());
  }
  // Printed so a failing run shows everything that was decoded.
  std::cout << "decoded: " << written.join("; ").toStdString() << std::endl;
  EXPECT_TRUE(written.contains("preset 50 on CAN 2")) << written.join("; ").toStdString();
  // The shifter preset, 40, reads back on CAN 1, although only the ECU preset had a CAN chosen.
  EXPECT_TRUE(written.contains("preset 40 on CAN 1")) << written.join("; ").toStdString();
  EXPECT_TRUE(written.contains("analog Turbine speed 9")) << written.join("; ").toStdString();
  EXPECT_TRUE(written.contains("digital output Shift lock 3")) << written.join("; ").toStdString();
  EXPECT_TRUE(written.contains("pwm Park lock magnet 2")) << written.join("; ").toStdString();

  // The pinout lists them.
  screen = openScreen();
  QTest::mouseClick(screen->findChild<QPushButton*>("showPinout"), Qt::LeftButton);
  PinoutVizPage* page = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if ((page = w->findChild<PinoutVizPage*>())) break;
  ASSERT_TRUE(page);
  EXPECT_EQ(page->rowLabel(33), "Turbine speed");
  EXPECT_EQ(page->rowLabel(9), "Shift lock");
  EXPECT_EQ(page->rowLabel(14), "Park lock magnet");
  EXPECT_EQ(page->rowLabel(43), "CAN 2");
  shot(page->window(), "devconfig_pinout_configured");
}

TEST_P(DeviceConfigurationPage, FailuresShowAsErrorBars) {
  start();
  createNew("ZOZ");
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  // A preset type the database lacks: the flow fails after the question, nothing is replaced.
  awaitSync(cubit().setTransmissionProtocol(1));
  // 99 is a preset type the database lacks, so Configure fails after the confirmation.
  cubit().setEcuProtocol(99);
  screen->rebuildNow();
  const auto before = loaded();
  QTest::mouseClick(screen->configureButton(), Qt::LeftButton);
  auto* confirm = qobject_cast<ConfirmationDialog*>(waitForDialog("Configure"));
  ASSERT_TRUE(confirm);
  QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
  EXPECT_TRUE(waitForBar("Could not create preset of type 99"));
  // Same object as before: a failed configure replaces nothing and clears isConfiguring, so the
  // button is enabled again.
  EXPECT_EQ(loaded(), before);
  EXPECT_FALSE(cubit().state().isConfiguring);
  screen->rebuildNow();
  EXPECT_TRUE(screen->configureButton()->isEnabled());

  // "Cancel" on the question leaves everything as it was.
  cubit().setEcuProtocol(50);
  QTest::mouseClick(screen->configureButton(), Qt::LeftButton);
  confirm = qobject_cast<ConfirmationDialog*>(waitForDialog("Configure"));
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->cancelButton()->text(), "Cancel");
  QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
  // Gives any queued work time to run before checking that Cancel changed nothing.
  QTest::qWait(50);
  EXPECT_EQ(loaded(), before);

  // A CAN setup on a bus the device type lacks opens nothing and says why.
  awaitSync(screen->presetSetup(50, "CAN 7"));
  EXPECT_TRUE(waitForBar("This device type has no CAN bus for the selected presets."));
  // No dialog with the CAN setup's empty title is visible.
  EXPECT_EQ(visibleDialog(""), nullptr);
}

TEST_P(DeviceConfigurationPage, WithoutConfigurationOrConnector) {
  start();
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitUntil([&] { return !cubit().state().loading; }));
  screen->rebuildNow();
  auto* none = screen->findChild<QLabel*>("noConfiguration");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->text(), "No configuration loaded.");

  // A device type without connectors: no pin rows, no networks, a text in the pinout.
  ConfigDeviceType bare;
  bare.deviceId = 2;
  bare.deviceName = "Bench";
  bare.pattern = "DUV.*";
  awaitSync(configuration().createNewConfiguration(bare));
  settle();
  screen->rebuildNow();
  EXPECT_EQ(screen->row("Analog Inputs 25"), nullptr);
  EXPECT_EQ(in<QComboBox>(screen->row("Car / ECU Protocol"), "canCombo")->count(), 0);
  QTest::mouseClick(screen->findChild<QPushButton*>("showPinout"), Qt::LeftButton);
  PinoutVizPage* page = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if ((page = w->findChild<PinoutVizPage*>())) break;
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->pins().isEmpty());
  auto* empty = page->findChild<QLabel*>("pinoutEmpty");
  EXPECT_TRUE(empty->isVisible());
  EXPECT_EQ(empty->text(), "This device type has no connector to show.");

  // A connector whose picture is missing: the markers on a blank canvas.
  ConfigDeviceType lost = typeNamed("ZOZ");
  lost.connectors.first().connectorImage = "missing.svg";
  awaitSync(configuration().createNewConfiguration(lost));
  settle();
  // The page found earlier updates to the new type's 48 pins without being reopened.
  ASSERT_EQ(page->pins().size(), 48);
  EXPECT_TRUE(page->canvas()->isVisible());
  page->selectPin(999);  // a focus pin that is not there draws nothing special
  // Pin 999 does not exist, so pin 41 keeps a plain border.
  EXPECT_EQ(pinout::borderOf(41, page->selectedPin(), page->hoveredPin(), page->pins()), pinout::Border::plain);
  shot(page->window(), "devconfig_pinout_missing_picture");
}

INSTANTIATE_TEST_SUITE_P(Looks, DeviceConfigurationPage, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro

namespace oskro {
namespace {

TEST(ConfigFormTest, FormatThousandsAndWheelDiameter) {
  // Values are rounded to the nearest whole number before grouping by commas: 999.5 gives "1,000",
  // 0.4 gives "0", and -1234.5 gives "-1,235".
  const std::vector<std::pair<double, QString>> cases{{643, "643"},     {642.7, "643"},      {1234.5, "1,235"},
                                                      {999.5, "1,000"}, {1179.1, "1,179"},   {1234567, "1,234,567"},
                                                      {0.4, "0"},       {-1234.5, "-1,235"}, {100000, "100,000"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(formatThousands(value), text) << value;
  EXPECT_DOUBLE_EQ(wheelDiameter(265, 35, 18), 642.7);
  EXPECT_DOUBLE_EQ(wheelDiameter(335, 85, 24), 1179.1);
}

TEST(ConfigFormTest, TabColoursRepeatEverySix) {
  // Colours cycle with a period of six, and -1 wraps to index 5, so no index is ever negative.
  EXPECT_EQ(tabColor(0), QColor(0xFF0078D4 & 0xFFFFFF));
  EXPECT_EQ(tabColor(6), tabColor(0));
  EXPECT_EQ(tabColor(-1), tabColor(5)) << "never negative";
  EXPECT_EQ(tabColor(1).rgb(), 0xFF107C10);
  // comboItems gives its three entries in this order.
  EXPECT_EQ(comboItems(), (QStringList{"Comfort", "Sport", "Sport+"}));
}

TEST(ConfigFormTest, OnlyTheFirstHundredLeavesAreOffered) {
  JsonController* none = nullptr;
  ControllerParameters root(none, "Inputs");
  std::vector<ControllerParameters*> leaves;
  // 120 leaves, but only the first 100 are offered, so the list holds 101 entries, "Not Assigned"
  // first.
  for (int i = 0; i < 120; ++i) leaves.push_back(root.addChild(QStringLiteral("Leaf %1").arg(i)));
  const QStringList choices = parameterChoices(leaves, false);
  ASSERT_EQ(choices.size(), 101);
  EXPECT_EQ(choices[0], "Not Assigned");
  EXPECT_EQ(choices[1], "(Inputs) - Leaf 0");
  // With the second argument true, labels are the bare leaf name; otherwise they are "(parent) -
  // leaf".
  EXPECT_EQ(parameterChoices(leaves, true)[100], "Leaf 99");
  EXPECT_EQ(findParamByComboLabel("(Inputs) - Leaf 99", leaves), leaves[99]);
  // Leaf 100 is past the offered ones, so its label finds nothing, just as "Not Assigned" does.
  EXPECT_EQ(findParamByComboLabel("(Inputs) - Leaf 100", leaves), nullptr) << "beyond the offered ones";
  EXPECT_EQ(findParamByComboLabel("Not Assigned", leaves), nullptr);
  EXPECT_EQ(presetLabelForType(70, {PresetItem{70, "8-speed"}}), "8-speed");
  // A type missing from the preset list falls back to "Preset" and its number.
  EXPECT_EQ(presetLabelForType(72, {PresetItem{70, "8-speed"}}), "Preset 72");
}

}  // namespace
}  // namespace oskro
