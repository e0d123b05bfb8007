#pragma once

// The real application window against a simulated unit streaming changing live values, with a
// configuration whose shipped transmission controller binds the capture names to the unit's
// inputs. Shared by the end-to-end tests of the live views.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>

#include "components/controls/info_bar.h"
#include "components/window/app_window.h"
#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "core/storage/app_config_store.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "features/live_data/presentation/transmission_status_bar.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_serializer.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/controller_parameters.h"
#include "model/controllers/json_controller.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/service_registration.h"
#include "shell/presentation/app_shell.h"
#include "shell/presentation/my_home_page.h"
#include "support/app_test_support.h"
#include "support/await_sync.h"
#include "core/storage/database_helper.h"
#include "support/reference_db.h"
#include "support/screenshot.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro::test {

inline constexpr auto kLiveSerial = "ZOZ7";
inline constexpr auto kLiveName = "ZOZ7 Device";

// The inputs the controller's parameters are bound to, in this order.
inline const QStringList& boundCaptures() {
  static const QStringList names = {"Engine RPM", "Engine torque", "Pedal position", "Brake", "Clutch by wire",
                                    "Transmission temperature"};
  return names;
}

// A configuration with one analog input per bound capture and two spare ones, and the shipped
// "ZOZ 8-speed automatic" controller binding the captures to them (rev limiter 6800).
inline QByteArray liveConfigurationBlob() {
  auto config = ConfigDeserialize::empty();
  std::vector<IODevice*> inputs;
  for (int i = 0; i < boundCaptures().size() + 2; ++i) {
    auto input = std::make_unique<AnalogInput>(i + 1);
    // The channels are named after what they carry ("ENGINE RPM"), as engineers name them.
    if (i < boundCaptures().size()) input->setItemName(QString(boundCaptures()[i]).replace(' ', '_'));
    inputs.push_back(input.get());
    config->ioDeviceModel().addDevice(std::move(input));
  }
  runTask(config->controllerFactory().createController("ZOZ 8-speed automatic"));
  if (config->controllerFactory().controllerList().empty()) return {};
  auto* controller = dynamic_cast<ControllerBase*>(config->controllerFactory().controllerList().front());
  for (ControllerParameters* p : controller->getLeafParametersFromRoots()) {
    const int bound = boundCaptures().indexOf(p->name());
    if (bound >= 0) p->setValue(DeviceRef(inputs[std::size_t(bound)]));
    if (p->name() == "Rev limiter") p->setValue(qint64(6800));
  }
  return ConfigSerializer(*config).encrypt();
}

class LiveWindow : public ::testing::TestWithParam<ThemeMode> {
 protected:
  static void SetUpTestSuite() { installAppLook(); }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    resetApplicationState();
    ASSERT_TRUE(storeLoggedIn(QDir(dir.path())));
    enumerator = std::make_shared<SimulatedPortEnumerator>();
    unit = std::make_unique<SimulatedUnit>();
    const QString db = dir.filePath("shipped.db");
    ASSERT_TRUE(buildShippedDatabase(db));
    DatabaseHelper::setShippedDatabasePath(db);
  }
  void TearDown() override {
    app.reset();
    runTask(configureSerialPort(nullptr));
    resetApplicationState();
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath({});
    platform::setStandardFolders(nullptr);
    appTheme().setMode(ThemeMode::dark);
  }

  // Starts the window with the configuration loaded as read from this unit earlier, connects
  // the unit holding the same one and waits until live data flows.
  void startConnected(AppConfig settings = {}) {
    StartOptions options;
    auto enumerator = this->enumerator;
    options.holders.serialDevice = [enumerator] {
      return std::make_unique<SerialDeviceCubit>(enumerator, &configureSerialPort);
    };
    app = awaitSync(startApplication(std::move(options)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window.get()));
    app->window->resize(1400, 860);
    blob = liveConfigurationBlob();
    ASSERT_FALSE(blob.isEmpty());
    unit->setSegment(0, blob);
    settings.themeModeIndex = int(GetParam());  // the look stays when the settings are saved again
    runTask(AppConfigStore::save(settings));
    appTheme().setMode(GetParam());
    awaitSync(configuration().parseConfig(blob, QString(kLiveSerial), kLiveName, true));
    ASSERT_TRUE(ConfigurationStateX::isReady(configuration().state()));
    enumerator->plugUnit(*unit, {unit->portName(), "USB serial", unit->identity().vendorId,
                                 unit->identity().productId, kLiveSerial, "Unit", "Maker"});
    ASSERT_TRUE(waitUntil([&] { return !serial().deviceList().empty(); }));
    serial().connectById(kLiveSerial);
    ASSERT_TRUE(waitUntil([&] { return unit->loggerRunning(); }, 8000)) << "acquisition started";
    appTheme().setMode(GetParam());
  }
  // The unit's channel the controller binds to the capture.
  int channelOf(const QString& capture) {
    TransmissionStatusBar* b = bar();
    if (!b) return -1;
    for (const auto& c : b->resolvedCaptureChannels())
      if (c.name == capture) return c.channelId;
    return -1;
  }
  // Values that change over time: RPM, torque, speed and the clutches sweep, gears and the
  // pedal step, the brake goes on and off.
  void streamChangingValues() {
    const std::map<QString, std::function<int(std::uint32_t)>> values = {
        {"Engine RPM", SimulatedUnit::loggerSweep(800, 6900, 60)},
        {"Engine torque", SimulatedUnit::loggerSweep(50, 600, 40)},
        {"Pedal position", SimulatedUnit::loggerSteps({0, 256, 512, 1023}, 10)},
        {"Brake", SimulatedUnit::loggerSteps({0, 1}, 15)},
        {"Clutch by wire", SimulatedUnit::loggerSweep(0, 1024, 30)},
        {"Transmission temperature", SimulatedUnit::loggerSweep(60, 110, 80)},
        {"Current gear", SimulatedUnit::loggerSteps({1, 2, 3, 4, 5, 6}, 12)},
        {"Gearbox mode", SimulatedUnit::loggerSteps({3}, 1)},
        {"Takeup status", SimulatedUnit::loggerSteps({7}, 1)},
        {"Vechicle speed", SimulatedUnit::loggerSweep(0, 180, 70)},
        {"Clutch pressure A", SimulatedUnit::loggerSweep(200, 1800, 50)},
        {"Clutch pressure B", SimulatedUnit::loggerSweep(1800, 200, 50)},
    };
    for (const auto& [capture, value] : values)
      if (const int channel = channelOf(capture); channel >= 0)
        unit->setLoggerValueFunction(std::uint32_t(channel), value);
  }

  TransmissionStatusBar* bar() const { return app->window->findChild<TransmissionStatusBar*>(); }
  MyHomePage* home() const { return app->shell ? app->shell->homePage() : nullptr; }
  SerialDeviceCubit& serial() { return app->holders->serialDeviceCubit(); }
  ConfigurationCubit& configuration() { return *app->holders->configurationCubit(); }
  DeviceLiveDataBloc& liveData() { return app->holders->deviceLiveDataBloc(); }
  LiveDataAlertCubit& alerts() { return app->holders->liveDataAlertCubit(); }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }

  // The main window with its open dialogs drawn over it, as the user sees it.
  void shot(const QString& name) {
    QTest::qWait(400);  // animations end
    EXPECT_FALSE(saveWindowScreenshot(app->window.get(), name + "_" + look()).isEmpty());
  }

  timing::ScaleGuard fast{0.05};
  QTemporaryDir dir;
  std::shared_ptr<SimulatedPortEnumerator> enumerator;
  std::unique_ptr<SimulatedUnit> unit;
  std::unique_ptr<Application> app;
  QByteArray blob;
};

}  // namespace oskro::test
