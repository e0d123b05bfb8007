#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "features/map_tuning/data/map_tuner_repository.h"

namespace oskro {

class MapDataTableModel;

// The axes and cells of one map at one moment, as independent copies: the data's x and y
// values and rows, and the description's x and y values.
struct MapAxisSnapshot {
  QList<double> xValues;
  QList<double> yValues;
  QList<QList<double>> rows;
  QList<double> metaXValues;
  QList<double> metaYValues;

  static MapAxisSnapshot capture(const MapDataTableModel& map);
  // Writes the five copies back: the data's lists are emptied and refilled in place, the rows
  // as fresh copies. The snapshot stays as it is, so it can be restored again.
  void restore(MapDataTableModel& map) const;

  bool operator==(const MapAxisSnapshot&) const = default;
};

// One map whose axis or size edits are not yet in the unit.
struct PendingMapChange {
  QString mapId;  // the map's text id
  QString mapName;
  MapAxisSnapshot snapshot;  // the map before its first pending edit

  bool operator==(const PendingMapChange&) const = default;
};

// The maps whose axis or size edits wait for a save, in the order they became pending.
// changed() tells the listeners.
class MapTuningPendingChangesController : public QObject {
  Q_OBJECT

 public:
  explicit MapTuningPendingChangesController(QObject* parent = nullptr) : QObject(parent) {}

  std::vector<PendingMapChange> pendingChanges() const { return changes_; }
  bool hasPendingChanges() const { return !changes_.empty(); }
  int pendingCount() const { return int(changes_.size()); }
  bool isSaving() const { return saving_; }

  // Adds the map unless its id already has an entry: the first snapshot stays.
  void markPending(const MapDataTableModel& map, MapAxisSnapshot snapshot);
  bool containsMap(const QString& mapId) const;
  void clearAll();
  void clearMaps(const QStringList& mapIds);
  void setSaving(bool saving);

 signals:
  void changed();

 private:
  std::vector<PendingMapChange> changes_;
  bool saving_ = false;
};

// A raw value of a map: the shown value times its scaling, truncated toward zero. Throws
// std::range_error for a product that is not finite or does not fit 32 bits, naming the map.
std::int32_t rawMapValue(double value, double scaling, const QString& mapName);

// Sends one map whole to the unit's working memory: the map request, every x breakpoint, every
// y breakpoint, then every cell row by row, each request awaiting its answer. True when every
// set succeeded, false at the first refused one. Link failures are exceptions. A row shorter
// than the x axis sends the description's default value for its missing cells.
QCoro::Task<bool> updateDeviceMap(const MapDataTableModel& map, IMapTunerRepository& repository);

}  // namespace oskro
