/*
 * Checks DataLoggerCubit. Live packets are batched into timed flushes, and each flush raises
 * liveRevision. Each session picks one time base, long series are cut, and suppression freezes a
 * copy for views. Calculated channels are computed only while selected. Also covered are plot
 * management with ratio renormalisation, colour overrides, nested time-frame extraction and
 * restore in file mode, copyWith semantics, and close(). The LiveHolder fixture sets a catalogue,
 * injects a fixed wall clock and holds a timing scale guard for every live test.
 */
#include "features/datalogger/domain/data_logger_cubit.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include "core/base/timing.h"
#include "features/datalogger/domain/calculated_channels.h"
#include "support/wait_until.h"

using namespace oskro;

namespace {

// The timestamp is in milliseconds (stored series times are ts * 1000), and each value is an
// integer tied to a channel id.
DataLoggerDataModel packet(qint64 ts, std::vector<std::pair<int, int>> values) {
  DataLoggerDataModel p;
  p.timestamp = ts;
  for (auto [id, v] : values) p.data.push_back(LogValue{id, v});
  return p;
}

// The fixture's catalogue has an entry with an empty name (id 3). Its fixed wall clock is removed
// again in TearDown, so tests outside the fixture get the normal clock.
class LiveHolder : public ::testing::Test {
 protected:
  void SetUp() override {
    holder.setChannelCatalog({{1, "Speed", {}}, {2, "Gear", {}}, {3, "", {}}});
    timing::setWallClock([this] { return clock; });
  }
  void TearDown() override { timing::setWallClock(nullptr); }
  // Waits up to 2000 ms for the revision to change, so the assertions after it see at least one
  // completed flush.
  void flushOnce() {
    const int before = holder.liveRevision();
    ASSERT_TRUE(test::waitUntil([&] { return holder.liveRevision() != before; }, 2000));
  }
  timing::ScaleGuard fast{0.1};
  // Sessions that fall back to the computer's clock stamp samples with this time's milliseconds
  // times 1000.
  QDateTime clock = QDateTime(QDate(2025, 6, 1), QTime(12, 0));
  DataLoggerCubit holder;
};

}  // namespace

// A fresh holder starts with follow-latest on, live mode, no selection and panY 0.5, and
// constructing it publishes nothing.
TEST_F(LiveHolder, NewHolderPublishesNothingAndStartsEmpty) {
  QSignalSpy published(&holder, &DataLoggerCubit::stateChanged);
  const auto& s = holder.state();
  EXPECT_TRUE(s.plots.isEmpty());
  EXPECT_TRUE(s.series.isEmpty());
  EXPECT_TRUE(s.followLatest);
  EXPECT_FALSE(s.fromFile);
  EXPECT_FALSE(s.selectedTs);
  EXPECT_EQ(s.panY, 0.5);
  EXPECT_EQ(published.count(), 0);
  EXPECT_TRUE(s.toString().startsWith("DataLoggerState(plots: [], series: {}, order: [], channelColorOverrides: {}, zoomX: 1.0"));
}

// Packets within one 33 ms window make one flush, in arrival order; unknown or empty names add nothing.
TEST_F(LiveHolder, PacketsAreBatchedIntoOneFlush) {
  QSignalSpy revisions(&holder, &DataLoggerCubit::liveRevisionChanged);
  holder.appendPacket(packet(1000, {{1, 10}, {2, 1}}));
  // Id 9 is not in the catalogue and id 3 has an empty name, so both values are dropped, leaving
  // only Speed and Gear as series.
  holder.appendPacket(packet(1010, {{1, 11}, {9, 5}, {3, 4}}));
  holder.appendPacket(packet(1020, {{1, 12}}));
  flushOnce();
  EXPECT_EQ(revisions.count(), 1);
  const LogSeries& speed = *holder.liveSeries().find("Speed");
  ASSERT_EQ(speed.size(), 3);
  EXPECT_EQ(speed.timeAt(0), 1000 * 1000);
  // Packet values stay integers, read as qint64.
  EXPECT_EQ(std::get<qint64>(speed.at(2).v), 12);
  EXPECT_EQ(holder.liveSeries().size(), 2u);
  // Values without ids add nothing, and the counter still rises.
  DataLoggerDataModel unlabelled;
  unlabelled.timestamp = 5;
  unlabelled.data.push_back(LogValue{std::nullopt, 3});
  // A value with no channel id is dropped, yet the flush still raises the revision.
  holder.appendPacket(unlabelled);
  flushOnce();
  EXPECT_EQ(revisions.count(), 2);
}

// One time base per session: the unit's clock when the first packet has one; a later packet
// without a time takes the previous one's instead of the computer's clock.
TEST_F(LiveHolder, UnitTimeSessionKeepsOneTimeBase) {
  // The first packet sets a unit-time session. The 0-stamped packet repeats the previous stamp
  // (5000 ms), and 5020 is kept as sent.
  holder.appendPacket(packet(5000, {{1, 1}}));
  holder.appendPacket(packet(0, {{1, 2}}));
  holder.appendPacket(packet(5020, {{1, 3}}));
  flushOnce();
  const LogSeries& s = *holder.liveSeries().find("Speed");
  EXPECT_EQ(s.timeAt(0), 5000000);
  EXPECT_EQ(s.timeAt(1), 5000000);
  EXPECT_EQ(s.timeAt(2), 5020000);
}

// A session whose first packet has time 0 (a freshly started unit) uses the computer's clock for
// all of its packets, so the times do not jump back to 1970 with the second packet.
TEST_F(LiveHolder, ClockSessionWhenTheFirstPacketHasNoTime) {
  // Both packets get the fixed clock time, including the one stamped 40, and the samples are not
  // marked UTC.
  holder.appendPacket(packet(0, {{1, 1}}));
  holder.appendPacket(packet(40, {{1, 2}}));
  flushOnce();
  const LogSeries& s = *holder.liveSeries().find("Speed");
  const qint64 now = clock.toMSecsSinceEpoch() * 1000;
  EXPECT_EQ(s.timeAt(0), now);
  EXPECT_EQ(s.timeAt(1), now);
  EXPECT_FALSE(s.isUtcAt(0));
  // A clear starts a new session that may use the unit's time.
  holder.clearData();
  // After clearData, a packet stamped 40 starts a unit-time session again and is stored as 40000.
  holder.appendPacket(packet(40, {{1, 2}}));
  flushOnce();
  EXPECT_EQ(holder.liveSeries().find("Speed")->timeAt(0), 40000);
}

TEST_F(LiveHolder, LongSeriesIsCutToItsLastFiveThousand) {
  // Exactly 10000 samples are kept whole. One more sample makes the flush keep only the newest
  // 5000, values 5001 to 10000, and sets liveSamplesDropped.
  for (int i = 0; i < 10000; ++i) holder.appendPacket(packet(i + 1, {{1, i}}));
  flushOnce();
  EXPECT_EQ(holder.liveSeries().find("Speed")->size(), 10000);
  EXPECT_FALSE(holder.liveSamplesDropped());
  holder.appendPacket(packet(10001, {{1, 10000}}));
  flushOnce();
  const LogSeries& s = *holder.liveSeries().find("Speed");
  ASSERT_EQ(s.size(), 5000);
  EXPECT_EQ(std::get<qint64>(s.first().v), 5001);
  EXPECT_EQ(std::get<qint64>(s.last().v), 10000);
  EXPECT_TRUE(holder.liveSamplesDropped());
}

TEST_F(LiveHolder, SuppressionFreezesViewsButKeepsFilling) {
  // Turning suppression off when it is already off changes nothing. Turning it on raises the
  // revision even for an empty store. Turning it off with nothing buffered raises nothing.
  holder.setLiveUpdatesSuppressed(false);
  EXPECT_EQ(holder.liveRevision(), 0);
  holder.setLiveUpdatesSuppressed(true);  // empty store: the copy is empty, the counter rises
  EXPECT_EQ(holder.liveRevision(), 1);
  holder.setLiveUpdatesSuppressed(false);  // empty store: no rise
  EXPECT_EQ(holder.liveRevision(), 1);
  holder.appendPacket(packet(10, {{1, 1}}));
  flushOnce();
  holder.setSelectedTimestamp(77);
  // While suppressed, the live store keeps filling (it reaches 2 samples) but the revision stays
  // put. Views read the frozen one-sample copy, and the selected stamp survives.
  holder.setLiveUpdatesSuppressed(true);
  const int frozenAt = holder.liveRevision();
  holder.appendPacket(packet(20, {{1, 2}}));
  ASSERT_TRUE(test::waitUntil([&] { return holder.liveSeries().find("Speed")->size() == 2; }, 2000));
  EXPECT_EQ(holder.liveRevision(), frozenAt);
  EXPECT_EQ(holder.frozenSeries()->find("Speed")->size(), 1);
  EXPECT_EQ(holder.state().selectedTs, 77);  // kept while suppressed
  // Releasing raises the revision once and discards the frozen copy. The selection is then cleared
  // by the next flush.
  holder.setLiveUpdatesSuppressed(false);
  EXPECT_EQ(holder.liveRevision(), frozenAt + 1);
  EXPECT_FALSE(holder.frozenSeries());
  holder.appendPacket(packet(30, {{1, 3}}));
  flushOnce();
  EXPECT_FALSE(holder.state().selectedTs);  // a selection lasts until the next flush
}

TEST_F(LiveHolder, CalculatedChannelsOnlyWhileAPlotSelectsThem) {
  // The catalogue is replaced so ids 1 and 2 become the shift-time inputs.
  holder.setChannelCatalog({{1, "Target Gear", {}}, {2, "Current Gear", {}}});
  const QString plot = holder.addPlot();
  holder.appendPacket(packet(100, {{1, 2}, {2, 1}}));
  flushOnce();
  EXPECT_FALSE(holder.liveSeries().contains(calculated::kShiftTime));
  // Selecting the channel adds its series at once, without waiting for a flush.
  holder.setChannelsForPlot(plot, {calculated::kShiftTime});
  EXPECT_TRUE(holder.liveSeries().contains(calculated::kShiftTime));
  // The target changed to 2 at 100 ms and the current gear reaches it at 350, so the new sample is
  // 250.
  holder.appendPacket(packet(350, {{1, 2}, {2, 2}}));
  flushOnce();
  const LogSeries& shift = *holder.liveSeries().find(calculated::kShiftTime);
  ASSERT_EQ(shift.size(), 2);
  EXPECT_EQ(std::get<qint64>(shift.last().v), 250);
  // With no plot selecting it, the next flush drops the shift-time series.
  holder.setChannelsForPlot(plot, {});
  holder.appendPacket(packet(400, {{1, 2}, {2, 2}}));
  flushOnce();
  EXPECT_FALSE(holder.liveSeries().contains(calculated::kShiftTime));
}

// New plots are numbered plot-n with title "Plot n", and their ratios are made equal. setPlotRatio
// clamps 0.95 to 0.8 and then renormalises against the other 0.5: 0.8 / 1.3 and 0.5 / 1.3.
// Duplicate channel names are dropped, keeping first occurrences.
TEST(DataLoggerPlots, AddRemoveCloneMoveAndRatios) {
  DataLoggerCubit h;
  EXPECT_EQ(h.addPlot(), "plot-1");
  EXPECT_EQ(h.state().plots[0].title, "Plot 1");
  EXPECT_EQ(h.state().plots[0].ratio, 1.0);
  EXPECT_EQ(h.addPlot(), "plot-2");
  EXPECT_EQ(h.state().plots[0].ratio, 0.5);
  h.setPlotRatio("plot-1", 0.95);
  EXPECT_DOUBLE_EQ(h.state().plots[0].ratio, 0.8 / 1.3);
  EXPECT_DOUBLE_EQ(h.state().plots[1].ratio, 0.5 / 1.3);
  h.setChannelsForPlot("plot-1", {"A", "B", "A"});
  EXPECT_EQ(h.state().plots[0].selectedChannels, (QStringList{"A", "B"}));
  // The clone goes right below its source with a copy of the channels.
  EXPECT_EQ(h.clonePlotBelow("plot-1"), "plot-3");
  EXPECT_EQ(h.state().plots[1].id, "plot-3");
  EXPECT_EQ(h.state().plots[1].selectedChannels, (QStringList{"A", "B"}));
  EXPECT_FALSE(h.clonePlotBelow("nope"));
  // Out-of-range indices clamp to the last or first position.
  h.movePlotToIndex("plot-1", 99);
  EXPECT_EQ(h.state().plots.last().id, "plot-1");
  h.movePlotToIndex("plot-1", -4);
  EXPECT_EQ(h.state().plots.first().id, "plot-1");
  // After a removal, n + 1 may be taken: the next free number is used.
  h.removePlot("plot-1");
  // After the removal, plot-2 and plot-3 remain, so n + 1 = 3 is taken and 4 is used.
  EXPECT_EQ(h.addPlot(), "plot-4");
  QSignalSpy published(&h, &DataLoggerCubit::stateChanged);
  h.removePlot("nothing");  // equal ratios, already equal: nothing new to publish
  EXPECT_EQ(published.count(), 0);
  // Removing down to one plot gives it the whole ratio of 1.0.
  h.removePlots({"plot-3", "plot-2"});
  ASSERT_EQ(h.state().plots.size(), 1);
  EXPECT_EQ(h.state().plots[0].ratio, 1.0);
}

// Clearing a colour that was never set publishes nothing, while a set followed by a clear
// publishes twice.
TEST(DataLoggerColours, SetAndClear) {
  DataLoggerCubit h;
  QSignalSpy published(&h, &DataLoggerCubit::stateChanged);
  h.clearChannelColor("A");
  EXPECT_EQ(published.count(), 0);
  h.setChannelColor("A", 0xFF112233u);
  EXPECT_EQ(*h.state().channelColorOverrides.find("A"), 0xFF112233u);
  h.clearChannelColor("A");
  EXPECT_EQ(published.count(), 2);
  EXPECT_TRUE(h.state().channelColorOverrides.isEmpty());
}

TEST(DataLoggerFile, FileInputsExtractionAndRestore) {
  DataLoggerCubit h;
  // Empty inputs do not switch to file mode; only setFromFile does.
  h.setFileInputs({});
  EXPECT_FALSE(h.state().fromFile);
  h.setFromFile();
  EXPECT_TRUE(h.state().fromFile);
  SeriesMap in;  // names that no calculated channel takes as an input
  in.insertOrAssign("P1", LogSeries{{1000, false, 1.0}, {2000, false, 2.0}, {3000, false, 3.0}});
  in.insertOrAssign("P2", LogSeries{{1500, false, 9.0}});
  h.setFileInputs(in);
  // The channel list holds the inputs followed by both calculated names, even though neither can
  // be computed from P1 and P2.
  EXPECT_EQ(h.getChannels(), (QStringList{"P1", "P2", calculated::kSlip, calculated::kShiftTime}));
  EXPECT_EQ(h.selectedOrder(), (QStringList{"P1", "P2"}));
  EXPECT_EQ(&h.activeSeries(), &h.state().series);
  // Bounds beyond all the data extract nothing and save no original.
  EXPECT_FALSE(h.extractTimeFrame(5000, 6000));
  EXPECT_FALSE(h.originalSeries());
  // The bounds are swapped to 1000 to 2500. P1 keeps 1000 and 2000, and the selection moves to the
  // lower bound.
  EXPECT_TRUE(h.extractTimeFrame(2500, 1000));  // later bound first
  EXPECT_EQ(h.state().series.find("P1")->size(), 2);
  EXPECT_EQ(h.state().series.find("P2")->size(), 1);
  EXPECT_EQ(h.state().selectedTs, 1000);
  // Extraction nests: the second frame cuts the first, raising the depth to 2.
  EXPECT_TRUE(h.extractTimeFrame(1500, 1500));
  EXPECT_EQ(h.extractDepth(), 2);
  EXPECT_TRUE(h.state().series.find("P1")->isEmpty());
  // One restore goes straight back to the series from before the first extraction and resets the
  // depth. A second restore has nothing to undo.
  EXPECT_TRUE(h.restoreOriginalTimeFrame());
  EXPECT_EQ(h.extractDepth(), 0);
  EXPECT_EQ(h.state().series, in);
  EXPECT_FALSE(h.restoreOriginalTimeFrame());
  h.clearData();
  EXPECT_FALSE(h.state().fromFile);
  EXPECT_TRUE(h.state().series.isEmpty());
}

// copyWith fields are optional-of-optional: a field that is left out keeps its value, while an
// explicitly empty optional clears selectedTs.
TEST(DataLoggerState, CopyWithAndEquality) {
  DataLoggerState s;
  const auto t = s.copyWith({.followLatest = false, .selectedTs = std::optional<qint64>(5)});
  EXPECT_FALSE(t.followLatest);
  EXPECT_EQ(t.selectedTs, 5);
  EXPECT_NE(s, t);
  EXPECT_FALSE(t.copyWith({.selectedTs = std::optional<qint64>{}}).selectedTs);
  EXPECT_EQ(t.copyWith({}).selectedTs, 5);
}

TEST(DataLoggerLifetime, CloseStopsEverything) {
  timing::ScaleGuard fast(0.1);
  DataLoggerCubit h;
  h.setChannelCatalog({{1, "A", {}}});
  QSignalSpy published(&h, &DataLoggerCubit::stateChanged);
  QSignalSpy revisions(&h, &DataLoggerCubit::liveRevisionChanged);
  h.appendPacket(packet(5, {{1, 1}}));
  // After close(), neither a packet already appended nor a new plot publishes anything, and no
  // flush fills the live store.
  h.close();
  h.addPlot();
  QTest::qWait(30);
  EXPECT_EQ(published.count(), 0);
  EXPECT_EQ(revisions.count(), 0);
  EXPECT_TRUE(h.liveSeries().isEmpty());
}

TEST(DataLoggerPlots, TwoRatiosLandAsOneChange) {
  DataLoggerCubit h;
  h.addPlot();
  h.addPlot();
  QSignalSpy published(&h, &DataLoggerCubit::stateChanged);
  // A splitter drag of 40 px over 400: 0.6 above, 0.4 below, kept exactly.
  h.setPlotRatios({{"plot-1", 0.6}, {"plot-2", 0.4}});
  EXPECT_EQ(published.count(), 1);
  EXPECT_DOUBLE_EQ(h.state().plots[0].ratio, 0.6);
  EXPECT_DOUBLE_EQ(h.state().plots[1].ratio, 0.4);
  // Each value is clamped before the one renormalisation.
  h.setPlotRatios({{"plot-1", 0.95}, {"plot-2", 0.01}});
  EXPECT_DOUBLE_EQ(h.state().plots[0].ratio, 0.8 / 0.9);
  EXPECT_DOUBLE_EQ(h.state().plots[1].ratio, 0.1 / 0.9);
}
