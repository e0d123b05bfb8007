// The add dialog on a real configuration: the kinds per tab, one instance per kind while
// open, the "Alias" box, Save and Close, CAN devices in the configuration's frame tables,
// and presets from the shipped catalogue that leave nothing behind when not saved.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "../support_fixture.h"
#include "components/params/affix_line_edit.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "core/storage/database_helper.h"
#include "features/io_settings/presentation/add_device_dialog.h"
#include "features/parameter_tree/presentation/parameter_tree.h"
#include "model/controllers/io_map_widget.h"
#include "model/controllers/controller_parameters.h"
#include "model/kinds/canbus_frames.h"
#include "model/kinds/const_input.h"
#include "support/app_test_support.h"
#include "support/await_sync.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::waitUntil;

class AddDevice : public ::testing::TestWithParam<ThemeMode> {
 protected:
  // The app look is installed once for the whole suite, while each test sets its own theme mode in
  // SetUp.
  static void SetUpTestSuite() { test::installAppLook(); }
  // The theme is set before any dialog is built, so it is drawn in this run's look. The standard
  // folders are rooted in this fixture's temporary directory, and the database is closed with its
  // shipped path reset. This keeps no database state or folder from an earlier test in play.
  void SetUp() override {
    appTheme().setMode(GetParam());
    ASSERT_TRUE(root.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath({});
  }
  // The dialog is deleted only while the QPointer still tracks it. Tests that click Close wait
  // until it is gone, and the guard keeps it from being deleted twice. Dark mode is restored so
  // the next suite starts from one known theme.
  void TearDown() override {
    if (dialog) delete dialog.data();
    DatabaseHelper::closeDatabase();
    platform::setStandardFolders(nullptr);
    appTheme().setMode(ThemeMode::dark);
  }
  void open(DeviceType category, const QString& title) {
    // The callback counts each addition the dialog reports; tests read `added` to tell whether
    // Save went through exactly once or not at all.
    dialog = showAddDeviceDialog(nullptr, {f.config, title, category, [this] { ++added; }});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
  }
  // setCurrentIndex alone does not emit activated, which Qt sends only for user choices. Emitting
  // it by hand drives the same path a mouse choice would. The assertion prints the label when the
  // kind is not offered.
  void pickKind(const QString& label) {
    const int at = dialog->kindCombo()->findText(label);
    ASSERT_GE(at, 0) << label.toStdString();
    dialog->kindCombo()->setCurrentIndex(at);
    emit dialog->kindCombo()->activated(at);
  }
  // clear() does not emit textEdited, so an empty textEdited is sent to make the dialog see the
  // emptied box. keyClicks then types each character as a key press. With "" only the clear takes
  // effect, which is how the empty-alias case is reached.
  void typeAlias(const QString& text) {
    dialog->aliasBox()->clear();
    emit dialog->aliasBox()->textEdited({});
    QTest::keyClicks(dialog->aliasBox(), text);
  }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }
  // The short wait lets pending paint events run before the grab. The file name carries the theme,
  // so the dark and light runs write separate screenshots.
  void shot(const QString& name) {
    QTest::qWait(20);
    EXPECT_FALSE(test::saveScreenshot(dialog.data(), "add_device_" + name + "_" + look()).isEmpty());
  }

  QTemporaryDir root;
  test::IoFixture f;
  // QPointer turns null once the dialog deletes itself after Close, which is what the waitUntil
  // checks poll for.
  QPointer<AddDeviceDialog> dialog;
  int added = 0;
};

TEST_P(AddDevice, InputsOfferTheFourteenKindsAndSaveFixesTheShownName) {
  open(DeviceType::input, "Inputs");
  EXPECT_EQ(dialog->title(), "Add Inputs");
  QStringList labels;
  for (int i = 0; i < dialog->kindCombo()->count(); ++i) labels << dialog->kindCombo()->itemText(i);
  EXPECT_EQ(labels, QStringList({"Analog Input", "Analog Switch Input", "Digital Input", "Frequency Input",
                                 "CAN Bus Signal Input", "Math Input", "Constant Input", "Compare Input", "AHRS Input",
                                 "Clutch Clip Counter Input", "Gear Ratio Input", "Map Input",
                                 "Reverse Binary Code Input", "System Input"}));
  // Analog Input, first in the list, is the kind selected on opening, and its generated name is
  // already in the alias box.
  IODevice* analog = dialog->selectedDevice();
  ASSERT_NE(dynamic_cast<AnalogInput*>(analog), nullptr);
  const QString generated = analog->itemName();
  EXPECT_EQ(dialog->aliasBox()->text(), generated);
  ASSERT_NE(dialog->treeView(), nullptr);
  // The tree lists the device parameter's children as its top items, so the count equals the
  // root's childCount with no extra item for the root.
  EXPECT_EQ(dialog->treeView()->items().size(), static_cast<size_t>(analog->deviceParameter()->childCount()))
      << "the root's children, not the root";
  shot("inputs");
  // Every box of the settings gets the height it asks for, with air above and below it inside
  // its row: the boxes of neighbouring rows never touch.
  QList<QWidget*> boxes;
  for (auto* box : dialog->treeView()->findChildren<QLineEdit*>()) boxes << box;
  for (auto* box : dialog->treeView()->findChildren<QComboBox*>()) boxes << box;
  for (auto* box : dialog->treeView()->findChildren<AffixLineEdit*>()) boxes << box;
  ASSERT_FALSE(boxes.isEmpty());
  for (QWidget* box : boxes) {
    // Hidden boxes are skipped, and so are the inner editors of a combo box or affix edit, since
    // only the outer box sits in a row.
    if (!box->isVisible() || qobject_cast<QComboBox*>(box->parentWidget()) || qobject_cast<AffixLineEdit*>(box->parentWidget()))
      continue;
    // The loop climbs to the ancestor whose grandparent is the tree view and takes it as the row.
    // Margins are then measured against the whole row, not the box's direct container.
    QWidget* line = box;
    while (line->parentWidget() && line->parentWidget()->parentWidget() != dialog->treeView()) line = line->parentWidget();
    const int top = box->mapTo(line, QPoint()).y();
    EXPECT_GE(box->height(), box->sizeHint().height()) << box->metaObject()->className();
    // At least 2 pixels above and 2 below inside each row, so boxes in adjacent rows are at least
    // 4 pixels apart.
    EXPECT_GE(top, 2) << box->metaObject()->className();
    EXPECT_LE(top + box->height(), line->height() - 2) << box->metaObject()->className();
  }
  dialog->button("Save")->click();
  EXPECT_TRUE(f.model.contains(analog));
  EXPECT_EQ(added, 1);
  // After Save the name is no longer a default one. The pin change that follows shows that later
  // edits no longer regenerate it.
  EXPECT_FALSE(analog->isDefaultName());
  EXPECT_EQ(analog->itemName(), generated);
  analog->setPin(7);
  EXPECT_EQ(analog->itemName(), generated) << "a later pin change does not rename it";
}

// Outputs open on a device that is renamed as each key is typed. Emptying the box returns it to a
// default name, and Save keeps that default name.
TEST_P(AddDevice, AliasRenamesLiveAndAnEmptyAliasKeepsTheGeneratedName) {
  open(DeviceType::output, "Outputs");
  IODevice* pwm = dialog->selectedDevice();
  typeAlias("Line pressure");
  EXPECT_EQ(pwm->itemName(), "Line pressure");
  typeAlias("");
  EXPECT_TRUE(pwm->isDefaultName());
  dialog->button("Save")->click();
  EXPECT_TRUE(f.model.contains(pwm));
  EXPECT_TRUE(pwm->isDefaultName());
}

// The dialog keeps one instance per kind while open, so the Multiplier set on Math Input survives
// a round trip through Constant Input. Save appends only the instance selected at that moment, at
// the end of the model's devices.
TEST_P(AddDevice, EachKindKeepsItsInstanceAndOnlyTheChosenIsAdded) {
  open(DeviceType::input, "Inputs");
  pickKind("Math Input");
  IODevice* math = dialog->selectedDevice();
  DeviceParameter* multiplier = math->deviceParameter()->findFirstDeviceParameter(
      [](DeviceParameter& p) { return p.name() == "Multiplier"; });
  multiplier->setValue(2.5);
  pickKind("Constant Input");
  EXPECT_NE(dialog->selectedDevice(), math);
  pickKind("Math Input");
  EXPECT_EQ(dialog->selectedDevice(), math);
  EXPECT_EQ(multiplier->value(), ParameterValue{2.5});
  const size_t before = f.model.devices().size();
  dialog->button("Save")->click();
  EXPECT_EQ(f.model.devices().size(), before + 1);
  EXPECT_EQ(f.model.devices().back().get(), math);
}

// A CAN signal input is in the input frame table as soon as the dialog creates it, before Save.
// The output made in the second dialog leaves the output table when that dialog closes unsaved,
// while the saved input stays.
TEST_P(AddDevice, CanSignalDevicesJoinTheConfigurationsFrameTablesOnlyWhenSaved) {
  CanbusInputFrames& inputs = *f.config->canbusFactory().inputFrames;
  CanbusOutputFrames& outputs = *f.config->canbusFactory().outputFrames;
  open(DeviceType::input, "Inputs");
  pickKind("CAN Bus Signal Input");
  auto* kept = dynamic_cast<CanbusSignalInput*>(dialog->selectedDevice());
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(inputs.contains(kept));
  dialog->button("Save")->click();
  EXPECT_TRUE(inputs.contains(kept));

  open(DeviceType::output, "Outputs");
  pickKind("CAN Bus Signal Output");
  // A size of 1 right after the pick means the output table was empty before the dialog created
  // its output.
  EXPECT_EQ(outputs.size(), 1);
  dialog->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return !dialog; }));
  EXPECT_EQ(outputs.size(), 0) << "the unsaved output left the table";
  EXPECT_EQ(inputs.size(), 1);
}

// Two networks with pins 2 and 5; the first added is the one selected at start. The Lever field
// points at the analog input "oil", so the test can check that dropping a preset leaves that
// reference alone. The device count and register keys are recorded for comparison after Close.
TEST_P(AddDevice, PresetIsMadeOnTheChosenNetworkAndLeavesNothingWhenNotSaved) {
  auto* first = f.add<CanbusNetwork>(nullptr);
  first->setPin(2);
  auto* second = f.add<CanbusNetwork>(nullptr);
  second->setPin(5);
  auto* lever = f.controller(R"({"name": "Shift", "fields": [{"name": "Lever", "type": "input", "protoName": "lever"}]})");
  auto* oil = f.add<AnalogInput>("oil");
  lever->parameters()->child(0)->setValue(DeviceRef(oil));
  const size_t devicesBefore = f.model.devices().size();
  const QStringList keysBefore = f.config->autoConnect().presetRegisterIO().keys();

  open(DeviceType::canbusPreset, "CAN bus preset");
  // Presets load asynchronously; the combos are read only once presetsReady is true.
  ASSERT_TRUE(waitUntil([&] { return dialog->presetsReady(); }));
  EXPECT_EQ(dialog->networkCombo()->currentText(), "CAN 2");
  EXPECT_EQ(dialog->networkCombo()->count(), 2);
  ASSERT_GT(dialog->presetCombo()->count(), 1);
  shot("presets");
  const QString label = dialog->presetCombo()->itemText(0);
  // choosePreset returns an awaitable; awaitSync runs it to completion before the created preset
  // is inspected.
  test::awaitSync(dialog->choosePreset(label));
  auto* preset = dynamic_cast<CanbusPresetJson*>(dialog->selectedDevice());
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(preset->getPin(), 2);
  EXPECT_EQ(dialog->aliasBox()->text(), preset->itemName());
  EXPECT_GT(f.model.devices().size(), devicesBefore) << "its own devices enter the model at once";
  // Another network afterwards leaves the created preset where it is.
  dialog->networkCombo()->setCurrentIndex(1);
  // activated is emitted by hand because setCurrentIndex does not emit it; the preset must still
  // report pin 2 afterwards.
  emit dialog->networkCombo()->activated(1);
  EXPECT_EQ(preset->getPin(), 2);

  // Another label replaces it; closing drops that one too.
  if (dialog->presetCombo()->count() > 1) test::awaitSync(dialog->choosePreset(dialog->presetCombo()->itemText(1)));
  dialog->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return !dialog; }));
  // The device count and register keys are back to what they were, and Lever still refers to oil.
  // Closing without Save undid the preset, its own devices and any change it made.
  EXPECT_EQ(f.model.devices().size(), devicesBefore);
  EXPECT_EQ(f.config->autoConnect().presetRegisterIO().keys(), keysBefore);
  EXPECT_EQ(lever->parameters()->child(0)->deviceValue(), oil);

  // Saved, it stays with its devices.
  open(DeviceType::canbusPreset, "CAN bus preset");
  ASSERT_TRUE(waitUntil([&] { return dialog->presetsReady(); }));
  test::awaitSync(dialog->choosePreset(label));
  IODevice* saved = dialog->selectedDevice();
  dialog->button("Save")->click();
  EXPECT_TRUE(f.model.contains(saved));
  // More than one device beyond the earlier count: the preset plus at least one of its own
  // devices.
  EXPECT_GT(f.model.devices().size(), devicesBefore + 1);
  EXPECT_EQ(added, 1);
}

// With no network the dialog has nowhere to make a preset. Choosing one therefore selects nothing,
// Save adds nothing and the callback never runs.
TEST_P(AddDevice, PresetWithoutNetworkCreatesNothing) {
  open(DeviceType::canbusPreset, "CAN bus preset");
  ASSERT_TRUE(waitUntil([&] { return dialog->presetsReady(); }));
  EXPECT_EQ(dialog->networkCombo()->count(), 0);
  test::awaitSync(dialog->choosePreset(dialog->presetCombo()->itemText(0)));
  EXPECT_EQ(dialog->selectedDevice(), nullptr);
  dialog->button("Save")->click();
  EXPECT_TRUE(f.model.devices().empty());
  EXPECT_EQ(added, 0);
}

// The name generator ends each test name in dark or light, the same suffix the screenshots carry.
INSTANTIATE_TEST_SUITE_P(Looks, AddDevice, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
