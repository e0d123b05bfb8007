// The I/O settings page on a real configuration holder and real devices, presets and
// controllers: its states, the tabs, renaming, and the delete flow with its confirmation.
// Screenshots of every tab and of the confirmation in both looks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "../support_fixture.h"
#include "components/controls/elided_label.h"
#include "core/preferences/app_theme.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/controllers/domain/controller_assignment_validator.h"
#include "features/io_settings/presentation/delete_confirmation_dialog.h"
#include "features/io_settings/presentation/io_settings_screen.h"
#include "features/parameter_tree/presentation/editable_device_name.h"
#include "features/parameter_tree/presentation/parameter_tree.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/controllers/controller_parameters.h"
#include "support/app_test_support.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::waitUntil;

// Scans every top-level widget and returns the first visible delete confirmation, or nullptr.
// Tests poll it through `waitUntil` because the dialog opens after the click is handled. The
// visibility check skips a dialog object that still exists but has been closed.
DeleteConfirmationDialog* openConfirmation() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<DeleteConfirmationDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// Parameterised by theme, so each test runs once dark and once light. Screenshots carry the look
// in their names.
class IoSettingsPage : public ::testing::TestWithParam<ThemeMode> {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  // The theme is set before any widget exists, so the screen is built in that look. The screen
  // starts on an empty cubit, and `load()` hands it the configuration later. In input order the
  // devices are oil, Speed, sum and the ECU group, so the group is input index 3.
  void SetUp() override {
    appTheme().setMode(GetParam());
    oil = f.add<AnalogInput>("oil");
    f.add<AnalogInput>("Speed");
    f.add<MathInput>("sum", f.model);
    f.canxGroup("ECU", {"rpm", "load"});
    f.add<CanbusNetwork>(nullptr);
    preset = f.preset("Keypad");
    f.add<PWMOutput>("line");
    shift = f.controller(R"({"name": "Shift", "fields": [
        {"name": "Inputs", "type": "group", "fields": [{"name": "Pressure", "type": "input"}]},
        {"name": "Lever", "type": "input", "protoName": "lever"}]})");
    // Assigns oil to Shift's Inputs/Pressure field. This gives deleting oil exactly one controller
    // assignment to list.
    shift->parameters()->child(0)->child(0)->setValue(DeviceRef(oil));
    screen = std::make_unique<IoSettingsScreen>(&cubit);
    screen->resize(900, 640);
    screen->show();
    // Waiting for exposure ensures the widget has real geometry before any clicks or screenshots.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
  }
  // A confirmation left open would be found by the next test's `openConfirmation()`, so it is
  // rejected before the screen goes. The theme returns to dark for whatever runs afterwards.
  void TearDown() override {
    if (auto* d = openConfirmation()) d->reject();
    screen.reset();
    appTheme().setMode(ThemeMode::dark);
  }
  DeviceTreeView* tree() const { return screen->deviceTree(); }
  // The tabs are awaited rather than checked straight away, because they appear only after the
  // screen reacts to the new configuration.
  void load() {
    cubit.updateConfig(f.config);
    ASSERT_TRUE(waitUntil([&] { return !tree()->tabs().isEmpty(); }));
  }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }
  // The short wait lets pending paints finish. A name such as "tab_inputs" becomes
  // "io_settings_tab_inputs_dark", and an empty returned path means the save failed.
  void shot(const QString& name, QWidget* w = nullptr) {
    QTest::qWait(20);
    EXPECT_FALSE(test::saveScreenshot(w ? w : screen.get(), "io_settings_" + name + "_" + look()).isEmpty());
  }
  // Rows are keyed by object pointer: a device parameter, a preset or a device.
  QWidget* row(const void* key) const { return tree()->treeView()->rowFor(key); }

  // Members are destroyed in reverse order, so `screen` goes before the `cubit` it was built on,
  // and both go before the fixture's configuration.
  test::IoFixture f;
  AnalogInput* oil = nullptr;
  CanbusPresetJson* preset = nullptr;
  JsonController* shift = nullptr;
  ConfigurationCubit cubit;
  std::unique_ptr<IoSettingsScreen> screen;
};

// Before `load()` the page shows only the no-configuration notice. After it there are five tabs,
// and a "+" marks the tabs with items. The routers tab is the only empty one.
TEST_P(IoSettingsPage, StatesShowNoticeErrorAndTabs) {
  ASSERT_NE(tree()->messageLabel(), nullptr);
  EXPECT_EQ(tree()->messageLabel()->text(), noConfigurationNotice());
  shot("initial");
  load();
  QStringList labels;
  for (CategoryTab* tab : tree()->tabs()) labels << tab->text() + (tab->hasItems() ? "+" : "");
  EXPECT_EQ(labels, QStringList({"Inputs+", "Outputs+", "CAN bus network+", "CAN bus preset+", "CAN bus router"}));
  EXPECT_NE(tree()->importButton(), nullptr) << "import on the Inputs tab";
  const QStringList names = {"inputs", "outputs", "networks", "presets", "routers"};
  // Tabs are clicked in order and each selection is awaited before checking. The import button
  // must exist on tab 0 only, and the add button on every tab.
  for (int i = 0; i < 5; ++i) {
    QTest::mouseClick(tree()->tabs().at(i), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tree()->selectedTabIndex() == i && tree()->tabs().at(i)->isChecked(); }));
    EXPECT_EQ(tree()->importButton() != nullptr, i == 0);
    EXPECT_NE(tree()->addButton(), nullptr);
    shot("tab_" + names[i]);
  }
  // The loop ends on the routers tab, which has no items, so its empty box is shown. Labels
  // without text are skipped so only the two messages are compared.
  ASSERT_NE(tree()->emptyBox(), nullptr);
  QStringList texts;
  for (QLabel* l : tree()->emptyBox()->findChildren<QLabel*>())
    if (!l->text().isEmpty()) texts << l->text();
  EXPECT_EQ(texts, QStringList({"Empty", "Add new CAN bus router"}));
  // An empty tab's label colour must differ from that of a tab that has items.
  EXPECT_NE(tree()->tabs().at(4)->labelColor(), tree()->tabs().at(0)->labelColor());

  // Loading shows a ring; an error its message.
  emit cubit.stateChanged(ConfigurationError{"Broken blob"});
  // An error state replaces the tree with its message, prefixed with "Error: ".
  ASSERT_NE(tree()->messageLabel(), nullptr);
  EXPECT_EQ(tree()->messageLabel()->text(), "Error: Broken blob");
  shot("error");
}

TEST_P(IoSettingsPage, InputsTabShowsGroupsThenDevicesAndRenames) {
  load();
  // Index 3 in the inputs category is the ECU group, after oil, Speed and sum. Its member count of
  // 2 comes from rpm and load.
  QWidget* canx = row(f.model.devicesInCategory(DeviceType::input)[3]);  // the CANX group
  ASSERT_NE(canx, nullptr);
  EXPECT_EQ(canx->findChild<QLabel*>("memberCount")->text(), "2");
  EXPECT_NE(canx->findChild<CircleDeleteButton*>(), nullptr);
  // The preset appears on the Inputs tab with its two inputs, Lever and Brake, counted, but
  // without a delete button.
  QWidget* presetRow = row(preset);
  ASSERT_NE(presetRow, nullptr);
  EXPECT_EQ(presetRow->findChild<QLabel*>("memberCount")->text(), "2");
  EXPECT_EQ(presetRow->findChild<CircleDeleteButton*>(), nullptr) << "a preset is deleted from its own tab";
  // Rows are opened before the rename so the check at the end can show the open state survives the
  // rebuild.
  tree()->treeView()->setExpanded(preset, true);
  tree()->treeView()->setExpanded(oil->deviceParameter(), true);
  shot("inputs_expanded");

  // Rename through the row's name box.
  auto* name = row(oil->deviceParameter())->findChild<EditableDeviceName*>();
  ASSERT_NE(name, nullptr);
  // Editing must be started before the line edit's text is set. Return then commits the new name.
  name->startEditing();
  name->lineEdit()->setText("Oil temperature");
  QTest::keyClick(name->lineEdit(), Qt::Key_Return);
  // The model's name is checked at once, so the commit reaches the device synchronously.
  EXPECT_EQ(oil->itemName(), "Oil temperature");
  ASSERT_TRUE(waitUntil([&] {
    // The row is looked up afresh on each poll, because the widget found before the rename may no
    // longer be in the tree.
    auto* n = row(oil->deviceParameter()) ? row(oil->deviceParameter())->findChild<EditableDeviceName*>() : nullptr;
    return n && n->name() == "Oil temperature";
  }));
  EXPECT_TRUE(tree()->treeView()->isExpanded(oil->deviceParameter())) << "open rows stay open";
}

TEST_P(IoSettingsPage, DeleteConfirmsListsAssignmentsAndKeepsTheDeviceNamed) {
  load();
  // On a missing button, ASSERT_NE records the failure but returns only from this lambda, not from
  // the test.
  auto press = [&](const void* key) {
    auto* button = row(key)->findChild<CircleDeleteButton*>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  };
  press(oil->deviceParameter());
  ASSERT_TRUE(waitUntil([] { return openConfirmation() != nullptr; }));
  DeleteConfirmationDialog* dialog = openConfirmation();
  // The title has the form "Delete <kind> - <name>?", and the single line the form "controller /
  // group / field -> device".
  EXPECT_EQ(dialog->title(), "Delete Analog Input - oil?");
  ASSERT_NE(dialog->notice(), nullptr);
  EXPECT_EQ(dialog->notice()->findChild<QLabel*>("noticeTitle")->text(), "Assigned in controller");
  EXPECT_EQ(dialog->notice()->findChild<QLabel*>("noticeText")->text(),
            "This I/O is used in 1 controller parameter. Deleting it will mark those assignments invalid.");
  EXPECT_EQ(dialog->lines(), QStringList({"Shift / Inputs / Pressure -> oil"}));
  shot("delete_confirmation", dialog);
  // Cancel must leave the model untouched. The short wait lets any deferred handling run before
  // the check.
  dialog->button("Cancel")->click();
  QTest::qWait(10);
  EXPECT_TRUE(f.model.contains(oil));

  press(oil->deviceParameter());
  ASSERT_TRUE(waitUntil([] { return openConfirmation() != nullptr; }));
  openConfirmation()->button("Delete")->click();
  // The model entry goes first, and the row is then awaited separately because the tree updates
  // afterwards.
  ASSERT_TRUE(waitUntil([&] { return !f.model.contains(oil); }));
  ASSERT_TRUE(waitUntil([&] { return row(oil->deviceParameter()) == nullptr; }));
  // The controller still points at it, by name, for the check before a write.
  const auto findings = invalidControllerAssignments(*f.config);
  ASSERT_EQ(findings.size(), 1);
  EXPECT_EQ(findings.first().deviceName, "oil");
}

TEST_P(IoSettingsPage, DeletingAPresetReleasesItsAutoConnectedParameters) {
  load();
  // Connects the preset's Lever field (connectTo "lever") to Shift's Lever field (protoName
  // "lever"). This fills Shift's second field with a device.
  f.config->controllerFactory().autoConnect().connectIO("lever");
  IODevice* lever = shift->parameters()->child(1)->deviceValue();
  ASSERT_NE(lever, nullptr);
  // Tab 3 is the CAN bus preset tab, where a preset's row carries a delete button.
  QTest::mouseClick(tree()->tabs().at(3), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return tree()->selectedTabIndex() == 3 && row(preset->deviceParameter()); }));
  QTest::mouseClick(row(preset->deviceParameter())->findChild<CircleDeleteButton*>(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([] { return openConfirmation() != nullptr; }));
  EXPECT_EQ(openConfirmation()->lines(), QStringList({"Shift / Lever -> Lever"}));
  openConfirmation()->button("Delete")->click();
  ASSERT_TRUE(waitUntil([&] { return !f.model.contains(preset); }));
  EXPECT_FALSE(shift->parameters()->child(1)->hasValue()) << "the auto-connected parameter is cleared";
  // Before the delete there are two outputs, line and the preset's Lamp. Afterwards only line
  // remains.
  EXPECT_TRUE(f.model.outputDevices().size() == 1) << "the preset's output left the model with it";
}

// The name generator gives each instance a "dark" or "light" suffix to match its screenshots.
INSTANTIATE_TEST_SUITE_P(Looks, IoSettingsPage, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
