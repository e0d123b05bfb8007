#include "features/map_tuning/domain/surface_3d.h"

#include <algorithm>
#include <cmath>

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
      const double x = p[j].x() + (point.y() - p[j].y()) * (p[i].x() - p[j].x()) / (p[i].y() - p[j].y());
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

std::vector<Quad> buildQuads(const QList<QList<double>>& rows, double zMin, double zMax, const Projection& proj) {
  std::vector<Quad> quads;
  const int R = int(rows.size());
  if (R < 2 || rows.first().isEmpty()) return quads;
  const int C = int(rows.first().size());
  if (C < 2) return quads;
  const double r = range(zMin, zMax);
  const double dx = 1.0 / (C - 1);
  const double dz = 1.0 / (R - 1);
  const auto cell = [&rows](int i, int j) { return j < rows[i].size() ? rows[i][j] : 0.0; };
  quads.reserve(size_t(R - 1) * size_t(C - 1));
  for (int i = 0; i + 1 < R; ++i) {
    for (int j = 0; j + 1 < C; ++j) {
      const double a = cell(i, j), b = cell(i, j + 1), c = cell(i + 1, j), d = cell(i + 1, j + 1);
      const double ha = height(a, zMin, zMax), hb = height(b, zMin, zMax), hc = height(c, zMin, zMax),
                   hd = height(d, zMin, zMax);
      const double mean = (a + b + c + d) / 4;
      const double t = std::clamp(r > 0 ? (mean - zMin) / r : 0.5, 0.0, 1.0);
      const double nx = -(hb - ha) * dz, ny = dx * dz, nz = -(hc - ha) * dx;
      const double L = std::sqrt(nx * nx + ny * ny + nz * nz);
      double k = 0.8804;
      if (L >= 1e-9) {
        const double lambert = std::clamp((nx * 0.408 + ny * 0.816 - nz * 0.408) / L, 0.0, 1.0);
        k = std::clamp(0.35 + 0.65 * lambert, 0.0, 1.0);
      }
      const double x0 = j * dx - 0.5, x1 = (j + 1) * dx - 0.5, z0 = i * dz - 0.5, z1 = (i + 1) * dz - 0.5;
      Quad q;
      q.p0 = proj.pt(x0, ha, z0);
      q.p1 = proj.pt(x1, hb, z0);
      q.p2 = proj.pt(x1, hd, z1);
      q.p3 = proj.pt(x0, hc, z1);
      q.depth = (proj.depth(x0, ha, z0) + proj.depth(x1, hb, z0) + proj.depth(x1, hd, z1) + proj.depth(x0, hc, z1)) / 4;
      q.color = shade(colorForT(kPalette, t), k);
      q.row = i;
      q.column = j;
      q.value = mean;
      quads.push_back(q);
    }
  }
  std::stable_sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) { return a.depth < b.depth; });
  return quads;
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
