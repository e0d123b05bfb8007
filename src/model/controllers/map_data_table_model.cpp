/*
 * Holds one map's table (column and row axis values and a grid of cells) together with its
 * metadata, and converts it to and from the stored config::Map3D message. The table is filled in
 * one of three ways: zero axes and default cells from metadata alone, a copy of an existing
 * MapData, or parsed bytes. Stored axes and cells are integers, which are divided by the
 * metadata's scaling when read and passed through conversion::scaleToInt and an int32 check when
 * written. deserialize takes its scalings, limits and name from meta_, so metadata must be set
 * first. Every change emits changed().
 */
#include "model/controllers/map_data_table_model.h"

#include <cmath>
#include <limits>
#include <string>

#include "config_maps.pb.h"
#include "model/controllers/controller_error.h"
#include "model/conversions.h"
#include "model/io_device.h"

namespace oskro {

namespace {

// The limit is 1048576 cells, so a 1024 x 1024 table is read and a 1025 x 1024 one is refused.
constexpr qint64 kMaxCells = 1 << 20;

// A stored 250 with scaling 10 reads as 25.0. A scaling of 0 gives an infinite value, or NaN for a
// stored 0, and is rejected here instead of entering the table.
double readBack(qint64 stored, double scaling, const char* what) {
  const double value = static_cast<double>(stored) / scaling;
  if (!std::isfinite(value))
    throw ControllerError(QStringLiteral("The map's %1 value %2 cannot be read with the scaling %3")
                              .arg(QLatin1String(what))
                              .arg(stored)
                              .arg(scaling));
  return value;
}

// Any DeviceConfigError from scaling or from the int32 range check is rethrown as a
// ControllerError that names the map.
qint32 stored(double value, double scaling, const QString& mapName) {
  try {
    return conversion::toInt32(conversion::scaleToInt(value, scaling), "Map3D");
  } catch (const DeviceConfigError& e) {
    throw ControllerError(QStringLiteral("Map %1: %2").arg(mapName, QString::fromUtf8(e.what())));
  }
}

}  // namespace

MapDataTableModel::MapDataTableModel(QObject* parent) : QObject(parent) {}

void MapDataTableModel::setMapMetaData(const MapMetaData& meta) {
  meta_ = meta;
  data_.xValues.clear();
  data_.yValues.clear();
  data_.rows.clear();
  // Without axis values, the table takes its size from minRows and minColumns, with negative
  // minimums counted as 0, and the axis is filled with zeros.
  const qsizetype rowCount = meta_.yValues.isEmpty() ? std::max(0, meta_.minRows) : meta_.yValues.size();
  const qsizetype columnCount = meta_.xValues.isEmpty() ? std::max(0, meta_.minColumns) : meta_.xValues.size();
  data_.yValues = meta_.yValues.isEmpty() ? QList<double>(rowCount, 0.0) : meta_.yValues;
  data_.xValues = meta_.xValues.isEmpty() ? QList<double>(columnCount, 0.0) : meta_.xValues;
  // The rows start as one shared row of defaults; a row is copied when it is first changed.
  const QList<double> defaults(columnCount, meta_.defaultValue);
  data_.rows.reserve(rowCount);
  for (qsizetype j = 0; j < rowCount; ++j) data_.rows.append(defaults);
  emit changed();
}

// The axes and rows are copied as given, with no check that the row lengths match the column
// count.
void MapDataTableModel::setMapData(const MapMetaData& meta, const MapData& data) {
  meta_ = meta;
  data_.mapId = data.mapId;
  data_.xValues = QList<double>(data.xValues.begin(), data.xValues.end());
  data_.yValues = QList<double>(data.yValues.begin(), data.yValues.end());
  data_.rows.clear();
  for (const auto& row : data.rows) data_.rows.append(QList<double>(row.begin(), row.end()));
  emit changed();
}

void MapDataTableModel::deserialize(const QByteArray& bytes) {
  config::Map3D message;
  if (!message.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size())))
    throw ControllerError(QStringLiteral("The table of map %1 cannot be read").arg(meta_.name));

  // A stored table is small; a count of cells beyond any real map is refused before
  // anything is allocated for it.
  if (static_cast<qint64>(message.x_size()) * message.y_size() > kMaxCells)
    throw ControllerError(QStringLiteral("The table of map %1 is too large").arg(meta_.name));

  // Everything is read before the table changes, so that a failure leaves it intact.
  // Every list is made at its final size: a table is read in one allocation per row.
  MapData next;
  // The bytes carry no map id, so the current one is kept.
  next.mapId = data_.mapId;
  next.yValues.reserve(message.y_size());
  for (const qint32 y : message.y()) next.yValues.append(readBack(y, meta_.yScaling, "row"));
  next.xValues.reserve(message.x_size());
  for (const qint32 x : message.x()) next.xValues.append(readBack(x, meta_.xScaling, "column"));
  const qsizetype columns = next.xValues.size();
  next.rows.reserve(next.yValues.size());
  for (qsizetype j = 0; j < next.yValues.size(); ++j) {
    QList<double> row(columns, 0.0);
    for (qsizetype k = 0; k < columns; ++k) {
      // Cells are stored row by row. With 3 columns, row 1, column 2 is value 5. Cells beyond the
      // stored values read as 0 and are then limited like the others.
      const qsizetype index = k + j * columns;
      const qint64 raw = index < message.values_size() ? message.values(static_cast<int>(index)) : 0;
      const double value = readBack(raw, meta_.scaling, "cell");
      // Limited like a clamp, without assuming that zMin <= zMax.
      row[k] = std::max(meta_.zMin, std::min(value, meta_.zMax));
    }
    next.rows.append(std::move(row));
  }
  data_ = std::move(next);
  emit changed();
}

QByteArray MapDataTableModel::serialize() const {
  config::Map3D message;
  message.mutable_x()->Reserve(static_cast<int>(data_.xValues.size()));
  for (const double x : data_.xValues) message.add_x(stored(x, meta_.xScaling, meta_.name));
  message.mutable_y()->Reserve(static_cast<int>(data_.yValues.size()));
  for (const double y : data_.yValues) message.add_y(stored(y, meta_.yScaling, meta_.name));
  qsizetype cells = 0;
  for (const auto& row : data_.rows) cells += row.size();
  // The reservation is skipped when the count does not fit an int; the cells are still added.
  if (cells <= std::numeric_limits<int>::max()) message.mutable_values()->Reserve(static_cast<int>(cells));
  for (const auto& row : data_.rows)
    for (const double cell : row) message.add_values(stored(cell, meta_.scaling, meta_.name));
  const std::string bytes = message.SerializeAsString();
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Marks the id as unit-numbered, whereas setLocalMapId stores the same field with the mark
// cleared.
void MapDataTableModel::setMapId(qint64 id) {
  data_.mapId = id;
  unitNumbered_ = true;
  emit changed();
}

void MapDataTableModel::setLocalMapId(qint64 id) {
  data_.mapId = id;
  unitNumbered_ = false;
  emit changed();
}

}  // namespace oskro
