// The I/O settings page end to end in the real window against the simulated unit:
// download, add an analog input and a CAN signal input, delete an output, write, and
// read the configuration back from the unit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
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
#include "features/io_settings/presentation/add_device_dialog.h"
#include "features/io_settings/presentation/delete_confirmation_dialog.h"
#include "features/io_settings/presentation/io_settings_screen.h"
#include "features/parameter_tree/presentation/parameter_tree.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_serializer.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_frames.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_signal_input.h"
#include "model/kinds/pwm_output.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/service_registration.h"
#include "shell/presentation/app_shell.h"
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

constexpr auto kSerial = "ZOZ1";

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

template <class T>
T* topLevel() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  return nullptr;
}

class IoSettingsWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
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
  void TearDown() override {
    app.reset();
    test::runTask(configureSerialPort(nullptr));
    test::resetApplicationState();
    platform::setStandardFolders(nullptr);
    appTheme().setMode(ThemeMode::dark);
  }
  ConfigurationCubit& configuration() { return *dynamic_cast<ConfigurationCubit*>(app->holders->configurationStatus()); }
  std::shared_ptr<ConfigDeserialize> loaded() { return ConfigurationStateX::config(configuration().state()); }
  IoSettingsScreen* page() { return app->window->findChild<IoSettingsScreen*>(); }
  void shot(const QString& name) {
    QTest::qWait(30);
    EXPECT_FALSE(test::saveScreenshot(app->window.get(), "io_settings_window_" + name).isEmpty());
  }

  timing::ScaleGuard fast{0.05};
  QTemporaryDir dir;
  SimulatedUnit unit;
  std::shared_ptr<test::SimulatedPortEnumerator> enumerator = std::make_shared<test::SimulatedPortEnumerator>();
  std::unique_ptr<Application> app;
};

TEST_F(IoSettingsWindow, AddDeleteWriteAndReadBack) {
  enumerator->plugUnit(unit, {unit.portName(), "USB serial", unit.identity().vendorId, unit.identity().productId,
                              kSerial, "Unit", "Maker"});
  SerialDeviceCubit& serial = app->holders->serialDeviceCubit();
  ASSERT_TRUE(waitUntil([&] { return !serial.deviceList().empty(); }));
  serial.connectById(kSerial);
  ContentDialog* offer = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (offer = test::openContentDialog("Donwload config?")) != nullptr; }));
  offer->button("Download")->click();
  ASSERT_TRUE(waitUntil([&] { return loaded() != nullptr; }, 10000));
  std::shared_ptr<ConfigDeserialize> config = loaded();

  app->router->go(routes::ioSettings);
  ASSERT_TRUE(waitUntil([&] { return page() && !page()->deviceTree()->tabs().isEmpty(); }));
  DeviceTreeView* tree = page()->deviceTree();
  shot("inputs_dark");
  appTheme().setMode(ThemeMode::light);
  tree->rebuild();
  shot("inputs_light");
  appTheme().setMode(ThemeMode::dark);

  // An analog input, as the dialog offers it first.
  tree->addButton()->click();
  AddDeviceDialog* add = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (add = topLevel<AddDeviceDialog>()) != nullptr; }));
  add->aliasBox()->setText("pressure");
  emit add->aliasBox()->textEdited("pressure");
  add->button("Save")->click();
  ASSERT_TRUE(waitUntil([&] { return config->ioDeviceModel().inputDevices().size() == 2; }));

  // A CAN signal input.
  ASSERT_TRUE(waitUntil([&] { return tree->addButton() != nullptr && !topLevel<AddDeviceDialog>(); }));
  tree->addButton()->click();
  ASSERT_TRUE(waitUntil([&] { return (add = topLevel<AddDeviceDialog>()) != nullptr; }));
  const int can = add->kindCombo()->findText("CAN Bus Signal Input");
  add->kindCombo()->setCurrentIndex(can);
  emit add->kindCombo()->activated(can);
  add->aliasBox()->setText("wheel");
  emit add->aliasBox()->textEdited("wheel");
  add->button("Save")->click();
  ASSERT_TRUE(waitUntil([&] { return config->ioDeviceModel().inputDevices().size() == 3; }));
  ASSERT_TRUE(waitUntil([&] { return tree->treeView() && tree->treeView()->items().size() == 3; }));
  shot("added");

  // Delete the spare output from its tab.
  QTest::mouseClick(tree->tabs().at(1), Qt::LeftButton);
  IODevice* spare = config->ioDeviceModel().outputDevices().front();
  ASSERT_TRUE(waitUntil([&] { return tree->treeView() && tree->treeView()->rowFor(spare->deviceParameter()); }));
  QTest::mouseClick(tree->treeView()->rowFor(spare->deviceParameter())->findChild<CircleDeleteButton*>(), Qt::LeftButton);
  DeleteConfirmationDialog* confirm = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (confirm = topLevel<DeleteConfirmationDialog>()) != nullptr; }));
  EXPECT_EQ(confirm->title(), "Delete PWM Output - spare?");
  confirm->button("Delete")->click();
  ASSERT_TRUE(waitUntil([&] { return config->ioDeviceModel().outputDevices().empty(); }));

  // Write, then read back what the unit holds.
  ASSERT_TRUE(awaitSync(app->holders->deviceConfigurationCubit().writeConfiguration(config)));
  const auto bytes = awaitSync(app->holders->deviceConfigurationCubit().readConfiguration(true));
  ASSERT_TRUE(bytes.has_value());
  awaitSync(configuration().parseConfig(*bytes, QString(kSerial), "back", true));
  auto back = loaded();
  ASSERT_TRUE(back);
  QStringList names;
  for (IDevice* d : back->ioDeviceModel().inputDevices()) names << d->itemName();
  EXPECT_EQ(names, QStringList({"oil", "pressure", "wheel"}));
  EXPECT_TRUE(back->ioDeviceModel().outputDevices().empty());
  auto* wheel = dynamic_cast<CanbusSignalInput*>(back->ioDeviceModel().inputDevices().back());
  ASSERT_NE(wheel, nullptr);
  EXPECT_TRUE(back->canbusFactory().inputFrames->contains(wheel)) << "the CAN input is in its network's frame list";
}

}  // namespace
}  // namespace oskro
