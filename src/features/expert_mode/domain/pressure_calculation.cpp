/*
 * Turns the calculator's texts into numbers and tabulates both clutches' pressure curves over a
 * torque range. It then shapes the result into a two-column map and writes it into a
 * MapDataTableModel. calculatePressures gives the torques and converted pressures that
 * buildPressureMap trims into rows, which applyPressureMap installs. The two format helpers give
 * the texts shown for coefficients and torques.
 */
#include "features/expert_mode/domain/pressure_calculation.h"

#include <algorithm>
#include <cmath>

#include "core/utils/number_text.h"
#include "model/controllers/map_data_table_model.h"

namespace oskro {

QString formatCoeff(double x) {
  if (std::isnan(x)) return QStringLiteral("NaN");
  if (std::isinf(x)) return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  const double m = std::fabs(x);
  if (m >= 0.001 && m <= 10000) return QString::number(x, 'f', 5);
  QString text = QString::number(x, 'e', 5);  // "1.23457e+04"
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  // Skips the sign after 'e' and trims leading zeros but keeps one digit: 12345.678 gives
  // "1.23457e+04", then "1.23457e+4"; 0 gives "0.00000e+0".
  QString exponent = text.mid(e + 2);
  while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
  return text.left(e + 2) + exponent;
}

QString formatTorque(double x) {
  // Whole values below 1e15 go through qint64 so that no fraction or exponent appears; any other
  // value takes doubleText with a trailing ".0" cut off.
  if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15) return QString::number(static_cast<qint64>(x));
  QString text = doubleText(x);
  if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
  return text;
}

namespace {
// Only the exact words "NaN", "Infinity" and "-Infinity" give non-finite values, and only when
// finiteOnly is false. Any other text must parse to a finite double, or nothing is returned.
std::optional<double> readNumber(const QString& text, bool finiteOnly) {
  const QString t = text.trimmed();
  if (t == QStringLiteral("NaN")) return finiteOnly ? std::nullopt : std::optional<double>(std::nan(""));
  if (t == QStringLiteral("Infinity") || t == QStringLiteral("-Infinity")) {
    if (finiteOnly) return std::nullopt;
    return t.startsWith(QLatin1Char('-')) ? -INFINITY : INFINITY;
  }
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Rounds to six decimals through text, so drift from repeated additions such as
// 0.30000000000000004 comes back as 0.3.
double round6(double v) { return QString::number(v, 'f', 6).toDouble(); }
}  // namespace

PressureCalculation calculatePressures(const PressureInputs& in) {
  double a[3], b[3];
  for (int i = 0; i < 3; ++i) {
    const auto ca = readNumber(in.coefficientsA[i], false);
    const auto cb = readNumber(in.coefficientsB[i], false);
    if (!ca || !cb) return {std::nullopt, PressureInputError::invalidCoefficient};
    a[i] = *ca;
    b[i] = *cb;
  }
  const auto minimum = readNumber(in.minTorque, true);
  const auto maximum = readNumber(in.maxTorque, true);
  const auto step = readNumber(in.step, true);
  if (!minimum || !maximum || !step || *minimum > *maximum || *step <= 0)
    return {std::nullopt, PressureInputError::invalidRange};
  // The range is stretched to a whole number of steps: min 0, max 10, step 3 gives ceil(3.33) = 4
  // steps and end 12, so adjustedMaxText is "12" and the torques are 0, 3, 6, 9, 12.
  const double steps = std::ceil((*maximum - *minimum) / *step);
  // Checked before anything is built: a tiny step over a wide range would never end.
  if (!std::isfinite(steps) || steps + 1 > kMaxTorqueRows) return {std::nullopt, PressureInputError::tooManyRows};
  const auto n = static_cast<qint64>(steps);
  const double end = static_cast<double>(n) * *step + *minimum;

  PressureResults r;
  if (std::fabs(end - *maximum) > 0.000001) r.adjustedMaxText = formatTorque(end);
  // The size check bounds the loop even if adding step repeatedly drifts below end.
  for (double t = *minimum; t < end && r.torques.size() <= kMaxTorqueRows; t += *step) r.torques.append(round6(t));
  // With min equal to max the loop never runs, and end alone becomes the single row. Otherwise end
  // is added unless the last torque already matches it within 1e-6.
  if (r.torques.isEmpty() || std::fabs(r.torques.last() - end) > 0.000001) r.torques.append(round6(end));
  for (double t : r.torques) {
    // The constant coefficient is scaled by 100. The converted value is p * 100 / 1024, so p =
    // 2048 gives 200.
    const double pa = ((a[0] * t) * t + a[1] * t) + a[2] * 100;
    const double pb = ((b[0] * t) * t + b[1] * t) + b[2] * 100;
    r.pointsA.append(QPointF(t, pa));
    r.pointsB.append(QPointF(t, pb));
    r.convertedA.append((pa * 100) / 1024);
    r.convertedB.append((pb * 100) / 1024);
  }
  return {std::move(r), std::nullopt};
}

PressureMapValues buildPressureMap(const QList<double>& torques, const QList<double>& convertedA,
                                   const QList<double>& convertedB, const QList<double>& currentX) {
  PressureMapValues v;
  // Keeps the table's first two x values; with fewer than two it uses 0 and 1.
  v.xValues = currentX.size() >= 2 ? QList<double>{currentX[0], currentX[1]} : QList<double>{0.0, 1.0};
  // Walks only as far as the shortest of the three lists.
  const qsizetype count = std::min({torques.size(), convertedA.size(), convertedB.size()});
  for (qsizetype i = 0; i < count; ++i) {
    v.yValues.append(torques[i]);
    v.rows.append({std::min(convertedA[i], 100.0), std::min(convertedB[i], 100.0)});
    // The break comes after the row is appended, so the first row where both pressures reach 100
    // is kept, as 100 and 100.
    if (convertedA[i] >= 100 && convertedB[i] >= 100) break;
  }
  return v;
}

// Row and column limits only ever widen, never narrow. yMin and yMax are left as they were when
// there are no torques. The map id stays the table's own, or 0 when it has none.
int applyPressureMap(MapDataTableModel& table, const PressureMapValues& values) {
  const int rows = static_cast<int>(values.rows.size());
  MapMetaData meta = table.meta();
  meta.xValues = values.xValues;
  meta.yValues = values.yValues;
  if (!values.yValues.isEmpty()) {
    meta.yMin = values.yValues.first();
    meta.yMax = values.yValues.last();
  }
  meta.minRows = std::min(meta.minRows, rows);
  meta.maxRows = std::max(meta.maxRows, rows);
  meta.minColumns = std::min(meta.minColumns, 2);
  meta.maxColumns = std::max(meta.maxColumns, 2);
  MapData data;
  data.mapId = table.data().mapId.value_or(0);
  data.xValues = values.xValues;
  data.yValues = values.yValues;
  data.rows = values.rows;
  table.setMapData(meta, data);
  return rows;
}

}  // namespace oskro
