#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace oskro::io_map {

// The lookup table of a map input or map output, as its editor works on it: raw input
// breakpoints and one raw output per breakpoint. Both are shown in display units of
// raw / 10.24, so raw 1024 shows as 100.
struct Table {
  QList<qint64> inputs;
  QList<qint64> outputs;
  // Both lists non-empty and of equal length.
  bool hasData() const { return !inputs.isEmpty() && !outputs.isEmpty() && inputs.size() == outputs.size(); }
  bool operator==(const Table&) const = default;
};

constexpr double kRawPerUnit = 10.24;
constexpr double kDisplayMin = 0;
constexpr double kDisplayMax = 100;

double rawToDisplay(qint64 raw);
// Display x 10.24, rounded to the nearest integer, halves away from zero.
qint64 displayToRaw(double display);
// Fixed with one decimal, without a trailing ".0": 12, 12.5, 100.
QString formatDisplayValue(double display);
// The values in display units, or the single value 0 for none.
QList<double> displayValues(const QList<qint64>& raw);

// Extends the shorter list to the longer one's length by repeating its last value (0
// when it is empty).
void normalize(Table& table);

// Sets the output of a column from a display value clamped to 0..100. An index outside
// the table does nothing.
void setOutput(Table& table, int column, double display);
// Sets the input of a column from a display value (not clamped). An index outside the
// table does nothing.
void setInput(Table& table, int column, double display);

// Inserts a point at `index` (clamped to 0..count): (0, 0) into an empty table, a copy
// of the first point at 0, the rounded midpoint between two points, the last point plus
// the last step at the end.
void insertPoint(Table& table, int index);
// Removes the point at `index`; a table left empty (or one list empty) becomes the single
// point (0, 0). An index outside the table changes nothing unless a list is empty.
void removePoint(Table& table, int index);

// The output at raw input x over the points (xs rising), linear between points, the end
// values beyond them, rounded halves away from zero; 0 without points.
qint64 interpolateOutput(qint64 x, const QList<qint64>& xs, const QList<qint64>& ys);
// New breakpoints from the axis wizard (display units): outputs re-sampled over the old
// table, or 0 when it had no points.
void applyXAxisValues(Table& table, const QList<double>& displayInputs);

// The values of a curve's axis that get a label: the distinct ones (within 0.001), rising,
// none closer than `minGap` to the one before, the smallest and the largest always among
// them (the largest takes the place of a kept value too close to it).
QList<double> spacedAxisValues(QList<double> values, double minGap);

}  // namespace oskro::io_map
