/*
 * Converts a map's serialized Map3D bytes into an editable grid of axis labels and cell values and
 * back, splits an estimation's flat P and theta lists into grids and flattens them again, and
 * empties a configuration's item lists. decodeMapGrid and storeMapGrid form a pair: axis values
 * leave as decimal texts and are parsed back, and cells leave as doubles and return rounded and
 * clamped to 32-bit integers.
 */
#include "features/expert_mode/domain/segment_edits.h"

#include <cmath>
#include <limits>

#include "features/expert_mode/domain/segment_codecs/segment_deserializer.h"

namespace oskro {

MapGrid decodeMapGrid(const std::string& configBytes) {
  MapGrid g;
  // A failed parse can leave a partly filled message, so it is cleared; the grid then comes out
  // with no labels or cells and only `error` carries the reason.
  if (!g.map3d.ParseFromString(configBytes)) {
    g.map3d.Clear();
    g.error = parseFailureText("Map3D");
  }
  for (int v : g.map3d.x()) g.xLabels << QString::number(v);
  for (int v : g.map3d.y()) g.yLabels << QString::number(v);
  g.rows = matrixFromFlat(g.map3d.values(), static_cast<int>(g.xLabels.size()));
  return g;
}

namespace {
// Text that is not a decimal integer after trimming stores 0: " 12 " gives 12, while "1.5" or ""
// gives 0.
qint32 labelValue(const QString& text) {
  bool ok = false;
  const qint32 v = text.trimmed().toInt(&ok, 10);
  return ok ? v : 0;
}
// NaN stores 0, and values beyond the qint32 range clamp to its limits, so 3e10 stores 2147483647
// and 2.5 stores 3.
qint32 cellValue(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  if (r >= std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
  if (r <= std::numeric_limits<qint32>::min()) return std::numeric_limits<qint32>::min();
  return static_cast<qint32>(r);
}
}  // namespace

void storeMapGrid(config::Map& map, const QStringList& xLabels, const QStringList& yLabels, const Matrix& rows) {
  config::Map3D grid;
  for (const QString& l : xLabels) grid.add_x(labelValue(l));
  for (const QString& l : yLabels) grid.add_y(labelValue(l));
  for (const auto& row : rows)
    for (double cell : row) grid.add_values(cellValue(cell));
  map.set_config(grid.SerializeAsString());
}

// Each P value becomes a one-cell row, so five values give a 5×1 grid.
Matrix estimationPGrid(const config::Estimations& e) {
  Matrix rows;
  for (double v : e.pvalues()) rows.append(QList<double>{v});
  return rows;
}

Matrix estimationThetaGrid(const config::Estimations& e) {
  // A size of 0 or below falls back to one column, so the split never gets a zero width.
  return matrixFromFlat(e.thetavalues(), e.size() <= 0 ? 1 : e.size());
}

// Both lists are cleared first so they hold only the grids' cells, row after row; ragged rows are
// flattened as they are.
void storeEstimationGrids(config::Estimations& e, const Matrix& p, const Matrix& theta) {
  e.clear_pvalues();
  e.clear_thetavalues();
  for (const auto& row : p)
    for (double v : row) e.add_pvalues(v);
  for (const auto& row : theta)
    for (double v : row) e.add_thetavalues(v);
}

QStringList countingLabels(qsizetype count) {
  QStringList labels;
  // The bound is at least 1, so a count of 0 or less still yields "1"; a count of 3 yields "1",
  // "2", "3".
  for (qsizetype i = 1; i <= std::max<qsizetype>(1, count); ++i) labels << QString::number(i);
  return labels;
}

void clearConfigData(config::ConfigData& c) {
  c.clear_canbus();
  c.clear_inputs();
  c.clear_outputs();
  c.clear_drivers();
  c.clear_estimationdata();
  c.clear_canbusrouter();
  c.clear_maps();
}

}  // namespace oskro
