// The tuner page's arithmetic: inserted breakpoints and cells, the 3D step, the map's shape
// after an axis change, the header texts and the live value log.

#include "features/map_tuning/domain/tuner_page_math.h"

#include <gtest/gtest.h>

#include "model/controllers/map_data_table_model.h"

namespace oskro::tuner_page {
namespace {

using heatmap::IncrementType;

// Each test feeds hand-picked inputs to one of the tuner page's pure functions and compares exact
// results, mostly through case tables so that one loop covers every edge. The inputs cover empty
// axes and maps, equal neighbours, single entries, limits that clamp extrapolated values, ragged
// rows, repeated live lookups and keys pressed with and without Shift. No state is shared between
// tests: each builds its own axes, MapData or LiveMapValueLog.
TEST(TunerPageMath, InsertedBreakpoints) {
  // Each case gives an axis, an insertion index k and the expected row and column breakpoints; the
  // two differ only for equal neighbours and a one-entry axis.
  struct Case { QList<double> axis; int k; double row; double column; };
  const Case cases[] = {
      {{100, 200}, 0, 0, 0},         // before the first: extrapolated by the first spacing
      {{100, 200}, 1, 150, 150},     // between: the mean
      {{100, 200}, 2, 300, 300},     // after the last
      {{5, 5}, 1, 5, 5.5},           // equal neighbours: the column moves by half a unit
      {{5, 5}, 0, 4, 4},             // a flat spacing counts as 1
      {{7}, 0, 7, 6},
      {{7}, 1, 8, 8},
      {{}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(insertedRowBreakpoint(c.axis, c.k), c.row) << c.k;
    EXPECT_EQ(insertedColumnBreakpoint(c.axis, c.k), c.column) << c.k;
  }
}

TEST(TunerPageMath, InsertedCellsAreInterpolatedExtrapolatedAndLimited) {
  // The first column is flat at 5 and the second climbs by 2 per row, so index 0 gives 7-2=5,
  // index 1 the mean 8 and index 3 gives 11+2=13.
  const QList<QList<double>> rows{{5, 7}, {5, 9}, {5, 11}};
  // An extrapolated flat column is nudged by 0.001 (before the first row down, after the last row
  // up), while interpolating between equal values gives 5 unchanged.
  EXPECT_EQ(insertedRowCells(rows, 0, 2, 0, {}, {}), (QList<double>{5 - 0.001, 5}));
  EXPECT_EQ(insertedRowCells(rows, 1, 2, 0, {}, {}), (QList<double>{5, 8}));
  EXPECT_EQ(insertedRowCells(rows, 3, 2, 0, {}, {}), (QList<double>{5.001, 13}));
  // With no rows to work from, each of the 3 cells takes the fill value 42.
  EXPECT_EQ(insertedRowCells({}, 0, 3, 42, {}, {}), (QList<double>{42, 42, 42}));
  // A lone row has no spacing to extrapolate, so each cell is offset by 0.001.
  EXPECT_EQ(insertedRowCells({{3, 4}}, 1, 2, 0, {}, {}), (QList<double>{3.001, 4.001}));
  // Extrapolated past the limits: held at them, so the saved map stays within its range.
  EXPECT_EQ(insertedRowCells(rows, 3, 2, 0, 0, 12), (QList<double>{5.001, 12}));
  // The first column extrapolates to 0-10=-10 and is held at the lower limit 0; the flat second
  // column steps down to 0.999.
  EXPECT_EQ(insertedRowCells({{0, 1}, {10, 1}}, 0, 2, 0, 0, 12), (QList<double>{0, 0.999}));

  // A row's cells extrapolate past the last column by the last spacing (7+2=9), take the mean
  // between neighbours (6) and extrapolate before the first (5-2=3).
  EXPECT_EQ(insertedColumnCell({5, 7}, 2, 2, {}, {}), 9);
  EXPECT_EQ(insertedColumnCell({5, 5}, 2, 2, {}, {}), 5.001);
  EXPECT_EQ(insertedColumnCell({5, 7}, 1, 2, {}, {}), 6);
  EXPECT_EQ(insertedColumnCell({5, 7}, 0, 2, {}, {}), 3);
  EXPECT_EQ(insertedColumnCell({5}, 1, 1, {}, {}), 5.001);
  // The extrapolated 9 is held at the upper limit 8.
  EXPECT_EQ(insertedColumnCell({5, 7}, 2, 2, {}, 8), 8);
}

// The expected values show the fourth, seventh and eighth arguments acting as big, small and
// normal steps and the fifth and sixth as upper and lower limits.
TEST(TunerPageMath, SurfaceStepFollowsEnumeratedValuesElseTheStep) {
  const QList<double> zValues{0, 5, 10};
  // On an enumerated value, a step moves to the neighbouring entry (5 to 10) and stays put at
  // either end of the list.
  EXPECT_EQ(apply3DMapIncrementValue(IncrementType::increaseSmall, zValues, 5, 100, 10, 0, 1, 10), 10);
  EXPECT_EQ(apply3DMapIncrementValue(IncrementType::increaseSmall, zValues, 10, 100, 10, 0, 1, 10), 10);
  EXPECT_EQ(apply3DMapIncrementValue(IncrementType::decreaseBig, zValues, 0, 100, 10, 0, 1, 10), 0);
  EXPECT_EQ(apply3DMapIncrementValue(IncrementType::increaseSmall, zValues, 3, 100, 10, 0, 1, 10), 4)
      << "a value between the enumerated ones steps numerically";
  // 2 + 0.1 is not exact in binary, so this case compares with a tolerance.
  EXPECT_DOUBLE_EQ(apply3DMapIncrementValue(IncrementType::increaseSmall, {}, 2, 10, 1000, -1000, 0.1, 1), 2.1);
  EXPECT_EQ(apply3DMapIncrementValue(IncrementType::increaseBig, {}, 2, 10, 1000, -1000, 0.1, 1), 12);
  EXPECT_EQ(apply3DMapIncrementValue(IncrementType::decreaseNormal, {}, 2, 10, 1000, -1000, 0.1, 1), 1);
  // 995 + 10 = 1005 is held at the upper limit 1000.
  EXPECT_EQ(apply3DMapIncrementValue(IncrementType::increaseBig, {}, 995, 10, 1000, -1000, 0.1, 1), 1000);
}

TEST(TunerPageMath, ShapeFollowsTheAxes) {
  MapData data;
  data.xValues = {1, 2, 3};
  data.yValues = {10, 20};
  // The rows are ragged: the first is padded with the fill value, the second cut to three cells
  // and the third dropped, because there are only two y values.
  data.rows = {{1, 2}, {3, 4, 5, 6}, {7}};
  syncMapShapeToAxes(data, -1);
  EXPECT_EQ(data.rows, (QList<QList<double>>{{1, 2, -1}, {3, 4, 5}}));
  data.yValues << 30;
  syncMapShapeToAxes(data, 0);
  EXPECT_EQ(data.rows.last(), (QList<double>{0, 0, 0}));
}

TEST(TunerPageMath, HeaderTextsPreferLabelsThenValues) {
  // The second argument sets the decimals; a non-blank label wins and is recased to a capital
  // first letter, while empty or blank labels fall back to the value.
  EXPECT_EQ(buildDisplayAxisLabels({1, 2.5}, 1, {}), (QStringList{"1.0", "2.5"}));
  EXPECT_EQ(buildDisplayAxisLabels({1, 2, 3}, 0, {"pARK", "", "drive"}), (QStringList{"Park", "2", "Drive"}));
  EXPECT_EQ(buildDisplayAxisLabels({1, 2}, 0, {" ", ""}), (QStringList{"1", "2"}));
  EXPECT_EQ(buildDisplayAxisLabels({}, 0, {"A"}), QStringList{});
}

TEST(TunerPageMath, LiveLogKeepsEightyDistinctLookupsNewestFirst) {
  // Each record scales x and y by the given divisors (25000/10=2500, 350/100=3.5) and returns
  // false when the lookup matches one already logged.
  LiveMapValueLog log;
  const QDateTime t0(QDate(2026, 1, 1), QTime(10, 0));
  EXPECT_TRUE(log.record({7, 25000, 350, 42}, 10, 100, t0));
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].x, 2500);
  EXPECT_EQ(log.entries()[0].y, 3.5);
  EXPECT_EQ(log.entries()[0].value, 42) << "the result as received, not scaled";
  EXPECT_FALSE(log.record({7, 25000, 350, 42}, 10, 100, t0.addSecs(1)));
  EXPECT_TRUE(log.record({7, 25000, 350, 43}, 10, 100, t0.addSecs(2)));
  EXPECT_EQ(log.entries()[0].value, 43);
  // These 100 distinct lookups push out the earlier entries; only the newest 80 stay, x from 99
  // down to 20.
  for (int i = 0; i < 100; ++i) log.record({7, i, 0, 1}, 1, 1, t0);
  ASSERT_EQ(log.entries().size(), 80u);
  EXPECT_EQ(log.entries().front().x, 99);
  EXPECT_EQ(log.entries().back().x, 20);
  log.clear();
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(log.record({7, 99, 0, 1}, 1, 1, t0)) << "after a clear the same lookup is recorded again";
}

TEST(TunerPageMath, LiveLogTexts) {
  struct Case { double value; QString text; };
  // Whole values print without decimals and others with three, so 0.0004 still prints as "0.000",
  // while 1e12 prints in full without an exponent.
  const Case numbers[] = {{1500, "1500"}, {2.25, "2.250"}, {-3, "-3"}, {0, "0"}, {0.0004, "0.000"}, {1e12, "1000000000000"},
                          {-0.5, "-0.500"}};
  for (const Case& c : numbers) EXPECT_EQ(logNumber(c.value), c.text) << c.value;
  // 499 ms truncates to the tenth 4, not 5.
  EXPECT_EQ(logTime(QDateTime(QDate(2026, 1, 1), QTime(9, 5, 3, 499))), "09:05:03.4") << "tenths rounded down";
  EXPECT_EQ(logTime(QDateTime(QDate(2026, 1, 1), QTime(23, 59, 59, 999))), "23:59:59.9");

  EXPECT_EQ(liveLogHeader({}), "Live map values");
  const LiveMapValueLogEntry newest{QDateTime(QDate(2026, 1, 1), QTime(9, 5, 3, 400)), 1500, 2.25, 40};
  const LiveMapValueLogEntry older{QDateTime(QDate(2026, 1, 1), QTime(9, 5, 2, 0)), 1, 2, 3};
  // The header shows only the first, newest entry with its time; a line omits the time.
  EXPECT_EQ(liveLogHeader({newest, older}), "Live 09:05:03.4   X 1500   Y 2.250   Z 40");
  EXPECT_EQ(liveLogLine(older), "X 1   Y 2   Z 3");
}

TEST(TunerPageMath, SurfaceNeedsTwoByTwo) {
  // The fifth case shows a ragged map passing when one of its rows has two cells, while the fourth
  // fails with only one-cell rows.
  struct Case { QList<double> x, y; QList<QList<double>> rows; bool available; };
  const Case cases[] = {
      {{1, 2}, {1, 2}, {{1, 2}, {3, 4}}, true},
      {{1}, {1, 2}, {{1}, {3}}, false},
      {{1, 2}, {1}, {{1, 2}}, false},
      {{1, 2}, {1, 2}, {{1}, {3}}, false},
      {{1, 2}, {1, 2}, {{1}, {3, 4}}, true},
      {{}, {}, {}, false},
  };
  for (const Case& c : cases) {
    MapData data;
    data.xValues = c.x;
    data.yValues = c.y;
    data.rows = c.rows;
    EXPECT_EQ(surfaceAvailable(data), c.available) << c.x.size() << "x" << c.y.size();
  }
}

TEST(TunerPageMath, SurfaceKeys) {
  // Shift turns a small step into a big one for Plus, Equal, Minus and Underscore; Underscore
  // alone and other keys map to nothing, and the keypad flag changes no result here.
  struct Case { int key; bool shift, keypad; std::optional<IncrementType> step; };
  const Case cases[] = {
      {Qt::Key_Equal, false, false, IncrementType::increaseSmall},
      {Qt::Key_Plus, false, true, IncrementType::increaseSmall},
      {Qt::Key_Plus, false, false, IncrementType::increaseSmall},
      {Qt::Key_Minus, false, false, IncrementType::decreaseSmall},
      {Qt::Key_Minus, false, true, IncrementType::decreaseSmall},
      {Qt::Key_Plus, true, false, IncrementType::increaseBig},  // Shift and "="
      {Qt::Key_Equal, true, false, IncrementType::increaseBig},
      {Qt::Key_Underscore, true, false, IncrementType::decreaseBig},  // Shift and "-"
      {Qt::Key_Minus, true, false, IncrementType::decreaseBig},
      {Qt::Key_Underscore, false, false, std::nullopt},
      {Qt::Key_A, false, false, std::nullopt},
      {Qt::Key_Up, false, false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(surfaceKeyIncrement(c.key, c.shift, c.keypad), c.step) << c.key << " " << c.shift;
}

}  // namespace
}  // namespace oskro::tuner_page
