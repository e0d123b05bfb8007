#include "model/log/log_series.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <bit>
#include <cstdint>
#include <vector>
#include <cmath>
#include <limits>

using namespace oskro;

namespace {
qint64 localMicros(int y, int mo, int d, int h, int mi, int s, int ms) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)).toMSecsSinceEpoch() * 1000;
}
}  // namespace

// Each sample keeps its kind and UTC flag; reads give the same LogSample back.
TEST(LogSeries, KeepsKindAndUtcFlagPerSample) {
  LogSeries s{{1000, false, qint64{5}}, {2000, false, 2.5}, {3000, true, qint64{-7}}};
  ASSERT_EQ(s.size(), 3);
  EXPECT_EQ(s.at(0).v.index(), 0u);
  EXPECT_EQ(std::get<qint64>(s.at(0).v), 5);
  EXPECT_EQ(std::get<double>(s.at(1).v), 2.5);
  EXPECT_TRUE(s.at(2).isUtc);
  EXPECT_FALSE(s.at(1).isUtc);
  EXPECT_EQ(std::get<qint64>(s.at(2).v), -7);
  EXPECT_EQ(s.valueAt(2), -7.0);
  // A whole number beyond what a double holds exactly stays exact.
  LogSeries big;
  big.appendInteger(0, (qint64{1} << 62) + 1);
  EXPECT_EQ(std::get<qint64>(big.at(0).v), (qint64{1} << 62) + 1);
}

// Equal samples compare numerically (2 equals 2.0) and by time.
TEST(LogSeries, EqualityIsNumericSampleBySample) {
  LogSeries a{{10, false, qint64{2}}}, b{{10, false, 2.0}}, c{{11, false, 2.0}};
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, LogSeries{});
}

// Copies share the columns until one of them changes; the other is untouched.
TEST(LogSeries, CopiesShareUntilChanged) {
  LogSeries a;
  for (int i = 0; i < 100; ++i) a.appendInteger(i, i);
  LogSeries b = a;
  EXPECT_TRUE(a.sharesStorageWith(b));
  b.appendInteger(100, 100);
  EXPECT_FALSE(a.sharesStorageWith(b));
  EXPECT_EQ(a.size(), 100);
  EXPECT_EQ(b.size(), 101);
  SeriesMap m;
  m.insertOrAssign("A", a);
  SeriesMap copy = m;
  EXPECT_TRUE(copy.find("A")->sharesStorageWith(*m.find("A")));
}

// Uniform series cost 16 bytes per sample; mixing kinds adds one byte per sample.
TEST(LogSeries, UniformSeriesCostSixteenBytesPerSample) {
  LogSeries s;
  s.reserve(100000);
  for (int i = 0; i < 100000; ++i) s.appendReal(i, i * 0.5);
  EXPECT_EQ(s.heapBytes(), 100000u * 16u);
  s.appendInteger(100000, 1);
  EXPECT_GT(s.heapBytes(), 100001u * 16u);
  EXPECT_EQ(std::get<qint64>(s.last().v), 1);
  EXPECT_EQ(std::get<double>(s.at(3).v), 1.5);
}

TEST(LogSeries, MidKeepsTheTail) {
  LogSeries s{{1, false, qint64{1}}, {2, false, 2.0}, {3, true, qint64{3}}};
  const LogSeries tail = s.mid(1);
  ASSERT_EQ(tail.size(), 2);
  EXPECT_EQ(std::get<double>(tail.first().v), 2.0);
  EXPECT_TRUE(tail.last().isUtc);
  EXPECT_TRUE(s.mid(0).sharesStorageWith(s));
  EXPECT_TRUE(s.mid(5).isEmpty());
}

// The sample's date-time text: milliseconds always, microseconds when not zero, "Z" for UTC.
TEST(LogSeries, TimeTextOfLocalAndUtcStamps) {
  EXPECT_EQ(logTimeText(localMicros(2024, 3, 5, 7, 8, 9, 10), false), "2024-03-05T07:08:09.010");
  EXPECT_EQ(logTimeText(localMicros(2024, 3, 5, 7, 8, 9, 10) + 42, false), "2024-03-05T07:08:09.010042");
  EXPECT_EQ(logTimeText(0, true), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(logTimeText(-1, true), "1969-12-31T23:59:59.999999Z");
}

// The extremes are remembered with the columns: they must follow every append, whether the
// series owns its columns or shares them with a copy, and never leak from one series to another.
TEST(LogSeries, ValueRangeFollowsAppendsCopiesAndCuts) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  LogSeries s;
  EXPECT_FALSE(s.valueRange()) << "empty";
  s.appendReal(0, nan);
  EXPECT_FALSE(s.valueRange()) << "no number yet";
  s.appendInteger(1, 5);
  s.appendReal(2, 2.5);
  ASSERT_TRUE(s.valueRange());
  EXPECT_EQ(*s.valueRange(), std::make_pair(2.5, 5.0));

  // Asked once, then grown in place: the new samples count.
  s.appendInteger(3, -7);
  EXPECT_EQ(*s.valueRange(), std::make_pair(-7.0, 5.0));

  // A copy shares the columns and what was found; growing either leaves the other as it was.
  LogSeries copy = s;
  EXPECT_EQ(*copy.valueRange(), std::make_pair(-7.0, 5.0));
  copy.appendReal(4, 40.0);
  s.appendReal(4, -70.0);
  EXPECT_EQ(*copy.valueRange(), std::make_pair(-7.0, 40.0));
  EXPECT_EQ(*s.valueRange(), std::make_pair(-70.0, 5.0));

  // A cut knows only its own samples; infinities count, NaN never does.
  EXPECT_EQ(*s.mid(1, 2).valueRange(), std::make_pair(2.5, 5.0));
  s.appendReal(5, inf);
  s.appendReal(6, nan);
  EXPECT_EQ(*s.valueRange(), std::make_pair(-70.0, inf));
  s.clear();
  EXPECT_FALSE(s.valueRange());
  s.appendInteger(7, 1);
  EXPECT_EQ(*s.valueRange(), std::make_pair(1.0, 1.0));
}

namespace {

// The 64 bits and kind of a sample's value, for bit-exact comparisons.
struct Exact {
  bool real;
  std::uint64_t bits;
  bool operator==(const Exact&) const = default;
};
Exact exactOf(const LogSample& s) {
  if (const auto* i = std::get_if<qint64>(&s.v)) return {false, std::bit_cast<std::uint64_t>(*i)};
  return {true, std::bit_cast<std::uint64_t>(std::get<double>(s.v))};
}
LogSample integer(qint64 t, qint64 v) { return {t, false, v}; }
LogSample real(qint64 t, double v) { return {t, false, v}; }

}  // namespace

// Whole numbers are held in 16 or 32 bits while every value fits; anything else (fractions, -0,
// NaN, infinities, wide numbers) widens the column. Each value must read back bit for bit with
// its own kind, also the ones stored before the column widened.
TEST(LogSeries, NarrowValuesReadBackExactlyWithTheirKind) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const qint64 i64max = std::numeric_limits<qint64>::max();
  const qint64 i64min = std::numeric_limits<qint64>::min();
  struct Case {
    const char* name;
    std::vector<LogSample> samples;
    int width;
  };
  const Case cases[] = {
      {"16-bit bounds", {integer(0, -32768), integer(1, 32767), real(2, -32768.0), real(3, 32767.0)}, 2},
      {"just past 16 bits", {integer(0, 1), integer(1, 32768)}, 4},
      {"just below 16 bits, real", {real(0, 1.0), real(1, -32769.0)}, 4},
      {"32-bit bounds", {integer(0, -2147483648LL), integer(1, 2147483647LL), real(2, 2147483647.0)}, 4},
      {"just past 32 bits", {integer(0, 5), integer(1, 2147483648LL)}, 8},
      {"real whole number past 32 bits", {real(0, 5.0), real(1, -2147483649.0)}, 8},
      {"64-bit extremes", {integer(0, 7), integer(1, i64max), integer(2, i64min), integer(3, (qint64{1} << 62) + 1)}, 8},
      {"a fraction", {real(0, 3.0), real(1, 0.5)}, 8},
      {"minus zero stays minus zero", {real(0, 0.0), real(1, -0.0)}, 8},
      {"NaN and infinities", {real(0, 2.0), real(1, nan), real(2, inf), real(3, -inf)}, 8},
      {"huge real", {real(0, 1e300), real(1, 4.0)}, 8},
      {"kinds mixed in 16 bits", {integer(0, 3), real(1, 3.0), integer(2, -4), real(3, -4.0)}, 2},
      {"kinds mixed, widened twice", {real(0, 1.0), integer(1, 2), real(2, 100000.0), integer(3, 70000), real(4, 0.25), integer(5, -9)}, 8},
      {"integer then wide integer then real", {integer(0, -1), integer(1, 1LL << 40), real(2, -1.0)}, 8},
  };
  for (const auto& c : cases) {
    LogSeries s;
    for (const auto& sample : c.samples) s.append(sample);
    EXPECT_EQ(s.valueWidth(), c.width) << c.name;
    ASSERT_EQ(s.size(), static_cast<qsizetype>(c.samples.size())) << c.name;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
      const LogSample got = s.at(static_cast<qsizetype>(i));
      EXPECT_EQ(got.t, c.samples[i].t) << c.name << " #" << i;
      EXPECT_TRUE(exactOf(got) == exactOf(c.samples[i])) << c.name << " #" << i << ": " << got.toString().toStdString();
      const double asReal = std::holds_alternative<double>(c.samples[i].v) ? std::get<double>(c.samples[i].v)
                                                                             : static_cast<double>(std::get<qint64>(c.samples[i].v));
      const double value = s.valueAt(static_cast<qsizetype>(i));
      EXPECT_TRUE(std::isnan(asReal) ? std::isnan(value) : value == asReal) << c.name << " #" << i;
    }
    // A cut and a copy changed later read the same values.
    const LogSeries tail = s.mid(1);
    for (qsizetype i = 0; i < tail.size(); ++i)
      EXPECT_TRUE(exactOf(tail.at(i)) == exactOf(c.samples[static_cast<std::size_t>(i + 1)])) << c.name << " cut #" << i;
  }
}

// The held size follows the narrowest width the values allow: stamps take 8 bytes, values 2, 4 or 8.
TEST(LogSeries, HeldBytesFollowTheValueWidth) {
  struct Case {
    const char* name;
    double scale;
    std::size_t bytesPerSample;
  };
  const Case cases[] = {{"whole numbers below 2^15", 1.0, 10}, {"whole numbers below 2^31", 1000.0, 12}, {"fractions", 0.5, 16}};
  const int n = 50000;
  for (const auto& c : cases) {
    LogSeries s;
    s.reserve(n);
    for (int i = 0; i < n; ++i) s.appendReal(i, (i % 20000) * c.scale);
    EXPECT_EQ(s.heapBytes(), n * c.bytesPerSample) << c.name;
    EXPECT_EQ(s.valueRange(), std::make_pair(0.0, 19999 * c.scale)) << c.name;
  }
}

// Series built row by row read their stamps from one column as long as they have exactly one
// value in every row; a series that misses a row, has two values in one, or stops early still gets
// exactly the stamps of its own values.
TEST(LogRowsBuilder, SeriesShareTheRowStampsUntilTheyDiverge) {
  LogRowsBuilder rows(5, 4);
  enum { Full, MissesRow1, TwiceInRow2, StopsAfterRow1, Never };
  const qint64 stamps[] = {100, 200, 300, 400};
  for (int r = 0; r < 4; ++r) {
    rows.startRow(stamps[r]);
    rows.appendReal(Full, r);
    if (r != 1) rows.appendReal(MissesRow1, r * 10);
    rows.appendInteger(TwiceInRow2, r);
    if (r == 2) rows.appendReal(TwiceInRow2, 0.5);
    if (r <= 1) rows.appendReal(StopsAfterRow1, -r);
  }
  const std::vector<LogSeries> s = rows.take();
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[Full], (LogSeries{real(100, 0), real(200, 1), real(300, 2), real(400, 3)}));
  EXPECT_EQ(s[MissesRow1], (LogSeries{real(100, 0), real(300, 20), real(400, 30)}));
  EXPECT_EQ(s[TwiceInRow2], (LogSeries{integer(100, 0), integer(200, 1), integer(300, 2), real(300, 0.5), integer(400, 3)}));
  EXPECT_EQ(std::get<qint64>(s[TwiceInRow2].at(4).v), 3) << "kind kept after the column widened";
  EXPECT_EQ(s[StopsAfterRow1], (LogSeries{real(100, 0), real(200, -1)}));
  EXPECT_TRUE(s[Never].isEmpty());
  EXPECT_EQ(s[Never].heapBytes(), 0u);

  EXPECT_TRUE(s[Full].sharesTimesWith(s[StopsAfterRow1]));
  EXPECT_FALSE(s[Full].sharesTimesWith(s[MissesRow1]));
  EXPECT_FALSE(s[Full].sharesTimesWith(s[TwiceInRow2]));

  // The builder starts over: a second table shares nothing with the first.
  rows.startRow(7);
  rows.appendInteger(Full, 1);
  const std::vector<LogSeries> again = rows.take();
  EXPECT_EQ(again[Full], (LogSeries{integer(7, 1)}));
  EXPECT_FALSE(again[Full].sharesTimesWith(s[Full]));
  EXPECT_TRUE(again[MissesRow1].isEmpty());
}

// Changing one series that shares its stamps (appending, even the stamp the column holds next,
// or cutting) never shows in the others, nor in copies of it.
TEST(LogRowsBuilder, SharedStampsAreCopiedOnWrite) {
  LogRowsBuilder rows(3, 0);
  for (int r = 0; r < 1000; ++r) {
    rows.startRow(r * 10);
    rows.appendInteger(0, r);
    rows.appendInteger(1, -r);
    if (r < 500) rows.appendInteger(2, r);
  }
  std::vector<LogSeries> s = rows.take();
  const LogSeries before0 = s[0], before1 = s[1], before2 = s[2];
  ASSERT_TRUE(s[2].sharesTimesWith(s[0]));

  // The short series appends the very stamp the shared column has after its part.
  s[2].appendInteger(5000, 1);
  EXPECT_FALSE(s[2].sharesTimesWith(s[0]));
  EXPECT_EQ(s[2].size(), 501);
  EXPECT_EQ(s[2].timeAt(500), 5000);
  EXPECT_EQ(s[2].timeAt(499), 4990);
  EXPECT_EQ(s[0].timeAt(500), 5000);
  EXPECT_EQ(s[0], before0);
  EXPECT_EQ(before2.size(), 500);

  // A full series appends: its sibling and its earlier copy keep their stamps.
  s[0].appendInteger(10000, 7);
  EXPECT_FALSE(s[0].sharesTimesWith(s[1]));
  EXPECT_EQ(s[1], before1);
  EXPECT_EQ(before0.size(), 1000);
  EXPECT_EQ(s[0].size(), 1001);
  EXPECT_EQ(s[0].last(), integer(10000, 7));
  EXPECT_EQ(s[0].mid(0, 1000), before0);

  // A leading cut reads the same stamps until either side grows.
  LogSeries head = s[1].mid(0, 10);
  EXPECT_TRUE(head.sharesTimesWith(s[1]));
  head.appendInteger(-1, 0);
  EXPECT_EQ(s[1], before1);
  EXPECT_EQ(head.size(), 11);
  EXPECT_EQ(head.timeAt(10), -1);
  EXPECT_EQ(head.timeAt(9), 90);

  // A series left the only reader of a column longer than itself grows in place from its own end.
  LogRowsBuilder more(2, 0);
  for (int r = 0; r < 5; ++r) {
    more.startRow(r);
    more.appendInteger(0, r);
    if (r < 3) more.appendInteger(1, r * 2);
  }
  std::vector<LogSeries> t = more.take();
  LogSeries shorter = std::move(t[1]);
  t.clear();
  shorter.appendReal(20000, 0.5);
  EXPECT_EQ(shorter, (LogSeries{integer(0, 0), integer(1, 2), integer(2, 4), real(20000, 0.5)}));
  EXPECT_EQ(std::get<qint64>(shorter.at(2).v), 4);
}
