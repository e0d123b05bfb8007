#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

#include "docking/model/dock_types.h"

// The geometry of the docking area, without widgets: zones under the pointer, strip
// bands, the docking rectangle, floating window and flyout placement, split shares,
// drop previews and guides. Coordinates are in pixels.
namespace oskro::dockgeo {

inline constexpr double kTabStrip = 32;      // a container's tab strip
inline constexpr double kStrip = 36;         // an auto-hide strip
inline constexpr double kEdgeBand = 26;      // the area's edge band while dragging
inline constexpr double kDragThreshold = 6;  // a press moved further than this drags
inline constexpr double kSplitHandle = 8;
inline constexpr double kMinShare = 0.1;
inline constexpr double kStoreThreshold = 0.0005;
inline constexpr double kGuideSize = 28;

// left <= x < right and top <= y < bottom.
bool contains(const QRectF& rect, const QPointF& point);
// Further than the drag threshold (straight-line distance).
bool beyondDragThreshold(const QPointF& press, const QPointF& now);

// The zone of a container's rectangle under the point: tab strip, then the quarters
// left, right, top, bottom, then the middle half.
DropZone classifyZone(const QRectF& rect, const QPointF& point);
// The zone of the docking rectangle's edges: left, right or bottom quarter (no top).
DropZone classifyOverlayEdges(const QRectF& rect, const QPointF& point);

// Which strips the area shows (a strip shows when its list has panels).
struct StripsShown {
  bool left = false;
  bool right = false;
  bool bottom = false;
};

// A strip's band in the area, whether or not the strip is shown; none for an area
// without size.
std::optional<QRectF> stripBand(const QSizeF& area, AutoSide side);
// The first strip band (left, right, bottom) holding the point, as a zone; else none.
DropZone classifyAutoHideStripTarget(const QSizeF& area, const QPointF& point);
// The area less the shown strips; none for an area without size.
std::optional<QRectF> dockHostRect(const QSizeF& area, StripsShown strips);
// Within the edge band of the docking rectangle's left, right or bottom edge, or beyond it.
bool nearDockEdge(const QRectF& dock, const QPointF& point);

// A floating window's top-left corner kept so that 72 pixels stay inside the window
// sideways and its top edge between 8 below the top and 40 above the bottom. Without a
// window size the position is returned unchanged.
QPointF clampFloatPos(const QPointF& position, const QSizeF& size,
                      std::optional<QSizeF> window);
// The size of a newly floated window, and where it goes for an anchor point.
inline constexpr QSizeF kFloatSize{420, 300};
QPointF floatOriginFor(const QPointF& anchor);
// A floating window's size after a resize, within 240..1200 x 160..900.
QSizeF clampFloatSize(const QSizeF& size);

// Flyout limits from the window's size (never smaller than 500 x 600).
struct FlyoutLimits {
  double minWidth = 220;
  double maxWidth = 220;
  double minHeight = 160;
  double maxHeight = 160;
};
FlyoutLimits flyoutLimits(const QSizeF& window);
// The width (left, right) or height (bottom) of a flyout for an extent.
double clampFlyoutExtent(AutoSide side, double extent, const FlyoutLimits& limits);
// The flyout's rectangle in the area's coordinates: its extent kept within the window's
// limits; placed along the strip it slides from, in the part of the area above the
// bottom strip (`stackHeight`).
QRectF flyoutRect(AutoSide side, double extent, const QSizeF& window, const QSizeF& area,
                  double stackHeight);
// Where the flyout starts sliding from, as a fraction of its own size.
QPointF flyoutSlideStart(AutoSide side);

// The share of a split shown, and what is stored back into the node.
struct SplitShare {
  double share = 0.5;                  // shown
  std::optional<double> storeRatio;   // a new ratio for the node, when it changes
};
// Not dragging: the ratio kept within the limits. Dragging: start share + distance /
// start extent, kept within the limits, stored when it moves more than the threshold.
SplitShare splitShare(double ratio, bool dragging, double startShare, double distance,
                      double startExtent, double minShare = kMinShare);
// A ratio kept within 0..1 (what a build stores back).
double keptRatio(double ratio);

struct SplitGeometry {
  QRectF a;
  QRectF handle;  // empty without handle
  QRectF b;
  double extent = 0;  // along the axis, without the handle
};
// Children and handle for a share; an unbounded (infinite) width or height gives equal
// halves without handle.
SplitGeometry splitGeometry(SplitAxis axis, double share, const QSizeF& size,
                            double handle = kSplitHandle);

// The drop preview for a zone of a target rectangle; a zero rectangle shows nothing.
QRectF zoneRect(const QRectF& rect, DropZone zone, bool autoHiddenDrag);

// The guides' inner rectangle; none when it is narrower or lower than a guide.
std::optional<QRectF> guidesInnerRect(const QRectF& target);
struct GuidePoint {
  DropZone zone;
  QPointF center;
};
// The guides shown for a target (left, right, top, bottom, centre that fit).
std::vector<GuidePoint> guidePoints(const QRectF& target);

}  // namespace oskro::dockgeo
