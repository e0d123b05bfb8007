// The controller settings page on a real configuration holder and controllers built from
// their descriptions: states, tabs and deleting, the form rows and their marks, the
// invalid-assignments panel, focus by location, one and two columns. Screenshots in both
// looks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "../../io_settings/support_fixture.h"
#include "components/controls/progress_ring.h"
#include "components/dialogs/content_dialog.h"
#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "support/reference_db.h"
#include "components/controls/multi_select_flyout.h"
#include "components/params/param_editor.h"
#include "core/preferences/app_theme.h"
#include "core/routing/app_routes.h"
#include "core/routing/router.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/controller_settings/presentation/controller_page.h"
#include "features/controllers/presentation/invalid_controller_assignments_dialog.h"
#include "features/io_settings/presentation/delete_confirmation_dialog.h"
#include "features/io_settings/presentation/io_settings_screen.h"
#include "model/controllers/controller_parameters.h"
#include "support/app_test_support.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::waitUntil;

// Drives the controller settings page as a real widget, once in the dark look and once in the
// light look. SetUp builds an IoFixture with three devices and three controllers and assigns two
// inputs of Shift. It then removes one assigned device from the model, so exactly one invalid
// assignment exists before any test runs. The page is built on a ConfigurationCubit and a Router,
// and load() pushes the configuration and waits for the tree, which appears one event-loop turn
// later. Tests click real buttons, poll with waitUntil for the rebuilt widgets, and save
// screenshots named after the look. topLevel finds the visible dialog of a given type, or nullptr
// once it has closed.
template <class T>
T* topLevel() {
  // This returns the first visible top-level widget of type T. Hidden ones are skipped, so a
  // dialog that is closing no longer counts.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  return nullptr;
}

class ControllerPageTest : public ::testing::TestWithParam<ThemeMode> {
 protected:
  // The app look is installed once for the whole suite, before any page is built.
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override {
    // The theme is set before the page is created so that it paints in that look. TearDown sets it
    // back to dark.
    appTheme().setMode(GetParam());
    oil = f.add<AnalogInput>("oil");
    gone = f.add<PWMOutput>("valve");
    f.add<PWMOutput>("line");
    // Inside Inputs, the children are Pressure at 0, Count at 1, Solenoid at 2, Enabled at 3,
    // Limits at 4 and Timing at 5. Limits holds a nested group Deep. So key 0:0,0 is Pressure and
    // 0:0,2 is Solenoid.
    shift = f.controller(R"({"name": "Shift", "fields": [
        {"name": "Inputs", "type": "group", "fields": [
          {"name": "Pressure", "type": "input"}, {"name": "Count", "type": "int", "default": 3},
          {"name": "Solenoid", "type": "output"}, {"name": "Enabled", "type": "bool"},
          {"name": "Limits", "type": "group", "fields": [
            {"name": "Low", "type": "int"}, {"name": "Deep", "type": "group", "fields": [{"name": "x", "type": "double"}]}]},
          {"name": "Timing", "type": "group", "fields": [{"name": "Delay", "type": "int"}]}]},
        {"name": "Single", "type": "int"}]})");
    f.controller(R"({"name": "Lockup", "fields": [{"name": "Main", "type": "group", "fields": [{"name": "a", "type": "int"}]}]})");
    auto* third = f.controller(R"({"fields": [{"name": "Main", "type": "group", "fields": [{"name": "b", "type": "int"}]}]})");
    // Clearing the name lets the tests check the fallback wording, such as the title Delete
    // Controller?.
    third->setName(QString());
    inputs()->child(0)->setValue(DeviceRef(oil));
    // Solenoid points at valve. Removing valve from the model leaves it as the single invalid
    // assignment, and holding the returned pointer keeps gone valid.
    inputs()->child(2)->setValue(DeviceRef(gone));
    removed = f.model.removeDevice(gone);  // kept alive, as the I/O page keeps it
    // The router is already on the controllers location when the page is created.
    router.go(routes::controllers);
    page = std::make_unique<ControllerPage>(&cubit, &router);
    page->resize(1000, 700);
    page->show();
    // The test waits until the window is exposed, so that widths and the column layout are real.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  }
  void TearDown() override {
    // Any content dialog left open by a failed test is rejected so that it cannot be found by the
    // next test.
    if (auto* d = topLevel<ContentDialog>()) d->reject();
    page.reset();
    appTheme().setMode(ThemeMode::dark);
  }
  ControllerParameters* inputs() const { return shift->parameters()->child(0); }
  // The tree is built after updateConfig returns, so load polls for it and then waits briefly for
  // layout.
  void load() {
    cubit.updateConfig(f.config);
    ASSERT_TRUE(waitUntil([&] { return page->treeView() != nullptr; }));
    QTest::qWait(5);
  }
  ControllerTreeView* tree() const { return page->treeView(); }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }
  // The short wait lets the page paint before capture. An empty path from saveScreenshot fails the
  // check.
  void shot(const QString& name) {
    QTest::qWait(30);
    EXPECT_FALSE(test::saveScreenshot(page.get(), "controller_page_" + name + "_" + look()).isEmpty());
  }

  test::IoFixture f;
  AnalogInput* oil = nullptr;
  PWMOutput* gone = nullptr;
  std::unique_ptr<IODevice> removed;
  JsonController* shift = nullptr;
  ConfigurationCubit cubit;
  // The second argument is a callback that returns no location for any location it is given.
  Router router{routes::mainWindowRoutes(), [](const RouterLocation&) { return std::nullopt; }};
  std::unique_ptr<ControllerPage> page;
};

TEST_P(ControllerPageTest, StatesAndCommandsWithoutAConfiguration) {
  ASSERT_NE(page->messageLabel(), nullptr);
  // With no configuration, the add button opens nothing, and auto connect stays disabled.
  EXPECT_EQ(page->messageLabel()->text(), noConfigurationNotice());
  EXPECT_FALSE(page->autoConnectButton()->isEnabled());
  EXPECT_EQ(page->autoConnectButton()->toolTip(), "Auto connect inputs");
  EXPECT_EQ(page->addButton()->toolTip(), "Add controller");
  page->addButton()->click();
  QTest::qWait(20);
  EXPECT_EQ(topLevel<ContentDialog>(), nullptr) << "nothing loaded: no dialog";
  shot("initial");

  // An error state shows its message after the cross mark.
  emit cubit.stateChanged(ConfigurationError{"Broken"});
  EXPECT_EQ(page->messageLabel()->text(), "❌ Broken");
  auto empty = ConfigDeserialize::empty();
  // An empty configuration still counts as loaded, which enables auto connect, and the page shows
  // the no-controllers warning.
  cubit.updateConfig(empty);
  ASSERT_TRUE(waitUntil([&] { return page->messageLabel() && page->messageLabel()->text() == "⚠️ No Controllers detected"; }));
  EXPECT_TRUE(page->autoConnectButton()->isEnabled());
  shot("no_controllers");
}

TEST_P(ControllerPageTest, FormRowsMarksAndTheDeviceDialog) {
  load();
  // At a width of 1000 the tree uses two columns.
  ASSERT_TRUE(waitUntil([&] { return tree()->twoColumns(); })) << "laid out at 1000 pixels";
  QWidget* pressure = tree()->rowFor("0:0,0");
  ASSERT_NE(pressure, nullptr);
  auto* edit = pressure->findChild<QAbstractButton*>("editDevice");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->toolTip(), "Edit oil");
  // For the removed device, the row shows a warning mark, tints its editor, and has no edit
  // button.
  QWidget* solenoid = tree()->rowFor("0:0,2");
  ASSERT_NE(solenoid, nullptr);
  auto* warning = solenoid->findChild<QLabel*>("invalidAssignment");
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->toolTip(), "Invalid assignment. The selected I/O device was removed.");
  EXPECT_EQ(solenoid->findChild<QAbstractButton*>("editDevice"), nullptr);
  EXPECT_TRUE(solenoid->findChild<ParamEditor*>()->isTinted());
  // Leaves first, then the group tabs; a nested group is a bold header, never a tab.
  EXPECT_EQ(tree()->findChildren<CategoryTab*>("groupTab").size(), 2);
  QStringList headers;
  for (QLabel* l : tree()->findChildren<QLabel*>("groupHeader")) headers << l->text();
  EXPECT_EQ(headers, QStringList({"Limits", "Deep"}));
  shot("two_columns");

  // The edit button opens the device dialog for oil. Saving a new alias renames the device itself.
  edit->click();
  ContentDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = topLevel<ContentDialog>()) != nullptr; }));
  EXPECT_EQ(dialog->title(), "Edit Analog Input");
  auto* alias = dialog->findChild<QLineEdit*>("aliasBox");
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(alias->text(), "oil");
  QTest::qWait(20);
  EXPECT_FALSE(test::saveScreenshot(dialog, "controller_page_device_dialog_" + look()).isEmpty());
  alias->setText("oil temp");
  dialog->button("Save")->click();
  EXPECT_EQ(oil->itemName(), "oil temp");
  // rowFor is looked up again on each poll because the row may be rebuilt after the rename.
  ASSERT_TRUE(waitUntil([&] {
    auto* b = tree()->rowFor("0:0,0") ? tree()->rowFor("0:0,0")->findChild<QAbstractButton*>("editDevice") : nullptr;
    return b && b->toolTip() == "Edit oil temp";
  }));

  // Each pass resizes the page by the gap between the target viewport width and the current one.
  // For example, with a page of 1000 and a viewport of 980, a target of 655 resizes the page to
  // 675. Four passes allow for the viewport shifting again after a relayout.
  const auto setViewport = [&](int width) {
    for (int k = 0; k < 4; ++k) {
      page->resize(page->width() + width - tree()->scrollArea()->viewport()->width(), 700);
      QTest::qWait(20);
    }
  };
  // 655 pixels gives one column and 656 gives two, so the split lies exactly between them.
  setViewport(655);
  ASSERT_EQ(tree()->scrollArea()->viewport()->width(), 655);
  ASSERT_TRUE(waitUntil([&] { return !tree()->twoColumns(); }));
  shot("one_column");
  setViewport(656);
  ASSERT_TRUE(waitUntil([&] { return tree()->twoColumns(); }));
}

TEST_P(ControllerPageTest, PanelLinksAndLocationsFocusTheParameter) {
  load();
  QWidget* panel = tree()->invalidPanel();
  ASSERT_NE(panel, nullptr);
  auto* header = panel->findChild<QToolButton*>("invalidPanelHeader");
  EXPECT_EQ(header->text(), "1 invalid controller input/output assignment");
  // The header opens the panel. Its single row then focuses Solenoid's key and marks that row with
  // the focused property.
  header->click();
  ASSERT_TRUE(waitUntil([&] { return tree()->isPanelOpen() && tree()->invalidPanel()->findChild<InvalidAssignmentRow*>(); }));
  shot("panel_open");
  tree()->invalidPanel()->findChild<InvalidAssignmentRow*>()->click();
  ASSERT_TRUE(waitUntil([&] { return tree()->focusedKey() == QString("0:0,2"); }));
  EXPECT_TRUE(tree()->rowFor("0:0,2")->property("focused").toBool());
  shot("focused_row");

  // Changing the device choice drops the mark.
  auto* editor = tree()->rowFor("0:0,2")->findChild<ParamEditor*>();
  // This opens the device flyout and clicks the line entry at the centre of its row in the list
  // view.
  QTest::mouseClick(editor->flyout()->button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->flyout()->flyout()));
  auto* model = editor->flyout()->model();
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->data(model->index(row), Qt::DisplayRole).toString() == "line") {
      auto* list = editor->flyout()->listView();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(row)).center());
    }
  ASSERT_TRUE(waitUntil([&] { return !tree()->focusedKey(); }));
  // Once line is chosen, no assignment is invalid, so the focus clears and the panel goes away.
  ASSERT_TRUE(waitUntil([&] { return tree()->invalidPanel() == nullptr; })) << "nothing left to report";

  // A location picks the second controller; the same one again does nothing more.
  router.go("/device/controllers?controller=1&param=0,0");
  // The query controller=1&param=0,0 focuses parameter a in Lockup's group Main and selects
  // controller 1.
  ASSERT_TRUE(waitUntil([&] { return tree()->focusedKey() == QString("1:0,0"); }));
  EXPECT_EQ(tree()->selectedControllerIndex(), 1);
  tree()->selectController(0);
  // Refreshing the same location again leaves the manual selection of 0 in place.
  router.refresh();
  QTest::qWait(20);
  EXPECT_EQ(tree()->selectedControllerIndex(), 0);
}

TEST_P(ControllerPageTest, DeletingATabAdjustsTheSelectionAndRemovesByPosition) {
  load();
  // The unnamed controller at 2 is selected, and then Shift at 0 is deleted.
  tree()->selectController(2);
  auto deletes = tree()->findChildren<QToolButton*>("deleteController");
  ASSERT_EQ(deletes.size(), 3);
  deletes[0]->click();
  DeleteConfirmationDialog* confirm = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (confirm = topLevel<DeleteConfirmationDialog>()) != nullptr; }));
  EXPECT_EQ(confirm->title(), "Delete Shift?");
  QTest::qWait(20);
  EXPECT_FALSE(test::saveScreenshot(confirm, "controller_page_delete_" + look()).isEmpty());
  confirm->button("Delete")->click();
  ASSERT_TRUE(waitUntil([&] { return f.config->controllerFactory().controllers().size() == 2; }));
  // Deleting position 0 while 2 is selected moves the selection to 1, which is where the unnamed
  // controller now sits.
  ASSERT_TRUE(waitUntil([&] { return page->treeView() && page->treeView()->selectedControllerIndex() == 1; }));
  EXPECT_EQ(f.config->controllerFactory().controllers()[1]->name(), "") << "the unnamed one stays selected";

  // The unnamed controller can be deleted too.
  page->treeView()->findChildren<QToolButton*>("deleteController")[1]->click();
  ASSERT_TRUE(waitUntil([&] { return (confirm = topLevel<DeleteConfirmationDialog>()) != nullptr; }));
  EXPECT_EQ(confirm->title(), "Delete Controller?");
  confirm->button("Delete")->click();
  ASSERT_TRUE(waitUntil([&] { return f.config->controllerFactory().controllers().size() == 1; }));
  EXPECT_EQ(f.config->controllerFactory().controllers()[0]->name(), "Lockup");
}

// A loaded configuration with controllers shows a ring first; the tree follows on the next
// turn of the event loop.
TEST_P(ControllerPageTest, ProgressRingStandsInBeforeTheTree) {
  // Right after updateConfig there is only the ring named treeRing. The ring is gone once the tree
  // shows.
  cubit.updateConfig(f.config);
  EXPECT_EQ(page->treeView(), nullptr);
  auto* ring = page->findChild<ProgressRing*>("treeRing");
  ASSERT_NE(ring, nullptr);
  ASSERT_TRUE(waitUntil([&] { return page->treeView() != nullptr; }));
  EXPECT_TRUE(page->treeView()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return page->findChild<ProgressRing*>("treeRing") == nullptr; }));
}

// "Auto connect inputs" copies the inputs presets bring into the controller parameters that
// read the same signal, and the page shows the new choice.
TEST_P(ControllerPageTest, AutoConnectFillsControllerInputsFromPresets) {
  // Gear becomes the fourth controller, at index 3. Its Lever input carries the proto fields that
  // auto connect matches against the Keypad preset's inputs.
  JsonController* gear = f.controller(R"({"name": "Gear", "fields": [{"name": "Main", "type": "group", "fields": [
      {"name": "Lever", "type": "input", "protoTag": 1, "protoType": "uint32", "protoName": "lever"}]}]})");
  CanbusPresetJson* keypad = f.preset("Keypad");
  ControllerParameters* lever = gear->parameters()->child(0)->child(0);
  // The value is cleared so that Lever starts with no device and no edit button.
  lever->setValue(ParameterValue{});
  load();
  // Size minus one is 3, because SetUp made three controllers, so the key is 3:0,0.
  const QString key = QStringLiteral("%1:0,0").arg(f.config->controllerFactory().controllers().size() - 1);
  tree()->selectController(3);
  ASSERT_TRUE(waitUntil([&] { return tree()->rowFor(key) != nullptr; }));
  EXPECT_EQ(tree()->rowFor(key)->findChild<QAbstractButton*>("editDevice"), nullptr) << "nothing chosen yet";
  ASSERT_TRUE(page->autoConnectButton()->isEnabled());
  page->autoConnectButton()->click();
  IODevice* presetLever = nullptr;
  // The connected device is the preset's input named Lever, not the Keypad preset entry itself.
  for (const auto& d : f.model.devices())
    if (d->itemName() == "Lever" && d.get() != keypad) presetLever = d.get();
  ASSERT_NE(presetLever, nullptr);
  EXPECT_EQ(lever->deviceValue(), presetLever);
  ASSERT_TRUE(waitUntil([&] {
    QWidget* row = page->treeView() ? page->treeView()->rowFor(key) : nullptr;
    auto* edit = row ? row->findChild<QAbstractButton*>("editDevice") : nullptr;
    return edit && edit->toolTip() == "Edit Lever";
  })) << "the page shows the connected input";
  // Auto connect updates the row without resetting the selection in the tree.
  EXPECT_EQ(page->treeView()->selectedControllerIndex(), 3) << "the tree keeps its state";
}

// "Add Controller" offers the catalogue of the configuration's device type from the reference
// database; "Create" adds the chosen one, "Close" and "Create" without a choice add nothing.
TEST_P(ControllerPageTest, AddControllerFromTheCatalogue) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // Standard folders and the shipped database path point into a temporary folder. The scope guard
  // resets them even if an ASSERT returns early.
  platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
  QDir().mkpath(root.filePath("shipped"));
  ASSERT_TRUE(test::buildShippedDatabase(root.filePath("shipped/data.db")));
  DatabaseHelper::setShippedDatabasePath(root.filePath("shipped/data.db"));
  const auto cleanup = qScopeGuard([] {
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath({});
    platform::setStandardFolders(nullptr);
  });
  timing::ScaleGuard fast{0.05};
  // The device type id decides which catalogue entries the dialog offers.
  f.config->deviceType.deviceId = 1;
  load();
  // This lambda uses EXPECT_TRUE because ASSERT macros cannot be used in a function that returns a
  // value. On a timeout it may return nullptr, which the callers then assert against.
  const auto openDialog = [&]() -> ContentDialog* {
    page->addButton()->click();
    ContentDialog* dialog = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      dialog = topLevel<ContentDialog>();
      return dialog && dialog->findChild<MultiSelectFlyout*>("controllerChoice");
    }));
    return dialog;
  };

  // Closed, or created without a choice: nothing is added.
  ContentDialog* dialog = openDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title(), "Add Controller");
  dialog->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return topLevel<ContentDialog>() == nullptr; }));
  dialog = openDialog();
  ASSERT_TRUE(dialog);
  dialog->button("Create")->click();
  ASSERT_TRUE(waitUntil([&] { return topLevel<ContentDialog>() == nullptr; }));
  QTest::qWait(30);
  // Both Close and Create with no choice leave the three SetUp controllers unchanged.
  EXPECT_EQ(f.config->controllerFactory().controllers().size(), 3u);

  dialog = openDialog();
  ASSERT_TRUE(dialog);
  auto* choice = dialog->findChild<MultiSelectFlyout*>("controllerChoice");
  QTest::mouseClick(choice->button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(choice->flyout()));
  auto* model = choice->model();
  QStringList labels;
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->kindAt(row) == FlyoutListModel::Kind::item) labels << model->data(model->index(row), Qt::DisplayRole).toString();
  EXPECT_EQ(labels, QStringList{"ZOZ 8-speed automatic"}) << "only the device type's controllers";
  auto* list = choice->listView();
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->data(model->index(row), Qt::DisplayRole).toString() == "ZOZ 8-speed automatic")
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(row)).center());
  // The flyout is closed, if it is still open, before the screenshot is taken.
  if (choice->isOpen()) choice->close();
  QTest::qWait(30);
  EXPECT_FALSE(test::saveScreenshot(dialog, "controller_page_add_controller_" + look()).isEmpty());
  dialog->button("Create")->click();
  // The holder takes a moment: the page shows the ring, then the tree again from the start.
  ASSERT_TRUE(waitUntil([&] { return page->findChild<ProgressRing*>() != nullptr && page->treeView() == nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return f.config->controllerFactory().controllers().size() == 4u && page->treeView(); }, 10000));
  EXPECT_EQ(page->treeView()->findChildren<QToolButton*>("deleteController").size(), 4);
  EXPECT_EQ(page->treeView()->selectedControllerIndex(), 0);
}

// The suffixes dark and light name each instance after its theme.
INSTANTIATE_TEST_SUITE_P(Looks, ControllerPageTest, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
