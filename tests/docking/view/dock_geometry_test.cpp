// The docking area's widget-free parts: zones, strips, the docking rectangle, floating and
// flyout placement, split shares, previews, guides, and the host's tree operations.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../model/dock_test_support.h"
#include "docking/view/dock_geometry.h"
#include "docking/view/dock_style.h"
#include "docking/view/dock_tree_ops.h"

namespace oskro {
namespace {

using namespace dockgeo;
using docktest::treeText;

// A point and the drop zone it must be classified into.
struct ZoneCase {
  QPointF point;
  DropZone zone;
};

// Order of precedence: the tab bar band at the top, then the side quarters, then the top and
// bottom quarters, then the centre.
TEST(DockZones, ContainerBandsInOrder) {
  const QRectF r(100, 50, 400, 300);  // quarters: 100 wide, 75 high
  const ZoneCase cases[] = {
      {{100, 50}, DropZone::tabbar},   {{499, 81}, DropZone::tabbar},   // top 32 over everything
      {{105, 82}, DropZone::left},     {{495, 82}, DropZone::right},    // corners below the strip: sides win
      {{199, 200}, DropZone::left},    {{400, 200}, DropZone::right},
      {{250, 100}, DropZone::top},     {{250, 275}, DropZone::bottom},
      {{250, 200}, DropZone::center},  {{399, 274}, DropZone::center},
      {{500, 200}, DropZone::none},    {{250, 350}, DropZone::none},    // right and bottom edges are outside
  };
  // On failure the point's coordinates are printed, since the cases are unnamed.
  for (const auto& c : cases) {
    EXPECT_EQ(classifyZone(r, c.point), c.zone) << c.point.x() << "," << c.point.y();
  }
}

// In the overlay only the left, right and bottom edge bands count. Both the top band and the
// middle give `none`.
TEST(DockZones, OverlayEdgesHaveNoTop) {
  const QRectF r(0, 0, 800, 400);
  const ZoneCase cases[] = {
      {{10, 10}, DropZone::left},    {{790, 390}, DropZone::right},
      {{400, 350}, DropZone::bottom}, {{400, 10}, DropZone::none},
      {{400, 200}, DropZone::none},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyOverlayEdges(r, c.point), c.zone);
}

// Each strip band is 36 wide along its edge of the area. Where the left and bottom bands meet, the
// left band takes the point. A zero-size area yields no band.
TEST(DockStrips, BandsCountWhetherShownOrNot) {
  const QSizeF area(1000, 600);
  EXPECT_EQ(stripBand(area, AutoSide::left), QRectF(0, 0, 36, 600));
  EXPECT_EQ(stripBand(area, AutoSide::right), QRectF(964, 0, 36, 600));
  EXPECT_EQ(stripBand(area, AutoSide::bottom), QRectF(0, 564, 1000, 36));
  EXPECT_FALSE(stripBand(QSizeF(0, 0), AutoSide::left));
  EXPECT_EQ(classifyAutoHideStripTarget(area, {5, 580}), DropZone::left);  // left band wins in the corner
  EXPECT_EQ(classifyAutoHideStripTarget(area, {500, 580}), DropZone::bottom);
  EXPECT_EQ(classifyAutoHideStripTarget(area, {999, 10}), DropZone::right);
  EXPECT_EQ(classifyAutoHideStripTarget(area, {500, 300}), DropZone::none);
}

// Only the strips that are shown are cut off. Left and bottom shown gives (36,0,964,564), and all
// three shown give a width of 1000-72=928.
TEST(DockStrips, DockRectLeavesShownStripsOut) {
  const QSizeF area(1000, 600);
  EXPECT_EQ(dockHostRect(area, {}), QRectF(0, 0, 1000, 600));
  EXPECT_EQ(dockHostRect(area, {.left = true, .right = false, .bottom = true}), QRectF(36, 0, 964, 564));
  EXPECT_EQ(dockHostRect(area, {true, true, true}), QRectF(36, 0, 928, 564));
  EXPECT_FALSE(dockHostRect(QSizeF(0, 600), {}));  // a host of zero size has no docking rectangle
  const QRectF dock(36, 0, 928, 564);
  // With the docking rectangle starting at x=36, a point 26 units in counts as near the edge and
  // 27 does not. On the right, 938 is also 26 from the edge at 964.
  EXPECT_TRUE(nearDockEdge(dock, {62, 300}));
  EXPECT_FALSE(nearDockEdge(dock, {63, 300}));
  EXPECT_TRUE(nearDockEdge(dock, {-50, 300}));   // beyond the left edge counts as near
  EXPECT_TRUE(nearDockEdge(dock, {500, 900}));   // beyond the bottom too
  EXPECT_TRUE(nearDockEdge(dock, {938, 300}));
  EXPECT_FALSE(nearDockEdge(dock, {500, 5}));    // no top edge
}

// In these cases x is kept between 72-width and windowWidth-72, here -348..928, and y between 8
// and windowHeight-40, here 8..660. Without a window size the position is returned unchanged.
TEST(DockFloating, ClampKeepsTheWindowReachable) {
  const QSizeF size(420, 300);
  const QSizeF window(1000, 700);
  EXPECT_EQ(clampFloatPos({990, 300}, size, window), QPointF(928, 300));
  EXPECT_EQ(clampFloatPos({-2000, -50}, size, window), QPointF(-348, 8));
  EXPECT_EQ(clampFloatPos({100, 5000}, size, window), QPointF(100, 660));
  EXPECT_EQ(clampFloatPos({5000, 5000}, size, window), QPointF(928, 660));  // past every edge
  EXPECT_EQ(clampFloatPos({5000, 5000}, size, std::nullopt), QPointF(5000, 5000));
  EXPECT_EQ(floatOriginFor({640, 360}), QPointF(430, 324));
  // Sizes are clamped to between 240x160 and 1200x900 in these cases.
  EXPECT_EQ(clampFloatSize({100, 100}), QSizeF(240, 160));
  EXPECT_EQ(clampFloatSize({5000, 5000}), QSizeF(1200, 900));
  EXPECT_EQ(clampFloatSize({500, 400}), QSizeF(500, 400));
}

// For a 1000x800 window the side flyouts range from 220 to 800 and the bottom flyout from 160 to
// 640, which is 80% of the width and height respectively.
TEST(DockFlyout, LimitsComeFromTheWindow) {
  const QSizeF window(1000, 800);
  const auto limits = flyoutLimits(window);
  EXPECT_EQ(clampFlyoutExtent(AutoSide::left, 900, limits), 800);
  EXPECT_EQ(clampFlyoutExtent(AutoSide::left, 100, limits), 220);
  EXPECT_EQ(clampFlyoutExtent(AutoSide::bottom, 100, limits), 160);
  EXPECT_EQ(clampFlyoutExtent(AutoSide::bottom, 1e9, limits), 640);  // far beyond the window
  // The right flyout sits just inside the 36-wide strip: 1200-36-360=804. In the narrower area
  // case, 900-36-360=504.
  EXPECT_EQ(flyoutRect(AutoSide::right, 360, {1200, 800}, {1200, 800}, 800).left(), 804);
  EXPECT_EQ(flyoutRect(AutoSide::left, 360, window, window, 764), QRectF(36, 0, 360, 764));
  // The bottom flyout rises from the given height of 764: 764-280=484.
  EXPECT_EQ(flyoutRect(AutoSide::bottom, 280, window, window, 764), QRectF(0, 484, 1000, 280));
  // In an area narrower than the window the flyout stays inside the area.
  EXPECT_EQ(flyoutRect(AutoSide::right, 360, {1200, 800}, {900, 700}, 700), QRectF(504, 0, 360, 700));
  EXPECT_EQ(flyoutSlideStart(AutoSide::left), QPointF(-0.08, 0));
  EXPECT_EQ(flyoutSlideStart(AutoSide::bottom), QPointF(0, 0.1));
}

// `keptRatio` clamps to 0..1, while the share shown is held to 0.1..0.9. When dragging, the new
// ratio is the start ratio plus the drag distance over the length: 0.5+40/800=0.55, and
// 0.5+400/800 is capped at 0.9.
TEST(DockSplit, SharesAndStoreThreshold) {
  EXPECT_EQ(keptRatio(1.4), 1.0);
  EXPECT_EQ(keptRatio(-3), 0.0);
  EXPECT_DOUBLE_EQ(splitShare(1.0, false, 0, 0, 1).share, 0.9);
  const auto low = splitShare(0.05, false, 0, 0, 1);
  EXPECT_DOUBLE_EQ(low.share, 0.1);
  EXPECT_FALSE(low.storeRatio);  // not dragging: the node keeps its ratio
  const auto right40 = splitShare(0.5, true, 0.5, 40, 800);
  EXPECT_DOUBLE_EQ(*right40.storeRatio, 0.55);
  EXPECT_DOUBLE_EQ(*splitShare(0.5, true, 0.5, 400, 800).storeRatio, 0.9);
  // A drag of 0.3/800 is too small to store a new ratio, so the share stays at the start value.
  const auto tiny = splitShare(0.5, true, 0.5, 0.3, 800);  // 0.000375: within the threshold
  EXPECT_FALSE(tiny.storeRatio);
  EXPECT_DOUBLE_EQ(tiny.share, 0.5);
}

TEST(DockSplit, Geometry) {
  // The 8-wide handle is taken out before the ratio is applied: (808-8)*0.5=400 on each side.
  // Vertically, (408-8)*0.25=100.
  const auto g = splitGeometry(SplitAxis::horizontal, 0.5, {808, 300});
  EXPECT_EQ(g.a, QRectF(0, 0, 400, 300));
  EXPECT_EQ(g.handle, QRectF(400, 0, 8, 300));
  EXPECT_EQ(g.b, QRectF(408, 0, 400, 300));
  const auto v = splitGeometry(SplitAxis::vertical, 0.25, {300, 408});
  EXPECT_EQ(v.a, QRectF(0, 0, 300, 100));
  EXPECT_EQ(v.b, QRectF(0, 108, 300, 300));
  // With an unbounded length along the split axis there is no handle and child a is unbounded too.
  // With an unbounded cross length, a horizontal split divides the width in equal halves, ignoring
  // the 0.8 ratio.
  const double inf = std::numeric_limits<double>::infinity();
  const auto unbounded = splitGeometry(SplitAxis::vertical, 0.8, {300, inf});
  EXPECT_TRUE(unbounded.handle.isNull());
  EXPECT_EQ(unbounded.a.width(), 300);
  EXPECT_TRUE(std::isinf(unbounded.a.height()));
  const auto halves = splitGeometry(SplitAxis::horizontal, 0.8, {600, inf});
  EXPECT_EQ(halves.a.width(), 300);
  EXPECT_EQ(halves.b.left(), 300);
}

// Edge zones cover half the rectangle. The centre is inset by 20% on each side (80 of 400, 40 of
// 200). The tab bar is 32 high.
TEST(DockPreview, ZoneRects) {
  const QRectF r(0, 0, 400, 200);
  EXPECT_EQ(zoneRect(r, DropZone::left, false), QRectF(0, 0, 200, 200));
  EXPECT_EQ(zoneRect(r, DropZone::right, false), QRectF(200, 0, 200, 200));
  EXPECT_EQ(zoneRect(r, DropZone::top, false), QRectF(0, 0, 400, 100));
  EXPECT_EQ(zoneRect(r, DropZone::bottom, false), QRectF(0, 100, 400, 100));
  EXPECT_EQ(zoneRect(r, DropZone::center, false), QRectF(80, 40, 240, 120));
  EXPECT_EQ(zoneRect(r, DropZone::tabbar, false), QRectF(0, 0, 400, 32));
  EXPECT_TRUE(zoneRect(r, DropZone::none, false).isNull());
  // With the overlay flag set, only the edge zones have a preview: bottom covers the whole
  // rectangle, while centre and top have none.
  EXPECT_EQ(zoneRect(r, DropZone::bottom, true), r);
  EXPECT_TRUE(zoneRect(r, DropZone::center, true).isNull());
  EXPECT_TRUE(zoneRect(r, DropZone::top, true).isNull());
}

TEST(DockGuides, InnerRectAndPoints) {
  // The inner rectangle is inset 58 on the left and right and 54 at the top and bottom. It must be
  // at least 28 wide and 28 high: 400-116=284, and a width of 143 leaves only 27.
  EXPECT_EQ(guidesInnerRect({0, 0, 400, 300}), QRectF(58, 54, 284, 188));
  EXPECT_FALSE(guidesInnerRect({0, 0, 143, 300}));  // 27 wide
  EXPECT_FALSE(guidesInnerRect({0, 0, 400, 139}));
  EXPECT_TRUE(guidesInnerRect({0, 0, 144, 140}));
  // Five guides are placed around the inner rectangle. The first sits at its left edge at
  // mid-height (54+188/2=148), the fourth at the middle of its bottom edge, and the last is the
  // centre guide. Without an inner rectangle there are no guides.
  const auto points = guidePoints({0, 0, 400, 300});
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points[0].center, QPointF(58, 148));
  EXPECT_EQ(points[3].center, QPointF(200, 242));
  EXPECT_EQ(points[4].zone, DropZone::center);
  EXPECT_TRUE(guidePoints({0, 0, 100, 100}).empty());
}

TEST(DockStyleTest, OpaqueOverFallbacks) {
  EXPECT_EQ(DockStyle::opaqueColor(QColor(10, 20, 30), QColor(0, 0, 0)), QColor(10, 20, 30));
  // A 50% white over black blends to about 128 per channel and comes out fully opaque.
  const QColor half = DockStyle::opaqueColor(QColor(255, 255, 255, 128), QColor(0, 0, 0));
  EXPECT_EQ(half.alpha(), 255);
  EXPECT_NEAR(half.red(), 128, 1);
  for (auto brightness : {Brightness::dark, Brightness::light}) {
    ThemeColors colors = ThemeColors::forLook(brightness, accentColors()[5]);
    // For both brightness looks, a fully transparent window colour is replaced by a fixed opaque
    // background. The accent keeps its RGB while the soft and strong variants get look-dependent
    // alpha.
    colors.window.setAlpha(0);  // a fully transparent background falls back
    const DockStyle s = DockStyle::fromColors(colors);
    const bool dark = brightness == Brightness::dark;
    EXPECT_EQ(s.background, argb(dark ? 0xFF202020 : 0xFFF3F3F3));
    EXPECT_EQ(s.border, s.surface);
    EXPECT_EQ(s.accent.rgb(), argb(accentColors()[5].normal).rgb());
    EXPECT_NEAR(s.accentSoft.alphaF(), dark ? 0.18 : 0.12, 0.005);
    EXPECT_NEAR(s.accentStrong.alphaF(), dark ? 0.35 : 0.25, 0.005);
  }
}

// --- Tree operations ------------------------------------------------------------------

class DockTreeOps : public ::testing::Test {
 protected:
  // Registers a to d as centre panels with no group, for the tree operations below.
  DockTreeOps() {
    for (const char* id : {"a", "b", "c", "d"}) {
      registry->registerPanel({id, QString(id).toUpper(), nullptr, DockSide::center, std::nullopt});
    }
  }
  std::shared_ptr<DockPanelRegistry> registry = std::make_shared<DockPanelRegistry>();
};

TEST_F(DockTreeOps, RemoveEverywhereAndCollapse) {
  // "a" appears twice with the active index on the second copy. Removing it drops both copies, and
  // the active index falls back to 0.
  auto left = ContainerNode::make({"a", "b", "a"}, DockSide::left, 2);
  auto right = ContainerNode::make({"c"}, DockSide::right);
  DockLayout layout(registry, SplitNode::make(SplitAxis::horizontal, 0.3, left, right));
  docktree::removePanelEverywhere(layout.root, "a");
  EXPECT_EQ(treeText(layout.root), "H(0.3,C(left:b@0),C(right:c@0))");
  // Emptying the right container and simplifying collapses the split into the remaining left
  // container.
  docktree::removePanelEverywhere(layout.root, "c");
  ContainerNodePtr maximized;
  docktree::simplifyTree(layout, maximized);
  EXPECT_EQ(treeText(layout.root), "C(left:b@0)");
  auto only = asContainer(layout.root);
  docktree::removePanelEverywhere(layout.root, "b");
  docktree::simplifyTree(layout, maximized);
  // The only container, emptied, becomes a new empty container with the same side.
  EXPECT_EQ(treeText(layout.root), "C(left:@0)");
  EXPECT_NE(layout.root.get(), only.get());
}

TEST_F(DockTreeOps, MaximizeEndsWhenTheContainerGoesOrEmpties) {
  auto a = ContainerNode::make({"a"}, DockSide::center);
  auto b = ContainerNode::make({"b"}, DockSide::center);
  DockLayout layout(registry, SplitNode::make(SplitAxis::vertical, 0.5, a, b));
  // `buildPruned` matches containers by identity. A fresh node that is not in the tree gives null.
  EXPECT_EQ(docktree::buildPruned(layout.root, b), b);
  EXPECT_EQ(docktree::buildPruned(layout.root, ContainerNode::make({"x"}, DockSide::center)), nullptr);
  // A maximized container stays valid only while it is the same node in the tree and still has
  // panels; a lookalike node does not count.
  EXPECT_EQ(docktree::validateMaximize(layout.root, b), b);
  b->panelIds.clear();
  EXPECT_EQ(docktree::validateMaximize(layout.root, b), nullptr);
  EXPECT_EQ(docktree::validateMaximize(layout.root, ContainerNode::make({"a"}, DockSide::center)), nullptr);
}

TEST_F(DockTreeOps, DockIntoZones) {
  struct Case {
    DropZone zone;
    const char* tree;
  };
  // Edge zones split the target at 0.5, with the new centre container placed before or after it.
  // Centre and tab bar append the panel and make it active at index 2. The emptied source
  // container disappears after simplifying.
  const Case cases[] = {
      {DropZone::left, "H(0.5,C(center:d@0),C(center:a,b@0))"},
      {DropZone::right, "H(0.5,C(center:a,b@0),C(center:d@0))"},
      {DropZone::top, "V(0.5,C(center:d@0),C(center:a,b@0))"},
      {DropZone::bottom, "V(0.5,C(center:a,b@0),C(center:d@0))"},
      {DropZone::center, "C(center:a,b,d@2)"},
      {DropZone::tabbar, "C(center:a,b,d@2)"},
  };
  for (const auto& c : cases) {
    auto target = ContainerNode::make({"a", "b"}, DockSide::center);
    auto other = ContainerNode::make({"d"}, DockSide::right);
    DockLayout layout(registry, SplitNode::make(SplitAxis::horizontal, 0.7, target, other));
    ASSERT_TRUE(docktree::dockInto(layout, target, c.zone, "d"));
    ContainerNodePtr max;
    docktree::simplifyTree(layout, max);
    EXPECT_EQ(treeText(layout.root), c.tree) << dropZoneName(c.zone);
  }
}

TEST_F(DockTreeOps, DockIntoItselfAndIntoAGoneContainer) {
  // Own single-tab container, left quarter: the panel ends up alone in a new centre container.
  auto own = ContainerNode::make({"a"}, DockSide::left);
  DockLayout layout(registry, own);
  ASSERT_TRUE(docktree::dockInto(layout, own, DropZone::left, "a"));
  ContainerNodePtr max;
  docktree::simplifyTree(layout, max);
  EXPECT_EQ(treeText(layout.root), "C(center:a@0)");
  // Own container's tab strip: moves to the end.
  auto tabs = ContainerNode::make({"a", "b", "c"}, DockSide::center);
  // Dropping on a container's own tab strip moves that panel to the end and keeps it active.
  DockLayout moved(registry, tabs);
  docktree::dockInto(moved, tabs, DropZone::tabbar, "a");
  EXPECT_EQ(treeText(moved.root), "C(center:b,c,a@2)");
  // A container no longer in the tree: nothing moves, nothing is lost.
  auto gone = ContainerNode::make({}, DockSide::center);
  // A container that is no longer in the tree, or the `none` zone, makes `dockInto` return false
  // and leaves the tree as it was.
  EXPECT_FALSE(docktree::dockInto(moved, gone, DropZone::left, "b"));
  EXPECT_FALSE(docktree::dockInto(moved, tabs, DropZone::none, "b"));
  EXPECT_EQ(treeText(moved.root), "C(center:b,c,a@2)");
}

TEST_F(DockTreeOps, DockToEdgeRatiosWithoutRebalancing) {
  DockLayout layout(registry, ContainerNode::make({"a", "b"}, DockSide::center));
  // Docking at the left edge wraps the whole root in a split at 0.22 with the new container first.
  docktree::dockToEdge(layout, "b", DockSide::left);
  EXPECT_EQ(treeText(layout.root), "H(0.22,C(left:b@0),C(center:a@0))");
  // The right edge wraps the whole root again at 0.78; the existing 0.22 split is left as it is.
  docktree::dockToEdge(layout, "c", DockSide::right);
  EXPECT_EQ(treeText(layout.root), "H(0.78,H(0.22,C(left:b@0),C(center:a@0)),C(right:c@0))");
  // Moving a to the bottom empties the centre container. Simplifying then folds the 0.22 split
  // into its left child, while 0.78 and the new 0.75 stay.
  docktree::dockToEdge(layout, "a", DockSide::bottom);
  ContainerNodePtr max;
  docktree::simplifyTree(layout, max);
  EXPECT_EQ(treeText(layout.root), "V(0.75,H(0.78,C(left:b@0),C(right:c@0)),C(bottom:a@0))");
  // There is no top side, so the top zone maps to the bottom side and the bottom strip. Centre and
  // tab bar map to no side.
  EXPECT_EQ(docktree::zoneToSide(DropZone::top), DockSide::bottom);
  EXPECT_FALSE(docktree::zoneToSide(DropZone::center));
  EXPECT_EQ(docktree::zoneToAutoSide(DropZone::top), AutoSide::bottom);
  EXPECT_FALSE(docktree::zoneToAutoSide(DropZone::tabbar));
}

}  // namespace
}  // namespace oskro
