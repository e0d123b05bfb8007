/*
 * Turns the axis wizard's text inputs into lists of axis breakpoints, and checks edits to a map's
 * rows, columns and axis labels against count and value limits. AxisWizard seeds its four texts
 * from the current axis in its constructor; buildValues, calculatedLine and buildPreview then
 * parse those texts again on each call, so the dialog can change the public texts freely between
 * calls. Step mode walks from min by step and adds max when the walk misses it, while points mode
 * spreads a count of values evenly. The free validate functions return a warning with title and
 * message when a change must be refused.
 */
#include "features/map_tuning/domain/heatmap/heatmap_axis_tools.h"

#include <algorithm>
#include <cmath>

#include "core/utils/number_text.h"
#include "features/map_tuning/domain/heatmap/heatmap_values.h"

namespace oskro::heatmap {

namespace {

// The tolerance lets max count as reached despite accumulated rounding: stepping 0 by 0.1 reaches
// 0.30000000000000004, still within 0.3 + 1e-9.
constexpr double kEpsilon = 1e-9;

// Parses base 10 only, after trimming whitespace, and leaves *value untouched on failure.
bool readInt(const QString& text, std::int64_t* value) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok, 10);
  if (ok) *value = v;
  return ok;
}

QString limitText(double value) { return doubleText(value); }

}  // namespace

std::int64_t valuesCountForStep(double min, double max, double step) {
  // A min above max counts as a single point.
  if (min > max) return 1;
  // The !(step > 0) form also catches a NaN step; such a step, or non-finite bounds, give 1
  // instead of an endless walk.
  if (!(step > 0) || !std::isfinite(min) || !std::isfinite(max)) return 1;
  // Estimate the stepped count, then walk the repeated additions only near the end so that
  // the result equals what stepping one by one would give.
  const double limit = max + kEpsilon;
  const double estimate = std::floor((limit - min) / step);
  // Past 1e15 steps the estimate plus one is returned without settling it by walking.
  if (estimate > 1e15) return std::int64_t(estimate) + 1;  // beyond any real axis
  // Starting two steps below the estimate leaves room for rounding in either direction. Example:
  // min 0, max 1, step 0.25 gives estimate 4 and k 2, so v starts at 0.5 with count 2; the walk
  // then counts 0.5, 0.75 and 1.0, giving 5, and 1.0 equals max.
  std::int64_t k = std::max<std::int64_t>(0, std::int64_t(estimate) - 2);
  // The value after k additions, as repeated addition would reach it: min + step * k carries
  // the same rounding up to a few units in the last place; settle it by stepping the rest.
  double v = min;
  std::int64_t count = 0;
  if (k > 0) {
    v = min + step * double(k);
    count = k;
    while (count > 0 && v > limit) {  // the estimate overshot
      v -= step;
      --count;
    }
  }
  // last keeps the final value within the limit; it decides below whether max itself was reached.
  double last = v;
  while (v <= limit) {
    last = v;
    ++count;
    v += step;
  }
  // Example: min 0, max 1, step 0.3 walks 0, 0.3, 0.6 and 0.9, giving 4; 0.9 misses 1, so the
  // point at max makes 5, which matches what buildValues builds.
  if (std::fabs(last - max) > kEpsilon) ++count;
  return count;
}

AxisWizard::AxisWizard(Inputs inputs) : inputs_(std::move(inputs)) {
  const auto& values = inputs_.currentValues;
  // With no current values, the axis limits serve as the starting bounds.
  const double first = values.isEmpty() ? inputs_.lowest : values.first();
  const double last = values.isEmpty() ? inputs_.highest : values.last();
  // p0_ is at least 2 and p1_ at least p0_, so minPoints 1 and maxPoints 0 give the range 2 to 2.
  p0_ = std::max(inputs_.minPoints, 2);
  p1_ = std::max(inputs_.maxPoints, p0_);
  const int n = values.size() >= 2 ? int(values.size()) : p0_;
  // With two or more values the step is the first gap; otherwise the bounds are split over p0_
  // points, so an empty axis with the default limits and p0_ 2 gets the step 2e9.
  const double s = values.size() >= 2 ? values[1] - values[0] : (last - first) / (n < 2 ? 1 : n - 1);
  const int digits = std::clamp(inputs_.digits, 0, 20);
  minText = QString::number(first, 'f', digits);
  maxText = QString::number(last, 'f', digits);
  // The step is shown as an absolute value with at most 6 decimals, and a zero gap shows "1" so
  // the step text starts as a valid input.
  stepText = std::fabs(s) > 0 ? QString::number(std::fabs(s), 'f', std::clamp(inputs_.digits, 0, 6)) : QStringLiteral("1");
  pointsText = QString::number(n);
}

std::optional<QList<double>> AxisWizard::buildValues() {
  // Only this helper writes error; a successful build leaves error as it was.
  const auto fail = [this](QString text) -> std::optional<QList<double>> {
    error = std::move(text);
    return std::nullopt;
  };
  const QString countRange = QStringLiteral("Point count must be between %1 and %2.").arg(p0_).arg(p1_);
  double min = 0, max = 0;
  // The checks run in a fixed order and the first failure wins: parsing, then the limits, then the
  // order of min and max, then the count.
  if (!parseFiniteNumber(minText, &min) || !parseFiniteNumber(maxText, &max))
    return fail(QStringLiteral("Min and max values must be valid numbers."));
  // Limits are tested before order, so min 5 and max 3 within the limits fail on the order check.
  if (min < inputs_.lowest || max > inputs_.highest)
    return fail(QStringLiteral("Values must stay between ") + limitText(inputs_.lowest) + QStringLiteral(" and ") +
                limitText(inputs_.highest) + QStringLiteral("."));
  if (max < min) return fail(QStringLiteral("Max value must be greater than or equal to min value."));
  const int current = int(inputs_.currentValues.size());
  const QString fixed = QStringLiteral("This map keeps a fixed point count of %1.").arg(current);
  QList<double> out;
  if (type == CreationType::step) {
    double step = 0;
    if (!parseFiniteNumber(stepText, &step) || !(step > 0)) return fail(QStringLiteral("Step must be greater than zero."));
    // The walk stops once more than p1_ values are collected, so a tiny step cannot build a huge
    // list; that overflow fails below with countRange.
    for (double v = min; v <= max + kEpsilon; v += step) {
      out.append(v);
      if (out.size() > p1_) break;
    }
    // When the last stepped value misses max, max is added unless the list is already at p1_: min
    // 0, max 1, step 0.3 gives 0, 0.3, 0.6, 0.9 and then 1.
    if (!out.isEmpty() && std::fabs(out.last() - max) > kEpsilon) {
      if (out.size() >= p1_) return fail(countRange);
      out.append(max);
    }
    if (out.size() < p0_ || out.size() > p1_) return fail(countRange);
    // An axis that cannot change size must come out with exactly its current point count.
    if (!inputs_.adjustableSize && out.size() != current) return fail(fixed);
    return out;
  }
  std::int64_t count = 0;
  // Fractional text such as "3.5" fails readInt and is reported with the points-at-least message.
  if (!readInt(pointsText, &count) || count < p0_) return fail(QStringLiteral("Points must be at least %1.").arg(p0_));
  if (count > p1_) return fail(countRange);
  if (!inputs_.adjustableSize && count != current) return fail(fixed);
  // count is at least p0_, which is at least 2, so count - 1 is never zero: min 0, max 1 and count
  // 5 give 0, 0.25, 0.5, 0.75 and 1.
  for (std::int64_t i = 0; i < count; ++i) out.append((max - min) / double(count - 1) * double(i) + min);
  return out;
}

// Counts with the same rules as buildValues but sets no error and checks no limits, so it can show
// a count that buildValues then refuses.
QString AxisWizard::calculatedLine() const {
  double min = 0, max = 0, step = 0;
  const bool bounds = parseFiniteNumber(minText, &min) && parseFiniteNumber(maxText, &max);
  if (type == CreationType::step) {
    if (bounds && parseFiniteNumber(stepText, &step) && step > 0)
      return QStringLiteral("Calculated points: ") + QString::number(valuesCountForStep(min, max, step));
    return QStringLiteral("Calculated points: -");
  }
  std::int64_t points = 0;
  // points >= 2 only guards the division; a count below p0_ still gets a calculated step.
  if (bounds && readInt(pointsText, &points) && points >= 2)
    return QStringLiteral("Calculated step: ") + formatValue((max - min) / double(points - 1));
  return QStringLiteral("Calculated step: -");
}

QString AxisWizard::formatValue(double value) const {
  // Non-finite values go to heatmap::formatValue with 0 digits.
  if (!std::isfinite(value)) return heatmap::formatValue(value, 0);
  QString text = QString::number(value, 'f', std::clamp(inputs_.digits, 0, 20));
  // Trailing zeros are stripped only after a decimal point, so "100" stays whole while "0.2500"
  // becomes "0.25" and "2.000" becomes "2".
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  return text;
}

QString AxisWizard::buildPreview() {
  // Building the preview runs buildValues, so it also sets error whenever the inputs fail.
  const std::optional<QList<double>> values = buildValues();
  if (!values || values->isEmpty()) return {};
  QStringList parts;
  if (values->size() <= 6) {
    for (double v : *values) parts << formatValue(v);
    return parts.join(QStringLiteral(", "));
  }
  // Longer lists show the first three values, " ... ", then the last two: ten values give v0, v1,
  // v2 ... v8, v9.
  for (int i = 0; i < 3; ++i) parts << formatValue((*values)[i]);
  return parts.join(QStringLiteral(", ")) + QStringLiteral(" ... ") + formatValue((*values)[values->size() - 2]) +
         QStringLiteral(", ") + formatValue(values->last());
}

std::optional<AxisWarning> validateDeleteRow(int rowCount, std::optional<int> minRows) {
  // A missing minRows, or one below 1, means 1; deleting is allowed only while more than that many
  // rows remain, so minRows 3 with 3 rows warns "Minimum row count is 3."
  const int least = std::max(1, minRows.value_or(1));
  if (least < rowCount) return std::nullopt;
  return AxisWarning{QStringLiteral("Limit reached"), QStringLiteral("Minimum row count is %1.").arg(least)};
}

std::optional<AxisWarning> validateDeleteColumn(int columnCount, std::optional<int> minColumns) {
  // Same rule as for rows, applied to columns.
  const int least = std::max(1, minColumns.value_or(1));
  if (least < columnCount) return std::nullopt;
  return AxisWarning{QStringLiteral("Limit reached"), QStringLiteral("Minimum column count is %1.").arg(least)};
}

InsertCheck validateInsertColumn(int index, const std::optional<QList<double>>& axisValues,
                                 std::optional<int> maxColumns, std::optional<double> xMin,
                                 std::optional<double> xMax) {
  // No axis values gives the default result: not allowed and no warning.
  if (!axisValues || axisValues->isEmpty()) return {};
  const QList<double>& a = *axisValues;
  const int n = int(a.size());
  // The column limit is tested before anything else, against the count after the insertion.
  if (maxColumns && n + 1 > *maxColumns)
    return {false, AxisWarning{QStringLiteral("Limit reached"), QStringLiteral("Maximum column limit is %1.").arg(*maxColumns)}};
  // The index is clamped to 0..n, where n means appending after the last column.
  index = std::clamp(index, 0, n);
  double s = 1;
  if (n >= 2) {
    if (index == 0)
      s = a[1] - a[0];
    else if (index == n)
      s = a[n - 1] - a[n - 2];
    else
      s = a[index] - a[index - 1];
  }
  // A single value or a zero gap falls back to a spacing of 1.
  if (s == 0) s = 1;
  double value = 0;
  if (index > 0 && index < n) {
    // Between 10 and 20 the new value is 15; when the midpoint rounds onto a neighbour, the
    // previous value plus half a gap is used instead.
    value = (a[index - 1] + a[index]) / 2;
    if (value == a[index - 1] || value == a[index]) value = a[index - 1] + s / 2;
  } else if (index == 0) {
    // Before the first column the value is one gap lower; after the last it is one gap higher, so
    // 0, 10, 20 appended gives 30, which is then checked against xMax.
    value = a[0] - s;
  } else {
    value = a[n - 1] + s;
  }
  if (xMin && value < *xMin)
    return {false, AxisWarning{QStringLiteral("Min value reached"),
                               QStringLiteral("Minimum column value is ") + limitText(*xMin) + QStringLiteral(".")}};
  if (xMax && value > *xMax)
    return {false, AxisWarning{QStringLiteral("Max value reached"),
                               QStringLiteral("Maximum column value is ") + limitText(*xMax) + QStringLiteral(".")}};
  return {true, std::nullopt};
}

LabelCheck validateAxisLabelValue(const QString& text, int index, bool xAxis, const QStringList& labels,
                                  std::optional<double> lowest, std::optional<double> highest) {
  if (text.isEmpty()) return {};
  double v = 0;
  if (!parseFiniteNumber(text, &v)) return {true, std::nullopt};  // a label may be any text
  const QString what = xAxis ? QStringLiteral("column") : QStringLiteral("row");
  double neighbour = 0;
  // The previous label is checked only when it parses as a number, and the new value must lie
  // strictly above it: with labels 10, 20 and 30, setting index 1 to 10 gives "Value too low".
  if (labels.size() > 1 && index > 0 && index - 1 < labels.size() && parseFiniteNumber(labels[index - 1], &neighbour) &&
      !(v > neighbour))
    return {false, AxisWarning{QStringLiteral("Value too low"),
                               QStringLiteral("Value must be greater than previous %1 value.").arg(what)}};
  // The next label is checked the same way, and the value must lie strictly below it.
  if (labels.size() > 1 && index < labels.size() - 1 && index + 1 >= 0 &&
      parseFiniteNumber(labels[index + 1], &neighbour) && !(v < neighbour))
    return {false, AxisWarning{QStringLiteral("Value too high"),
                               QStringLiteral("Value must be less than next %1 value.").arg(what)}};
  // Limits are checked after the neighbours, so a value that is both out of order and out of range
  // reports the order warning.
  if (lowest && v < *lowest)
    return {false, AxisWarning{QStringLiteral("Min value reached"),
                               QStringLiteral("Minimum %1 value is ").arg(what) + limitText(*lowest) + QStringLiteral(".")}};
  if (highest && v > *highest)
    return {false, AxisWarning{QStringLiteral("Max value reached"),
                               QStringLiteral("Maximum %1 value is ").arg(what) + limitText(*highest) + QStringLiteral(".")}};
  return {true, std::nullopt};
}

}  // namespace oskro::heatmap
