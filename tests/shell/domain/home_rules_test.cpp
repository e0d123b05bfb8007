// The device-type pictures of the picker and the names a window drop takes.

#include <gtest/gtest.h>

#include "shell/domain/home_rules.h"

namespace oskro {
namespace {

TEST(DeviceTypePicture, ZozWinsThenTheCanWordsThenNone) {
  const struct {
    const char* name;
    const char* pattern;
    const char* expected;  // empty: the generic icon
  } cases[] = {
      {"ZOZ TCU", "^ZOZ", "assets/images/devices/zoz.png"},
      {"Gearbox", "^zOz[0-9]+", "assets/images/devices/zoz.png"},  // any letter case, in the pattern
      {"DUV ZOZ combo", "", "assets/images/devices/zoz.png"},      // both words: zoz wins
      {"DAV I/O CAN", "^DAV", ""},  // "i/o can" is not "io can", "dav" is not "duv"
      {"IO CAN box", "^X", "assets/images/devices/duv.png"},
      {"IOCAN", "", "assets/images/devices/duv.png"},
      {"CANbus Gateway", "", "assets/images/devices/duv.png"},
      {"CAN Bus Gateway", "", "assets/images/devices/duv.png"},
      {"Unit", "^duv", "assets/images/devices/duv.png"},
      {"Bare unit", "", ""},
      {"CAN gateway", "^G", ""},
  };
  for (const auto& c : cases) {
    ConfigDeviceType type;
    type.deviceName = c.name;
    type.pattern = c.pattern;
    const auto path = deviceTypeAssetPath(type);
    if (QString(c.expected).isEmpty()) {
      EXPECT_FALSE(path) << c.name;
    } else {
      ASSERT_TRUE(path) << c.name;
      EXPECT_EQ(*path, c.expected) << c.name;
    }
  }
}

TEST(GlobalDropName, SupportedSuffixesInAnyCaseAndTheLastPieceAsExtension) {
  const struct {
    const char* name;
    bool supported;
    const char* extension;
  } cases[] = {
      {"b.conf", true, "conf"},      {"SETUP.CONF", true, "conf"},   {"setup.Zoz", true, "zoz"},
      {"unit.gcub", true, "gcub"},   {"bus.candump", true, "candump"}, {"x.conf.log", true, "log"},
      {"notes.txt", false, "txt"},   {"table.csv", false, "csv"},    {"conf", false, "conf"},
      {".log", true, "log"},         {"og", false, "og"},            {"Dropped file", false, "dropped file"},
      {"archive.conf.bak", false, "bak"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isSupportedGlobalDropName(c.name), c.supported) << c.name;
    EXPECT_EQ(droppedFileExtension(c.name), c.extension) << c.name;
  }
}

}  // namespace
}  // namespace oskro
