#include "core/utils/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace oskro {
namespace {

TEST(DoubleText, ShortestTextThatReadsBackTheSameDouble) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {12.0, "12.0"},
      {0.5, "0.5"},
      {-3.5, "-3.5"},
      {150.5, "150.5"},
      {0.1, "0.1"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {-1.5e-7, "-1.5e-7"},
      {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},
      {1.25e300, "1.25e+300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  // The expected text labels each failure so the failing row is named.
  for (const auto& c : cases) EXPECT_EQ(doubleText(c.value).toStdString(), c.text) << c.text;
}

TEST(DoubleText, EveryFiniteTextReadsBack) {
  for (double v : {1.0 / 3.0, 2.0 / 3.0 * 1e-9, 123456.789e15, -9.87654321e-5, 1e-300, 1.7976931348623157e308}) {
    bool ok = false;
    EXPECT_EQ(doubleText(v).toDouble(&ok), v) << doubleText(v).toStdString();
    EXPECT_TRUE(ok);
  }
}

}  // namespace
}  // namespace oskro
