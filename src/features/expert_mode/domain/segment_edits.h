#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "config.pb.h"
#include "config_maps.pb.h"
#include "features/expert_mode/domain/segment_codecs/segment_format_utils.h"

namespace oskro {

// The local changes the segment reader makes to a decoded configuration before it is written
// back: map and estimation grids, deletion of single items, clearing of every item list.

// A map's Map3D as a grid: the axis values as decimal texts and the cells row by row with one
// column per x value (1 without any). `error` holds the parse failure of bytes that are no
// Map3D; empty bytes are an empty Map3D.
struct MapGrid {
  config::Map3D map3d;
  QStringList xLabels;
  QStringList yLabels;
  Matrix rows;
  std::optional<QString> error;
};
MapGrid decodeMapGrid(const std::string& configBytes);

// Writes the grid back into the map's config: each label trimmed and read as a decimal integer
// (anything else stores 0), every cell rounded half away from zero.
void storeMapGrid(config::Map& map, const QStringList& xLabels, const QStringList& yLabels, const Matrix& rows);

// The estimation's two grids: P one value per row; theta in `size` columns (1 when size <= 0).
Matrix estimationPGrid(const config::Estimations& estimation);
Matrix estimationThetaGrid(const config::Estimations& estimation);
// pValues and thetaValues become every cell of their grid, row after row.
void storeEstimationGrids(config::Estimations& estimation, const Matrix& p, const Matrix& theta);
// "1" .. count, at least "1".
QStringList countingLabels(qsizetype count);

// Removes the element equal to `item`; when none is equal, every element that `sameKey` matches.
template <typename T, typename SameKey>
void removeDecodedItem(google::protobuf::RepeatedPtrField<T>& list, const T& item, SameKey sameKey) {
  const std::string wanted = item.SerializeAsString();
  for (int i = 0; i < list.size(); ++i)
    if (list.Get(i).SerializeAsString() == wanted) {
      list.DeleteSubrange(i, 1);
      return;
    }
  for (int i = list.size() - 1; i >= 0; --i)
    if (sameKey(list.Get(i))) list.DeleteSubrange(i, 1);
}

// Empties canbus, inputs, outputs, drivers, estimationData, canbusRouter and maps; every other
// field stays.
void clearConfigData(config::ConfigData& config);

}  // namespace oskro
