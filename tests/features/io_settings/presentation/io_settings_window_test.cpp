// The I/O settings page end to end in the real window against the simulated unit:
// download, add an analog input and a CAN signal input, delete an output, write, and
// read the configuration back from the unit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QListView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include "components/dialogs/content_dialog.h"
#include "components/window/app_window.h"
#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "core/routing/app_routes.h"
#include "core/routing/router.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "components/controls/elided_label.h"
#include "components/params/param_editor.h"
#include "components/controls/multi_select_flyout.h"
#include "features/configuration/domain/config_file_dialogs.h"
#include "features/controller_settings/presentation/controller_page.h"
#include "features/controllers/presentation/invalid_controller_assignments_dialog.h"
#include "features/io_settings/presentation/add_device_dialog.h"
#include "features/io_settings/presentation/canx_import_dialog.h"
#include "features/io_settings/presentation/delete_confirmation_dialog.h"
#include "features/io_settings/presentation/io_settings_screen.h"
#include "features/parameter_tree/presentation/parameter_tree.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/device_parameter.h"
#include "model/config/config_serializer.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_frames.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_signal_input.h"
#include "model/kinds/canbus_preset_json.h"
#include "model/kinds/canx_input_group.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/controller_parameters.h"
#include "model/controllers/json_controller.h"
#include "model/kinds/pwm_output.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/service_registration.h"
#include "shell/presentation/app_shell.h"
#include "oskro_test_paths.h"
#include "support/app_test_support.h"
#include "support/await_sync.h"
#include "support/screenshot.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::awaitSync;
using test::SimulatedUnit;
using test::waitUntil;

// One serial number is used for plugging the unit in, connecting to it and naming the read-back
// configuration.
constexpr auto kSerial = "ZOZ1";

// Builds the configuration stored in the unit's segment 0 and returns it encrypted. It holds one
// input named oil, a CAN network on pin 1, and one output named spare, so the download yields oil
// as the first input and spare as the only output.
QByteArray startingBlob() {
  auto configuration = ConfigDeserialize::empty();
  IODeviceModel& model = configuration->ioDeviceModel();
  model.addDevice(std::make_unique<AnalogInput>(1))->setItemName("oil");
  auto network = configuration->canbusFactory().createCanbusNetwork();
  network->setPin(1);
  model.addDevice(std::move(network));
  model.addDevice(std::make_unique<PWMOutput>())->setItemName("spare");
  return ConfigSerializer(*configuration).encrypt();
}

// Finds the first visible top-level widget of type `T`, or returns nullptr. Tests poll it until a
// dialog opens.
template <class T>
T* topLevel() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  return nullptr;
}

class IoSettingsWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  // The standard folders point at the temporary directory before any application state is reset or
  // the login is stored, so those files land there. The unit gets its configuration before the app
  // starts. The serial holder is built from the simulated enumerator, and the lambda keeps its own
  // shared copy of it.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    test::resetApplicationState();
    ASSERT_TRUE(test::storeLoggedIn(QDir(dir.path())));
    unit.setSegment(0, startingBlob());
    StartOptions options;
    auto listing = enumerator;
    options.holders.serialDevice = [listing] { return std::make_unique<SerialDeviceCubit>(listing, &configureSerialPort); };
    app = awaitSync(startApplication(std::move(options)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window.get()));
    appTheme().setMode(ThemeMode::dark);
  }
  // The application is destroyed before the serial port configuration is cleared and the shared
  // state reset. The folders are unset last.
  void TearDown() override {
    app.reset();
    test::runTask(configureSerialPort(nullptr));
    test::resetApplicationState();
    platform::setStandardFolders(nullptr);
    appTheme().setMode(ThemeMode::dark);
  }
  // Assumes the configuration-status holder is a `ConfigurationCubit`. Any other type would
  // dereference a null pointer here.
  ConfigurationCubit& configuration() { return *dynamic_cast<ConfigurationCubit*>(app->holders->configurationStatus()); }
  // Returns null until a configuration has been parsed.
  std::shared_ptr<ConfigDeserialize> loaded() { return ConfigurationStateX::config(configuration().state()); }
  IoSettingsScreen* page() { return app->window->findChild<IoSettingsScreen*>(); }
  void shot(const QString& name) {
    QTest::qWait(30);
    EXPECT_FALSE(test::saveScreenshot(app->window.get(), "io_settings_window_" + name).isEmpty());
  }

  // The unit is plugged in and connected; its configuration is downloaded as offered.
  void connectAndDownload() {
    // Makes the unit appear on the enumerated port list, with the port name, description, USB
    // identity, serial number and two descriptive strings.
    enumerator->plugUnit(unit, {unit.portName(), "USB serial", unit.identity().vendorId, unit.identity().productId,
                                kSerial, "Unit", "Maker"});
    SerialDeviceCubit& serial = app->holders->serialDeviceCubit();
    // Connecting by serial number needs the device list to have picked up the plug-in first.
    ASSERT_TRUE(waitUntil([&] { return !serial.deviceList().empty(); }));
    serial.connectById(kSerial);
    ContentDialog* offer = nullptr;
    // The download offer is found by its title text. After Download is clicked, parsing is given
    // up to 10000 ms.
    ASSERT_TRUE(waitUntil([&] { return (offer = test::openContentDialog("Donwload config?")) != nullptr; }));
    offer->button("Download")->click();
    ASSERT_TRUE(waitUntil([&] { return loaded() != nullptr; }, 10000));
  }
  // Writes the configuration to the unit and reads back what the unit holds.
  std::shared_ptr<ConfigDeserialize> writeAndReadBack(const std::shared_ptr<ConfigDeserialize>& config) {
    // Both steps are awaited in turn, so the read follows a finished write. `parseConfig` replaces
    // the cubit's state, so `loaded()` returns the unit's copy rather than the object that was
    // written.
    EXPECT_TRUE(awaitSync(app->holders->deviceConfigurationCubit().writeConfiguration(config)));
    const auto bytes = awaitSync(app->holders->deviceConfigurationCubit().readConfiguration(true));
    EXPECT_TRUE(bytes.has_value());
    // A failed read returns nullptr, and callers stop on `ASSERT_TRUE(back)`.
    if (!bytes) return nullptr;
    awaitSync(configuration().parseConfig(*bytes, QString(kSerial), "back", true));
    return loaded();
  }

  // Constructed before the other members and destroyed after them, so it is held for the whole
  // test, including SetUp and TearDown.
  timing::ScaleGuard fast{0.05};
  // Declared before `app`, so the directory outlives the application that writes into it.
  QTemporaryDir dir;
  SimulatedUnit unit;
  // Shared with the serial device cubit through the factory in SetUp. The same object is later
  // used to plug the unit in.
  std::shared_ptr<test::SimulatedPortEnumerator> enumerator = std::make_shared<test::SimulatedPortEnumerator>();
  std::unique_ptr<Application> app;
};

TEST_F(IoSettingsWindow, AddDeleteWriteAndReadBack) {
  connectAndDownload();
  std::shared_ptr<ConfigDeserialize> config = loaded();
  ASSERT_TRUE(config);

  app->router->go(routes::ioSettings);
  ASSERT_TRUE(waitUntil([&] { return page() && !page()->deviceTree()->tabs().isEmpty(); }));
  DeviceTreeView* tree = page()->deviceTree();
  // A theme change needs an explicit `rebuild()` before the light screenshot shows the new look.
  shot("inputs_dark");
  appTheme().setMode(ThemeMode::light);
  tree->rebuild();
  shot("inputs_light");
  appTheme().setMode(ThemeMode::dark);

  // An analog input, as the dialog offers it first.
  tree->addButton()->click();
  AddDeviceDialog* add = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (add = topLevel<AddDeviceDialog>()) != nullptr; }));
  // `QLineEdit::setText` does not emit `textEdited`, so the signal is emitted by hand for the
  // dialog to treat the alias as typed.
  add->aliasBox()->setText("pressure");
  emit add->aliasBox()->textEdited("pressure");
  add->button("Save")->click();
  // The download held one input, so two means the analog input was added.
  ASSERT_TRUE(waitUntil([&] { return config->ioDeviceModel().inputDevices().size() == 2; }));

  // A CAN signal input.
  ASSERT_TRUE(waitUntil([&] { return tree->addButton() != nullptr && !topLevel<AddDeviceDialog>(); }));
  tree->addButton()->click();
  ASSERT_TRUE(waitUntil([&] { return (add = topLevel<AddDeviceDialog>()) != nullptr; }));
  // `setCurrentIndex` does not emit `activated`, which Qt sends only on user interaction, so it is
  // emitted here to switch the dialog's kind.
  const int can = add->kindCombo()->findText("CAN Bus Signal Input");
  add->kindCombo()->setCurrentIndex(can);
  emit add->kindCombo()->activated(can);
  add->aliasBox()->setText("wheel");
  emit add->aliasBox()->textEdited("wheel");
  add->button("Save")->click();
  ASSERT_TRUE(waitUntil([&] { return config->ioDeviceModel().inputDevices().size() == 3; }));
  // The model and the tree are awaited separately, because the tree refreshes after the model
  // changes.
  ASSERT_TRUE(waitUntil([&] { return tree->treeView() && tree->treeView()->items().size() == 3; }));
  shot("added");

  // Delete the spare output from its tab.
  QTest::mouseClick(tree->tabs().at(1), Qt::LeftButton);
  // The only output from the starting configuration is spare.
  IODevice* spare = config->ioDeviceModel().outputDevices().front();
  ASSERT_TRUE(waitUntil([&] { return tree->treeView() && tree->treeView()->rowFor(spare->deviceParameter()); }));
  QTest::mouseClick(tree->treeView()->rowFor(spare->deviceParameter())->findChild<CircleDeleteButton*>(), Qt::LeftButton);
  DeleteConfirmationDialog* confirm = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (confirm = topLevel<DeleteConfirmationDialog>()) != nullptr; }));
  EXPECT_EQ(confirm->title(), "Delete PWM Output - spare?");
  confirm->button("Delete")->click();
  ASSERT_TRUE(waitUntil([&] { return config->ioDeviceModel().outputDevices().empty(); }));

  // Write, then read back what the unit holds.
  auto back = writeAndReadBack(config);
  ASSERT_TRUE(back);
  QStringList names;
  for (IDevice* d : back->ioDeviceModel().inputDevices()) names << d->itemName();
  // The order checked is the starting input first, then the two added inputs in the order they
  // were added.
  EXPECT_EQ(names, QStringList({"oil", "pressure", "wheel"}));
  EXPECT_TRUE(back->ioDeviceModel().outputDevices().empty());
  auto* wheel = dynamic_cast<CanbusSignalInput*>(back->ioDeviceModel().inputDevices().back());
  ASSERT_NE(wheel, nullptr);
  // The read-back CAN input must also appear in the CAN factory's input frame list.
  EXPECT_TRUE(back->canbusFactory().inputFrames->contains(wheel)) << "the CAN input is in its network's frame list";
}

// A double click on a device's row opens its settings below it, a second one closes them; the
// arrow opens and closes the same rows.
TEST_F(IoSettingsWindow, DoubleClickOpensAndClosesADevicesSettings) {
  connectAndDownload();
  std::shared_ptr<ConfigDeserialize> config = loaded();
  ASSERT_TRUE(config);
  app->router->go(routes::ioSettings);
  ASSERT_TRUE(waitUntil([&] { return page() && page()->deviceTree()->treeView(); }));
  ControlledTreeView* tree = page()->deviceTree()->treeView();
  DeviceParameter* oil = config->ioDeviceModel().inputDevices().front()->deviceParameter();
  // The test needs oil to have at least one settings row to appear and disappear.
  ASSERT_GT(oil->childCount(), 0);
  DeviceParameter* firstSetting = oil->child(0);
  // Double-clicks the centre of the row's "parameterName" widget. The row is looked up on each
  // call because it may be rebuilt between clicks.
  const auto doubleClickName = [&] {
    auto* name = tree->rowFor(oil)->findChild<QWidget*>("parameterName");
    ASSERT_TRUE(name);
    QTest::mouseDClick(name, Qt::LeftButton, {}, name->rect().center());
  };
  // The device starts closed, with no settings row shown.
  ASSERT_FALSE(tree->isExpanded(oil));
  EXPECT_FALSE(tree->rowFor(firstSetting));

  doubleClickName();
  ASSERT_TRUE(waitUntil([&] { return tree->isExpanded(oil) && tree->rowFor(firstSetting); }));
  shot("device_opened");
  doubleClickName();
  ASSERT_TRUE(waitUntil([&] { return !tree->isExpanded(oil); }));
  EXPECT_FALSE(tree->rowFor(firstSetting));
}

// Every name an input has in the configuration, the members of input groups included.
QStringList inputNames(const ConfigDeserialize& config) {
  QStringList names;
  for (const auto& device : config.ioDeviceModel().devices()) {
    if (auto* group = dynamic_cast<CanxInputGroup*>(device.get())) {
      for (IDevice* member : group->groupedInputs()) names << member->itemName();
    } else if (dynamic_cast<IDevice*>(device.get())) {
      names << device->itemName();
    }
  }
  return names;
}

// Replaces the file dialogs: saving is cancelled with no path, and opening always returns the test
// data's valid.canx.
class PickedCanx : public ConfigFileDialogs {
 public:
  QCoro::Task<std::optional<QString>> pickSavePath(QString, QString, QStringList) override { co_return std::nullopt; }
  QCoro::Task<std::optional<QString>> pickOpenPath(QStringList) override {
    co_return QStringLiteral(OSKRO_TEST_DATA_DIR "/canx/valid.canx");
  }
};

// A preset and a CANX group added on the page, an input a controller reads deleted, the
// controller page's finding followed to its row and the parameter given another input; the
// unit holds all of it after the write.
TEST_F(IoSettingsWindow, PresetCanxDeletedInputFoundAndReassigned) {
  // The scope guard restores the previous dialogs even when an ASSERT ends the test early.
  auto previousDialogs = ConfigFileDialogs::shared();
  ConfigFileDialogs::setShared(std::make_shared<PickedCanx>());
  const auto restore = qScopeGuard([previousDialogs] { ConfigFileDialogs::setShared(previousDialogs); });
  connectAndDownload();
  std::shared_ptr<ConfigDeserialize> config = loaded();
  ASSERT_TRUE(config);
  // The transmission controller reads the turbine speed from "oil".
  awaitSync(configuration().createController("ZOZ 8-speed automatic"));
  // `config` is fetched again afterwards, so later steps act on the configuration the cubit now
  // holds.
  ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->controllerFactory().controllers().size() == 1; }, 10000));
  config = loaded();
  JsonController* controller = config->controllerFactory().controllers().front().get();
  // Field path 0, 2, 0 of controller 0 is what the controller page later uses as the key
  // "0:0,2,0".
  ControllerParameters* turbine = controller->parameters()->child(0)->child(2)->child(0);
  ASSERT_EQ(turbine->name(), "Turbine speed");
  IDevice* oil = config->ioDeviceModel().inputDevices().front();
  ASSERT_EQ(oil->itemName(), "oil");
  turbine->setValue(DeviceRef(oil));

  app->router->go(routes::ioSettings);
  ASSERT_TRUE(waitUntil([&] { return page() && !page()->deviceTree()->tabs().isEmpty(); }));
  DeviceTreeView* tree = page()->deviceTree();

  // A shifter preset on the network.
  QTest::mouseClick(tree->tabs().at(3), Qt::LeftButton);
  // Waiting for five tabs and a checked tab 3 ensures the add button belongs to the preset tab.
  ASSERT_TRUE(waitUntil([&] { return tree->tabs().size() == 5 && tree->tabs().at(3)->isChecked() && tree->addButton(); }));
  tree->addButton()->click();
  AddDeviceDialog* add = nullptr;
  // Choosing a preset needs the dialog's preset list loaded first.
  ASSERT_TRUE(waitUntil([&] { return (add = topLevel<AddDeviceDialog>()) != nullptr && add->presetsReady(); }));
  awaitSync(add->choosePreset("Shift-by-wire selector lever"));
  // The preset is taken from the dialog before Save, so it can be looked for in the model
  // afterwards.
  auto* preset = dynamic_cast<CanbusPresetJson*>(add->selectedDevice());
  ASSERT_NE(preset, nullptr);
  add->button("Save")->click();
  ASSERT_TRUE(waitUntil([&] { return !topLevel<AddDeviceDialog>() && tree->treeView(); }));
  EXPECT_TRUE(config->ioDeviceModel().contains(preset));
  shot("preset_added");

  // The CANX file as a group of inputs.
  QTest::mouseClick(tree->tabs().at(0), Qt::LeftButton);
  // The import button exists only on the Inputs tab.
  ASSERT_TRUE(waitUntil([&] { return tree->tabs().size() == 5 && tree->tabs().at(0)->isChecked() && tree->importButton(); }));
  tree->importButton()->click();
  CanxImportDialog* canx = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (canx = topLevel<CanxImportDialog>()) != nullptr; }));
  // The file's module sits at an extended identifier.
  EXPECT_EQ(canx->baseBox()->text(), "0x18ff0000");
  // The combo index is set and `activated` emitted by hand, since setting the index does not emit
  // it.
  canx->idTypeCombo()->setCurrentIndex(canx->idTypeCombo()->findText("Extended"));
  emit canx->idTypeCombo()->activated(canx->idTypeCombo()->currentIndex());
  canx->button("OK")->click();
  // On failure, the message lists the input names that are present.
  ASSERT_TRUE(waitUntil([&] { return inputNames(*config).contains("Coolant"); }))
      << inputNames(*config).join(",").toStdString();
  ASSERT_TRUE(waitUntil([&] { return tree->treeView() && !topLevel<CanxImportDialog>(); }));
  shot("canx_imported");

  // Deleting "oil" names the controller that reads it.
  ASSERT_TRUE(waitUntil([&] { return tree->treeView() && tree->treeView()->rowFor(oil->deviceParameter()); }));
  QTest::mouseClick(tree->treeView()->rowFor(oil->deviceParameter())->findChild<CircleDeleteButton*>(), Qt::LeftButton);
  DeleteConfirmationDialog* confirm = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (confirm = topLevel<DeleteConfirmationDialog>()) != nullptr; }));
  // The notice is found among all the dialog's label texts rather than by object name.
  QStringList texts;
  for (auto* label : confirm->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.join('\n').contains("Assigned in controller")) << texts.join('\n').toStdString();
  QStringList lines;
  // Exactly one assignment line is expected: the Turbine speed field pointing at oil.
  for (auto* line : confirm->findChildren<ElidedLabel*>("assignmentLine")) lines << line->text();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines.first().contains("Turbine speed")) << lines.first().toStdString();
  EXPECT_TRUE(lines.first().endsWith("-> oil")) << lines.first().toStdString();
  shot("delete_used_input");
  confirm->button("Delete")->click();
  ASSERT_TRUE(waitUntil([&] { return !inputNames(*config).contains("oil"); }));

  // The controller page reports it; its link leads to the row, where another input is chosen.
  app->router->go(routes::controllers);
  ControllerPage* controllers = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    controllers = app->window->findChild<ControllerPage*>();
    return controllers && controllers->treeView() && controllers->treeView()->invalidPanel();
  }));
  ControllerTreeView* view = controllers->treeView();
  // Clicking the panel header shows its rows. Clicking the row then focuses the field with key
  // "0:0,2,0".
  view->invalidPanel()->findChild<QToolButton*>("invalidPanelHeader")->click();
  ASSERT_TRUE(waitUntil([&] { return view->invalidPanel() && view->invalidPanel()->findChild<InvalidAssignmentRow*>(); }));
  view->invalidPanel()->findChild<InvalidAssignmentRow*>()->click();
  ASSERT_TRUE(waitUntil([&] { return view->focusedKey() == QString("0:0,2,0") && view->rowFor("0:0,2,0"); }));
  shot("controller_finding");
  auto* editor = view->rowFor("0:0,2,0")->findChild<ParamEditor*>();
  ASSERT_NE(editor, nullptr);
  // The flyout's model is searched for "Coolant". The row is scrolled into view before it is
  // clicked at its visual centre.
  QTest::mouseClick(editor->flyout()->button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->flyout()->flyout()));
  auto* model = editor->flyout()->model();
  bool chosen = false;
  for (int row = 0; row < model->rowCount() && !chosen; ++row)
    if (model->data(model->index(row), Qt::DisplayRole).toString() == "Coolant") {
      auto* list = editor->flyout()->listView();
      list->scrollTo(model->index(row));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(row)).center());
      chosen = true;
    }
  ASSERT_TRUE(chosen);
  // `turbine` still points into `config`, so the choice can be checked there. The invalid panel
  // goes away once no assignment is invalid.
  ASSERT_TRUE(waitUntil([&] { return turbine->deviceValue() && turbine->deviceValue()->itemName() == "Coolant"; }));
  ASSERT_TRUE(waitUntil([&] { return controllers->treeView() && !controllers->treeView()->invalidPanel(); }))
      << "nothing left to report";
  shot("reassigned");

  // On the unit: the preset, the group's inputs, no "oil", the parameter on its new input.
  auto back = writeAndReadBack(config);
  ASSERT_TRUE(back);
  const QStringList names = inputNames(*back);
  EXPECT_FALSE(names.contains("oil"));
  // `contains` compares case-sensitively, so "Oil" from the import cannot match the deleted "oil".
  for (const char* name : {"Speed", "Coolant", "Flags", "Oil"}) EXPECT_TRUE(names.contains(name)) << name;
  bool presetBack = false;
  for (const auto& d : back->ioDeviceModel().devices())
    if (auto* p = dynamic_cast<CanbusPresetJson*>(d.get())) presetBack = presetBack || p->type == preset->type;
  EXPECT_TRUE(presetBack);
  ASSERT_EQ(back->controllerFactory().controllers().size(), 1u);
  // The same path 0, 2, 0 reaches the Turbine speed field in the unit's copy.
  ControllerParameters* turbineBack = back->controllerFactory().controllers().front()->parameters()->child(0)->child(2)->child(0);
  ASSERT_TRUE(turbineBack->deviceValue());
  EXPECT_EQ(turbineBack->deviceValue()->itemName(), "Coolant");
}

}  // namespace
}  // namespace oskro
