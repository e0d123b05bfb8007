#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <optional>

#include "model/controllers/controller_services.h"
#include "model/controllers/map_meta_data.h"

namespace oskro {

// The current values of one map: its id number in the configuration and on the unit,
// the column and row axis values, and one list of cells per row.
struct MapData {
  std::optional<qint64> mapId;
  QList<double> xValues;
  QList<double> yValues;
  QList<QList<double>> rows;

  bool operator==(const MapData&) const = default;
};

// One editable map table: its description and its values. Every changing operation
// notifies the viewers through changed(), at its end.
class MapDataTableModel : public QObject, public IMapDataTableModel {
  Q_OBJECT

 public:
  explicit MapDataTableModel(QObject* parent = nullptr);

  const MapMetaData& meta() const { return meta_; }
  MapMetaData& meta() { return meta_; }
  const MapData& data() const { return data_; }
  // The values for editing in place; call notifyListeners() after a change.
  MapData& data() { return data_; }
  void notifyListeners() { emit changed(); }

  // Installs the description and shapes the values from it: its axis values (or
  // minRows x minColumns zeros) and every cell at the default value. The id stays.
  void setMapMetaData(const MapMetaData& meta);
  // Installs the description and a copy of the values, id included.
  void setMapData(const MapMetaData& meta, const MapData& data);

  // Reads a Map3D message: axis values divided by their scaling, cells divided by the
  // map scaling and limited to zMin..zMax (a missing cell reads as 0). Throws
  // ControllerError, leaving the table unchanged, for bytes that are not a Map3D or a
  // value that would not be a finite number.
  void deserialize(const QByteArray& bytes) override;
  // The Map3D message: every value times its scaling, truncated toward zero. Throws
  // ControllerError for a product that is not finite or outside 32 bits.
  QByteArray serialize() const override;

  // The id the configuration codec gives (read from a configuration, or numbered for a
  // write): the unit knows the map under it.
  void setMapId(qint64 id) override;
  // An id numbered locally, for a controller added since the last read or write: the unit
  // does not know the map under it (it may name another map there).
  void setLocalMapId(qint64 id);
  // Whether requests to the unit may name this map by its id.
  bool hasUnitMapId() const { return data_.mapId.has_value() && data_.mapId.value() > 0 && unitNumbered_; }
  // The id number, or 0 while it has none.
  qint64 getMapId() const { return data_.mapId.value_or(0); }
  std::optional<qint64> mapId() const override { return data_.mapId; }

  const QString& mapName() const { return meta_.name; }
  const QString& stableMapId() const { return meta_.mapId; }
  QString metaName() const override { return meta_.name; }
  QString metaMapId() const override { return meta_.mapId; }

 signals:
  void changed();

 private:
  MapMetaData meta_;
  MapData data_;
  bool unitNumbered_ = false;
};

}  // namespace oskro
