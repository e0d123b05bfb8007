/*
 * Keeps the list of map owners and finds tables in their trees. tables() flattens every owner's
 * tree. setConfig searches below a given node for an id number and passes the bytes to the table
 * it finds.
 */
#include "model/controllers/map_list_model.h"

namespace oskro {

namespace {

MapDataTableModel* findTable(MapItemData& node, qint64 mapId) {
  // getMapId gives 0 for a table without an id, so a mapId of 0 matches the first such table met.
  if (MapDataTableModel* table = node.mapModel(); table && table->getMapId() == mapId) return table;
  for (const auto& child : node.children())
    if (MapDataTableModel* found = findTable(*child, mapId)) return found;
  return nullptr;
}

}  // namespace

MapListModel::MapListModel(QObject* parent) : QObject(parent) {}

void MapListModel::add(std::shared_ptr<MapContainer> container) {
  containers_.push_back(std::move(container));
  emit changed();
}

void MapListModel::clear() {
  containers_.clear();
  emit changed();
}

std::vector<MapDataTableModel*> MapListModel::tables() const {
  std::vector<MapDataTableModel*> result;
  for (const auto& container : containers_) {
    // A null owner, or one without a tree, is skipped and the walk goes on with the next owner.
    MapItemData* root = container ? container->mapItemsDescription() : nullptr;
    if (!root) continue;
    root->forEachNode([&](MapItemData& node) {
      if (MapDataTableModel* table = node.mapModel()) result.push_back(table);
    });
  }
  return result;
}

std::vector<IMapDataTableModel*> MapListModel::mapList() const {
  const auto all = tables();
  return std::vector<IMapDataTableModel*>(all.begin(), all.end());
}

bool MapListModel::setConfig(MapItemData* node, qint64 mapId, const QByteArray& bytes) {
  if (!node) return false;
  MapDataTableModel* table = findTable(*node, mapId);
  if (!table) return false;
  // An exception from deserialize passes through to the caller, and no true is given then.
  table->deserialize(bytes);
  return true;
}

}  // namespace oskro
