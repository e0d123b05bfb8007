// The plot column with real cards over a file holder: heights from ratios, the splitter's one
// change per drag step, header drags that reorder, and the cards' series.

#include "features/datalogger/presentation/plot_column.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "core/preferences/app_theme.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/presentation/data_logger_chart.h"
#include "support/app_test_support.h"
#include "support/screenshot.h"

using namespace oskro;

namespace {

constexpr qint64 kBaseMs = 1'700'000'000'000;

// Builds a sampled sine with one point every 50 ms from 0 to toMs inclusive (401 points with the
// default 20000). Each value is amplitude*sin(t/period)+amplitude, so it stays within
// 0..2*amplitude; wave(40, 2500) runs between 0 and 80.
LogSeries wave(double amplitude, double period, qint64 toMs = 20000) {
  LogSeries s;
  for (qint64 t = 0; t <= toMs; t += 50)
    s.appendReal((kBaseMs + t) * 1000, amplitude * std::sin(static_cast<double>(t) / period) + amplitude);
  return s;
}

// The title takes the id from its sixth character, so "plot-1" gets "Plot 1". The ratio passes
// through untouched, which lets the layout cases feed zero, negative and NaN shares.
PlotSpec plot(const QString& id, double ratio, QStringList channels = {}) {
  PlotSpec p;
  p.id = id;
  p.title = "Plot " + id.mid(5);
  p.ratio = ratio;
  p.selectedChannels = channels;
  return p;
}

// Press, one move with the left button held, then release. The pointer jumps straight from `from`
// to `to`, so the widget sees a whole drag in one step and the splitter test can expect exactly
// one ratio report per drag.
void drag(QWidget* w, QPoint from, QPoint to) {
  QTest::mousePress(w, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
  QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

// Every TEST_P runs once per theme mode (see the instantiation at the end). The app look is
// installed once for the suite, and each test sets its mode before any widget is built.
class Column : public ::testing::TestWithParam<ThemeMode> {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override { appTheme().setMode(GetParam()); }
  void TearDown() override {
    // The widget tree goes first, while the test's mode is still set; its cards hold callbacks
    // that capture this. The theme then goes back to dark for whatever runs next.
    scope.reset();
    appTheme().setMode(ThemeMode::dark);
  }
  // A file holder with two channels; the column wired to it as the screen wires a file tab.
  void make(int height, int plots = 2) {
    SeriesMap series;
    series.insertOrAssign("Engine Speed", wave(3000, 900));
    series.insertOrAssign("Throttle", wave(40, 2500));
    // A channel with no samples; the first plot asks for it, and the cards test expects it to be
    // left out of the chart.
    series.insertOrAssign("Empty", LogSeries{});
    holder.setFileInputs(series);
    for (int i = 0; i < plots; ++i) {
      const QString id = holder.addPlot();
      // The first plot also asks for "Nope", which is absent from the series map, so the first
      // card must drop both an empty and an unknown channel. Every later plot shows Throttle.
      holder.setChannelsForPlot(id, i == 0 ? QStringList{"Engine Speed", "Empty", "Nope"} : QStringList{"Throttle"});
    }
    scope = std::make_unique<QWidget>();
    scope->setAutoFillBackground(true);
    scope->resize(640, height);
    provideDataLoggerHolder(scope.get(), &holder);
    MultiSplitColumn::Params p;
    p.plots = holder.state().plots;
    // The column calls this for each plot and hands in its own drag start and end callbacks, which
    // the card fires from its header. onRemove goes to the holder, and the state connection below
    // carries the change back to the column.
    p.cardBuilder = [this](const PlotSpec& spec, auto dragStart, auto dragEnd) {
      PlotCard::Params cp;
      cp.spec = spec;
      cp.viewport = &viewport;
      cp.onDragStarted = dragStart;
      cp.onDragEnded = dragEnd;
      cp.onRemove = [this, id = spec.id] { holder.removePlot(id); };
      return new PlotCard(cp, nullptr);
    };
    // Each report is kept for the assertions and written into the holder, so the same loop the
    // screen uses runs here.
    p.onRatiosChanged = [this](const QList<QPair<QString, double>>& r) {
      reports << r;
      holder.setPlotRatios(r);
    };
    p.onMove = [this](const QString& id, int index) {
      moves << qMakePair(id, index);
      holder.movePlotToIndex(id, index);
    };
    column = new MultiSplitColumn(p, scope.get());
    column->setGeometry(0, 0, 640, height);
    // Pushes the holder's plots into the column only when they differ from what it shows. A state
    // change that leaves the list as the column already has it therefore causes no rebuild. The
    // column is the context object, so the connection ends with it.
    QObject::connect(&holder, &DataLoggerCubit::stateChanged, column, [this](const DataLoggerState& st) {
      if (st.plots != column->plots()) column->setPlots(st.plots);
    });
    scope->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scope.get()));
    // A few event-loop passes after exposure let layout and paint settle before the tests read
    // geometry.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }

  DataLoggerCubit holder;
  SharedViewportController viewport;
  std::unique_ptr<QWidget> scope;
  MultiSplitColumn* column = nullptr;
  QList<QList<QPair<QString, double>>> reports;
  QList<QPair<QString, int>> moves;
};

}  // namespace

// The numbers imply a 6-pixel bar per gap between cards: 406 less one bar leaves 400, split
// 200/200, and with four plots 418 less three bars leaves 400, all of it for the only positive
// share. A single plot takes the whole height whatever its ratio. A 6-pixel column has no room for
// the bar and splits all six pixels. With no positive share every card gets 0.
TEST(ColumnLayout, HeightsFromRatios) {
  struct Case {
    const char* what;
    QList<PlotSpec> plots;
    double h;
    std::vector<double> heights;
  };
  const Case cases[] = {
      {"two halves", {plot("plot-1", 0.5), plot("plot-2", 0.5)}, 406, {200, 200}},
      {"one plot takes all", {plot("plot-1", 0.3)}, 406, {406}},
      {"no room for the bars", {plot("plot-1", 0.5), plot("plot-2", 0.5)}, 6, {3, 3}},
      {"zero, negative and NaN add nothing", {plot("plot-1", 0), plot("plot-2", -1), plot("plot-3", NAN), plot("plot-4", 2)}, 418, {0, 0, 0, 400}},
      {"no positive share", {plot("plot-1", 0), plot("plot-2", 0)}, 206, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(MultiSplitColumn::cardHeights(c.plots, c.h), c.heights) << c.what;
}

TEST_P(Column, SplitterDragReportsBothRatiosAsOneChangeAndFollowsThePointer) {
  // At 406 pixels each card is 200 high, and the only bar starts at y 200.
  make(406);
  ASSERT_EQ(column->splitters().size(), 1);
  EXPECT_EQ(column->cardFor("plot-1")->height(), 200);
  EXPECT_EQ(column->splitters()[0]->y(), 200);
  // Pressing 3 pixels into the bar and moving 40 pixels down gives plot-1 240 of the 400 card
  // pixels (0.6) and plot-2 160 (0.4), sent together in one report.
  drag(column->splitters()[0], QPoint(100, 3), QPoint(100, 43));
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(reports[0][0].first, "plot-1");
  EXPECT_DOUBLE_EQ(reports[0][0].second, 0.6);
  EXPECT_EQ(reports[0][1].first, "plot-2");
  EXPECT_DOUBLE_EQ(reports[0][1].second, 0.4);
  EXPECT_EQ(column->splitters()[0]->y(), 240) << "the bar is where the pointer left it";
  // Pushing past the limits reports the limits.
  drag(column->splitters()[0], QPoint(100, 3), QPoint(100, 303));
  // The bar now sits at 240, and this drag moves 300 pixels further, far past the bottom; the
  // expected shares are the clamped ones.
  EXPECT_DOUBLE_EQ(reports.last()[0].second, 0.8);
  EXPECT_DOUBLE_EQ(reports.last()[1].second, 0.1);
}

TEST_P(Column, TooLowColumnIgnoresBarDrags) {
  // At 6 pixels each card gets 3 and no room is left for the bar (see the layout cases), so the
  // drag must produce no report.
  make(6);
  drag(column->splitters()[0], QPoint(100, 3), QPoint(100, 20));
  EXPECT_TRUE(reports.isEmpty());
}

TEST_P(Column, HeaderDragReordersWithVeils) {
  make(406);
  QWidget* header = static_cast<PlotCard*>(column->cardFor("plot-1"))->header();
  QTest::mousePress(header, Qt::LeftButton, {}, QPoint(5, 5));
  // Every move goes to the header that took the press. The point is given in another widget's
  // coordinates and mapped to both header-local and global positions.
  auto moveTo = [&](QWidget* over, QPoint at) {
    QMouseEvent e(QEvent::MouseMove, QPointF(header->mapFromGlobal(over->mapToGlobal(at))), over->mapToGlobal(QPointF(at)),
                  Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header, &e);
  };
  // A 25-pixel move inside the header starts dragging plot-1.
  moveTo(header, QPoint(30, 5));
  EXPECT_EQ(column->draggingPlotId(), "plot-1");
  moveTo(column->cardFor("plot-2"), QPoint(300, 100));
  EXPECT_EQ(column->hoverIndex(), 1);
  auto veils = column->findChildren<QWidget*>("plotSlotVeil");
  int shown = 0;
  for (auto* v : veils) shown += v->isVisible();
  EXPECT_EQ(shown, 2) << "the dragged slot and the slot under the pointer";
  // The short wait lets the veils paint before this theme's screenshot is saved.
  QTest::qWait(30);
  EXPECT_FALSE(test::saveScreenshot(scope.get(), "datalogger_column_drag_" + look()).isEmpty());
  const QPoint drop = header->mapFromGlobal(column->cardFor("plot-2")->mapToGlobal(QPoint(300, 100)));
  // Dropping over the second card calls onMove once with index 1. The holder reorders, and the
  // state connection hands the new order back to the column.
  QTest::mouseRelease(header, Qt::LeftButton, {}, drop);
  ASSERT_EQ(moves.size(), 1);
  EXPECT_EQ(moves[0], qMakePair(QString("plot-1"), 1));
  EXPECT_FALSE(column->draggingPlotId());
  EXPECT_EQ(holder.state().plots[0].id, "plot-2");
  shown = 0;
  for (auto* v : column->findChildren<QWidget*>("plotSlotVeil")) shown += v->isVisible();
  EXPECT_EQ(shown, 0);

  // Dropped on its own slot: moved to its own index.
  header = static_cast<PlotCard*>(column->cardFor("plot-2"))->header();
  QTest::mousePress(header, Qt::LeftButton, {}, QPoint(5, 5));
  moveTo(header, QPoint(40, 8));
  QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(40, 8));
  EXPECT_EQ(moves.last(), qMakePair(QString("plot-2"), 0));
}

TEST_P(Column, CardsShowTheirChannelsWithSamples) {
  make(406);
  auto* card = static_cast<PlotCard*>(column->cardFor("plot-1"));
  const auto& series = card->chartPane()->chart()->params().series;
  EXPECT_EQ(series.keys(), (std::vector<QString>{"Engine Speed"})) << "empty and unknown channels are left out";
  // File data carries revision 0; live data follows the holder's live revision (see the test
  // below).
  EXPECT_EQ(card->chartPane()->chart()->params().dataRevision, 0);
  EXPECT_TRUE(card->chartPane()->chart()->params().selectionEnabled);
  // The change goes through the holder and the state connection; the card looked up afterwards
  // reports that it shows no data.
  holder.setChannelsForPlot("plot-2", {});
  EXPECT_TRUE(static_cast<PlotCard*>(column->cardFor("plot-2"))->chartPane()->chart()->showsNoData());
  QTest::qWait(50);
  EXPECT_FALSE(test::saveScreenshot(scope.get(), "datalogger_column_" + look()).isEmpty());
  // A card whose plot left the state keeps showing the plot it was built with.
  const PlotSpec before = card->shownPlot();
  holder.removePlot("plot-1");
  EXPECT_EQ(card->shownPlot(), before);
}

TEST(PlotCardLive, FollowsTheLiveRevisionOverFrozenOrLiveSeries) {
  DataLoggerCubit live;
  SharedViewportController viewport;
  const QString id = live.addPlot();
  live.setChannelsForPlot(id, {"A"});
  // Declared after the holder and viewport, so scope and its child card are destroyed before the
  // objects the card points to.
  QWidget scope;
  provideDataLoggerHolder(&scope, &live);
  PlotCard::Params p;
  p.spec = live.state().plots[0];
  p.viewport = &viewport;
  p.liveRunning = true;
  auto* card = new PlotCard(p, &scope);
  EXPECT_FALSE(card->chartPane()->chart()->params().selectionEnabled) << "no selection while live logging runs";
  // Channel id 1 is named "A", the channel the plot selected; the packet below carries one value
  // for that id.
  live.setChannelCatalog({LogChannel{1, "A", {}}});
  DataLoggerDataModel packet;
  packet.timestamp = 1000;
  packet.data.push_back(LogValue{1, 25});
  live.appendPacket(packet);
  // Pushes the buffered packet out at once, so the card's chart sees the new revision and a series
  // "A" with one sample.
  live.flushNow();
  EXPECT_EQ(card->chartPane()->chart()->params().dataRevision, live.liveRevision());
  EXPECT_EQ(card->chartPane()->chart()->params().series.find("A")->size(), 1);
}

// look() turns each mode into the screenshot suffix, so the two runs save separate images.
INSTANTIATE_TEST_SUITE_P(Looks, Column, ::testing::Values(ThemeMode::dark, ThemeMode::light));
