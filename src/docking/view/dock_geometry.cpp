/*
 * Stateless geometry for the docking view: hit tests, zone classification, strip bands, the
 * docking rectangle, floating window and flyout placement, split shares and sizes, drop previews
 * and guide positions. Callers pass rectangles, sizes and points and get plain values back; no
 * widget is touched. Every zone test goes through the one half-open `contains`, so the order of
 * the tests decides which zone owns an overlap. Flyout placement is built from `flyoutLimits` and
 * `clampFlyoutExtent`, and `guidePoints` from `guidesInnerRect`.
 */
#include "docking/view/dock_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace oskro::dockgeo {

// Half-open on the right and bottom, so two rectangles sharing an edge never both hold a point on
// it.
bool contains(const QRectF& r, const QPointF& p) {
  return r.left() <= p.x() && p.x() < r.right() && r.top() <= p.y() && p.y() < r.bottom();
}

// Straight-line distance: press (0,0) and now (4,5) is about 6.4 and drags; (3,4) is 5 and does
// not; exactly 6 does not either.
bool beyondDragThreshold(const QPointF& press, const QPointF& now) {
  const QPointF d = now - press;
  return std::hypot(d.x(), d.y()) > kDragThreshold;
}

// Order decides overlaps: the tab strip wins first, then the left and right quarters take the full
// height including corners, and top and bottom only get what lies between them. For a 400x300
// rectangle at the origin: (50,20) is tabbar, (50,100) is left, (200,40) is top, (200,150) is
// center. A point outside the rectangle gives none.
DropZone classifyZone(const QRectF& r, const QPointF& p) {
  const double w = r.width();
  const double h = r.height();
  if (contains(QRectF(r.left(), r.top(), w, kTabStrip), p)) return DropZone::tabbar;
  if (contains(QRectF(r.left(), r.top(), 0.25 * w, h), p)) return DropZone::left;
  if (contains(QRectF(r.right() - 0.25 * w, r.top(), 0.25 * w, h), p)) return DropZone::right;
  if (contains(QRectF(r.left(), r.top(), w, 0.25 * h), p)) return DropZone::top;
  if (contains(QRectF(r.left(), r.bottom() - 0.25 * h, w, 0.25 * h), p)) return DropZone::bottom;
  if (contains(QRectF(r.left() + 0.25 * w, r.top() + 0.25 * h, 0.5 * w, 0.5 * h), p))
    return DropZone::center;
  return DropZone::none;
}

// No tab strip and no top zone; a point in the middle of the rectangle gives none.
DropZone classifyOverlayEdges(const QRectF& r, const QPointF& p) {
  const double w = r.width();
  const double h = r.height();
  if (contains(QRectF(r.left(), r.top(), 0.25 * w, h), p)) return DropZone::left;
  if (contains(QRectF(r.right() - 0.25 * w, r.top(), 0.25 * w, h), p)) return DropZone::right;
  if (contains(QRectF(r.left(), r.bottom() - 0.25 * h, w, 0.25 * h), p)) return DropZone::bottom;
  return DropZone::none;
}

// Bands are kStrip (36) wide. The left and right bands run the full height, so they overlap the
// ends of the bottom band. The final return covers an AutoSide value outside the three cases.
std::optional<QRectF> stripBand(const QSizeF& area, AutoSide side) {
  if (area.width() <= 0 || area.height() <= 0) return std::nullopt;
  switch (side) {
    case AutoSide::left:
      return QRectF(0, 0, kStrip, area.height());
    case AutoSide::right:
      return QRectF(area.width() - kStrip, 0, kStrip, area.height());
    case AutoSide::bottom:
      return QRectF(0, area.height() - kStrip, area.width(), kStrip);
  }
  return std::nullopt;
}

// Left and right are tried first, so a point in a bottom corner, such as (10, height - 10),
// reports left.
DropZone classifyAutoHideStripTarget(const QSizeF& area, const QPointF& p) {
  for (auto [side, zone] : {std::pair{AutoSide::left, DropZone::left},
                            std::pair{AutoSide::right, DropZone::right},
                            std::pair{AutoSide::bottom, DropZone::bottom}}) {
    if (auto band = stripBand(area, side); band && contains(*band, p)) return zone;
  }
  return DropZone::none;
}

// Example: a 1000x600 area with the left and bottom strips shown gives (36,0) to (1000,564). The
// top is never inset.
std::optional<QRectF> dockHostRect(const QSizeF& area, StripsShown s) {
  if (area.width() <= 0 || area.height() <= 0) return std::nullopt;
  const double left = s.left ? kStrip : 0;
  const double right = area.width() - (s.right ? kStrip : 0);
  const double bottom = area.height() - (s.bottom ? kStrip : 0);
  return QRectF(QPointF(left, 0), QPointF(right, bottom));
}

// Only the inner side of each band is bounded, so points beyond the rectangle's left, right or
// bottom edge count as well. The top edge is never tested.
bool nearDockEdge(const QRectF& dock, const QPointF& p) {
  return p.x() <= dock.left() + kEdgeBand || p.x() >= dock.right() - kEdgeBand ||
         p.y() >= dock.bottom() - kEdgeBand;
}

// The lower bounds are applied before the upper ones, so in a very small window the upper bounds
// win. Example: window 1280x720, size 420x300, position (-400,0) gives x = max(-400, -348) = -348
// and y = 8; position (1250,700) gives (1208,680).
QPointF clampFloatPos(const QPointF& position, const QSizeF& size, std::optional<QSizeF> window) {
  if (!window || window->isEmpty()) return position;
  double x = std::max(position.x(), 72 - size.width());
  x = std::min(x, window->width() - 72);
  double y = std::max(position.y(), 8.0);
  y = std::min(y, window->height() - 40);
  return {x, y};
}

// 210 is half of kFloatSize's width, so the anchor ends up at the new window's horizontal middle,
// 36 pixels below its top.
QPointF floatOriginFor(const QPointF& anchor) { return anchor - QPointF(210, 36); }

QSizeF clampFloatSize(const QSizeF& size) {
  return {std::clamp(size.width(), 240.0, 1200.0), std::clamp(size.height(), 160.0, 900.0)};
}

// The std::max guards keep std::clamp's lower bound at or below its upper bound for small windows.
// Example: window 1000x700 gives maxWidth 800 and maxHeight 560; window 200x100 gives 220 and 160.
// The minimums keep the struct's defaults.
FlyoutLimits flyoutLimits(const QSizeF& window) {
  FlyoutLimits l;
  const double w = std::max(window.width(), 220.0);
  const double h = std::max(window.height(), 160.0);
  l.maxWidth = std::clamp(window.width() * 0.8, 220.0, w);
  l.maxHeight = std::clamp(window.height() * 0.8, 160.0, h);
  return l;
}

double clampFlyoutExtent(AutoSide side, double extent, const FlyoutLimits& l) {
  if (side == AutoSide::bottom) return std::clamp(extent, l.minHeight, l.maxHeight);
  return std::clamp(extent, l.minWidth, l.maxWidth);
}

// Example: window and area 1000x700, right side, extent 1200: the extent is clamped to 800 and the
// rectangle is (164, 0, 800, stackHeight). A bottom flyout takes the area's full width and sits
// just above the bottom strip.
QRectF flyoutRect(AutoSide side, double extent, const QSizeF& window, const QSizeF& area,
                  double stackHeight) {
  const double e = clampFlyoutExtent(side, extent, flyoutLimits(window));
  switch (side) {
    case AutoSide::left:
      return QRectF(kStrip, 0, e, stackHeight);
    case AutoSide::right:
      return QRectF(area.width() - e - kStrip, 0, e, stackHeight);
    case AutoSide::bottom:
      return QRectF(0, area.height() - e - kStrip, area.width(), e);
  }
  return {};
}

// The offset points away from the docking area: a left flyout starts 8% of its width further left,
// a right one 8% further right, and a bottom one 10% of its height lower.
QPointF flyoutSlideStart(AutoSide side) {
  switch (side) {
    case AutoSide::left:
      return {-0.08, 0};
    case AutoSide::right:
      return {0.08, 0};
    case AutoSide::bottom:
      return {0, 0.1};
  }
  return {};
}

double keptRatio(double ratio) { return std::isnan(ratio) ? 0.5 : std::clamp(ratio, 0.0, 1.0); }

// minShare is held to 0..0.5 so that m never exceeds 1 - m in std::clamp, and a non-positive start
// extent counts as 1 to avoid dividing by zero. Example: ratio 0.4, startShare 0.4, distance 30,
// startExtent 600 gives 0.45, which moves more than the threshold, so it is both shown and stored.
// A distance of 0.2 gives about 0.4003: the old 0.4 is shown and nothing is stored.
SplitShare splitShare(double ratio, bool dragging, double startShare, double distance,
                      double startExtent, double minShare) {
  const double m = std::clamp(minShare, 0.0, 0.5);
  SplitShare out;
  if (!dragging) {
    out.share = std::clamp(ratio, m, 1 - m);
    return out;
  }
  const double extent = startExtent > 0 ? startExtent : 1;
  const double share = std::clamp(startShare + distance / extent, m, 1 - m);
  if (std::abs(share - ratio) > kStoreThreshold) {
    out.storeRatio = share;
    out.share = share;
  } else {
    out.share = ratio;
  }
  return out;
}

// In this branch the handle stays an empty QRectF and the extent is infinite along an unbounded
// axis.
SplitGeometry splitGeometry(SplitAxis axis, double share, const QSizeF& size, double handle) {
  const bool horizontal = axis == SplitAxis::horizontal;
  const double W = size.width();
  const double H = size.height();
  SplitGeometry g;
  if (std::isinf(W) || std::isinf(H)) {
    // Unbounded: equal halves along the axis, no handle.
    if (horizontal) {
      const double half = std::isinf(W) ? std::numeric_limits<double>::infinity() : W / 2;
      g.a = QRectF(0, 0, half, H);
      g.b = QRectF(half, 0, half, H);
    } else {
      const double half = std::isinf(H) ? std::numeric_limits<double>::infinity() : H / 2;
      g.a = QRectF(0, 0, W, half);
      g.b = QRectF(0, half, W, half);
    }
    g.extent = horizontal ? W : H;
    return g;
  }
  // A handle wider than the axis leaves E at 0, so both children get zero length. Example:
  // horizontal, share 0.3, 508x200, handle 8: E is 500, a is (0,0,150,200), the handle is
  // (150,0,8,200) and b is (158,0,350,200).
  const double E = std::max(0.0, (horizontal ? W : H) - handle);
  const double s = share * E;
  g.extent = E;
  if (horizontal) {
    g.a = QRectF(0, 0, s, H);
    g.handle = QRectF(s, 0, handle, H);
    g.b = QRectF(s + handle, 0, E - s, H);
  } else {
    g.a = QRectF(0, 0, W, s);
    g.handle = QRectF(0, s, W, handle);
    g.b = QRectF(0, s + handle, W, E - s);
  }
  return g;
}

QRectF zoneRect(const QRectF& r, DropZone zone, bool autoHiddenDrag) {
  // An auto-hidden panel can only go to a strip, so every edge zone previews the whole hovered
  // rectangle and any other zone shows nothing.
  if (autoHiddenDrag) {
    if (zone == DropZone::left || zone == DropZone::right || zone == DropZone::bottom) return r;
    return {};
  }
  const double w = r.width();
  const double h = r.height();
  switch (zone) {
    case DropZone::left:
      return QRectF(r.left(), r.top(), w / 2, h);
    case DropZone::right:
      return QRectF(r.left() + w / 2, r.top(), w / 2, h);
    case DropZone::top:
      return QRectF(r.left(), r.top(), w, h / 2);
    case DropZone::bottom:
      return QRectF(r.left(), r.top() + h / 2, w, h / 2);
    case DropZone::center:
      // The middle 60% of the rectangle, with 20% trimmed from each side.
      return r.adjusted(0.2 * w, 0.2 * h, -0.2 * w, -0.2 * h);
    case DropZone::tabbar:
      return QRectF(r.left(), r.top(), w, kTabStrip);
    case DropZone::none:
      break;
  }
  return {};
}

std::optional<QRectF> guidesInnerRect(const QRectF& target) {
  // Example: a 200x150 target leaves 84x38, which fits a 28-pixel guide; a 140x140 target leaves
  // 24 pixels of width and gives none.
  const QRectF inner = target.adjusted(58, 54, -58, -58);
  if (inner.width() < kGuideSize || inner.height() < kGuideSize) return std::nullopt;
  return inner;
}

std::vector<GuidePoint> guidePoints(const QRectF& target) {
  std::vector<GuidePoint> out;
  const auto inner = guidesInnerRect(target);
  if (!inner) return out;
  auto clampIn = [&](QPointF p) {
    return QPointF(std::clamp(p.x(), inner->left(), inner->right()),
                   std::clamp(p.y(), inner->top(), inner->bottom()));
  };
  const QPointF c = inner->center();
  const GuidePoint candidates[] = {
      {DropZone::left, clampIn({inner->left(), c.y()})},
      {DropZone::right, clampIn({inner->right(), c.y()})},
      {DropZone::top, clampIn({c.x(), inner->top()})},
      {DropZone::bottom, clampIn({c.x(), inner->bottom()})},
      {DropZone::center, clampIn(c)},
  };
  // The 0.01 margin lets points placed exactly on the inner rectangle's edges pass the test
  // despite rounding. Without an inner rectangle the list is empty.
  const QRectF grown = inner->adjusted(-0.01, -0.01, 0.01, 0.01);
  for (const auto& g : candidates) {
    if (grown.contains(g.center)) out.push_back(g);
  }
  return out;
}

}  // namespace oskro::dockgeo
