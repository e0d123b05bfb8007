/*
 * Tests SharedViewportController, the millisecond time window shared by the data logger plots.
 * Data range reports move a window that follows the live data end; user interaction, pans and
 * zooms switch it to free mode. Zoom keeps a 2000 ms floor unless the data is shorter, and window
 * changes are announced through windowChanged.
 */
#include "features/datalogger/domain/shared_viewport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace oskro;

namespace {
// The window as a (start, end) pair for compact comparisons.
std::pair<qint64, qint64> win(const SharedViewportController& c) { return {c.startMs(), c.endMs()}; }
using W = std::pair<qint64, qint64>;
}  // namespace

TEST(SharedViewport, FirstReportsAndFollowing) {
  SharedViewportController c;
  // Before any report the window is 0 to 10000; following keeps that width and ends it at the data
  // end.
  EXPECT_EQ(win(c), W(0, 10000));
  c.setDataRange(0, 25000, true);
  EXPECT_EQ(win(c), W(15000, 25000));
  c.setDataRange(0, 26000, true);
  EXPECT_EQ(win(c), W(16000, 26000));
  SharedViewportController small;
  // Data shorter than the width is shown whole.
  small.setDataRange(0, 4000, true);
  EXPECT_EQ(win(small), W(0, 4000));
}

// Free mode stays unless the window ends within 250 ms of the data end.
TEST(SharedViewport, FreeWindowStaysOrSlidesAtThePinTolerance) {
  struct Case {
    qint64 windowEnd;
    W expected;
  };
  // Traced against the new data end 26000: an end at 25750 or later slides to 16000–26000, while
  // 25749 stays put. In every case follow mode stays off.
  for (const auto& k : {Case{15000, {5000, 15000}}, Case{25800, {16000, 26000}}, Case{25750, {16000, 26000}},
                        Case{25749, {15749, 25749}}}) {
    SharedViewportController c;
    c.setDataRange(0, 25000, true);
    c.userInteracted();
    c.panByMsUnbounded(k.windowEnd - c.endMs());
    c.setDataRange(0, 26000, true);
    EXPECT_EQ(win(c), k.expected) << k.windowEnd;
    EXPECT_FALSE(c.followLive());
  }
}

TEST(SharedViewport, RestartEmptyReportAndPendingRange) {
  SharedViewportController c;
  c.setDataRange(0, 26000, true);
  c.userInteracted();
  // A data end below the previous one is read as a restart, so following resumes and the window
  // refits to 0–3000.
  c.setDataRange(0, 3000, true);
  EXPECT_TRUE(c.followLive());
  EXPECT_EQ(win(c), W(0, 3000));
  QSignalSpy changes(&c, &SharedViewportController::windowChanged);
  // An empty report changes nothing and keeps the old data end.
  c.setDataRange(0, 0, true);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(c.dataEndMs(), 3000);
  c.setDataRange(0, 20000, true);
  // The requested range is applied once, at the next data report.
  c.showRangeAfterNextDataEnd(9000, 4000);
  c.setDataRange(0, 20000, true);
  EXPECT_EQ(win(c), W(4000, 9000));
  c.setDataRange(0, 20000, true);
  EXPECT_EQ(win(c), W(4000, 9000));  // used once: free mode keeps it
}

TEST(SharedViewport, ZoomRules) {
  SharedViewportController c;
  c.setDataRange(0, 10000, true);
  EXPECT_EQ(win(c), W(0, 10000));
  // Factor 0.8 widens 10000 to 12500, more than the data, so the full range is shown and following
  // stops.
  c.zoom(5000, 0.8);  // as wide as the data: full range
  EXPECT_EQ(win(c), W(0, 10000));
  EXPECT_FALSE(c.followLive());
  // The factor divides the width: 10000 / (10000 / 2100) = 2100.
  c.zoom(5000, 10000.0 / 2100.0);
  EXPECT_EQ(c.endMs() - c.startMs(), 2100);
  c.zoom(5000, 1.15);  // 1826 would be below the 2000 floor
  EXPECT_EQ(c.endMs() - c.startMs(), 2000);
  SharedViewportController tiny;
  tiny.setDataRange(0, 1500, true);
  // The data is shorter than the floor, so the window covers all 1500 ms.
  tiny.zoom(700, 1.15);
  EXPECT_EQ(win(tiny), W(0, 1500));
  // A zoom that ends at the data end keeps following.
  SharedViewportController end;
  end.setDataRange(0, 30000, true);
  end.zoom(29000, 1.15);
  EXPECT_TRUE(end.followLive());
  EXPECT_EQ(end.endMs(), 30000);
}

TEST(SharedViewport, PansAndCommands) {
  SharedViewportController c;
  c.setDataRange(0, 30000, true);
  c.userInteracted();
  // Bounded pans stop at the data edges, and reaching the end turns following back on.
  c.panByMs(-25000);
  EXPECT_EQ(win(c), W(0, 10000));
  EXPECT_FALSE(c.followLive());
  c.panByMs(100000);
  EXPECT_EQ(win(c), W(20000, 30000));
  EXPECT_TRUE(c.followLive());
  // The unbounded pan may go past the data end.
  c.panByMsUnbounded(5000);
  EXPECT_EQ(win(c), W(25000, 35000));
  c.resetToEnd();
  EXPECT_EQ(win(c), W(20000, 30000));
  c.zoomOutOrFullRange();
  EXPECT_EQ(win(c), W(17500, 30000));  // 12500 wide, fitted to the data end
  EXPECT_TRUE(c.followLive());
  c.showFullRange();
  EXPECT_EQ(win(c), W(0, 30000));
  // An unbounded zoom centred at 0 halves 30000 to 15000, so the window spans -7500 to 7500.
  c.zoomUnbounded(0, 2.0);
  EXPECT_EQ(win(c), W(-7500, 7500));
}

TEST(SharedViewport, ClearAndRearmThenFullRangeUntilInteraction) {
  SharedViewportController c;
  c.ensureAnchorMs(1000);
  c.setDataRange(0, 50000, true);
  // Clears the anchor, resets the window to the shared empty window, and rearms full-range mode.
  c.clearAndRearmLiveFullRange();
  EXPECT_FALSE(c.anchorMs());
  EXPECT_EQ(c.window(), SharedChartViewport::empty());
  QSignalSpy changes(&c, &SharedViewportController::windowChanged);
  c.showFullRange();  // the shared empty window again: nobody is told
  EXPECT_EQ(changes.count(), 0);
  c.startFullRangeUntilUserInteracts();
  EXPECT_EQ(changes.count(), 1);  // a new window always counts
  c.setDataRange(0, 3000, true);
  EXPECT_EQ(win(c), W(0, 3000));
  c.setDataRange(0, 7000, true);
  EXPECT_EQ(win(c), W(0, 7000));
  // A zoom counts as interaction, so the next report no longer widens the window to all the data.
  c.zoomAtCenter(1.1);
  c.setDataRange(0, 9000, true);
  EXPECT_NE(win(c), W(0, 9000));
}

TEST(SharedViewport, AnchorOnlyMovesEarlierAndDisposeSilences) {
  SharedViewportController c;
  c.ensureAnchorMs(1000);
  // The anchor keeps the earliest value asked for.
  c.ensureAnchorMs(900);
  EXPECT_EQ(c.anchorMs(), 900);
  c.ensureAnchorMs(1000);
  EXPECT_EQ(c.anchorMs(), 900);
  QSignalSpy changes(&c, &SharedViewportController::windowChanged);
  // After dispose no report emits windowChanged.
  c.dispose();
  c.setDataRange(0, 5000, true);
  EXPECT_EQ(changes.count(), 0);
}

TEST(SharedViewport, ZeroLengthDataLetsTheLowerBoundWin) {
  SharedViewportController c;
  c.setDataRange(500, 500, true);
  EXPECT_EQ(win(c), W(500, 500));
  // The range 0–100 lies before the data at 500; the lower bound wins and the window becomes
  // 500–501, one millisecond wide.
  c.showRangeAfterNextDataEnd(0, 100);
  c.setDataRange(500, 500, true);
  EXPECT_EQ(win(c), W(500, 501));
  // Reports beyond 2^30 ms are clamped.
  c.setDataRange(-5, qint64{1} << 40, true);
  EXPECT_EQ(c.dataEndMs(), SharedChartViewport::kMaxMs);
}
