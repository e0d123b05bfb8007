#include "model/log/log_series.h"

#include <gtest/gtest.h>

#include <QDateTime>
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
