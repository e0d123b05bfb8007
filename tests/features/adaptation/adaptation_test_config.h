#pragma once

// A configuration of the shipped 8-speed controller whose engine speed, brake and adaptation
// gear are bound to logged devices, for the adaptation tests.

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "core/storage/database_helper.h"
#include "support/reference_db.h"

#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/json_controller.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/splitter_output.h"

namespace oskro::test {

// The reference database built from the repository's schema and seed, used by a whole test
// suite: install() in SetUpTestSuite, remove() in TearDownTestSuite.
struct SuiteReferenceDatabase {
  static inline QTemporaryDir* folder = nullptr;
  static bool install() {
    folder = new QTemporaryDir;
    if (!buildShippedDatabase(folder->filePath("data.db"))) return false;
    use();
    return true;
  }
  // Points the database helper at it again (after something else moved it).
  static void use() {
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath(folder->filePath("data.db"));
  }
  static void remove() {
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath({});
    delete folder;
    folder = nullptr;
  }
};

struct AdaptationConfigOptions {
  bool brake = true;                    // "Brake" bound to a digital input
  bool torqueFromRpmDevice = false;     // "Engine torque" bound to the engine speed's device
  std::optional<qint64> torqueMethod;   // value of "Torque calculation method"
  bool numbered = true;                 // logger channels 11 (RPM), 12 (brake), splitters from 20
};

inline ControllerParameters* leafNamed(const JsonController& controller, const QString& name) {
  for (ControllerParameters* leaf : controller.getLeafParametersFromRoots())
    if (leaf->name() == name) return leaf;
  return nullptr;
}

// Needs the reference database (controller type 1 is "ZOZ 8-speed automatic").
inline QCoro::Task<std::shared_ptr<ConfigDeserialize>> buildAdaptationConfig(AdaptationConfigOptions options = {}) {
  auto config = ConfigDeserialize::empty();
  auto* rpm = config->ioDeviceModel().addDevice(std::make_unique<AnalogInput>(1));
  auto* brake = config->ioDeviceModel().addDevice(std::make_unique<DigitalInput>(2));
  co_await config->controllerFactory().createControllerByType(1);
  auto& controllers = config->controllerFactory().controllers();
  if (controllers.empty()) co_return config;
  JsonController& controller = *controllers.front();
  leafNamed(controller, QStringLiteral("Engine RPM"))->setValue(DeviceRef(rpm));
  if (options.brake) leafNamed(controller, QStringLiteral("Brake"))->setValue(DeviceRef(brake));
  if (options.torqueFromRpmDevice) leafNamed(controller, QStringLiteral("Engine torque"))->setValue(DeviceRef(rpm));
  if (options.torqueMethod)
    leafNamed(controller, QStringLiteral("Torque calculation method"))->setValue(*options.torqueMethod);
  if (options.numbered) {
    rpm->dataloggerId = 11;
    brake->dataloggerId = 12;
    qint64 channel = 20;
    for (const auto& splitter : config->ioDeviceModel().splitterOutputs()) splitter->dataloggerId = channel++;
  }
  co_return config;
}

}  // namespace oskro::test
