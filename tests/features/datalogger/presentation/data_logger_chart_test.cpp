// The chart on its own, in a plain window: a holder provided above it, a shared viewport,
// driven by synthetic keys, mouse, wheel (with scroll phases), touch and native zoom events.

#include "features/datalogger/presentation/data_logger_chart.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include "components/controls/info_bar.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/presentation/legend_value_overlay.h"
#include "support/info_bar_log.h"
#include "support/wait_until.h"

using namespace oskro;
using test::waitUntil;

namespace {

// Drives a DataLoggerChart placed alone in a plain window and checks how it changes the time
// window of a SharedViewportController and the selection and colours kept in a DataLoggerCubit
// provided above it. The fixture's make builds the window, the chart and its parameters. The
// holder and viewport are fixture members, so they outlive each window that scope.reset() destroys
// and carry their state into the next make. Synthetic events go straight to the chart, and the
// window times, value overrides and holder state are read back after each.
constexpr qint64 kBaseMs = 1'700'000'000'000;

// Appends one sample every stepMs from fromMs to toMs inclusive, stamped (kBaseMs + t) * 1000 and
// valued t * slope; the viewport reports times relative to kBaseMs in milliseconds. ramp(0, 60000,
// 100) gives 601 samples valued 0 to 60.
LogSeries ramp(qint64 fromMs, qint64 toMs, qint64 stepMs, double slope = 0.001) {
  LogSeries s;
  for (qint64 t = fromMs; t <= toMs; t += stepMs) s.appendReal((kBaseMs + t) * 1000, static_cast<double>(t) * slope);
  return s;
}

// Runs pending events four times, so work posted while one pass runs still gets handled before the
// assertions.
void settle() {
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// One holder and one viewport serve the whole test; each make replaces the window, and the chart
// it owns as a child.
class ChartFixture : public ::testing::Test {
 protected:
  // A chart of 660 x 300: plot from x 52 to 652 (600 wide), values from y 8 to 272.
  void make(SeriesMap series, bool fromFile = false, bool free = false) {
    scope = std::make_unique<QWidget>();
    scope->resize(660, 300);
    // The holder is provided on the window before the chart is made under it, so taps, keys,
    // extracts and colour changes show up in holder.state().
    provideDataLoggerHolder(scope.get(), &holder);
    // From a file the chart is fed the holder's own series, so an extract that rewrites them can
    // reach the chart through the connection below.
    if (fromFile) holder.setFileInputs(series);
    DataLoggerChartParams p;
    p.series = fromFile ? holder.state().series : series;
    p.viewport = &viewport;
    // Free mode lets the wheel, the trackpad and native gestures zoom about the pointer and move
    // the value axis; bounded mode zooms time about the centre only.
    p.axisScalingEnabled = free;
    p.onTimeFrameExtracted = [this] { ++extracted; };
    chart = new DataLoggerChart(p, scope.get());
    chart->setGeometry(0, 0, 660, 300);
    // Keeps the chart's series in step with the holder. The dataRevision bump makes the chart
    // rebuild its buffers, and equal series are skipped so other state changes cause no rebuild.
    if (fromFile)
      QObject::connect(&holder, &DataLoggerCubit::stateChanged, chart, [this](const DataLoggerState& st) {
        auto next = chart->params();
        if (next.series == st.series) return;
        next.series = st.series;
        ++next.dataRevision;
        chart->setParams(next);
      });
    scope->show();
    // An ASSERT in this void helper only returns from make; the calling test then goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scope.get()));
    settle();
  }
  qint64 start() const { return viewport.startMs(); }
  qint64 end() const { return viewport.endMs(); }
  void key(Qt::Key k) { QTest::keyClick(chart, k); }
  // dy goes into angleDelta, where 120 is one wheel notch, and pixels into pixelDelta for trackpad
  // motion; the phase marks a trackpad scroll's begin, update and end.
  void wheel(QPointF at, int dy, Qt::ScrollPhase phase = Qt::NoScrollPhase, QPoint pixels = {}) {
    QWheelEvent e(at, chart->mapToGlobal(at), pixels, QPoint(0, dy), Qt::NoButton, Qt::NoModifier, phase, false);
    QCoreApplication::sendEvent(chart, &e);
  }
  // With a window of 0..10000, x(2000) = 52 + 0.2 * 600 = 172.
  double x(qint64 relMs) const {  // pointer x of a time in the current window
    return 52 + static_cast<double>(relMs - start()) / static_cast<double>(end() - start()) * 600;
  }

  DataLoggerCubit holder;
  SharedViewportController viewport;
  std::unique_ptr<QWidget> scope;
  DataLoggerChart* chart = nullptr;
  // Counts calls of onTimeFrameExtracted.
  int extracted = 0;
};

}  // namespace

// A channel that is present but empty counts as no data, so the named label shows and the legend
// hides.
TEST_F(ChartFixture, EmptySeriesShowNoDataText) {
  SeriesMap series;
  series.insertOrAssign("A", LogSeries{});
  make(series);
  EXPECT_TRUE(chart->showsNoData());
  auto* label = chart->findChild<QLabel*>("chartNoData");
  ASSERT_TRUE(label);
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->text(), "No data for selected channels");
  EXPECT_FALSE(chart->legend()->isVisible());
}

TEST_F(ChartFixture, ArrowKeysZoomAboutTheCentreAndStepTheSelection) {
  SeriesMap series;
  series.insertOrAssign("A", ramp(0, 60000, 100));
  make(series);
  // With 60 s of data the first window is the last 10 s.
  ASSERT_EQ(start(), 50000);
  ASSERT_EQ(end(), 60000);
  key(Qt::Key_Up);
  // Up divides the span by 1.15 about the centre: 10000 / 1.15 = 8695.65, rounded to 8696. Down
  // multiplies back: 8696 * 1.15 = 10000.4, rounded to 10000.
  EXPECT_EQ(end() - start(), 8696);
  EXPECT_EQ((start() + end()) / 2, 55000);
  key(Qt::Key_Down);
  EXPECT_EQ(end() - start(), 10000);
  // Keyboard zoom stays bounded in free mode too.
  for (int i = 0; i < 40; ++i) key(Qt::Key_Up);
  // Forty steps of 1.15 would go far below kMinZoomMs, so the span stops there.
  EXPECT_EQ(end() - start(), SharedViewportController::kMinZoomMs);

  // Left with no selection selects the last stamp; at the first it stays.
  ASSERT_FALSE(holder.state().selectedTs);
  // Each step moves one 100 ms sample. Left from no selection picks 60000 and Left again 59900; of
  // the two Rights the second has no later stamp to go to.
  key(Qt::Key_Left);
  EXPECT_EQ(holder.state().selectedTs, (kBaseMs + 60000) * 1000);
  key(Qt::Key_Left);
  EXPECT_EQ(holder.state().selectedTs, (kBaseMs + 59900) * 1000);
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  EXPECT_EQ(holder.state().selectedTs, (kBaseMs + 60000) * 1000);
  holder.setSelectedTimestamp((kBaseMs + 0) * 1000);
  key(Qt::Key_Left);
  EXPECT_EQ(holder.state().selectedTs, kBaseMs * 1000);
}

TEST_F(ChartFixture, TapSelectsTheTimeUnderThePointerClampedToThePlot) {
  SeriesMap series;
  series.insertOrAssign("A", ramp(0, 60000, 100));
  make(series);
  // x 10 lies left of the plot's x 52, so it clamps to the window start of 50000. x 352 is 300 of
  // 600 pixels in: 50000 + 0.5 * 10000 = 55000.
  QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(10, 100));
  EXPECT_EQ(holder.state().selectedTs, (kBaseMs + 50000) * 1000) << "left of the plot: the window start";
  QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(352, 100));
  EXPECT_EQ(holder.state().selectedTs, (kBaseMs + 55000) * 1000);
  settle();
  // The crosshair and the legend follow the selection.
  ASSERT_TRUE(chart->painter());
  EXPECT_EQ(chart->painter()->inputs().crosshairRelMs, 55000);
  EXPECT_EQ(chart->legend()->params().relMs, 55000);
  // The ramp's value at 55000 ms is 55000 * 0.001 = 55.
  EXPECT_NEAR(*chart->legend()->params().values.find("A"), 55.0, 1e-3);
}

TEST_F(ChartFixture, WheelZoomsBoundedAboutCentreOrFreeAboutThePointer) {
  SeriesMap series;
  series.insertOrAssign("A", ramp(0, 60000, 100));
  make(series);
  wheel(QPointF(60, 100), 120);  // the pointer's place is not used when bounded
  // One notch of 120 zooms by the same 1.15 as the Up key.
  EXPECT_EQ(end() - start(), 8696);
  EXPECT_EQ((start() + end()) / 2, 55000);
  wheel(QPointF(60, 100), -120);
  EXPECT_EQ(end() - start(), 10000);
  // Bounded mode leaves the value axis alone.
  EXPECT_FALSE(chart->yMinOverride());
}

TEST_F(ChartFixture, FreeModeWheelZoomsBothAxesAboutThePointer) {
  SeriesMap series;
  series.insertOrAssign("A", ramp(0, 60000, 100));  // values 0 .. 60
  make(series, false, true);
  // Pointer in the plot's horizontal middle: the time under it stays put.
  wheel(QPointF(352, 140), 120);
  EXPECT_EQ((start() + end()) / 2, 55000);
  EXPECT_EQ(end() - start(), 8696);
  // The value under the pointer keeps its place on the axis.
  const double before = DataLoggerChart::valueAtYInPlot(140, 300, 0, 60);
  ASSERT_TRUE(chart->yMinOverride() && chart->yMaxOverride());
  // The value span shrinks by the same 1.15 as time: 60 / 1.15, about 52.17.
  EXPECT_NEAR(*chart->yMaxOverride() - *chart->yMinOverride(), 60 / 1.15, 1e-9);
  EXPECT_NEAR(DataLoggerChart::valueAtYInPlot(140, 300, *chart->yMinOverride(), *chart->yMaxOverride()), before, 1e-9);
  // Near the left edge: that time moves to the middle, without data bounds.
  const qint64 t = DataLoggerChart::timeAtXInPlot(start(), end(), 60, 660);
  wheel(QPointF(60, 140), -120);
  EXPECT_EQ((start() + end()) / 2, t);
}

TEST_F(ChartFixture, DragPansAndPinchZoomIsLimitedPerStep) {
  SeriesMap series;
  series.insertOrAssign("A", ramp(0, 60000, 100));
  make(series);
  // Drag right by 66 px: 66 / 660 of the window earlier (the whole chart width counts).
  QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(300, 100));
  // The move carries the held left button, so the chart takes it as part of the drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(366, 100), chart->mapToGlobal(QPointF(366, 100)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(chart, &move);
  QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(366, 100));
  EXPECT_EQ(start(), 49000);
  EXPECT_EQ(end(), 59000);

  // A pinch whose scale jumps from 1 to 2 zooms by 1.18 only.
  chart->scaleGestureStart(QPointF(300, 100));
  chart->scaleGestureUpdate(QPointF(300, 100), 2.0);
  // 10000 / 1.18 = 8474.6, rounded to 8475.
  EXPECT_EQ(end() - start(), 8475);
  // Against the last scale of 2, the change is 2.0005 / 2 - 1 = 0.00025.
  chart->scaleGestureUpdate(QPointF(300, 100), 2.0005);  // below 0.001: a pan step, no zoom
  EXPECT_EQ(end() - start(), 8475);
  chart->scaleGestureEnd();

  // The same through two touch points moving apart.
  const qint64 was = end() - start();
  auto* device = QTest::createTouchDevice();
  // The two points start 100 px apart and end 120 px apart.
  QTest::touchEvent(chart, device).press(0, QPoint(200, 100)).press(1, QPoint(300, 100));
  QTest::touchEvent(chart, device).move(0, QPoint(190, 100)).move(1, QPoint(310, 100));  // scale 1.2 -> 1.18
  QTest::touchEvent(chart, device).release(0, QPoint(190, 100)).release(1, QPoint(310, 100));
  EXPECT_EQ(end() - start(), std::llround(was / 1.18));
}

TEST_F(ChartFixture, TrackpadPhasesAndNativeZoomOnlyInFreeMode) {
  SeriesMap series;
  series.insertOrAssign("A", ramp(0, 60000, 100));
  make(series);
  // A trackpad pan of 66 px, given as pixelDelta between a begin and an end phase.
  wheel(QPointF(300, 100), 0, Qt::ScrollBegin);
  wheel(QPointF(300, 100), 0, Qt::ScrollUpdate, QPoint(66, 0));
  wheel(QPointF(300, 100), 0, Qt::ScrollEnd);
  EXPECT_EQ(start(), 50000) << "bounded mode ignores trackpad pans";

  scope.reset();
  // The holder and viewport carry over from the bounded chart; the new chart is in free mode.
  make(series, false, true);
  const qint64 s0 = start();
  wheel(QPointF(300, 100), 0, Qt::ScrollBegin);
  wheel(QPointF(300, 100), 0, Qt::ScrollUpdate, QPoint(66, 33));
  wheel(QPointF(300, 100), 0, Qt::ScrollEnd);
  // 66 px of 660 across the 10000 ms window is 1000 ms, the same as a mouse drag of that length.
  EXPECT_EQ(start(), s0 - 1000);
  ASSERT_TRUE(chart->yMinOverride());
  // 33 px over the plot's height of 264 px (8 to 272), with a value range of 60: 33 * 60 / 264 =
  // 7.5.
  EXPECT_NEAR(*chart->yMinOverride(), 0 + 33 * 60.0 / 264, 1e-9) << "pointer down raises the shown values";

  const qint64 span = end() - start();
  auto native = [&](Qt::NativeGestureType type, double value) {
    const QPointF at(352, 140);
    QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, at, at, chart->mapToGlobal(at), value,
                          QPointF(), 0);
    QCoreApplication::sendEvent(chart, &e);
  };
  native(Qt::BeginNativeGesture, 0);
  native(Qt::ZoomNativeGesture, 0.5);  // scale 1.5, clamped to 1.18
  native(Qt::EndNativeGesture, 0);
  EXPECT_EQ(end() - start(), std::llround(span / 1.18));
}

TEST_F(ChartFixture, ValueAxisOperationsIgnoreDegenerateRangesAndResetViewCountClearsThem) {
  SeriesMap series;
  LogSeries tiny;
  tiny.appendReal(kBaseMs * 1000, 0);
  tiny.appendReal((kBaseMs + 1000) * 1000, 1e-10);
  series.insertOrAssign("A", tiny);
  make(series, false, true);
  wheel(QPointF(352, 140), 120);
  EXPECT_FALSE(chart->yMinOverride()) << "a range of 1e-10 is not zoomed";

  scope.reset();
  // The second window gets a ramp valued 0..60, so the same wheel step does set overrides.
  series.insertOrAssign("A", ramp(0, 60000, 100));
  make(series, false, true);
  wheel(QPointF(352, 140), 120);
  ASSERT_TRUE(chart->yMinOverride());
  // The count of buffer rebuilds tells a view reset apart from a data change.
  const int rebuilds = chart->bufferRebuilds();
  auto p = chart->params();
  ++p.resetViewCount;
  chart->setParams(p);
  EXPECT_FALSE(chart->yMinOverride());
  EXPECT_FALSE(chart->yMaxOverride());
  EXPECT_EQ(chart->bufferRebuilds(), rebuilds) << "a reset alone does not rebuild the buffers";
  ++p.dataRevision;
  chart->setParams(p);
  EXPECT_EQ(chart->bufferRebuilds(), rebuilds + 1);
}

TEST_F(ChartFixture, ShiftDragExtractsAFrameOrWarnsOverAGap) {
  SeriesMap series;
  series.insertOrAssign("A", ramp(0, 10000, 100));
  // Loaded as file inputs, so an extract rewrites the holder's series.
  make(series, true);
  // Over the whole range 0..10000, x(t) = 52 + t * 0.06: 2000 gives 172, 4000 gives 292 and 5000
  // gives 352.
  viewport.showFullRange();
  test::InfoBarLog bars(scope.get());
  ASSERT_EQ(start(), 0);
  ASSERT_EQ(end(), 10000);
  QTest::mousePress(chart, Qt::LeftButton, Qt::ShiftModifier, QPoint(static_cast<int>(x(2000)), 100));
  EXPECT_TRUE(chart->extracting());
  QTest::qWait(20);
  QMouseEvent move(QEvent::MouseMove, QPointF(x(4000), 100), chart->mapToGlobal(QPointF(x(4000), 100)), Qt::NoButton,
                   Qt::LeftButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(chart, &move);
  EXPECT_EQ(chart->painter()->inputs().highlightFromRelMs, 2000);
  EXPECT_EQ(chart->painter()->inputs().highlightToRelMs, 4000);
  EXPECT_EQ(start(), 0) << "the window stays still during a Shift-drag";
  QTest::mouseRelease(chart, Qt::LeftButton, Qt::ShiftModifier, QPoint(static_cast<int>(x(5000)), 100));
  EXPECT_FALSE(chart->extracting());
  EXPECT_EQ(extracted, 1);
  EXPECT_TRUE(bars.has("Time frame extracted"));
  // Samples from 2000 to 5000 every 100 ms: (5000 - 2000) / 100 + 1 = 31.
  EXPECT_EQ(holder.state().series.find("A")->size(), 31);
  // The window moves to the extract only after the holder's change has reached the chart, so it is
  // polled.
  ASSERT_TRUE(waitUntil([&] { return start() == 2000 && end() == 5000; })) << start() << ".." << end();

  // Over a gap: nothing extracted, the full range and a warning.
  scope.reset();
  SeriesMap gap;
  // Samples lie at 0..1000 and 8000..10000, so a drag from 3000 to 6000 covers none of them.
  LogSeries g = ramp(0, 1000, 100);
  const LogSeries later = ramp(8000, 10000, 100);
  for (qsizetype i = 0; i < later.size(); ++i) g.append(later.at(i));
  gap.insertOrAssign("A", g);
  holder.restoreOriginalTimeFrame();
  make(gap, true);
  viewport.showFullRange();
  test::InfoBarLog bars2(scope.get());
  const auto before = holder.state().series;
  QTest::mousePress(chart, Qt::LeftButton, Qt::ShiftModifier, QPoint(static_cast<int>(x(3000)), 100));
  QTest::mouseRelease(chart, Qt::LeftButton, Qt::ShiftModifier, QPoint(static_cast<int>(x(6000)), 100));
  EXPECT_TRUE(bars2.has("No samples in range"));
  const auto shown = InfoBar::shownOn(scope.get());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back()->severity(), InfoBarSeverity::warning);
  EXPECT_EQ(holder.state().series, before);
  // After the refused extract the window shows the whole data range.
  EXPECT_EQ(start(), viewport.dataStartMs());
  EXPECT_EQ(end(), viewport.dataEndMs());
}

TEST_F(ChartFixture, ColourOverridesComeFromTheHolder) {
  SeriesMap series;
  series.insertOrAssign("A", ramp(0, 60000, 100));
  make(series);
  // Without an override the colour is derived from the name alone.
  EXPECT_EQ(chart->colorForName("A"), DataLoggerChart::seriesColor("A"));
  chart->legend()->params().onColorChanged("A", QColor(0xFF112233));
  // The override is kept as an ARGB number under the channel name; a missing entry reads here as
  // 0.
  EXPECT_EQ(holder.state().channelColorOverrides.find("A") ? *holder.state().channelColorOverrides.find("A") : 0u,
            0xFF112233u);
  EXPECT_EQ(chart->colorForName("A").rgba(), 0xFF112233u);
  EXPECT_EQ(chart->legend()->params().colorForName("A").rgba(), 0xFF112233u);
  // nullopt removes the override, and the colour derived from the name comes back.
  chart->legend()->params().onColorChanged("A", std::nullopt);
  EXPECT_EQ(chart->colorForName("A"), DataLoggerChart::seriesColor("A"));
}
