#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "features/map_tuning/data/map_tuner_repository.h"
#include "features/map_tuning/domain/heatmap/heatmap_grid.h"

namespace oskro {

struct MapData;

// The arithmetic of a map's tuner page, without widgets: inserted breakpoints and cells, the
// step of a cell picked in the 3D view, the shape of the map after an axis change, the header
// texts and the live value log.
namespace tuner_page {

// The breakpoint of a row inserted at k into the axis v.
double insertedRowBreakpoint(const QList<double>& v, int k);
// The breakpoint of a column inserted at k (the same value the table's insert check computes).
double insertedColumnBreakpoint(const QList<double>& v, int k);
// The cells of a row inserted at k: the mean of its neighbours, or extrapolated past the ends
// (a flat edge steps by 0.001), limited to zMin..zMax.
QList<double> insertedRowCells(const QList<QList<double>>& rows, int k, int columns, double defaultValue,
                               std::optional<double> zMin, std::optional<double> zMax);
// The cell of a column inserted at k into one row, by the same rules.
double insertedColumnCell(const QList<double>& row, int k, int cellsOfFirstRow, std::optional<double> zMin,
                          std::optional<double> zMax);

// One step of a cell picked in the 3D view: to the next enumerated value when the cell holds
// one exactly, else by the step of the type; limited to lower..upper.
double apply3DMapIncrementValue(heatmap::IncrementType type, const QList<double>& zValues, double current, double big,
                                double upper, double lower, double small, double normal);

// One row per y value and one cell per x value in every row; new cells take the default value.
void syncMapShapeToAxes(MapData& data, double defaultValue);

// One header text per axis value: the description's labels (first character upper, the rest
// lower) when one of them is not blank, else the values with `decimals` digits; a blank entry
// falls back to the value text, then "0".
QStringList buildDisplayAxisLabels(const QList<double>& values, int decimals, const QStringList& labels);

// A cell value as the unit stores it: clamped to the limits, times the scaling, truncated.
double clampCell(double value, std::optional<double> zMin, std::optional<double> zMax);

struct LiveMapValueLogEntry {
  QDateTime time;
  double x = 0;
  double y = 0;
  double value = 0;
};

// The live values a page recorded, newest first, at most 80; a lookup that repeats the newest
// adds nothing.
class LiveMapValueLog {
 public:
  static constexpr int kLimit = 80;
  // True when an entry was added.
  bool record(const MapValueModel& value, double xScaling, double yScaling, const QDateTime& now);
  void clear();
  const std::vector<LiveMapValueLogEntry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<LiveMapValueLogEntry> entries_;
  std::optional<MapValueModel> last_;
};

// The texts of the live value log: a number without decimals when it is whole, else with three;
// a time as hh:mm:ss.t (tenths rounded down).
QString logNumber(double value);
QString logTime(const QDateTime& time);
// The log strip's header: "Live map values" without entries, else the newest entry as
// "Live 09:05:03.4   X 1500   Y 2.250   Z 40".
QString liveLogHeader(const std::vector<LiveMapValueLogEntry>& entries);
// One line of the open log, after its time: "X 1500   Y 2.250   Z 40".
QString liveLogLine(const LiveMapValueLogEntry& entry);

// Whether a map can be shown as a surface: at least 2 x and 2 y values, at least 2 rows and a
// row of more than one cell.
bool surfaceAvailable(const MapData& data);

// The step a key gives the cell picked in the 3D view: "=" and "+" a small step up, "-" a small
// step down, with Shift a big one (Shift and "=" reads as "+", Shift and "-" as "_"); keypad
// keys are never big. Any other key: none. `key` is a Qt::Key value.
std::optional<heatmap::IncrementType> surfaceKeyIncrement(int key, bool shift, bool keypad);

}  // namespace tuner_page
}  // namespace oskro
