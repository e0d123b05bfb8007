/*
 * Tests for FirmwareVersionModel, which turns the three numbers from a unit's firmware id into
 * version text of the form major.minor.patch, with a test- prefix and a b suffix set by two flag
 * bits.
 */
#include "model/firmware_version_model.h"

#include <gtest/gtest.h>

#include "device_id.pb.h"

namespace oskro {
namespace {

TEST(FirmwareVersionModel, PrintsTheVersionText) {
  struct Case {
    quint32 flags, majorMinor, patch;
    const char* text;
  };
  // 0x2000 adds test-, 0x1000 adds b; major and minor are the two low bytes of majorMinor and
  // patch is bits 8 to 15 of patch, so 0xFFFF0A0B gives 10.11 and 0xFFFF0CEE gives 12.
  const Case cases[] = {
      {0, 0x0102, 0x0300, "1.2.3"},
      {0x3000, 0x0102, 0x0300, "test-1.2.3b"},
      {0x2000, 0x0102, 0x0300, "test-1.2.3"},
      {0x1000, 0x0102, 0x0300, "1.2.3b"},
      // Only the two flag bits and the named bytes count.
      {0xCFFF, 0x0102, 0x03FF, "1.2.3"},
      {0xFFFFFFFF, 0xFFFF0A0B, 0xFFFF0CEE, "test-10.11.12b"},
      {0, 0xFFFF, 0xFF00, "255.255.255"},
      {0, 0, 0, "0.0.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ((FirmwareVersionModel{c.flags, c.majorMinor, c.patch}.toString()), c.text)
        << std::hex << c.flags << " " << c.majorMinor << " " << c.patch;
  }
}

TEST(FirmwareVersionModel, FilledFromTheUnitsAnswer) {
  // The units answer carries the flags in buildversion, major and minor in majorversion and patch
  // in minorversion, as the expected model shows.
  cmd::FirmwareId id;
  id.set_majorversion(0x0304);
  id.set_minorversion(0x0500);
  id.set_buildversion(0x2000);
  const auto version = FirmwareVersionModel::fromFirmwareId(id);
  EXPECT_EQ(version, (FirmwareVersionModel{0x2000, 0x0304, 0x0500}));
  EXPECT_EQ(version.toString(), "test-3.4.5");
}

}  // namespace
}  // namespace oskro
