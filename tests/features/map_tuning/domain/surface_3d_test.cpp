// The 3D surface's geometry: projection, shaded quads and their colours, depth order, hit tests,
// the live point and the interaction limits.

#include "features/map_tuning/domain/surface_3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oskro::surface3d {
namespace {

// Both projections fit scale = shorter side × 0.4 × zoom: 600 × 0.4 × 1 = 240 and 300 × 0.4 × 2 =
// 240. The centre is at y 312, not the middle of the 600-pixel height.
TEST(Surface3D, ProjectionOfTheFirstView) {
  const Projection p = Projection::make(QSizeF(800, 600), 0.6, 0.5, 1.0);
  EXPECT_EQ(p.center, QPointF(400, 312));
  EXPECT_DOUBLE_EQ(p.scale, 240);
  EXPECT_EQ(p.pt(0, 0, 0), QPointF(400, 312));
  // A point straight up rises by cos(pitch) x scale; the near edge (z = 0.5) is nearer.
  EXPECT_NEAR(p.pt(0, 0.7, 0).y(), 312 - std::cos(0.5) * 0.7 * 240, 1e-9);
  // A larger depth means nearer the viewer.
  EXPECT_GT(p.depth(0, 0, 0.5), p.depth(0, 0, -0.5));
  const Projection zoomed = Projection::make(QSizeF(300, 900), 0, 0, 2.0);
  EXPECT_DOUBLE_EQ(zoomed.scale, 240) << "the shorter side";
  // With yaw and pitch at 0, x = 0.5 moves 0.5 × 240 = 120 pixels right of centre at 150.
  EXPECT_NEAR(zoomed.pt(0.5, 0, 0).x(), 150 + 120, 1e-9);
}

// Checks palette interpolation at both ends and between stops, clamping of t outside 0..1, a grey
// fallback for an empty palette and a single colour returned as is.
TEST(Surface3D, Colours) {
  struct Case { std::vector<Rgb> palette; double t; Rgb colour; };
  const Case cases[] = {
      {kPalette, 0, {0x53, 0xDD, 0x13}},
      {kPalette, 1, {0xEE, 0x28, 0x50}},
      {kPalette, 0.5, {0xE3, 0xEB, 0x19}},   // the middle, halfway between the 4th and 5th
      {kPalette, 4.0 / 7, {0xFF, 0xFF, 0x00}},  // the pure yellow stop
      {kPalette, -3, {0x53, 0xDD, 0x13}},
      {kPalette, 7, {0xEE, 0x28, 0x50}},
      {{}, 0.3, {0x88, 0x88, 0x88}},
      {{{10, 20, 30}}, 0.9, {10, 20, 30}},
      {{{0, 0, 0}, {255, 255, 255}}, 0.5, {128, 128, 128}},  // halves round away from zero
  };
  for (const Case& c : cases) EXPECT_EQ(colorForT(c.palette, c.t), c.colour) << c.t;
  // 0xE3 × 0.8804 = 199.8 → 0xC8, 0xEB → 206.9 → 0xCF, 0x19 → 22.0 → 0x16. The flat-range test
  // expects this same colour for a level surface.
  EXPECT_EQ(shade({0xE3, 0xEB, 0x19}, 0.8804), (Rgb{0xC8, 0xCF, 0x16}));
  // The expected values match a move 35% of the way toward white, rounded: 100 + 155 × 0.35 =
  // 154.25 → 154, and 0 → 89.25 → 89.
  EXPECT_EQ(lighten({0, 100, 255}), (Rgb{89, 154, 255}));
}

// A 3 × 3 grid gives 2 × 2 = 4 quads. Quad (0,0) holds the mean of its corners, (0 + 10 + 30 + 40)
// / 4 = 20. The surface spans −0.5..0.5 in x and z, and heights scale to 0.7 at the maximum, so
// the grid point (1,1) holding 40 sits at height 40/80 × 0.7.
TEST(Surface3D, QuadsCornersValuesAndPaintingOrder) {
  const QList<QList<double>> rows{{0, 10, 20}, {30, 40, 50}, {60, 70, 80}};
  const Projection p = Projection::make(QSizeF(800, 600), 0.6, 0.5, 1.0);
  const auto quads = buildQuads(rows, 0, 80, p);
  ASSERT_EQ(quads.size(), 4u);
  for (size_t i = 1; i < quads.size(); ++i) EXPECT_LE(quads[i - 1].depth, quads[i].depth) << "farthest first";
  const auto first = std::find_if(quads.begin(), quads.end(), [](const Quad& q) { return q.row == 0 && q.column == 0; });
  ASSERT_NE(first, quads.end());
  EXPECT_DOUBLE_EQ(first->value, 20);
  EXPECT_EQ(first->p0, p.pt(-0.5, 0, -0.5));
  EXPECT_EQ(first->p2, p.pt(0, 40.0 / 80 * 0.7, 0));
  // Smaller than 2 x 2: nothing.
  EXPECT_TRUE(buildQuads({{1, 2, 3, 4, 5}}, 0, 5, p).empty());
  EXPECT_TRUE(buildQuads({{1}, {2}}, 0, 5, p).empty());
  EXPECT_TRUE(buildQuads({{}, {}}, 0, 5, p).empty());
}

// With equal depths the quads stay in row-major order: index i is at row i / 3, column i % 3.
TEST(Surface3D, QuadsOfEqualDepthKeepTheirRowAndColumnOrder) {
  // Seen straight from the front and level, the depth is the row alone.
  const Projection p = Projection::make(QSizeF(800, 600), 0, 0, 1.0);
  const auto quads = buildQuads({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}, 0, 2, p);
  ASSERT_EQ(quads.size(), 6u);
  for (size_t i = 0; i < quads.size(); ++i) {
    EXPECT_EQ(quads[i].row, int(i / 3)) << i;
    EXPECT_EQ(quads[i].column, int(i % 3)) << i;
  }
}

// A bumpy map: steep enough that quads cover each other and fold over.
QList<QList<double>> bumpy(int n) {
  QList<QList<double>> rows;
  for (int r = 0; r < n; ++r) {
    QList<double> row;
    for (int c = 0; c < n; ++c) row << 500 + 480 * std::sin(c * 0.9) * std::cos(r * 0.7) + (r * 37 + c * 11) % 50;
    rows << row;
  }
  return rows;
}

// The first build gives the later builds a previous map to start from. The edits include all four
// corners and a value of 2000, above the range maximum of 1000.
TEST(Surface3D, QuadsAfterAChangedValueMatchAFreshBuild) {
  // Builds keep the shades of the last map and shade again only around changed cells: the quads
  // after each edit are the ones a build of the edited map from nothing gives.
  const Projection p = Projection::make(QSizeF(800, 600), 0.6, 0.5, 1.0);
  struct Edit { int row, column; double value; };
  const Edit edits[] = {{3, 4, 990}, {0, 0, 5}, {11, 11, 700}, {0, 11, 1}, {6, 0, 2000}};
  QList<QList<double>> rows = bumpy(12);
  buildQuads(rows, 0, 1000, p);
  for (const Edit& e : edits) {
    rows[e.row][e.column] = e.value;
    const auto edited = buildQuads(rows, 0, 1000, p);
    buildQuads(bumpy(5), 0, 1000, p);  // another map in between: the next build starts afresh
    const auto fresh = buildQuads(rows, 0, 1000, p);
    ASSERT_EQ(edited.size(), fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
      ASSERT_EQ(edited[i].color, fresh[i].color) << e.row << "," << e.column << " quad " << i;
      ASSERT_EQ(edited[i].value, fresh[i].value);
    }
  }
}

// Pixels start opaque black and ids start at −1, meaning no quad. The target's last field is the
// pixel ratio, 1 here; one test sets it to 2.
struct Frame {
  std::vector<std::uint32_t> pixels;
  std::vector<std::int32_t> ids;
  RasterTarget target;
  Frame(int w, int h) : pixels(size_t(w) * size_t(h), 0xFF000000u), ids(size_t(w) * size_t(h), -1) {
    target = RasterTarget{pixels.data(), ids.data(), w, h, w, 1};
  }
};

// For each view, every pixel must hold the quad hitTest finds at the pixel's centre, painted in
// that quad's colour as 0xFFRRGGBB. Requiring more than 500 drawn pixels stops an empty frame from
// passing.
TEST(Surface3D, EveryPixelShowsTheQuadTheHitTestFindsAtItsCentre) {
  struct Case { int n; double yaw, pitch, zoom; };
  const Case cases[] = {{24, 0.6, 0.5, 1.0}, {24, 2.5, 1.2, 1.6}, {9, -1.0, -0.4, 2.5}, {60, 0.6, 0.5, 1.0}, {2, 0.3, 0.9, 1.0}};
  for (const Case& c : cases) {
    const QSizeF size(240, 160);
    const Projection p = Projection::make(size, c.yaw, c.pitch, c.zoom);
    const auto quads = buildQuads(bumpy(c.n), 0, 1000, p);
    Frame frame(240, 160);
    rasterize(quads, frame.target, false);
    int drawn = 0;
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 240; ++x) {
        const auto hit = hitTest(quads, QPointF(x + 0.5, y + 0.5));
        const std::int32_t id = frame.ids[size_t(y) * 240 + size_t(x)];
        ASSERT_EQ(id, hit ? std::int32_t(*hit) : -1) << c.n << " at " << x << "," << y;
        if (id < 0) continue;
        ++drawn;
        const Rgb colour = quads[size_t(id)].color;
        ASSERT_EQ(frame.pixels[size_t(y) * 240 + size_t(x)], 0xFF000000u | colour.r << 16 | colour.g << 8 | colour.b);
      }
    EXPECT_GT(drawn, 500) << c.n;
  }
  // Twice the pixels for each logical one: the same quads at twice the size.
  const Projection p = Projection::make(QSizeF(120, 80), 0.6, 0.5, 1.0);
  const auto quads = buildQuads(bumpy(12), 0, 1000, p);
  Frame frame(240, 160);
  frame.target.ratio = 2;
  rasterize(quads, frame.target, false);
  for (int y = 0; y < 160; y += 3)
    for (int x = 0; x < 240; x += 3) {
      const auto hit = hitTest(quads, QPointF((x + 0.5) / 2, (y + 0.5) / 2));
      ASSERT_EQ(frame.ids[size_t(y) * 240 + size_t(x)], hit ? std::int32_t(*hit) : -1) << x << "," << y;
    }
}

TEST(Surface3D, OutlinesDarkenTheEdgesOfLargeCellsOnly) {
  const Projection p = Projection::make(QSizeF(240, 160), 0.6, 0.5, 1.0);
  // cellPixels decides whether outlines are drawn: 9 × 9 cells reach kOutlineMinCellPixels, 256 ×
  // 256 do not, and 256 × 2 fails on its narrower side.
  EXPECT_GE(cellPixels(p, 9, 9, 1), kOutlineMinCellPixels);
  EXPECT_LT(cellPixels(p, 256, 256, 1), kOutlineMinCellPixels);
  EXPECT_LT(cellPixels(p, 256, 2, 1), kOutlineMinCellPixels) << "the narrower side counts";
  const auto quads = buildQuads(bumpy(9), 0, 1000, p);
  Frame plain(240, 160), outlined(240, 160);
  rasterize(quads, plain.target, false);
  rasterize(quads, outlined.target, true);
  // Outlines change only pixel colours, never the id of the quad shown, and the blue byte never
  // rises.
  EXPECT_EQ(plain.ids, outlined.ids) << "outlines change colours, not which quad shows";
  int darker = 0;
  for (size_t i = 0; i < plain.pixels.size(); ++i) {
    const std::uint32_t a = plain.pixels[i], b = outlined.pixels[i];
    ASSERT_LE(b & 0xFF, a & 0xFF);
    if (a != b) ++darker;
  }
  EXPECT_GT(darker, 200);
}

TEST(Surface3D, TheHighlightShowsOnlyWhereNoNearerQuadCoversTheCell) {
  const Projection p = Projection::make(QSizeF(240, 160), 0.6, 0.5, 1.6);
  const auto quads = buildQuads(bumpy(9), 0, 1000, p);
  Frame frame(240, 160);
  rasterize(quads, frame.target, false);
  // A far quad that shows in part: some pixel inside its outline holds a nearer quad.
  size_t index = quads.size();
  for (size_t i = 0; i < quads.size() && index == quads.size(); ++i) {
    bool shows = false, covered = false;
    for (size_t k = 0; k < frame.ids.size(); ++k) {
      shows = shows || frame.ids[k] == std::int32_t(i);
      covered = covered || (frame.ids[k] > std::int32_t(i) && quads[i].contains(QPointF(double(k % 240) + 0.5, double(k / 240) + 0.5)));
    }
    if (shows && covered) index = i;
  }
  ASSERT_LT(index, quads.size());
  std::vector<std::uint32_t> patch = frame.pixels;
  // The highlight is drawn into a copy, so the result can be compared pixel by pixel with the
  // plain frame.
  highlight(quads[index], std::int32_t(index), frame.target, patch.data(), 0, 0, 240, 160);
  const Rgb light = lighten(quads[index].color);
  const std::uint32_t lightArgb = 0xFF000000u | light.r << 16 | light.g << 8 | light.b;
  int lit = 0, white = 0;
  for (size_t k = 0; k < patch.size(); ++k) {
    // Pixels of nearer quads are unchanged; the quad's own pixels become the lightened colour or
    // the white outline; any other changed pixel must be white.
    if (frame.ids[k] > std::int32_t(index)) {
      ASSERT_EQ(patch[k], frame.pixels[k]) << "a nearer quad stays as it was";
    } else if (frame.ids[k] == std::int32_t(index)) {
      ASSERT_TRUE(patch[k] == lightArgb || patch[k] == 0xFFFFFFFFu);
      lit += patch[k] == lightArgb;
    } else if (patch[k] != frame.pixels[k]) {
      ASSERT_EQ(patch[k], 0xFFFFFFFFu) << "only the outline reaches beyond the cell";
      ++white;
    }
  }
  EXPECT_GT(lit, 0);
  EXPECT_GT(white, 0);
}

// Cells too small to tell apart are merged for drawing: each drawn quad covers a block of cells
// (fewer at the last row and column), with the corners of its outer cells and the mean of its
// cells' shades, in painting order.
TEST(Surface3D, MergedQuadsCoverTheirCellsWithTheirMeanShade) {
  struct Case { int rows, columns; DrawingStep step; size_t quads; };
  // 12 × 12 values give 11 × 11 = 121 cells. Step 2 × 2 gives 6 × 6 = 36 blocks; 12 × 9 at 3 × 2
  // gives 4 × 4 = 16; 20 × 1 gives 1 × 11 = 11.
  const Case cases[] = {{12, 12, {1, 1}, 121}, {12, 12, {2, 2}, 36}, {12, 9, {3, 2}, 16}, {12, 12, {20, 1}, 11}};
  for (const Case& c : cases) {
    QList<QList<double>> rows = bumpy(std::max(c.rows, c.columns));
    // Trims the square bumpy grid to the case's rows and columns.
    rows.resize(c.rows);
    for (auto& row : rows) row.resize(c.columns);
    const Projection p = Projection::make(QSizeF(800, 600), 0.6, 0.5, 1.0);
    const auto cells = buildQuads(rows, 0, 1000, p);
    const auto merged = buildQuads(rows, 0, 1000, p, c.step);
    ASSERT_EQ(merged.size(), c.quads) << c.step.rows << "x" << c.step.columns;
    const auto cellAt = [&](int row, int column) {
      return *std::find_if(cells.begin(), cells.end(), [&](const Quad& q) { return q.row == row && q.column == column; });
    };
    for (size_t i = 0; i < merged.size(); ++i) {
      const Quad& q = merged[i];
      if (i > 0) ASSERT_LE(merged[i - 1].depth, q.depth) << "farthest first";
      ASSERT_EQ(q.row % c.step.rows, 0);
      ASSERT_EQ(q.column % c.step.columns, 0);
      // The block's last cell is cut off at the grid's last cell row and column, so edge blocks
      // hold fewer cells.
      const int lastRow = std::min(q.row + c.step.rows, c.rows - 1) - 1;
      const int lastColumn = std::min(q.column + c.step.columns, c.columns - 1) - 1;
      EXPECT_EQ(q.p0, cellAt(q.row, q.column).p0);
      EXPECT_EQ(q.p1, cellAt(q.row, lastColumn).p1);
      EXPECT_EQ(q.p2, cellAt(lastRow, lastColumn).p2);
      EXPECT_EQ(q.p3, cellAt(lastRow, q.column).p3);
      int sum[3] = {0, 0, 0}, count = 0;
      for (int r = q.row; r <= lastRow; ++r)
        for (int k = q.column; k <= lastColumn; ++k, ++count) {
          sum[0] += cellAt(r, k).color.r;
          sum[1] += cellAt(r, k).color.g;
          sum[2] += cellAt(r, k).color.b;
        }
      for (int ch = 0; ch < 3; ++ch) {
        const int got = ch == 0 ? q.color.r : ch == 1 ? q.color.g : q.color.b;
        // The merged colour must be within 0.5 of the mean of its cells, which allows for
        // rounding.
        ASSERT_NEAR(got, double(sum[ch]) / count, 0.5) << "quad " << i << " channel " << ch;
      }
    }
  }
}

TEST(Surface3D, CellsAreMergedOnlyWhereTheyAreTooSmallToTellApart) {
  struct Case { double width, zoom, ratio; int rows, columns; DrawingStep step; };
  const Case cases[] = {
      {1200, 1.0, 1, 32, 32, {1, 1}},      // 10 pixels a cell
      {1200, 1.0, 1, 256, 256, {2, 2}},    // 1.25 pixels a cell
      {1200, 1.0, 2, 256, 256, {1, 1}},    // the same on a screen of twice the pixels
      {1232, 1.0, 1, 256, 256, {4, 4}},    // a short view: 0.52 pixels a cell
      {1200, 5.0, 1, 256, 256, {1, 1}},    // zoomed in
      {1200, 1.0, 1, 256, 16, {2, 1}},     // each side on its own
      {1200, 0.3, 1, 2, 2, {1, 1}},
  };
  for (const Case& c : cases) {
    // Only the 1232-wide case uses the short 330-pixel height.
    const double height = c.width == 1232 ? 330 : 800;
    const Projection p = Projection::make(QSizeF(c.width, height), 0.6, 0.5, c.zoom);
    const DrawingStep step = drawingStep(p, c.rows, c.columns, c.ratio);
    EXPECT_EQ(step.rows, c.step.rows) << c.rows << "x" << c.columns << " at " << c.zoom << ", " << c.ratio;
    EXPECT_EQ(step.columns, c.step.columns) << c.rows << "x" << c.columns << " at " << c.zoom << ", " << c.ratio;
  }
  // A single row has no cells, so nothing merges.
  EXPECT_FALSE(drawingStep(Projection::make(QSizeF(800, 600), 0.6, 0.5, 1.0), 1, 300, 1).merges()) << "no surface";
}

// Drawn merged, the hovered cell is lighter only inside its own outline where its merged quad shows,
// and its outline only where no nearer quad covers it.
TEST(Surface3D, AMergedCellsHighlightStaysWhereItsMergedQuadShows) {
  const Projection p = Projection::make(QSizeF(240, 160), 0.6, 0.5, 1.6);
  const auto rows = bumpy(24);
  const DrawingStep step{3, 3};
  const auto merged = buildQuads(rows, 0, 1000, p, step);
  const auto cells = buildQuads(rows, 0, 1000, p);
  Frame frame(240, 160);
  rasterize(merged, frame.target, false);
  // A cell at the middle of the surface and the merged quad drawn for it.
  const auto cell = std::find_if(cells.begin(), cells.end(), [](const Quad& q) { return q.row == 13 && q.column == 10; });
  const auto shown = std::find_if(merged.begin(), merged.end(), [](const Quad& q) { return q.row == 12 && q.column == 9; });
  ASSERT_NE(cell, cells.end());
  ASSERT_NE(shown, merged.end());
  const std::int32_t id = std::int32_t(shown - merged.begin());
  std::vector<std::uint32_t> patch = frame.pixels;
  highlight(*cell, id, frame.target, patch.data(), 0, 0, 240, 160);
  const Rgb light = lighten(cell->color);
  const std::uint32_t lightArgb = 0xFF000000u | light.r << 16 | light.g << 8 | light.b;
  int lit = 0, white = 0;
  for (size_t k = 0; k < patch.size(); ++k) {
    const QPointF centre(double(k % 240) + 0.5, double(k / 240) + 0.5);
    if (patch[k] == frame.pixels[k]) continue;
    if (patch[k] == lightArgb) {
      ASSERT_EQ(frame.ids[k], id);
      ASSERT_TRUE(cell->contains(centre));
      ++lit;
    } else {
      ASSERT_EQ(patch[k], 0xFFFFFFFFu);
      ASSERT_LE(frame.ids[k], id) << "a nearer quad keeps its pixels";
      ++white;
    }
  }
  EXPECT_GT(lit, 0);
  EXPECT_GT(white, 0);
}

// When min equals max, every quad gets the middle colour at the level shade and lies at height 0.
// Two rows of three values give 1 × 2 quads, with columns 0.5 apart.
TEST(Surface3D, FlatRangeGivesTheMiddleColourAtLevelBrightness) {
  const Projection p = Projection::make(QSizeF(400, 400), 0.6, 0.5, 1.0);
  const auto quads = buildQuads({{5, 9, 1}, {7, 3, 5}}, 5, 5, p);
  ASSERT_EQ(quads.size(), 2u);
  for (const Quad& q : quads) {
    EXPECT_EQ(q.color, (Rgb{0xC8, 0xCF, 0x16}));
    EXPECT_DOUBLE_EQ(q.p0.y(), p.pt(q.column * 0.5 - 0.5, 0, -0.5).y()) << "flat on the floor";
  }
}

// On an all-zero grid, the centre of the first quad hits a quad in the same row, and a point
// beside the surface hits nothing.
TEST(Surface3D, HitTestTakesTheNearestQuadUnderThePoint) {
  const Projection p = Projection::make(QSizeF(800, 600), 0.6, 0.5, 1.0);
  const auto quads = buildQuads({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0, 1, p);
  const QPointF centreOfFirst = (quads.front().p0 + quads.front().p2) / 2;
  const auto hit = hitTest(quads, centreOfFirst);
  ASSERT_TRUE(hit);
  EXPECT_EQ(quads[*hit].row, quads.front().row);
  EXPECT_FALSE(hitTest(quads, QPointF(2, 2))) << "beside the surface";
  // Two quads overlapping on the screen: a tall near cell covers the far one behind it.
  Quad far{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {}, -1, 0, 0, 0};
  Quad nearer{{5, 5}, {15, 5}, {15, 15}, {5, 15}, {}, 1, 1, 1, 0};
  // Where the two hand-built quads overlap, the later one in the list (index 1) is taken; where
  // only the first lies, it is.
  EXPECT_EQ(hitTest({far, nearer}, QPointF(7, 7)), 1u);
  EXPECT_EQ(hitTest({far, nearer}, QPointF(2, 2)), 0u);
}

// fractionalIndex returns 0 for no breakpoints or a value below the first, clamps at the last
// index (25 → 2), interpolates between neighbours (15 → 1.5), and returns 1 for equal neighbours.
TEST(Surface3D, FractionalIndexAndLivePoint) {
  struct Case { double v; QList<double> b; double f; };
  const Case cases[] = {
      {5, {}, 0}, {-1, {0, 10, 20}, 0}, {25, {0, 10, 20}, 2}, {15, {0, 10, 20}, 1.5},
      {10, {0, 10, 10, 20}, 1},  // equal neighbours: no 0/0
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(fractionalIndex(c.v, c.b), c.f) << c.v;

  const QList<QList<double>> rows{{0, 10, 20, 30}, {40, 50, 60, 70}};
  const QList<double> x{0, 1, 2, 3}, y{0, 100};
  auto live = livePoint(rows, x, y, 2.5, 0, 0, 70);
  ASSERT_TRUE(live);
  // x = 2.5 is column 2.5 of 3, so 2.5/3 − 0.5. Its height is midway between 20 and 30, giving
  // 25/70 × 0.7, and y = 0 puts it on row 0 at z −0.5.
  EXPECT_DOUBLE_EQ(live->x, 2.5 / 3 - 0.5);
  EXPECT_DOUBLE_EQ(live->h, 25.0 / 70 * 0.7) << "the mean of columns 2 and 3";
  EXPECT_DOUBLE_EQ(live->z, -0.5);
  // Values past the last breakpoint clamp to the last column and row, so 70/70 × 0.7 = 0.7.
  live = livePoint(rows, x, y, 99, 100, 0, 70);
  EXPECT_DOUBLE_EQ(live->x, 0.5) << "past the last breakpoint: on the last column";
  EXPECT_DOUBLE_EQ(live->h, 0.7);
  live = livePoint(rows, {0, 1, 1, 3}, y, 1, 50, 0, 70);
  ASSERT_TRUE(live);
  EXPECT_TRUE(std::isfinite(live->x) && std::isfinite(live->h));
  // A single row gives no live point.
  EXPECT_FALSE(livePoint({{1, 2}}, x, y, 0, 0, 0, 1));
}

TEST(Surface3D, LabelsAndInteractionLimits) {
  // Every second index is labelled when there are too many; with (10, 3, 8) the three labels
  // available cap the list.
  EXPECT_EQ(labelIndexes(17, 17, 8), (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14, 16}));
  EXPECT_EQ(labelIndexes(13, 13, 6), (std::vector<int>{0, 2, 4, 6, 8, 10, 12}));
  EXPECT_EQ(labelIndexes(10, 10, 8).size(), 10u);
  EXPECT_EQ(labelIndexes(10, 3, 8), (std::vector<int>{0, 1, 2})) << "no more than there are labels";
  // The drags show pitch clamped to −0.5..1.4, the wheel zoom clamped to 0.3..5.0, and a scroll of
  // 0 zooming in to 1.1. applyZoomScale also stops at 5.
  EXPECT_DOUBLE_EQ(pitchAfterDrag(0.5, -100), -0.5);
  EXPECT_DOUBLE_EQ(pitchAfterDrag(0.5, 300), 1.4);
  EXPECT_DOUBLE_EQ(wheelZoom(0.32, 1), 0.3);
  EXPECT_DOUBLE_EQ(wheelZoom(4.8, -1), 5.0);
  EXPECT_DOUBLE_EQ(wheelZoom(1, 0), 1.1) << "a sideways scroll zooms in";
  EXPECT_DOUBLE_EQ(applyZoomScale(2, 1), 2);
  EXPECT_DOUBLE_EQ(applyZoomScale(2, 10), 5);
}

}  // namespace
}  // namespace oskro::surface3d
