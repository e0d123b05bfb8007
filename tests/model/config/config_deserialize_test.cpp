/*
 * Checks how configuration objects are built and how configuration states describe themselves.
 * empty() and apply() are compared on which models they share with their controller factory. Each
 * ConfigurationState variant is run through its text form, the ConfigurationStateX queries,
 * maybeMap and equality.
 */
#include <gtest/gtest.h>

#include "model/config/configuration_state.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/map_list_model.h"
#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"

namespace oskro {
namespace {

TEST(ConfigDeserializeTest, EmptyHasTheTestDeviceTypeAndSeparateControllerMaps) {
  const auto config = ConfigDeserialize::empty();
  EXPECT_EQ(config->deviceType.deviceId, 1);
  EXPECT_EQ(config->deviceType.deviceName, "test");
  EXPECT_EQ(config->deviceType.pattern, "Test Device");
  EXPECT_TRUE(config->deviceType.connectors.isEmpty());
  EXPECT_FALSE(config->loadedFromDevice);
  EXPECT_EQ(config->transmissionConfigData, nullptr);
  // The factory's map list model is a different object from the configuration's own, while the IO
  // device model on the next line is the very same object.
  EXPECT_NE(&config->controllerFactory().mapListModel(), &config->mapListModel());
  EXPECT_EQ(&config->controllerFactory().ioDeviceModel(), &config->ioDeviceModel());
  EXPECT_FALSE(config->hasReadProblems());
}

TEST(ConfigDeserializeTest, ApplyKeepsTheControllerFactoryAndStartsAnEmptyModel) {
  const auto base = ConfigDeserialize::empty();
  ConfigDeviceType type;
  type.deviceId = 4;
  type.deviceName = QStringLiteral("ZOZ");
  auto transmission = std::make_shared<config::ConfigData>();
  // The factory is taken from the base configuration's parts(), so the applied configuration wraps
  // that same factory object while getting a new IO device model.
  const auto applied = ConfigDeserialize::apply(type, base->parts().controllerFactory, transmission);
  EXPECT_EQ(&applied->controllerFactory(), &base->controllerFactory());
  EXPECT_NE(&applied->ioDeviceModel(), &base->ioDeviceModel());
  EXPECT_EQ(applied->deviceType, type);
  EXPECT_EQ(applied->transmissionConfigData, transmission);
  EXPECT_FALSE(applied->loadedFromDevice);
}

TEST(ConfigurationStateTest, QuestionsAndTextsPerState) {
  const auto loadedConfig = ConfigDeserialize::empty();
  // With the flag set, the loaded state at index 3 is the only one for which isLoadedFromDevice is
  // expected to be true.
  loadedConfig->loadedFromDevice = true;
  const ConfigurationState states[] = {ConfigurationInitial{}, ConfigurationLoading{},
                                       ConfigurationError{QStringLiteral("boom")},
                                       ConfigurationLoaded{loadedConfig, QStringLiteral("Unit")}};
  const char* texts[] = {"ConfigurationState.initial()", "ConfigurationState.loading()",
                         "ConfigurationState.error(message: boom)",
                         "ConfigurationState.loaded(device: Instance of 'ConfigDeserialize', configName: Unit)"};
  // Index 3 is the only loaded state, so each helper must give its loaded answer there and its
  // fallback (false, nullptr, "none") for the other three.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(toString(states[i]), texts[i]);
    const bool loaded = i == 3;
    EXPECT_EQ(ConfigurationStateX::isReady(states[i]), loaded);
    EXPECT_EQ(ConfigurationStateX::isLoadedFromDevice(states[i]), loaded);
    EXPECT_EQ(ConfigurationStateX::config(states[i]), loaded ? loadedConfig : nullptr);
    // maybeMap runs the first lambda only for ConfigurationLoaded and the fallback lambda for
    // every other variant.
    EXPECT_EQ(maybeMap(states[i], [](const ConfigurationLoaded& l) { return l.configName; },
                       [] { return QStringLiteral("none"); }),
              loaded ? QStringLiteral("Unit") : QStringLiteral("none"));
  }
  // Loaded states are equal only for the same configuration object.
  EXPECT_EQ(states[3], (ConfigurationState{ConfigurationLoaded{loadedConfig, QStringLiteral("Unit")}}));
  EXPECT_NE(states[3], (ConfigurationState{ConfigurationLoaded{ConfigDeserialize::empty(), QStringLiteral("Unit")}}));
}

}  // namespace
}  // namespace oskro
