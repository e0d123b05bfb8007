/*
 * Builds map tree nodes: each node takes over its table when constructed and each child as it is
 * appended.
 */
#include "model/controllers/map_item_data.h"

namespace oskro {

MapItemData::MapItemData(JsonController* controller, QString name, QString mapId,
                         std::unique_ptr<MapDataTableModel> mapModel, int tag)
    : controller_(controller),
      name_(std::move(name)),
      mapId_(std::move(mapId)),
      mapModel_(std::move(mapModel)),
      tag_(tag) {}

MapItemData::~MapItemData() = default;

MapItemData* MapItemData::appendChild(std::unique_ptr<MapItemData> child) {
  children_.push_back(std::move(child));
  // The pointer stays valid after later appends, because the vector moves only the owning pointers
  // and never the nodes.
  return children_.back().get();
}

QString MapItemData::toString() const {
  return QStringLiteral("MapItemData(name=%1, mapId=%2, tag=%3)").arg(name_, mapId_).arg(tag_);
}

}  // namespace oskro
