/*
 * Checks SeriesBuffer and ChartSeriesData. SeriesBuffer is covered for growth and nearest-value
 * lookup. The static helpers are covered for thinning, whole-millisecond timeline deduplication,
 * nearest index and value range. rebuildBuffersAndTimeline turns series into buffers of
 * milliseconds relative to an anchor shared through SharedViewportController. It reports the data
 * range to the viewport only after the event loop runs, and coalesces repeated rebuilds into one
 * report. Through the holder lookup it also sets a file holder's selected stamp.
 */
#include "features/datalogger/domain/chart_series_data.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/domain/shared_viewport.h"
#include "support/wait_until.h"

using namespace oskro;

namespace {
// Treats base plus offset as milliseconds since the epoch and stores microseconds; the default
// base makes the anchor 1'700'000'000'000.
LogSeries ms(std::initializer_list<std::pair<qint64, double>> samples, qint64 base = 1'700'000'000'000) {
  LogSeries s;
  for (auto [t, v] : samples) s.appendReal((base + t) * 1000, v);
  return s;
}
// Gives n samples 1 ms apart, valued 0 to n - 1, for the stride checks.
LogSeries count(qint64 n, qint64 base = 1'700'000'000'000) {
  LogSeries s;
  for (qint64 i = 0; i < n; ++i) s.appendReal((base + i) * 1000, static_cast<double>(i));
  return s;
}
// Runs posted events twice, so the deferred range report that a rebuild queues has been delivered
// before the checks.
void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }
}  // namespace

// For a probe at 15, both samples are 5 away and the earlier value wins, while 16 picks 2.0.
// Probes outside the data clamp to the first or last sample. A buffer made with room for 2 grows
// to a capacity of 1024 on its third append.
TEST(SeriesBuffer, NearestValueAndGrowth) {
  SeriesBuffer b;
  EXPECT_FALSE(b.nearestValue(5));
  b.append(10, 1.0f);
  b.append(20, 2.0f);
  EXPECT_EQ(b.capacity(), 1024);
  struct Case {
    qint64 at;
    double value;
  };
  for (auto c : {Case{15, 1.0}, Case{16, 2.0}, Case{50, 2.0}, Case{-5, 1.0}, Case{10, 1.0}}) EXPECT_EQ(b.nearestValue(c.at), c.value) << c.at;
  SeriesBuffer full(2);
  full.append(1, 1);
  full.append(2, 2);
  full.append(3, 3);
  EXPECT_EQ(full.capacity(), 1024);
  EXPECT_EQ(full.length(), 3);
}

TEST(ChartSeriesData, ThinningKeepsEveryKthSample) {
  struct Case {
    qint64 n, kept;
    bool lastKept;
  };
  // Samples are kept with stride ceil(n / 10000), and the last one is not added separately. 10001
  // samples use stride 2, giving 5001, and index 10000 is kept. 25000 use stride 3, giving 8334
  // ending at 24999, the last sample. 25001 also give 8334, but they stop at 24999 and miss index
  // 25000.
  for (auto c : {Case{10000, 10000, true}, Case{10001, 5001, true}, Case{25000, 8334, true}, Case{25001, 8334, false}}) {
    const auto thinned = ChartSeriesData::downsampleIfNecessary(count(c.n));
    EXPECT_EQ(static_cast<qint64>(thinned.size()), c.kept) << c.n;
    EXPECT_EQ(thinned.back().t == count(c.n).last().t, c.lastKept) << c.n;
  }
}

TEST(ChartSeriesData, UniqueSortedAndNearestIndex) {
  EXPECT_TRUE(ChartSeriesData::uniqueSorted({}).empty());
  // Stamps are grouped into buckets of 1000 units, and each bucket keeps its start, so 1500 and
  // 1999 collapse into 1000.
  EXPECT_EQ(ChartSeriesData::uniqueSorted({1000, 1500, 1999, 2000, 2001, 5000}), (std::vector<qint64>{1000, 2000, 5000}));
  const std::vector<qint64> line{10000, 20000, 40000};
  EXPECT_EQ(ChartSeriesData::nearestIndex(15000, line), 0);  // tie: the earlier
  EXPECT_EQ(ChartSeriesData::nearestIndex(15999, line), 0);
  EXPECT_EQ(ChartSeriesData::nearestIndex(16000, line), 1);
  EXPECT_EQ(ChartSeriesData::nearestIndex(90000, line), 2);
  EXPECT_EQ(ChartSeriesData::nearestIndex(5, {}), 0);
}

// An empty map gives (0, 1), and a constant 3 is widened by 1 each way to (2, 4). NaN values are
// skipped, but a single infinite value sends the whole range back to (0, 1). The revision form
// caches its result, so the same revision returns the old pair even for different series.
TEST(ChartSeriesData, MinMaxRules) {
  SeriesMap m;
  EXPECT_EQ(ChartSeriesData::minMax(m), std::make_pair(0.0, 1.0));
  m.insertOrAssign("a", ms({{0, 3}, {1, 3}, {2, 3}}));
  EXPECT_EQ(ChartSeriesData::minMax(m), std::make_pair(2.0, 4.0));
  m.insertOrAssign("b", ms({{0, -1}, {1, std::nan("")}}));
  EXPECT_EQ(ChartSeriesData::minMax(m), std::make_pair(-1.0, 3.0));
  m.insertOrAssign("c", ms({{0, std::numeric_limits<double>::infinity()}}));
  EXPECT_EQ(ChartSeriesData::minMax(m), std::make_pair(0.0, 1.0));
  ChartSeriesData d;
  SeriesMap one;
  one.insertOrAssign("a", ms({{0, 5}, {1, 6}}));
  EXPECT_EQ(d.minMaxForRevision(one, 1), std::make_pair(5.0, 6.0));
  EXPECT_EQ(d.minMaxForRevision(m, 1), std::make_pair(5.0, 6.0));  // same revision: not computed again
  EXPECT_EQ(d.minMaxForRevision(m, 2), std::make_pair(0.0, 1.0));
}

// A rebuild reports its range once after the frame, relative to the shared anchor.
TEST(ChartSeriesData, RebuildBuffersTimelineAndOneCoalescedReport) {
  // The two rebuilds before settle() give exactly one windowChanged, and nothing reaches the
  // viewport until the events run. The anchor is the earliest stamp (the "early" series at offset
  // 0). The timeline holds the five distinct milliseconds 0, 10, 20, 30 and 40.
  SharedViewportController viewport;
  ChartSeriesData d;
  d.setViewport(&viewport);
  SeriesMap m;
  m.insertOrAssign("late", ms({{30, 3}, {10, 1}, {20, 2}}));  // out of order
  m.insertOrAssign("empty", LogSeries{});
  m.insertOrAssign("early", ms({{0, 7}, {40, 8}}));
  const LogSeries original = *m.find("late");
  QSignalSpy windows(&viewport, &SharedViewportController::windowChanged);
  d.rebuildBuffersAndTimeline(m);
  d.rebuildBuffersAndTimeline(m);
  EXPECT_EQ(viewport.dataEndMs(), 0);  // nothing before the frame
  settle();
  EXPECT_EQ(viewport.dataStartMs(), 0);
  EXPECT_EQ(viewport.dataEndMs(), 40);
  EXPECT_EQ(windows.count(), 1);
  EXPECT_EQ(viewport.anchorMs(), 1'700'000'000'000);
  EXPECT_EQ(d.timeline().size(), 5u);
  ASSERT_EQ(d.buffers().size(), 2u);
  const SeriesBuffer& late = *d.buffers().find("late");
  EXPECT_EQ(std::vector<std::int32_t>(late.relMs().begin(), late.relMs().begin() + late.length()),
            (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_EQ(*m.find("late"), original);
  EXPECT_EQ(d.maxRelMs(), 40);
  // At 26 ms, "late" picks its sample at 30 (4 away rather than 6), giving 3.0. The legend keys
  // follow the map's insertion order, not alphabetical order.
  auto legend = d.legendValuesAtRel(26);
  EXPECT_EQ(legend.keys(), (std::vector<QString>{"late", "early"}));
  EXPECT_EQ(*legend.find("late"), 3.0);
  // A stamp 90 ms after the anchor clamps to maxRelMs (40), and a negative relative time clamps to
  // the anchor, given in microseconds.
  EXPECT_EQ(d.relMsForTimestamp((1'700'000'000'000 + 90) * 1000), 40);
  EXPECT_EQ(d.crosshairRelMsOrNull(std::nullopt, true), -1);
  EXPECT_EQ(d.crosshairRelMsOrNull((1'700'000'000'000 + 5) * 1000, false), -1);
  EXPECT_EQ(d.timestampAtRelMs(-3), 1'700'000'000'000 * 1000);
}

// 5'000'100 and 5'000'900 microseconds fall in the same millisecond, so the timeline has one
// entry, yet the data range still reports 1 ms. After an empty rebuild, firstTimestamp is empty
// and the viewport keeps its range of 1.
TEST(ChartSeriesData, OneMillisecondAndEmptyInputs) {
  SharedViewportController viewport;
  ChartSeriesData d;
  d.setViewport(&viewport);
  SeriesMap m;
  LogSeries s;
  s.appendReal(5'000'100, 1);
  s.appendReal(5'000'900, 2);
  m.insertOrAssign("a", s);
  d.rebuildBuffersAndTimeline(m);
  settle();
  EXPECT_EQ(d.timeline().size(), 1u);
  EXPECT_EQ(d.maxRelMs(), 1);
  EXPECT_EQ(viewport.dataEndMs(), 1);
  SeriesMap empty;
  empty.insertOrAssign("a", LogSeries{});
  d.rebuildBuffersAndTimeline(empty);
  settle();
  EXPECT_FALSE(d.firstTimestamp());
  EXPECT_EQ(viewport.dataEndMs(), 1);  // the (0, 0) report leaves the known range
}

// Timeline candidates: every stamp up to 100000 samples, then every k-th of each later series.
TEST(ChartSeriesData, TimelineCandidatesStride) {
  ChartSeriesData d;
  SeriesMap m;
  m.insertOrAssign("a", count(60000, 0));
  m.insertOrAssign("b", count(60000, 100000));
  d.rebuildBuffersAndTimeline(m);
  EXPECT_EQ(d.timeline().size(), 90000u);
  EXPECT_EQ(d.buffers().find("a")->length(), 10000);
}

// Relative times far beyond the 32-bit range are clamped into 0 .. 2^30 ms.
TEST(ChartSeriesData, HugeTimeSpansAreClamped) {
  ChartSeriesData d;
  SeriesMap m;
  LogSeries s;
  s.appendReal(0, 1);
  s.appendReal(std::numeric_limits<qint64>::max() / 2, 2);
  s.appendReal(std::numeric_limits<qint64>::min() / 2, 3);
  m.insertOrAssign("a", s);
  d.rebuildBuffersAndTimeline(m);
  const SeriesBuffer& b = *d.buffers().find("a");
  for (qsizetype i = 0; i < b.length(); ++i) {
    EXPECT_GE(b.relMs()[static_cast<std::size_t>(i)], 0);
    EXPECT_LE(b.relMs()[static_cast<std::size_t>(i)], SharedChartViewport::kMaxMs);
  }
  EXPECT_EQ(d.maxRelMs(), SharedChartViewport::kMaxMs);
}

// Only "a" has a holder lookup. After settling, the file holder's selectedTs is the last stamp in
// microseconds. "b" brings data 2000 ms earlier and moves the shared anchor. When "a" rebuilds
// against the moved anchor, the zoomed window is replaced by the full data range.
TEST(ChartSeriesData, FileHolderGetsItsLastStampAndAnchorMoveShowsFullRange) {
  DataLoggerCubit file;
  file.setFromFile();
  SharedViewportController viewport;
  ChartSeriesData a, b;
  a.setViewport(&viewport);
  b.setViewport(&viewport);
  a.setHolderLookup([&] { return &file; });
  SeriesMap m;
  m.insertOrAssign("x", ms({{0, 1}, {5000, 2}}));
  a.rebuildBuffersAndTimeline(m);
  settle();
  EXPECT_EQ(file.state().selectedTs, (1'700'000'000'000 + 5000) * 1000);
  viewport.zoom(2500, 2.0);
  SeriesMap earlier;
  earlier.insertOrAssign("y", ms({{-2000, 1}, {100, 2}}));
  b.rebuildBuffersAndTimeline(earlier);
  a.rebuildBuffersAndTimeline(m);  // its anchor moved by 2000 ms: the full range after the frame
  settle();
  EXPECT_EQ(viewport.anchorMs(), 1'700'000'000'000 - 2000);
  EXPECT_EQ(viewport.startMs(), viewport.dataStartMs());
  EXPECT_EQ(viewport.endMs(), viewport.dataEndMs());
  // A live holder never gets a selection.
  DataLoggerCubit live;
  ChartSeriesData c;
  c.setHolderLookup([&] { return &live; });
  c.rebuildBuffersAndTimeline(m);
  settle();
  EXPECT_FALSE(live.state().selectedTs);
}
