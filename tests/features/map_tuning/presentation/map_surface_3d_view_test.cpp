// The 3D surface view with real mouse events: drag, wheel, hover (one repaint per frame, the
// info box), clicks on the nearest quad and the message for a map smaller than 2 x 2.

#include "features/map_tuning/presentation/map_surface_3d_view.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "support/app_test_support.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::waitUntil;

class SurfaceView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  void show(MapSurface3DView::Params params) {
    params.onCellTap = [this](int row, int column, double value) { taps.push_back({row, column, value}); };
    view.setParams(std::move(params));
    view.resize(800, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(waitUntil([&] { return !view.quads().empty() || !view.showsSurface(); }));
  }
  // A ridge across the columns that climbs with the rows.
  static double f(int r, int c) { return std::round(300 + 250 * std::sin(c / 2.0) + 40.0 * r); }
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
  EXPECT_EQ(view.quads().size(), 99u);
  EXPECT_DOUBLE_EQ(view.yaw(), 0.6);
  EXPECT_DOUBLE_EQ(view.pitch(), 0.5);

  // The nearest quad: nothing covers its centre.
  const int row = view.quads().back().row, column = view.quads().back().column;
  const QPoint cell = centreOf(row, column);
  QTest::mouseMove(&view, cell);
  ASSERT_TRUE(waitUntil([&] { return view.hoveredRow() == row && view.hoveredColumn() == column; }));
  ASSERT_TRUE(waitUntil([&] { return view.hoverRebuilds() >= 1; }));
  const int rebuilds = view.hoverRebuilds();
  QTest::mouseMove(&view, cell + QPoint(1, 0));
  QTest::qWait(50);
  EXPECT_EQ(view.hoverRebuilds(), rebuilds) << "moving within one quad repaints nothing";
  test::saveScreenshot(&view, "map_surface_hover");

  QTest::mouseClick(&view, Qt::LeftButton, {}, cell);
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].row, row);
  EXPECT_EQ(taps[0].column, column);
  EXPECT_DOUBLE_EQ(taps[0].value, (f(row, column) + f(row, column + 1) + f(row + 1, column) + f(row + 1, column + 1)) / 4);
  QTest::mouseMove(&view, QPoint(3, 3));
  EXPECT_TRUE(waitUntil([&] { return !view.hoveredRow(); })) << "the pointer off the surface clears the box";
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(taps.size(), 1u) << "a click beside the surface picks nothing";
}

TEST_F(SurfaceView, DragTurnsAndWheelZoomsWithinLimits) {
  show(map(4, 4));
  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(400, 400));
  QTest::mouseMove(&view, QPoint(450, 300));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(450, 300));
  EXPECT_NEAR(view.yaw(), 1.1, 1e-9);
  EXPECT_NEAR(view.pitch(), -0.5, 1e-9);
  EXPECT_TRUE(taps.empty()) << "a drag is no click";
  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(400, 100));
  QTest::mouseMove(&view, QPoint(400, 500));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(400, 500));
  EXPECT_DOUBLE_EQ(view.pitch(), 1.4);
  for (int i = 0; i < 30; ++i) {
    QWheelEvent wheel(QPointF(400, 300), view.mapToGlobal(QPointF(400, 300)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
  }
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

}  // namespace
}  // namespace oskro
