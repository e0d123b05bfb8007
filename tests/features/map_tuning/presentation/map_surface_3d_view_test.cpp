// The 3D surface view with real mouse events: drag, wheel, hover (one repaint per frame, the
// info box), clicks on the nearest quad and the message for a map smaller than 2 x 2.

#include "features/map_tuning/presentation/map_surface_3d_view.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "core/preferences/app_theme.h"
#include "support/app_test_support.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::waitUntil;

// These tests drive MapSurface3DView through real mouse and wheel events on a shown window, then
// read back its projected quads, hover state, yaw, pitch and zoom. The fixture routes onCellTap
// into a list of taps, sizes and shows the view, and waits until quads exist or the view reports
// no surface, so show must run before a test reads quads. Maps come from closed-form functions, so
// any cell's expected value can be recomputed. The large-map test checks hover against
// surface3d::hitTest with a projection rebuilt from the view's angles and zoom, and the
// parameterised tests save screenshots in light and dark themes.
class SurfaceView : public ::testing::Test {
 protected:
  // Installs the app look once for the whole suite, before any view is built.
  static void SetUpTestSuite() { test::installAppLook(); }
  void show(MapSurface3DView::Params params) {
    params.onCellTap = [this](int row, int column, double value) { taps.push_back({row, column, value}); };
    view.setParams(std::move(params));
    view.resize(800, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Quads exist only after the view has painted, so this wait covers both a drawn surface and
    // the too-small case, where none ever appear.
    ASSERT_TRUE(waitUntil([&] { return !view.quads().empty() || !view.showsSurface(); }));
  }
  // A ridge across the columns that climbs with the rows.
  static double f(int r, int c) { return std::round(300 + 250 * std::sin(c / 2.0) + 40.0 * r); }
  // Rows sit 100 apart and columns 500 apart, with z fixed to 0..1000; for 10 rows f peaks near
  // 300+250+360=910, inside that range.
  static MapSurface3DView::Params map(int rows, int columns) {
    MapSurface3DView::Params p;
    for (int r = 0; r < rows; ++r) {
      QList<double> row;
      for (int c = 0; c < columns; ++c) row << f(r, c);
      p.rows << row;
      p.yLabels << QString::number(r * 100);
      p.yValues << r * 100;
    }
    for (int c = 0; c < columns; ++c) {
      p.xLabels << QString::number(c * 500);
      p.xValues << c * 500;
    }
    p.zMin = 0;
    p.zMax = 1000;
    return p;
  }
  // The mean of the four corners is the quad's screen centre; an unknown cell yields (0,0).
  QPoint centreOf(int row, int column) const {
    for (const auto& q : view.quads())
      if (q.row == row && q.column == column) return ((q.p0 + q.p1 + q.p2 + q.p3) / 4).toPoint();
    return {};
  }
  struct Tap { int row, column; double value; };
  std::vector<Tap> taps;
  MapSurface3DView view;
};

TEST_F(SurfaceView, HoverShowsTheCellOncePerFrameAndAClickPicksIt) {
  auto params = map(10, 12);
  params.liveX = 2750;
  params.liveY = 450;
  params.liveZ = 42;
  params.hasLiveValue = true;
  show(params);
  // Quads span neighbouring cells, so 10 x 12 cells give 9 x 11 = 99, and the view starts at yaw
  // 0.6 and pitch 0.5.
  EXPECT_EQ(view.quads().size(), 99u);
  EXPECT_DOUBLE_EQ(view.yaw(), 0.6);
  EXPECT_DOUBLE_EQ(view.pitch(), 0.5);

  // The nearest quad: nothing covers its centre.
  const int row = view.quads().back().row, column = view.quads().back().column;
  const QPoint cell = centreOf(row, column);
  QTest::mouseMove(&view, cell);
  ASSERT_TRUE(waitUntil([&] { return view.hoveredRow() == row && view.hoveredColumn() == column; }));
  // Hover reports the value of the quad's own cell, unlike a tap.
  EXPECT_EQ(view.hoveredValue(), f(row, column)) << "the box shows the cell's own value";
  ASSERT_TRUE(waitUntil([&] { return view.hoverRebuilds() >= 1; }));
  const int rebuilds = view.hoverRebuilds();
  QTest::mouseMove(&view, cell + QPoint(1, 0));
  QTest::qWait(50);
  // hoverRebuilds counts hover repaints; a move inside the same quad must not add one.
  EXPECT_EQ(view.hoverRebuilds(), rebuilds) << "moving within one quad repaints nothing";
  test::saveScreenshot(&view, "map_surface_hover");

  QTest::mouseClick(&view, Qt::LeftButton, {}, cell);
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].row, row);
  EXPECT_EQ(taps[0].column, column);
  // A tap passes the mean of the quad's four corner cells.
  EXPECT_DOUBLE_EQ(taps[0].value, (f(row, column) + f(row, column + 1) + f(row + 1, column) + f(row + 1, column + 1)) / 4);
  QTest::mouseMove(&view, QPoint(3, 3));
  EXPECT_TRUE(waitUntil([&] { return !view.hoveredRow(); })) << "the pointer off the surface clears the box";
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(taps.size(), 1u) << "a click beside the surface picks nothing";
}

TEST_F(SurfaceView, DragTurnsAndWheelZoomsWithinLimits) {
  show(map(4, 4));
  // A drag of +50 px across and -100 px up moves yaw by +0.5 and pitch by -1.0, i.e. 0.01 per
  // pixel.
  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(400, 400));
  QTest::mouseMove(&view, QPoint(450, 300));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(450, 300));
  EXPECT_NEAR(view.yaw(), 1.1, 1e-9);
  EXPECT_NEAR(view.pitch(), -0.5, 1e-9);
  EXPECT_TRUE(taps.empty()) << "a drag is no click";
  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(400, 100));
  QTest::mouseMove(&view, QPoint(400, 500));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(400, 500));
  // A further 400 px down would reach pitch 3.5, which is held at 1.4.
  EXPECT_DOUBLE_EQ(view.pitch(), 1.4);
  for (int i = 0; i < 30; ++i) {
    QWheelEvent wheel(QPointF(400, 300), view.mapToGlobal(QPointF(400, 300)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
  }
  // Each notch multiplies zoom by 1.1 (3 notches give 1.331 below), so 30 notches would exceed 5
  // and are held there.
  EXPECT_DOUBLE_EQ(view.zoom(), 5.0);
}

TEST_F(SurfaceView, AMapSmallerThanTwoByTwoShowsItsMessage) {
  show(map(1, 5));
  EXPECT_FALSE(view.showsSurface());
  EXPECT_TRUE(view.quads().empty());
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(400, 300));
  EXPECT_TRUE(taps.empty());
  test::saveScreenshot(&view, "map_surface_too_small");
}

// A smooth hill and valley over the whole map, within 0..1000, with engine speeds across and
// loads down.
MapSurface3DView::Params smoothMap(int n) {
  MapSurface3DView::Params p;
  for (int r = 0; r < n; ++r) {
    QList<double> row;
    for (int c = 0; c < n; ++c)
      row << std::round(500 + 380 * std::sin(c * 6.2832 / (n - 1)) * std::cos(r * 3.1416 / (n - 1)) + 100.0 * r / (n - 1));
    p.rows << row;
    p.yLabels << QString::number(r * 100 / (n - 1)) + "%";
    p.yValues << r * 100.0 / (n - 1);
  }
  for (int c = 0; c < n; ++c) {
    p.xLabels << QString::number(c * 7000 / (n - 1));
    p.xValues << c * 7000.0 / (n - 1);
  }
  p.zMin = 0;
  p.zMax = 1000;
  p.liveX = 3500;
  p.liveY = 50;
  p.liveZ = 512.4;
  p.hasLiveValue = true;
  return p;
}

// The largest map: dragged, zoomed and hovered; every hover names the cell drawn under the pointer
// (the nearest quad holding the pixel's centre) and its value.
TEST(SurfaceViewLarge, DragZoomAndHoverFindTheCellUnderThePointer) {
  test::installAppLook();
  MapSurface3DView view;
  const auto params = smoothMap(256);
  view.setParams(params);
  view.resize(1200, 800);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // 256 x 256 cells still give 255 x 255 quads to hit-test.
  ASSERT_TRUE(waitUntil([&] { return view.quads().size() == 255u * 255u; }));

  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(600, 400));
  // The ten moves add up to +80 px and -30 px, hence yaw +0.8 and pitch -0.3.
  for (int i = 1; i <= 10; ++i) QTest::mouseMove(&view, QPoint(600 + 8 * i, 400 - 3 * i));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(680, 370));
  EXPECT_NEAR(view.yaw(), 0.6 + 0.8, 1e-9);
  EXPECT_NEAR(view.pitch(), 0.5 - 0.3, 1e-9);
  for (int i = 0; i < 3; ++i) {
    QWheelEvent wheel(QPointF(600, 400), view.mapToGlobal(QPointF(600, 400)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
  }
  EXPECT_NEAR(view.zoom(), 1.331, 1e-9);
  view.repaint();
  // The projection is rebuilt outside the view, so matching corners show the view applied this
  // turn and zoom.
  const auto proj = surface3d::Projection::make(QSizeF(view.size()), view.yaw(), view.pitch(), view.zoom());
  ASSERT_EQ(view.quads().front().p0, surface3d::buildQuads(params.rows, 0, 1000, proj).front().p0)
      << "the view shows the turned and zoomed surface";

  // Points across the surface and beside it.
  int onSurface = 0;
  for (int y = 150; y < 700; y += 37) {
    for (int x = 250; x < 1000; x += 53) {
      const QPoint at(x, y);
      QTest::mouseMove(&view, at);
      // The pointer is tested at the pixel's centre, as the view samples it.
      const auto expected = surface3d::hitTest(view.quads(), QPointF(x + 0.5, y + 0.5));
      if (!expected) {
        ASSERT_TRUE(waitUntil([&] { return !view.hoveredRow(); })) << x << "," << y;
        continue;
      }
      const auto& q = view.quads()[*expected];
      ASSERT_TRUE(waitUntil([&] { return view.hoveredRow() == q.row && view.hoveredColumn() == q.column; }))
          << x << "," << y << ": " << view.hoveredRow().value_or(-1) << "," << view.hoveredColumn().value_or(-1)
          << " for " << q.row << "," << q.column;
      ASSERT_EQ(view.hoveredValue(), params.rows[q.row][q.column]);
      ++onSurface;
    }
  }
  // Keeps the grid from passing when almost every point misses the surface.
  EXPECT_GT(onSurface, 20);
  test::saveScreenshot(&view, "map_surface_256x256_turned");

  // A click picks the cell itself, though the view draws this map's cells merged.
  std::optional<std::pair<int, int>> tapped;
  // setParams replaces every parameter, so the copy keeps the map and adds only the callback.
  auto withTap = params;
  withTap.onCellTap = [&](int row, int column, double) { tapped = {row, column}; };
  view.setParams(withTap);
  view.repaint();
  const auto expected = surface3d::hitTest(view.quads(), QPointF(600.5, 300.5));
  ASSERT_TRUE(expected);
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(600, 300));
  ASSERT_TRUE(tapped);
  EXPECT_EQ(*tapped, std::make_pair(view.quads()[*expected].row, view.quads()[*expected].column));
}

class SurfaceLooks : public ::testing::TestWithParam<ThemeMode> {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  // Puts the theme back to dark so later tests don't inherit the light look.
  void TearDown() override { appTheme().setMode(ThemeMode::dark); }
};

// 32 x 32 and 256 x 256 at the size the view has in the window of 1280 x 800 (the map tuning page
// with its log open), a cell near the middle hovered.
TEST_P(SurfaceLooks, LargeMapsAtTheWindowsSize) {
  appTheme().setMode(GetParam());
  const QString look = GetParam() == ThemeMode::dark ? "dark" : "light";
  for (int n : {32, 256}) {
    MapSurface3DView view;
    view.setParams(smoothMap(n));
    view.resize(1232, 330);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(waitUntil([&] { return !view.quads().empty(); }));
    const auto& quads = view.quads();
    // A cell near the middle of the map that shows at its quad's centre.
    QPoint at;
    for (const auto& q : quads)
      if (q.row == n / 2 && q.column == n / 3) at = ((q.p0 + q.p1 + q.p2 + q.p3) / 4).toPoint();
    QTest::mouseMove(&view, at);
    ASSERT_TRUE(waitUntil([&] { return view.hoveredRow().has_value(); })) << n;
    // Gives the hover box time to paint before the screenshot.
    QTest::qWait(20);
    EXPECT_FALSE(test::saveScreenshot(&view, QStringLiteral("map_surface_%1x%1_%2").arg(n).arg(look)).isEmpty());
  }
}

// Runs each screenshot test once per theme.
INSTANTIATE_TEST_SUITE_P(Looks, SurfaceLooks, ::testing::Values(ThemeMode::light, ThemeMode::dark));

}  // namespace
}  // namespace oskro
