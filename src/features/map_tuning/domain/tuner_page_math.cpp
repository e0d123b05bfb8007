/*
 * Implements the tuner page's arithmetic without widgets: breakpoints and cells for inserted rows
 * and columns, the step of a cell picked in the 3D view, trimming or padding a map to its axes,
 * axis header texts, and a newest-first live value log with its texts. The insert functions share
 * nonFlat, so extrapolating past an edge whose two last values are equal still moves away from
 * them. The functions are independent of each other; LiveMapValueLog alone keeps state, the last
 * recorded lookup, to drop repeats.
 */
#include "features/map_tuning/domain/tuner_page_math.h"

#include <Qt>
#include <algorithm>
#include <cmath>

#include "core/utils/string_extension.h"
#include "features/map_tuning/domain/heatmap/heatmap_values.h"
#include "model/controllers/map_data_table_model.h"

namespace oskro::tuner_page {

namespace {
// Replaces a zero difference with `flat`, so an extrapolated value never equals its edge.
double nonFlat(double d, double flat) { return d == 0 ? flat : d; }
}  // namespace

// Each limit applies only when present; with neither, the value passes unchanged.
double clampCell(double value, std::optional<double> zMin, std::optional<double> zMax) {
  if (zMin && value < *zMin) value = *zMin;
  if (zMax && value > *zMax) value = *zMax;
  return value;
}

// Inside the axis, the mean of the neighbours; outside, one edge spacing further, or 1 for a
// single or flat edge. With v = {10, 20, 40}: k = 1 gives 15, k = 0 gives 0, k = 3 gives 60.
double insertedRowBreakpoint(const QList<double>& v, int k) {
  const int n = int(v.size());
  if (n == 0) return 0;
  if (k <= 0) return n == 1 ? v[0] : v[0] - nonFlat(v[1] - v[0], 1);
  if (k < n) return (v[k - 1] + v[k]) / 2;
  return n == 1 ? v[0] + 1 : v[n - 1] + nonFlat(v[n - 1] - v[n - 2], 1);
}

// The index is clamped to 0..n; s is the spacing at k (or at the nearer edge), 1 if flat. When the
// midpoint rounds onto a neighbour, half a step from the lower one is used instead: v = {5, 5}, k
// = 1 gives 5.5.
double insertedColumnBreakpoint(const QList<double>& v, int index) {
  const int n = int(v.size());
  const int k = std::clamp(index, 0, n);
  double s = 1;
  if (n >= 2) s = k == 0 ? v[1] - v[0] : k < n ? v[k] - v[k - 1] : v[n - 1] - v[n - 2];
  s = nonFlat(s, 1);
  if (n == 0) return 0;
  if (k > 0 && k < n) {
    const double mid = (v[k - 1] + v[k]) / 2;
    return mid == v[k - 1] || mid == v[k] ? v[k - 1] + s / 2 : mid;
  }
  return k == n ? v[n - 1] + s : v[0] - s;
}

QList<double> insertedRowCells(const QList<QList<double>>& rows, int k, int columns, double defaultValue,
                               std::optional<double> zMin, std::optional<double> zMax) {
  const int r = int(rows.size());
  QList<double> out;
  // Cells missing from a short row read as the default value.
  const auto at = [&](int row, int j) { return j < rows[row].size() ? rows[row][j] : defaultValue; };
  for (int j = 0; j < columns; ++j) {
    double v = defaultValue;
    if (k >= 1 && k < r) {
      v = (at(k - 1, j) + at(k, j)) / 2;
    } else if (k <= 0 && r >= 1) {
      // Before the first row, steps back by the first two rows' difference: first rows 10 and 14
      // give 6; a single row gives 9.999 from 10.
      v = at(0, j) - nonFlat(r == 1 ? 0 : at(1, j) - at(0, j), 0.001);
    } else if (r >= 1) {
      v = at(r - 1, j) + nonFlat(r == 1 ? 0 : at(r - 1, j) - at(r - 2, j), 0.001);
    }
    out << clampCell(v, zMin, zMax);
  }
  return out;
}

// `c` is the first row's cell count; cells missing from this row read as 0, and k >= c
// extrapolates past the end.
double insertedColumnCell(const QList<double>& row, int k, int c, std::optional<double> zMin, std::optional<double> zMax) {
  const auto at = [&](int j) { return j < row.size() ? row[j] : 0.0; };
  double v = 0;
  if (k >= 1 && k < c) v = (at(k - 1) + at(k)) / 2;
  else if (k <= 0) v = at(0) - nonFlat(c < 2 ? 0 : at(1) - at(0), 0.001);
  else v = at(c - 1) + nonFlat(c < 2 ? 0 : at(c - 1) - at(c - 2), 0.001);
  return clampCell(v, zMin, zMax);
}

double apply3DMapIncrementValue(heatmap::IncrementType type, const QList<double>& zValues, double current, double big,
                                double upper, double lower, double small, double normal) {
  using T = heatmap::IncrementType;
  const bool up = type == T::increaseSmall || type == T::increaseNormal || type == T::increaseBig;
  const auto limit = [&](double v) { return std::max(lower, std::min(upper, v)); };
  // Only an exact match counts; the index stops at the list's ends, so with {0, 5, 10} an increase
  // from 10 stays 10, from 5 gives 10.
  if (const qsizetype k = zValues.indexOf(current); !zValues.isEmpty() && k >= 0) {
    const qsizetype next = std::clamp<qsizetype>(k + (up ? 1 : -1), 0, zValues.size() - 1);
    return limit(zValues[next]);
  }
  double step = normal;
  if (type == T::increaseSmall || type == T::decreaseSmall) step = small;
  if (type == T::increaseBig || type == T::decreaseBig) step = big;
  return limit(up ? current + step : current - step);
}

void syncMapShapeToAxes(MapData& data, double defaultValue) {
  const int rows = int(data.yValues.size()), columns = int(data.xValues.size());
  while (data.rows.size() > rows) data.rows.removeLast();
  while (data.rows.size() < rows) data.rows.append(QList<double>());
  for (auto& row : data.rows) {
    while (row.size() > columns) row.removeLast();
    while (row.size() < columns) row.append(defaultValue);
  }
}

QStringList buildDisplayAxisLabels(const QList<double>& values, int decimals, const QStringList& labels) {
  QStringList valueTexts;
  for (double v : values) valueTexts << QString::number(v, 'f', std::max(0, decimals));
  QStringList named;
  bool anyNamed = false;
  for (const QString& l : labels) {
    named << StringExtension::capitalize(l);
    anyNamed = anyNamed || !l.trimmed().isEmpty();
  }
  // Labels are used as a set: one non-blank label makes the labels preferred for every index, and
  // extra labels beyond the values are ignored.
  const QStringList& preferred = anyNamed ? named : valueTexts;
  QStringList out;
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (i < preferred.size() && !preferred[i].trimmed().isEmpty()) out << preferred[i];
    else if (i < valueTexts.size() && !valueTexts[i].trimmed().isEmpty()) out << valueTexts[i];
    else out << QStringLiteral("0");
  }
  return out;
}

bool LiveMapValueLog::record(const MapValueModel& v, double xScaling, double yScaling, const QDateTime& now) {
  // Repeats are checked against the raw last lookup, before scaling.
  if (last_ && last_->mapId == v.mapId && last_->x == v.x && last_->y == v.y && last_->value == v.value) return false;
  entries_.insert(entries_.begin(), LiveMapValueLogEntry{now, double(v.x) / xScaling, double(v.y) / yScaling, double(v.value)});
  // Dropping from the end removes the oldest entries.
  if (int(entries_.size()) > kLimit) entries_.resize(kLimit);
  last_ = v;
  return true;
}

void LiveMapValueLog::clear() {
  entries_.clear();
  last_.reset();
}

QString logNumber(double value) {
  if (value == std::round(value)) return QString::number(value, 'f', 0);
  return QString::number(value, 'f', 3);
}

QString logTime(const QDateTime& time) {
  const QTime t = time.time();
  // Integer division gives tenths rounded down: 459 ms shows as .4.
  return t.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(".") + QString::number(t.msec() / 100);
}

QString liveLogLine(const LiveMapValueLogEntry& entry) {
  return QStringLiteral("X ") + logNumber(entry.x) + QStringLiteral("   Y ") + logNumber(entry.y) + QStringLiteral("   Z ") +
         logNumber(entry.value);
}

QString liveLogHeader(const std::vector<LiveMapValueLogEntry>& entries) {
  if (entries.empty()) return QStringLiteral("Live map values");
  const LiveMapValueLogEntry& newest = entries.front();
  return QStringLiteral("Live ") + logTime(newest.time) + QStringLiteral("   ") + liveLogLine(newest);
}

bool surfaceAvailable(const MapData& data) {
  if (data.xValues.size() < 2 || data.yValues.size() < 2 || data.rows.size() < 2) return false;
  for (const auto& row : data.rows)
    if (row.size() > 1) return true;
  return false;
}

std::optional<heatmap::IncrementType> surfaceKeyIncrement(int key, bool shift, bool keypad) {
  using heatmap::IncrementType;
  const bool big = shift && !keypad;
  switch (key) {
    case Qt::Key_Equal:
    case Qt::Key_Plus: return big ? IncrementType::increaseBig : IncrementType::increaseSmall;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      // A bare underscore without Shift is ignored; Shift with minus gives a big decrease unless
      // on the keypad.
      if (key == Qt::Key_Underscore && !shift) return std::nullopt;
      return big ? IncrementType::decreaseBig : IncrementType::decreaseSmall;
    default: return std::nullopt;
  }
}

}  // namespace oskro::tuner_page
