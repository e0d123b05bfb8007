/*
 * Tests for the number conversions used when writing settings: truncation of doubles to integers
 * after floating-point noise is snapped, exact round trips of scaled values and voltage counts,
 * and range checks that throw DeviceConfigError for values that cannot be stored.
 */
#include "model/conversions.h"

#include <gtest/gtest.h>

#include <limits>

#include "model/io_device.h"

namespace oskro {
namespace {

using namespace conversion;

// Products such as 4.35 * 100 land just below the intended integer; the snap lifts them to it
// before truncation, while a real fraction like 999999.9999 or 0.9999999 is still cut toward zero.
TEST(Conversions, TruncatesTowardZeroAfterSnappingFloatingNoise) {
  struct Case {
    double value;
    qint64 expected;
  };
  const Case cases[] = {
      {4.35 * 100, 435},        // 434.99999999999994
      {0.29 * 100, 29},         // 28.999999999999996
      {1.1 * 3, 3},             // 3.3000000000000003
      {-0.019 * 100, -1},       // -1.9: toward zero
      {-2.7, -2},
      {2.7, 2},
      {4.999 * 1024 / 5, 1023}, // truncated, not rounded
      {999999.9999, 999999},    // a typed fraction is not noise
      {-0.0, 0},
      {0.9999999, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(truncateToInt(c.value), c.expected) << c.value;
}

TEST(Conversions, StoredValuesReadAndWriteBackUnchanged) {
  // Every stored integer from -20000 to 20000, divided by the scaling and scaled back, must give
  // the same integer, including the scaling 3 whose quotients never end.
  for (double scaling : {10.0, 100.0, 1000.0, 3.0}) {
    for (qint64 stored = -20000; stored <= 20000; ++stored) {
      const double shown = static_cast<double>(stored) / scaling;
      ASSERT_EQ(scaleToInt(shown, scaling), stored) << "scaling " << scaling;
    }
  }
  // Voltage counts of every range read back to the same count.
  for (double scale : {5.0, 12.0, 1024.0})
    for (qint64 counts = 0; counts <= 4096; ++counts)
      ASSERT_EQ(voltsToCounts(countsToVolts(counts, scale), scale), counts) << "scale " << scale;
}

TEST(Conversions, VoltageCountsFollowTheRange) {
  // Each case fits counts = volts * 1024 / scale: 2.5 * 1024 / 5 = 512, 6 * 1024 / 12 = 512, and
  // 1000 * 5 / 1024 = 4.8828125 the other way.
  EXPECT_EQ(voltsToCounts(2.5, 5), 512);
  EXPECT_EQ(voltsToCounts(6.0, 12), 512);
  EXPECT_EQ(voltsToCounts(300.0, 1024), 300);
  EXPECT_EQ(countsToVolts(1000, 5), 4.8828125);
}

TEST(Conversions, NumbersThatCannotBeWrittenFail) {
  EXPECT_THROW(truncateToInt(std::numeric_limits<double>::quiet_NaN()), DeviceConfigError);
  EXPECT_THROW(truncateToInt(std::numeric_limits<double>::infinity()), DeviceConfigError);
  // 1e300 is far beyond the 64-bit integer range, so it fails like NaN and infinity.
  EXPECT_THROW(truncateToInt(1e300), DeviceConfigError);
  // toInt32 accepts exactly -2147483648 to 2147483647 and toUInt32 exactly 0 to 4294967295; one
  // past either end throws.
  EXPECT_THROW(toInt32(2147483648LL, "f"), DeviceConfigError);
  EXPECT_THROW(toInt32(-2147483649LL, "f"), DeviceConfigError);
  EXPECT_EQ(toInt32(-2147483648LL, "f"), std::numeric_limits<qint32>::min());
  EXPECT_THROW(toUInt32(-1, "f"), DeviceConfigError);
  EXPECT_THROW(toUInt32(4294967296LL, "f"), DeviceConfigError);
  EXPECT_EQ(toUInt32(4294967295LL, "f"), 4294967295U);
}

}  // namespace
}  // namespace oskro
