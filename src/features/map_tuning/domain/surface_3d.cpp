#include "features/map_tuning/domain/surface_3d.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace oskro::surface3d {

const std::vector<Rgb> kPalette = {{0x53, 0xDD, 0x13}, {0x54, 0xCA, 0x1D}, {0x8C, 0xC6, 0x28}, {0xC6, 0xD6, 0x32},
                                   {0xFF, 0xFF, 0x00}, {0xFF, 0xAA, 0x32}, {0xFF, 0x78, 0x28}, {0xEE, 0x28, 0x50}};

namespace {

int channel(double fraction) { return std::clamp(int(std::lround(fraction * 255.0)), 0, 255); }

}  // namespace

Projection Projection::make(const QSizeF& size, double yaw, double pitch, double zoom) {
  return Projection{yaw, pitch, QPointF(size.width() / 2, 0.52 * size.height()),
                    std::min(size.width(), size.height()) * 0.4 * zoom};
}

QPointF Projection::pt(double x, double h, double z) const {
  const double cy = std::cos(yaw), sy = std::sin(yaw);
  const double xr = cy * x + sy * z;
  const double zr = -sy * x + cy * z;
  const double yr = std::cos(pitch) * h - std::sin(pitch) * zr;
  return {center.x() + xr * scale, center.y() - yr * scale};
}

double Projection::depth(double x, double h, double z) const {
  const double zr = -std::sin(yaw) * x + std::cos(yaw) * z;
  return std::sin(pitch) * h + std::cos(pitch) * zr;
}

bool Quad::contains(const QPointF& point) const {
  const QPointF p[4] = {p0, p1, p2, p3};
  bool inside = false;
  for (int i = 0, j = 3; i < 4; j = i++) {
    if ((p[i].y() > point.y()) != (p[j].y() > point.y())) {
      // The rasterizer crosses its rows with the same arithmetic, the edge's slope taken first.
      const double slope = (p[i].x() - p[j].x()) / (p[i].y() - p[j].y());
      const double x = p[j].x() + (point.y() - p[j].y()) * slope;
      if (point.x() < x) inside = !inside;
    }
  }
  return inside;
}

double range(double zMin, double zMax) { return zMin == zMax ? 0 : std::abs(zMax - zMin); }

double height(double value, double zMin, double zMax) {
  const double r = range(zMin, zMax);
  return r > 0 ? (value - zMin) / r * 0.7 : 0;
}

Rgb colorForT(const std::vector<Rgb>& palette, double t) {
  if (palette.empty()) return {0x88, 0x88, 0x88};
  if (palette.size() == 1) return palette.front();
  t = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0);
  const double p = t * double(palette.size() - 1);
  const int k = std::clamp(int(std::floor(p)), 0, int(palette.size()) - 2);
  const double f = p - k;
  const Rgb& a = palette[size_t(k)];
  const Rgb& b = palette[size_t(k) + 1];
  const auto mix = [f](int x, int y) { return channel(x / 255.0 + (y / 255.0 - x / 255.0) * f); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

Rgb shade(const Rgb& c, double k) { return {channel(c.r / 255.0 * k), channel(c.g / 255.0 * k), channel(c.b / 255.0 * k)}; }

Rgb lighten(const Rgb& c) {
  const auto up = [](int x) {
    const double f = x / 255.0;
    return channel(f + (1 - f) * 0.35);
  };
  return {up(c.r), up(c.g), up(c.b)};
}

namespace {

// The order of doubles as unsigned keys (larger key, larger value).
std::uint64_t sortKey(double d) {
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof d);
  std::memcpy(&bits, &d, sizeof d);
  return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

// What one build works in, kept between builds: a frame of a large map needs megabytes, and fresh
// pages cost more than the work done in them.
struct Workspace {
  std::vector<QPointF> points;
  std::vector<double> depths;
  std::vector<std::uint64_t> keys;
  std::vector<std::uint32_t> order;
  std::vector<std::uint32_t> scratch;
  std::vector<std::uint32_t> counts;
  // The shaded colours of the last map, cell by cell, kept while its values stay: turning the
  // view does not change them.
  QList<QList<double>> shadedRows;
  double shadedMin = 0, shadedMax = 0;
  std::vector<Rgb> colours;
  std::vector<int> rowLines;
  std::vector<int> columnLines;
};

Workspace& workspace() {
  thread_local Workspace w;
  return w;
}

// The positions of the keys in ascending order, equal keys in their given order (a stable least
// significant digit radix sort, 16 bits a pass), in `w.order`.
void ascendingOrder(Workspace& w) {
  const auto& keys = w.keys;
  const size_t n = keys.size();
  auto& order = w.order;
  auto& scratch = w.scratch;
  auto& counts = w.counts;
  order.resize(n);
  scratch.resize(n);
  counts.resize(65537);
  for (size_t i = 0; i < n; ++i) order[i] = std::uint32_t(i);
  if (n == 0) return;
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(counts.begin(), counts.end(), 0);
    for (size_t i = 0; i < n; ++i) ++counts[((keys[i] >> shift) & 0xFFFF) + 1];
    if (counts[((keys[0] >> shift) & 0xFFFF) + 1] == n) continue;  // one digit for all: nothing moves
    for (size_t d = 1; d < counts.size(); ++d) counts[d] += counts[d - 1];
    for (size_t i = 0; i < n; ++i) scratch[counts[(keys[order[i]] >> shift) & 0xFFFF]++] = order[i];
    order.swap(scratch);
  }
}

}  // namespace

std::vector<Quad> buildQuads(const QList<QList<double>>& rows, double zMin, double zMax, const Projection& proj,
                             DrawingStep step) {
  std::vector<Quad> quads;
  buildQuads(rows, zMin, zMax, proj, quads, step);
  return quads;
}

void buildQuads(const QList<QList<double>>& rows, double zMin, double zMax, const Projection& proj, std::vector<Quad>& out,
                DrawingStep step) {
  const int R = int(rows.size());
  if (R < 2 || rows.first().isEmpty() || rows.first().size() < 2) {
    out.clear();
    return;
  }
  const int C = int(rows.first().size());
  const double r = range(zMin, zMax);
  const double dx = 1.0 / (C - 1);
  const double dz = 1.0 / (R - 1);
  const auto cell = [&rows](int i, int j) { return j < rows[i].size() ? rows[i][j] : 0.0; };
  Workspace& w = workspace();
  // The grid lines the quads' corners lie on: every step-th and the last.
  const auto linesOf = [](int count, int every, std::vector<int>& lines) {
    lines.clear();
    for (int i = 0; i < count - 1; i += std::max(1, every)) lines.push_back(i);
    lines.push_back(count - 1);
  };
  linesOf(R, step.rows, w.rowLines);
  linesOf(C, step.columns, w.columnLines);
  const auto& rowLines = w.rowLines;
  const auto& columnLines = w.columnLines;
  // The corners projected once, with the angles' sines and cosines taken once (the arithmetic of
  // `Projection::pt` and `Projection::depth`).
  const double cy = std::cos(proj.yaw), sy = std::sin(proj.yaw), cp = std::cos(proj.pitch), sp = std::sin(proj.pitch);
  auto& points = w.points;
  auto& depths = w.depths;
  points.resize(size_t(R) * size_t(C));
  depths.resize(points.size());
  for (const int i : rowLines) {
    const double z = i * dz - 0.5;
    for (const int j : columnLines) {
      const double x = j * dx - 0.5;
      const size_t k = size_t(i) * size_t(C) + size_t(j);
      const double h = height(cell(i, j), zMin, zMax);
      const double xr = cy * x + sy * z;
      const double zr = -sy * x + cy * z;
      points[k] = QPointF(proj.center.x() + xr * proj.scale, proj.center.y() - (cp * h - sp * zr) * proj.scale);
      depths[k] = sp * h + cp * zr;
    }
  }
  const size_t cells = size_t(R - 1) * size_t(C - 1);
  // The shade of one cell's quad from its four cells: colour from their mean, light from its slope.
  const auto shadeQuad = [&](int i, int j) {
    const double mean = (cell(i, j) + cell(i, j + 1) + cell(i + 1, j) + cell(i + 1, j + 1)) / 4;
    const double ha = height(cell(i, j), zMin, zMax), hb = height(cell(i, j + 1), zMin, zMax),
                 hc = height(cell(i + 1, j), zMin, zMax);
    const double t = std::clamp(r > 0 ? (mean - zMin) / r : 0.5, 0.0, 1.0);
    const double nx = -(hb - ha) * dz, ny = dx * dz, nz = -(hc - ha) * dx;
    const double L = std::sqrt(nx * nx + ny * ny + nz * nz);
    double k = 0.8804;
    if (L >= 1e-9) {
      const double lambert = std::clamp((nx * 0.408 + ny * 0.816 - nz * 0.408) / L, 0.0, 1.0);
      k = std::clamp(0.35 + 0.65 * lambert, 0.0, 1.0);
    }
    w.colours[size_t(i) * size_t(C - 1) + size_t(j)] = shade(colorForT(kPalette, t), k);
  };
  const bool sameShape = w.colours.size() == cells && w.shadedMin == zMin && w.shadedMax == zMax &&
                         w.shadedRows.size() == R &&
                         std::all_of(rows.begin(), rows.end(), [C](const QList<double>& row) { return row.size() == C; }) &&
                         std::all_of(w.shadedRows.begin(), w.shadedRows.end(),
                                     [C](const QList<double>& row) { return row.size() == C; });
  if (sameShape) {
    // Only the quads around changed cells (an edit or a write to the unit) are shaded again.
    if (w.shadedRows != rows) {
      for (int i = 0; i < R; ++i) {
        if (w.shadedRows[i] == rows[i]) continue;
        for (int j = 0; j < C; ++j) {
          if (w.shadedRows[i][j] == rows[i][j]) continue;
          for (int qi = std::max(0, i - 1); qi <= std::min(R - 2, i); ++qi)
            for (int qj = std::max(0, j - 1); qj <= std::min(C - 2, j); ++qj) shadeQuad(qi, qj);
        }
      }
      w.shadedRows = rows;
    }
  } else {
    w.colours.resize(cells);
    for (int i = 0; i + 1 < R; ++i)
      for (int j = 0; j + 1 < C; ++j) shadeQuad(i, j);
    w.shadedRows = rows;
    w.shadedMin = zMin;
    w.shadedMax = zMax;
  }
  // The depths sorted first, then each quad made once in its place: a large map's quads are
  // megabytes, written only once.
  const size_t across = columnLines.size() - 1;
  auto& keys = w.keys;
  keys.resize((rowLines.size() - 1) * across);
  size_t n = 0;
  for (size_t a = 0; a + 1 < rowLines.size(); ++a) {
    for (size_t b = 0; b < across; ++b, ++n) {
      const size_t ka = size_t(rowLines[a]) * size_t(C) + size_t(columnLines[b]);
      const size_t kb = size_t(rowLines[a]) * size_t(C) + size_t(columnLines[b + 1]);
      const size_t kc = size_t(rowLines[a + 1]) * size_t(C) + size_t(columnLines[b]);
      const size_t kd = size_t(rowLines[a + 1]) * size_t(C) + size_t(columnLines[b + 1]);
      keys[n] = sortKey((depths[ka] + depths[kb] + depths[kd] + depths[kc]) / 4);
    }
  }
  // Farthest first; quads of equal depth keep their row and column order.
  ascendingOrder(w);
  out.resize(keys.size());
  for (size_t m = 0; m < keys.size(); ++m) {
    const std::uint32_t idx = w.order[m];
    const size_t a = idx / across, b = idx % across;
    const int i0 = rowLines[a], i1 = rowLines[a + 1], j0 = columnLines[b], j1 = columnLines[b + 1];
    const size_t ka = size_t(i0) * size_t(C) + size_t(j0), kb = size_t(i0) * size_t(C) + size_t(j1);
    const size_t kc = size_t(i1) * size_t(C) + size_t(j0), kd = size_t(i1) * size_t(C) + size_t(j1);
    Quad& q = out[m];
    q.p0 = points[ka];
    q.p1 = points[kb];
    q.p2 = points[kd];
    q.p3 = points[kc];
    q.depth = (depths[ka] + depths[kb] + depths[kd] + depths[kc]) / 4;
    if (i1 - i0 == 1 && j1 - j0 == 1) {
      q.color = w.colours[size_t(i0) * size_t(C - 1) + size_t(j0)];
    } else {
      // A merged quad: the mean of its cells' shades.
      int sum[3] = {0, 0, 0};
      for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j) {
          const Rgb& c = w.colours[size_t(i) * size_t(C - 1) + size_t(j)];
          sum[0] += c.r;
          sum[1] += c.g;
          sum[2] += c.b;
        }
      const int count = (i1 - i0) * (j1 - j0);
      q.color = {(sum[0] + count / 2) / count, (sum[1] + count / 2) / count, (sum[2] + count / 2) / count};
    }
    q.row = i0;
    q.column = j0;
    q.value = (cell(i0, j0) + cell(i0, j1) + cell(i1, j0) + cell(i1, j1)) / 4;
  }
}

DrawingStep drawingStep(const Projection& proj, int rows, int columns, double ratio) {
  if (rows < 2 || columns < 2) return {};
  // The smallest step that makes a merged cell at least kMergeBelowCellPixels across.
  const auto along = [&](int count) {
    const double pixels = proj.scale * ratio / (count - 1);
    if (!(pixels > 0) || pixels >= kMergeBelowCellPixels) return 1;
    return std::clamp(int(std::ceil(kMergeBelowCellPixels / pixels)), 1, count - 1);
  };
  return {along(rows), along(columns)};
}

namespace {

// The first column whose centre is at or right of x: ceil(x - 0.5), which is exact for the
// coordinates of a frame.
// The smallest integer at or above v (a call to the library's ceil costs more than the rest of a
// small quad's row).
[[gnu::always_inline]] inline int ceilOf(double v) {
  const int t = int(v);
  return t + (double(t) < v ? 1 : 0);
}

[[gnu::always_inline]] inline int firstAtOrRight(double x) {
  if (!(x > -1e9)) return -1000000000;
  if (!(x < 1e9)) return 1000000000;
  return ceilOf(x - 0.5);
}

// The columns of a pixel row whose centres lie inside the outline (the crossing rule of
// `Quad::contains` at the row's centre, with its arithmetic): up to two spans [from, to).
int spansOf(const QPointF (&p)[4], double cy, int (&from)[2], int (&to)[2]) {
  double xs[4];
  int n = 0;
  for (int i = 0, j = 3; i < 4; j = i++) {
    if ((p[i].y() > cy) != (p[j].y() > cy)) {
      const double slope = (p[i].x() - p[j].x()) / (p[i].y() - p[j].y());
      xs[n++] = p[j].x() + (cy - p[j].y()) * slope;
    }
  }
  if (n == 2) {
    from[0] = firstAtOrRight(std::min(xs[0], xs[1]));
    to[0] = firstAtOrRight(std::max(xs[0], xs[1]));
    return from[0] < to[0] ? 1 : 0;
  }
  if (n != 4) return 0;
  for (int i = 1; i < 4; ++i)
    for (int j = i; j > 0 && xs[j] < xs[j - 1]; --j) std::swap(xs[j], xs[j - 1]);
  int spans = 0;
  for (int s = 0; s < 4; s += 2) {
    from[spans] = firstAtOrRight(xs[s]);
    to[spans] = firstAtOrRight(xs[s + 1]);
    if (from[spans] < to[spans]) ++spans;
  }
  return spans;
}

QPointF scaled(const QPointF& p, double ratio) { return ratio == 1 ? p : p * ratio; }

std::uint32_t argb(const Rgb& c) { return 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | std::uint32_t(c.b); }

// Every channel of an opaque pixel moved a fraction of the way to a colour (0 to 256ths).
std::uint32_t blend(std::uint32_t pixel, std::uint32_t colour, std::uint32_t alpha256) {
  const std::uint32_t inv = 256 - alpha256;
  const std::uint32_t rb = (((pixel & 0xFF00FF) * inv + (colour & 0xFF00FF) * alpha256) >> 8) & 0xFF00FF;
  const std::uint32_t g = (((pixel & 0x00FF00) * inv + (colour & 0x00FF00) * alpha256) >> 8) & 0x00FF00;
  return 0xFF000000u | rb | g;
}

// Quads at most this many pixel columns wide are scanned edge by edge into a bit per pixel.
constexpr int kNarrowColumns = 63;

// Visits the pixels of the outline's rows inside the clip: visit(x, y) for each covered pixel.
template <class Visit>
void scanQuad(const QPointF (&p)[4], int width, int height, Visit&& visit) {
  const double top = std::min({p[0].y(), p[1].y(), p[2].y(), p[3].y()});
  const double bottom = std::max({p[0].y(), p[1].y(), p[2].y(), p[3].y()});
  if (!(bottom >= 0) || !(top < height)) return;
  // The rows whose centres lie from the top to just above the bottom: only they cross an edge.
  const int y0 = std::max(0, firstAtOrRight(top));
  const int y1 = std::min(height - 1, firstAtOrRight(bottom) - 1);
  if (y0 > y1) return;
  // A quad narrower than the gap between two pixel centres holds none (a crossing lies between
  // its edge's ends, give or take rounding).
  const double left = std::min({p[0].x(), p[1].x(), p[2].x(), p[3].x()});
  const double right = std::max({p[0].x(), p[1].x(), p[2].x(), p[3].x()});
  const int c0 = firstAtOrRight(left - 1e-6), c1 = firstAtOrRight(right + 1e-6);
  if (c1 <= c0) return;
  if (c1 - c0 <= kNarrowColumns) {
    // A quad up to a few dozen pixels wide (every cell of a large map, and the tall, narrow walls
    // of its steep steps): each edge walks only the rows it crosses and flips, in that row, the bit
    // of every pixel whose centre lies left of the crossing. A pixel is inside where its bit ends
    // up set: the crossing rule of `Quad::contains`, with its arithmetic.
    const int a = std::max(0, c0), b = std::min(width, c1);
    if (a >= b) return;
    thread_local std::vector<std::uint64_t> rows;
    rows.assign(size_t(y1 - y0 + 1), 0);
    for (int i = 0, j = 3; i < 4; j = i++) {
      const double ya = std::min(p[i].y(), p[j].y()), yb = std::max(p[i].y(), p[j].y());
      // The rows whose centre cy has (p[i].y > cy) != (p[j].y > cy): ya <= cy < yb.
      const int from = std::max(y0, firstAtOrRight(ya)), to = std::min(y1 + 1, firstAtOrRight(yb));
      if (from >= to) continue;
      const double slope = (p[i].x() - p[j].x()) / (p[i].y() - p[j].y());
      // Crossings left of the first centre count none, right of the last all; a crossing that is
      // not a number (no crossing) none.
      const double lo = a + 0.5, hi = b + 0.5;
      for (int y = from; y < to; ++y) {
        const double x = p[j].x() + (y + 0.5 - p[j].y()) * slope;
        const double at = x > lo ? (x < hi ? x : hi) : lo;
        // The columns whose centre is left of the crossing: those before the first at or right
        // of it, 0 to b - a (at most 63).
        const int k = ceilOf(at - 0.5) - a;
        rows[size_t(y - y0)] ^= (std::uint64_t(1) << k) - 1;
      }
    }
    for (int y = y0; y <= y1; ++y) {
      for (std::uint64_t bits = rows[size_t(y - y0)]; bits != 0; bits &= bits - 1)
        visit(a + std::countr_zero(bits), y);
    }
    return;
  }
  int from[2], to[2];
  for (int y = y0; y <= y1; ++y) {
    const int spans = spansOf(p, y + 0.5, from, to);
    for (int s = 0; s < spans; ++s) {
      const int a = std::max(0, from[s]), b = std::min(width, to[s]);
      for (int x = a; x < b; ++x) visit(x, y);
    }
  }
}

// The pixels along a segment, `thickness` wide (one or two).
template <class Visit>
void scanLine(const QPointF& a, const QPointF& b, int thickness, int width, int height, Visit&& visit) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double len = std::max(std::abs(dx), std::abs(dy));
  if (!(len < 1e6)) return;
  const int steps = std::max(1, int(std::ceil(len)));
  const double half = thickness > 1 ? 1.0 : 0.5;
  for (int i = 0; i <= steps; ++i) {
    const double x = a.x() + dx * i / steps, y = a.y() + dy * i / steps;
    const int x0 = int(std::floor(x + 0.5 - half)), y0 = int(std::floor(y + 0.5 - half));
    for (int oy = 0; oy < thickness; ++oy)
      for (int ox = 0; ox < thickness; ++ox) {
        const int px = x0 + ox, py = y0 + oy;
        if (px >= 0 && py >= 0 && px < width && py < height) visit(px, py);
      }
  }
}

}  // namespace

void rasterize(const std::vector<Quad>& quads, const RasterTarget& t, bool outlines) {
  // Black at alpha 0.4 over half a pixel.
  constexpr std::uint32_t kOutline = 51;
  if (!outlines) {
    // Which quad shows where first, then every pixel's colour in one pass over the rows touched:
    // half the scattered writes.
    int top = t.height, bottom = -1;
    for (size_t i = 0; i < quads.size(); ++i) {
      const Quad& q = quads[i];
      const QPointF p[4] = {scaled(q.p0, t.ratio), scaled(q.p1, t.ratio), scaled(q.p2, t.ratio), scaled(q.p3, t.ratio)};
      const std::int32_t id = std::int32_t(i);
      scanQuad(p, t.width, t.height, [&](int x, int y) {
        t.ids[y * t.stride + x] = id;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      });
    }
    thread_local std::vector<std::uint32_t> colours;
    colours.resize(quads.size());
    for (size_t i = 0; i < quads.size(); ++i) colours[i] = argb(quads[i].color);
    for (int y = top; y <= bottom; ++y) {
      const std::int32_t* ids = t.ids + y * t.stride;
      std::uint32_t* pixels = t.pixels + y * t.stride;
      for (int x = 0; x < t.width; ++x)
        if (ids[x] >= 0) pixels[x] = colours[size_t(ids[x])];
    }
    return;
  }
  for (size_t i = 0; i < quads.size(); ++i) {
    const Quad& q = quads[i];
    const QPointF p[4] = {scaled(q.p0, t.ratio), scaled(q.p1, t.ratio), scaled(q.p2, t.ratio), scaled(q.p3, t.ratio)};
    const std::uint32_t colour = argb(q.color);
    const std::int32_t id = std::int32_t(i);
    scanQuad(p, t.width, t.height, [&](int x, int y) {
      const std::ptrdiff_t k = y * t.stride + x;
      t.pixels[k] = colour;
      t.ids[k] = id;
    });
    if (outlines) {
      for (int e = 0; e < 4; ++e)
        scanLine(p[e], p[(e + 1) % 4], 1, t.width, t.height, [&](int x, int y) {
          std::uint32_t& px = t.pixels[y * t.stride + x];
          px = blend(px, 0xFF000000u, kOutline);
        });
    }
  }
}

void highlight(const Quad& q, std::int32_t shownAs, const RasterTarget& t, std::uint32_t* patch, int left, int top,
               int patchWidth, int patchHeight) {
  const QPointF p[4] = {scaled(q.p0, t.ratio), scaled(q.p1, t.ratio), scaled(q.p2, t.ratio), scaled(q.p3, t.ratio)};
  const std::uint32_t light = argb(lighten(q.color));
  const auto inPatch = [&](int x, int y) {
    return x >= left && y >= top && x < left + patchWidth && y < top + patchHeight;
  };
  scanQuad(p, t.width, t.height, [&](int x, int y) {
    if (inPatch(x, y) && t.ids[y * t.stride + x] == shownAs) patch[(y - top) * patchWidth + (x - left)] = light;
  });
  for (int e = 0; e < 4; ++e)
    scanLine(p[e], p[(e + 1) % 4], 2, t.width, t.height, [&](int x, int y) {
      if (inPatch(x, y) && t.ids[y * t.stride + x] <= shownAs) patch[(y - top) * patchWidth + (x - left)] = 0xFFFFFFFFu;
    });
}

double cellPixels(const Projection& proj, int rows, int columns, double ratio) {
  if (rows < 2 || columns < 2) return 0;
  return proj.scale * ratio / std::max(rows - 1, columns - 1);
}

std::optional<size_t> hitTest(const std::vector<Quad>& quads, const QPointF& point) {
  for (size_t i = quads.size(); i-- > 0;)
    if (quads[i].contains(point)) return i;
  return std::nullopt;
}

double fractionalIndex(double v, const QList<double>& b) {
  const int n = int(b.size());
  if (n == 0) return 0;
  if (v <= b.first()) return 0;
  if (v >= b.last()) return n - 1;
  for (int i = 0; i + 1 < n; ++i) {
    if (b[i] <= v && v <= b[i + 1]) {
      const double span = b[i + 1] - b[i];
      // Two equal neighbours: the lower one, as the table's marker takes it.
      return span == 0 ? i : i + (v - b[i]) / span;
    }
  }
  return n - 1;
}

std::optional<LivePoint> livePoint(const QList<QList<double>>& rows, const QList<double>& xValues,
                                   const QList<double>& yValues, double liveX, double liveY, double zMin, double zMax) {
  const int R = int(rows.size());
  if (R < 2 || rows.first().size() < 2) return std::nullopt;
  const int C = int(rows.first().size());
  const double fx = std::clamp(fractionalIndex(liveX, xValues), 0.0, double(C - 1));
  const double fy = std::clamp(fractionalIndex(liveY, yValues), 0.0, double(R - 1));
  const int x0 = std::clamp(int(std::floor(fx)), 0, C - 2);
  const int y0 = std::clamp(int(std::floor(fy)), 0, R - 2);
  const double tx = fx - x0, ty = fy - y0;
  const auto cell = [&rows](int i, int j) { return j < rows[i].size() ? rows[i][j] : 0.0; };
  const double v = cell(y0, x0) * (1 - tx) * (1 - ty) + cell(y0, x0 + 1) * tx * (1 - ty) + cell(y0 + 1, x0) * (1 - tx) * ty +
                   cell(y0 + 1, x0 + 1) * tx * ty;
  return LivePoint{fx / (C - 1) - 0.5, height(v, zMin, zMax), fy / (R - 1) - 0.5};
}

std::vector<int> labelIndexes(int count, int labels, int divisor) {
  std::vector<int> out;
  const int step = std::max(1, (count - 1) / divisor);
  for (int i = 0; i < count && i < labels; i += step) out.push_back(i);
  return out;
}

double applyZoomScale(double base, double scale) { return std::clamp(base * scale, 0.3, 5.0); }

double wheelZoom(double zoom, double verticalDelta) { return std::clamp(zoom * (verticalDelta > 0 ? 0.9 : 1.1), 0.3, 5.0); }

double pitchAfterDrag(double pitch, double dy) { return std::clamp(pitch + dy * 0.01, -1.4, 1.4); }

}  // namespace oskro::surface3d
