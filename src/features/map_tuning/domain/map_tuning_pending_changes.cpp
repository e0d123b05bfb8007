/*
 * Keeps copies of a map's axes and cells so they can be written back later, and an ordered list of
 * maps whose edits wait for a save, each kept with its first snapshot. The controller emits
 * changed() only when its list or saving flag actually changes. updateDeviceMap converts every
 * shown value to a raw 32-bit value before it makes any request, so a value that cannot be sent
 * stops the map before the unit sees any of it. It then sends the map request, the x breakpoints,
 * the y breakpoints and the cells, in that order.
 */
#include "features/map_tuning/domain/map_tuning_pending_changes.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "model/controllers/map_data_table_model.h"
#include "model/conversions.h"

namespace oskro {

// Both the data's lists and the description's axis lists are copied, so later edits to the model
// leave the snapshot unchanged.
MapAxisSnapshot MapAxisSnapshot::capture(const MapDataTableModel& map) {
  MapAxisSnapshot s;
  const MapData& data = map.data();
  s.xValues = QList<double>(data.xValues.begin(), data.xValues.end());
  s.yValues = QList<double>(data.yValues.begin(), data.yValues.end());
  for (const auto& row : data.rows) s.rows.append(QList<double>(row.begin(), row.end()));
  s.metaXValues = QList<double>(map.meta().xValues.begin(), map.meta().xValues.end());
  s.metaYValues = QList<double>(map.meta().yValues.begin(), map.meta().yValues.end());
  return s;
}

void MapAxisSnapshot::restore(MapDataTableModel& map) const {
  MapData& data = map.data();
  data.xValues.clear();
  data.xValues.append(xValues);
  data.yValues.clear();
  data.yValues.append(yValues);
  data.rows.clear();
  for (const auto& row : rows) data.rows.append(QList<double>(row.begin(), row.end()));
  map.meta().xValues = QList<double>(metaXValues.begin(), metaXValues.end());
  map.meta().yValues = QList<double>(metaYValues.begin(), metaYValues.end());
  // Listeners are told only after all five lists are written, so they never see a half-restored
  // map.
  map.notifyListeners();
}

void MapTuningPendingChangesController::markPending(const MapDataTableModel& map, MapAxisSnapshot snapshot) {
  const QString id = map.meta().mapId;
  // A second mark for the same id returns without a signal, so the snapshot from before the first
  // edit is the one a restore uses.
  if (containsMap(id)) return;
  changes_.push_back(PendingMapChange{id, map.meta().name, std::move(snapshot)});
  emit changed();
}

bool MapTuningPendingChangesController::containsMap(const QString& mapId) const {
  for (const auto& change : changes_)
    if (change.mapId == mapId) return true;
  return false;
}

void MapTuningPendingChangesController::clearAll() {
  // An empty list emits nothing.
  if (changes_.empty()) return;
  changes_.clear();
  emit changed();
}

void MapTuningPendingChangesController::clearMaps(const QStringList& mapIds) {
  const auto before = changes_.size();
  std::erase_if(changes_, [&](const PendingMapChange& c) { return mapIds.contains(c.mapId); });
  // Ids that are not pending are ignored, and no signal is emitted when nothing was removed.
  if (changes_.size() != before) emit changed();
}

void MapTuningPendingChangesController::setSaving(bool saving) {
  if (saving_ == saving) return;
  saving_ = saving;
  emit changed();
}

std::int32_t rawMapValue(double value, double scaling, const QString& mapName) {
  const double product = value * scaling;
  // The accepted range is -2147483648 up to but not including 2147483648. For example, 100 with
  // scaling 10 gives 1000 and passes, while 3e9 throws. A NaN or infinite product fails the
  // std::isfinite check.
  if (!std::isfinite(product) || product < double(std::numeric_limits<std::int32_t>::min()) ||
      product >= double(std::numeric_limits<std::int32_t>::max()) + 1.0)
    throw std::range_error(QStringLiteral("Value %1 of map \"%2\" cannot be sent to the unit")
                               .arg(value)
                               .arg(mapName)
                               .toStdString());
  return static_cast<std::int32_t>(conversion::scaleToInt(value, scaling));
}

QCoro::Task<bool> updateDeviceMap(const MapDataTableModel& map, IMapTunerRepository& repository) {
  // Every raw number first: a map that cannot be sent whole sends nothing.
  const MapData& data = map.data();
  const MapMetaData& meta = map.meta();
  const std::int64_t id = map.getMapId();
  std::vector<std::int32_t> xs, ys, cells;
  for (double x : data.xValues) xs.push_back(rawMapValue(x, meta.xScaling, meta.name));
  for (double y : data.yValues) ys.push_back(rawMapValue(y, meta.yScaling, meta.name));
  // The cells go row-major, yValues.size() times xValues.size() of them. Rows or cells beyond the
  // axes are not sent.
  for (qsizetype i = 0; i < data.yValues.size(); ++i) {
    const QList<double>* row = i < data.rows.size() ? &data.rows[i] : nullptr;
    for (qsizetype j = 0; j < data.xValues.size(); ++j) {
      const double cell = row && j < row->size() ? (*row)[j] : meta.defaultValue;
      cells.push_back(rawMapValue(cell, meta.scaling, meta.name));
    }
  }

  // The answer to the map request is awaited but not inspected.
  co_await repository.getMap(id);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const ResponseStatus s = co_await repository.setMapHeader({id, std::int64_t(i), xs[i], MapAxis::horizontal});
    // A status with no error, or an empty error text, counts as accepted.
    if (s.error && !s.error->isEmpty()) co_return false;
  }
  for (std::size_t i = 0; i < ys.size(); ++i) {
    const ResponseStatus s = co_await repository.setMapHeader({id, std::int64_t(i), ys[i], MapAxis::vertical});
    if (s.error && !s.error->isEmpty()) co_return false;
  }
  // An empty x axis leaves the cells empty as well, so the loop below never divides by zero.
  const std::size_t columns = xs.size();
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const ResponseStatus s =
        co_await repository.setMapValue({id, std::int64_t(k % columns), std::int64_t(k / columns), cells[k]});
    if (s.error && !s.error->isEmpty()) co_return false;
  }
  co_return true;
}

}  // namespace oskro
