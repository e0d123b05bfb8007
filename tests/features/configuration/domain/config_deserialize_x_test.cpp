/*
 * Checks that ConfigDeserializeX::isZOZ is true only when the device-type pattern begins with the
 * exact, case-sensitive text "ZOZ".
 */
#include <gtest/gtest.h>

#include "features/configuration/domain/config_deserialize_x.h"
#include "model/config/config_deserialize.h"

using namespace oskro;

TEST(ConfigDeserializeX, ZozDeviceTypeByThePatternsBeginning) {
  const struct {
    const char* pattern;
    bool zoz;
  } cases[] = {{"ZOZ", true}, {"ZOZ[0-9]+", true}, {"DUV.*", false}, {"zoz.*", false}, {" ZOZ", false}, {"", false}};
  // One configuration is reused; each case only replaces its pattern.
  auto config = ConfigDeserialize::empty();
  for (const auto& c : cases) {
    config->deviceType.pattern = c.pattern;
    EXPECT_EQ(ConfigDeserializeX::isZOZ(*config), c.zoz) << c.pattern;
  }
}
