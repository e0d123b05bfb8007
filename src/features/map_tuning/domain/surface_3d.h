#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace oskro::surface3d {

// An opaque colour as 8-bit channels (the domain holds no GUI types).
struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const Rgb&) const = default;
};

// The surface's eight colours from low to high.
extern const std::vector<Rgb> kPalette;

// The parallel projection of one frame. Model space: x across the columns and z down the rows,
// both -0.5..0.5; h is the height, 0 at the floor and 0.7 at the top of the value range.
struct Projection {
  double yaw = 0.6;
  double pitch = 0.5;
  QPointF center;
  double scale = 1;

  // Centre at (w / 2, 0.52 h); scale min(w, h) x 0.4 x zoom.
  static Projection make(const QSizeF& size, double yaw, double pitch, double zoom);
  QPointF pt(double x, double h, double z) const;
  // Larger is nearer to the viewer.
  double depth(double x, double h, double z) const;
};

// One cell of the surface between rows row, row + 1 and columns column, column + 1: corners
// (row, column), (row, column + 1), (row + 1, column + 1), (row + 1, column) on the screen.
struct Quad {
  QPointF p0, p1, p2, p3;
  Rgb color;
  double depth = 0;
  int row = 0;
  int column = 0;
  double value = 0;  // mean of the four cells

  // Whether the closed outline p0..p3 holds the point (odd-even rule).
  bool contains(const QPointF& point) const;
};

// |zMax - zMin|.
double range(double zMin, double zMax);
// The height of a value: (v - zMin) / range x 0.7, 0 without a range; not limited.
double height(double value, double zMin, double zMax);
// The colour at t (limited to 0..1) between neighbouring palette colours; grey #888888 for an
// empty palette.
Rgb colorForT(const std::vector<Rgb>& palette, double t);
// Every channel times k.
Rgb shade(const Rgb& color, double k);
// Every channel 35 % of the way to white (the hovered cell).
Rgb lighten(const Rgb& color);

// How many cells along the rows and the columns one drawn quad covers: 1 x 1 draws every cell.
struct DrawingStep {
  int rows = 1;
  int columns = 1;
  bool merges() const { return rows > 1 || columns > 1; }
};
// Cells narrower than this many pixels on the screen are merged with their neighbours for drawing.
constexpr double kMergeBelowCellPixels = 2;
// The step for a map of `rows` x `columns` cells, along each side on its own: 1 where a cell spans
// kMergeBelowCellPixels or more before foreshortening, else the fewest cells that span that much.
DrawingStep drawingStep(const Projection& proj, int rows, int columns, double ratio);

// The shaded quads of a map of at least 2 x 2, farthest first (painting order); none for a
// smaller map. With a step above 1, each quad covers that many cells (fewer at the last row and
// column): its corners are those of its outer cells, its colour the mean of its cells' shades,
// its row and column those of its first cell and its value the mean of its four corner cells.
std::vector<Quad> buildQuads(const QList<QList<double>>& rows, double zMin, double zMax, const Projection& proj,
                             DrawingStep step = {});
// The same into `out`, whose memory is used again.
void buildQuads(const QList<QList<double>>& rows, double zMin, double zMax, const Projection& proj, std::vector<Quad>& out,
                DrawingStep step = {});
// The index of the nearest quad holding the point.
std::optional<size_t> hitTest(const std::vector<Quad>& quads, const QPointF& point);

// A frame's pixels (opaque 32-bit 0xAARRGGBB) with, for every pixel, the index of the quad drawn
// there (-1 where none is). Quads are given in logical coordinates; `ratio` pixels make one.
struct RasterTarget {
  std::uint32_t* pixels = nullptr;
  std::int32_t* ids = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // pixels from one row to the next, in both buffers
  double ratio = 1;
};
// Draws the quads in their order, each filled where its outline holds the pixel's centre (the rule
// of `Quad::contains`, so a pixel's quad is the one `hitTest` finds at its centre). With
// `outlines` each quad gets a thin dark outline right after its fill, so nearer quads cover it.
// The ids must hold -1 everywhere to begin with.
void rasterize(const std::vector<Quad>& quads, const RasterTarget& target, bool outlines);
// A quad lighter where it shows, with a white outline two pixels wide wherever no nearer quad covers
// it: drawn into `patch` (a copy of the target's pixels in the rectangle at `left`, `top` of
// `patchWidth` x `patchHeight`, read from the target's ids). `shownAs` is the id the target holds
// where the quad shows: its own index, or that of the merged quad drawn for its cell.
void highlight(const Quad& quad, std::int32_t shownAs, const RasterTarget& target, std::uint32_t* patch, int left,
               int top, int patchWidth, int patchHeight);
// The quads' outlines are worth drawing when a cell is at least this many pixels across.
constexpr double kOutlineMinCellPixels = 4;
// How many pixels the narrower side of a cell of a map of `rows` x `columns` spans on the screen
// before foreshortening.
double cellPixels(const Projection& proj, int rows, int columns, double ratio);

// The fractional index of v on ascending breakpoints; 0 between two equal neighbours.
double fractionalIndex(double v, const QList<double>& breakpoints);

// Where the live lookup stands in model space: its inputs as fractional indexes on the axes and
// the height of the map's value there (bilinear between the four cells around it).
struct LivePoint {
  double x = 0;
  double h = 0;
  double z = 0;
};
std::optional<LivePoint> livePoint(const QList<QList<double>>& rows, const QList<double>& xValues,
                                   const QList<double>& yValues, double liveX, double liveY, double zMin, double zMax);

// The indexes that get an axis label: every step-th from 0 (step = (count - 1) / divisor, at
// least 1) while below both count and the number of labels.
std::vector<int> labelIndexes(int count, int labels, int divisor);

// Interaction: the zoom of a pinch, of a wheel step, and the angles after a drag.
double applyZoomScale(double base, double scale);
double wheelZoom(double zoom, double verticalDelta);
double pitchAfterDrag(double pitch, double dy);

}  // namespace oskro::surface3d
