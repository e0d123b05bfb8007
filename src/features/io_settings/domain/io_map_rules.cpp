/*
 * Edits a map table held as two parallel lists of raw integers, inputs and outputs. A display
 * value becomes a raw value as round(display × kRawPerUnit), and back by division. Points are
 * inserted, removed and re-interpolated onto a new x axis while the two lists stay paired.
 * removePoint never leaves a list empty, and normalize pads the shorter list to the longer one's
 * length.
 */
#include "features/io_settings/domain/io_map_rules.h"

#include <algorithm>
#include <cmath>


namespace oskro::io_map {

double rawToDisplay(qint64 raw) { return static_cast<double>(raw) / kRawPerUnit; }

qint64 displayToRaw(double display) { return static_cast<qint64>(std::round(display * kRawPerUnit)); }

// One decimal, with ".0" dropped: 2.5 gives "2.5", 3.0 gives "3", and -0.04 rounds to "-0.0",
// which becomes "-0" and then "0".
QString formatDisplayValue(double display) {
  QString text = QString::number(display, 'f', 1);
  if (text.endsWith(QLatin1String(".0"))) text.chop(2);
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

QList<double> displayValues(const QList<qint64>& raw) {
  // An empty list is shown as a single 0 so the view always has a point.
  if (raw.isEmpty()) return {0.0};
  QList<double> values;
  values.reserve(raw.size());
  for (qint64 v : raw) values.append(rawToDisplay(v));
  return values;
}

namespace {
void extend(QList<qint64>& list, qsizetype length) {
  // Pads with the last value, or with 0 when the list is empty.
  const qint64 fill = list.isEmpty() ? 0 : list.last();
  while (list.size() < length) list.append(fill);
}

// The midpoint is rounded half away from zero: (3, 6) gives 4.5, which rounds to 5.
qint64 roundedHalf(qint64 a, qint64 b) { return static_cast<qint64>(std::round((static_cast<double>(a) + b) / 2.0)); }

qint64 lastStep(const QList<qint64>& list) {
  // With fewer than two points, the step used to extend the list is 1.
  if (list.size() < 2) return 1;
  return list[list.size() - 1] - list[list.size() - 2];
}
}  // namespace

void normalize(Table& table) {
  const qsizetype n = std::max(table.inputs.size(), table.outputs.size());
  extend(table.inputs, n);
  extend(table.outputs, n);
}

void setOutput(Table& table, int column, double display) {
  if (column < 0 || column >= table.outputs.size()) return;
  // Only outputs are clamped to kDisplayMin..kDisplayMax. A column outside the list does nothing.
  table.outputs[column] = displayToRaw(std::clamp(display, kDisplayMin, kDisplayMax));
}

void setInput(Table& table, int column, double display) {
  if (column < 0 || column >= table.inputs.size()) return;
  table.inputs[column] = displayToRaw(display);
}

// The new point's values are chosen from its position. With inputs [0, 10] and outputs [0, 100],
// index 1 inserts (5, 50) and index 2 inserts (20, 200). Index 0 repeats the first point, and an
// empty table gets (0, 0).
void insertPoint(Table& table, int index) {
  auto& in = table.inputs;
  auto& out = table.outputs;
  const int count = static_cast<int>(std::min(in.size(), out.size()));
  index = std::clamp(index, 0, count);
  qint64 input = 0;
  qint64 output = 0;
  if (count == 0) {
    // (0, 0)
  } else if (index == 0) {
    input = in[0];
    output = out[0];
  } else if (index < count) {
    input = roundedHalf(in[index - 1], in[index]);
    output = roundedHalf(out[index - 1], out[index]);
  } else {
    input = in[count - 1] + lastStep(in);
    output = out[count - 1] + lastStep(out);
  }
  in.insert(index, input);
  out.insert(index, output);
}

void removePoint(Table& table, int index) {
  auto& in = table.inputs;
  auto& out = table.outputs;
  // An empty table, or one emptied by the removal, is reset to the single point (0, 0).
  if (in.isEmpty() || out.isEmpty()) {
    in = {0};
    out = {0};
    return;
  }
  const qsizetype count = std::min(in.size(), out.size());
  if (index < 0 || index >= count) return;
  in.removeAt(index);
  out.removeAt(index);
  if (in.isEmpty() || out.isEmpty()) {
    in = {0};
    out = {0};
  }
}

qint64 interpolateOutput(qint64 x, const QList<qint64>& xs, const QList<qint64>& ys) {
  if (xs.isEmpty() || ys.isEmpty()) return 0;
  if (xs.size() == 1 || ys.size() == 1 || x <= xs.first()) return ys.first();
  if (x >= xs.last()) return ys.last();
  const qsizetype n = std::min(xs.size(), ys.size());
  for (qsizetype i = 1; i < n; ++i) {
    if (xs[i] < x) continue;
    if (xs[i] == xs[i - 1]) return ys[i];
    const double t = static_cast<double>(x - xs[i - 1]) / static_cast<double>(xs[i] - xs[i - 1]);
    return static_cast<qint64>(std::round(static_cast<double>(ys[i - 1]) + t * static_cast<double>(ys[i] - ys[i - 1])));
  }
  // Fewer outputs than inputs: past the last output.
  return ys.last();
}

void applyXAxisValues(Table& table, const QList<double>& displayInputs) {
  // The old lists are copied before clearing so interpolation reads the previous curve. A table
  // with no previous points gets outputs of 0.
  const Table old = table;
  table.inputs.clear();
  for (double v : displayInputs) table.inputs.append(displayToRaw(v));
  table.outputs.clear();
  const bool hadPoints = !old.inputs.isEmpty() && !old.outputs.isEmpty();
  for (qint64 x : table.inputs) table.outputs.append(hadPoints ? interpolateOutput(x, old.inputs, old.outputs) : 0);
}

// Sorts the values, then skips any within 0.001 of the last kept value or less than minGap above
// it. The largest value is then forced in, replacing the last kept value unless that is the only
// one. With [0, 1, 1.5] and minGap 1, the loop keeps [0, 1], and 1.5 then replaces 1.
QList<double> spacedAxisValues(QList<double> values, double minGap) {
  std::sort(values.begin(), values.end());
  QList<double> kept;
  for (double v : values) {
    if (!kept.isEmpty() && (std::abs(v - kept.last()) < 0.001 || v - kept.last() < minGap)) continue;
    kept.append(v);
  }
  if (!values.isEmpty() && kept.last() != values.last() && values.last() - kept.last() >= 0.001) {
    if (kept.size() > 1) kept.removeLast();
    kept.append(values.last());
  }
  return kept;
}

}  // namespace oskro::io_map
