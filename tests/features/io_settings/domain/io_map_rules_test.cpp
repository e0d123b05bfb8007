// The arithmetic of the I/O map editor: display units, shown texts, normalising, inserting
// and removing points, and re-sampling the outputs over new breakpoints.

#include <gtest/gtest.h>

#include "features/io_settings/domain/io_map_rules.h"

namespace oskro::io_map {
namespace {

// The display scale is 1024 raw to 100 display, a factor of 10.24; 5 raw is 0.488, shown rounded
// as "0.5".
TEST(IoMapRules, DisplayUnitsAndShownTexts) {
  struct Case {
    qint64 raw;
    QString shown;
  };
  for (const Case& c : std::vector<Case>{{1024, "100"}, {512, "50"}, {5, "0.5"}, {0, "0"}, {1280, "125"}, {-512, "-50"},
                                         {10, "1"}, {1, "0.1"}}) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(formatDisplayValue(rawToDisplay(c.raw)), c.shown);
  }
  struct Back {
    double display;
    qint64 raw;
  };
  // Halves away from zero: 0.5 x 10.24 = 5.12, 50 -> 512, -0.05 x 10.24 = -0.512.
  for (const Back& b : std::vector<Back>{{0.5, 5}, {50, 512}, {100, 1024}, {-0.05, -1}, {0.0488, 0}, {12.5, 128}}) {
    SCOPED_TRACE(b.display);
    EXPECT_EQ(displayToRaw(b.display), b.raw);
  }
  EXPECT_EQ(formatDisplayValue(12.0), "12");
  EXPECT_EQ(formatDisplayValue(12.5), "12.5");
  // -0.01 rounds to zero and is shown without a sign.
  EXPECT_EQ(formatDisplayValue(-0.01), "0") << "no negative zero";
  EXPECT_EQ(displayValues({}), QList<double>{0.0}) << "an empty list shows one 0";
}

TEST(IoMapRules, NormalisingRepeatsTheLastValue) {
  // Five outputs against three inputs: the inputs are padded with their last value, 300.
  Table t{{100, 200, 300}, {1, 2, 3, 4, 5}};
  normalize(t);
  EXPECT_EQ(t.inputs, (QList<qint64>{100, 200, 300, 300, 300}));
  EXPECT_EQ(t.outputs, (QList<qint64>{1, 2, 3, 4, 5}));
  Table onlyOutputs{{}, {7, 8}};
  normalize(onlyOutputs);
  // With no inputs to repeat, padding uses 0 up to the number of outputs.
  EXPECT_EQ(onlyOutputs.inputs, (QList<qint64>{0, 0}));
  EXPECT_TRUE(onlyOutputs.hasData());
  Table none;
  normalize(none);
  EXPECT_FALSE(none.hasData());
}

TEST(IoMapRules, CellsAreClampedLabelsAreNot) {
  Table t{{0, 512}, {0, 0}};
  // 120 display would be 1228.8 raw, so it is clamped to 1024; -3 is clamped to 0.
  setOutput(t, 1, 120);
  setOutput(t, 0, -3);
  EXPECT_EQ(t.outputs, (QList<qint64>{0, 1024})) << "outputs stay within 0..100";
  setInput(t, 1, 150);
  // 150 display times 10.24 gives 1536, which is kept even though it is above 100.
  EXPECT_EQ(t.inputs[1], 1536) << "an input label is taken as typed";
  setOutput(t, 5, 10);
  setInput(t, -1, 10);
  // Indexes 5 and -1 are outside both lists and change nothing.
  EXPECT_EQ(t, (Table{{0, 1536}, {0, 1024}})) << "outside the table: nothing";
}

TEST(IoMapRules, InsertingAPoint) {
  struct Case {
    const char* name;
    Table before;
    int index;
    Table after;
  };
  // A midpoint halves away from zero: (100 + 201) / 2 = 150.5 becomes 151, and -50.5 becomes -51.
  // Past the end, the last step repeats: 200 + 100 = 300 and 30 + 20 = 50.
  const std::vector<Case> cases{
      {"empty table", {}, 3, {{0}, {0}}},
      {"before the first", {{100, 200}, {10, 20}}, 0, {{100, 100, 200}, {10, 10, 20}}},
      {"midpoint, halves away from zero", {{100, 201}, {10, 21}}, 1, {{100, 151, 201}, {10, 16, 21}}},
      {"negative midpoint", {{-101, 0}, {0, 0}}, 1, {{-101, -51, 0}, {0, 0, 0}}},
      {"after the last: one more step", {{100, 200}, {10, 30}}, 2, {{100, 200, 300}, {10, 30, 50}}},
      {"after a single point: step 1", {{100}, {10}}, 1, {{100, 101}, {10, 11}}},
      {"index beyond the end is clamped", {{100, 200}, {10, 30}}, 9, {{100, 200, 300}, {10, 30, 50}}},
      {"negative index is clamped", {{100, 200}, {10, 30}}, -4, {{100, 100, 200}, {10, 10, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t = c.before;
    insertPoint(t, c.index);
    EXPECT_EQ(t, c.after);
  }
}

TEST(IoMapRules, RemovingAPoint) {
  struct Case {
    const char* name;
    Table before;
    int index;
    Table after;
  };
  // Removing the last point, or removing from a table with no outputs, leaves the single point (0,
  // 0).
  const std::vector<Case> cases{
      {"middle", {{1, 2, 3}, {4, 5, 6}}, 1, {{1, 3}, {4, 6}}},
      {"outside", {{1, 2}, {4, 5}}, 2, {{1, 2}, {4, 5}}},
      {"the last one leaves (0, 0)", {{7}, {9}}, 0, {{0}, {0}}},
      {"an empty list resets both", {{1, 2}, {}}, 0, {{0}, {0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t = c.before;
    removePoint(t, c.index);
    EXPECT_EQ(t, c.after);
  }
}

TEST(IoMapRules, ResamplingOverTheOldPoints) {
  const QList<qint64> xs{0, 512, 1024};
  const QList<qint64> ys{0, 100, 200};
  struct Case {
    qint64 x;
    qint64 y;
  };
  // Linear between points and rounded: 3 gives 3 x 100 / 512 = 0.59, so 1. Points outside the
  // range take the nearest end value.
  for (const Case& c : std::vector<Case>{{-50, 0}, {0, 0}, {256, 50}, {768, 150}, {1024, 200}, {2000, 200}, {1, 0}, {3, 1}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(interpolateOutput(c.x, xs, ys), c.y);
  }
  EXPECT_EQ(interpolateOutput(5, {}, {}), 0);
  EXPECT_EQ(interpolateOutput(5, {10}, {42}), 42);
  // With x repeated at 10, the first matching point's output, 1, is used.
  EXPECT_EQ(interpolateOutput(10, {0, 10, 10, 20}, {0, 1, 9, 20}), 1) << "the first point reaching x";
  // 15 lies between 10 and 20, but there is no third output, so 5, the last output, comes back.
  EXPECT_EQ(interpolateOutput(15, {0, 10, 20}, {0, 5}), 5) << "fewer outputs than inputs";

  Table t{xs, ys};
  // New breakpoints in display units: 25 becomes 256 raw, and the old points give 50 there.
  applyXAxisValues(t, {0, 25, 100});
  EXPECT_EQ(t, (Table{{0, 256, 1024}, {0, 50, 200}}));
  Table empty;
  applyXAxisValues(empty, {10, 20});
  // 10 and 20 display are 102.4 and 204.8 raw, which round to 102 and 205.
  EXPECT_EQ(empty, (Table{{102, 205}, {0, 0}})) << "without old points every output is 0";
}

// A crowded axis keeps the labels that fit; the ends are always labelled.
TEST(IoMapRules, AxisLabelsThinnedToTheGap) {
  struct Case {
    const char* what;
    QList<double> values;
    double gap;
    QList<double> shown;
  };
  // Twenty values from 0 to 95 in steps of 5.
  const QList<double> twenty = [] {
    QList<double> v;
    for (int i = 0; i < 20; ++i) v.append(i * 5.0);
    return v;
  }();
  for (const Case& c : std::vector<Case>{
           {"no gap: every distinct value, rising", {50, 0, 25, 25.0004, 100}, 0, {0, 25, 50, 100}},
           {"wide spacing keeps all", {0, 25, 50, 75, 100}, 20, {0, 25, 50, 75, 100}},
           {"every other value", twenty, 9, {0, 10, 20, 30, 40, 50, 60, 70, 80, 95}},
           {"the largest replaces a close one", {0, 10, 20, 25}, 10, {0, 10, 25}},
           {"only the ends", twenty, 200, {0, 95}},
           {"one value", {42, 42}, 10, {42}},
           {"none", {}, 10, {}},
           {"negative values", {-50, -49, 0, 1, 50}, 10, {-50, 0, 50}},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(spacedAxisValues(c.values, c.gap), c.shown);
  }
}

}  // namespace
}  // namespace oskro::io_map
