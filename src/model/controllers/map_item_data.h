#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "model/controllers/map_data_table_model.h"

namespace oskro {

class JsonController;

// One node of a controller's map tree: a category (no table) or a map (with its
// table). Owns its table and its children.
class MapItemData {
 public:
  MapItemData(JsonController* controller, QString name, QString mapId, std::unique_ptr<MapDataTableModel> mapModel = {},
              int tag = -1);
  MapItemData(const MapItemData&) = delete;
  MapItemData& operator=(const MapItemData&) = delete;
  ~MapItemData();

  JsonController* controller() const { return controller_; }
  const QString& name() const { return name_; }
  // The description's "mapId" (empty for categories and roots), or the decimal number
  // that ControllerFactory::assignMapIds gave the node.
  const QString& mapId() const { return mapId_; }
  void setMapId(const QString& mapId) { mapId_ = mapId; }
  MapDataTableModel* mapModel() const { return mapModel_.get(); }
  // Field number of the map's id in the controller's bytes.
  int tag() const { return tag_; }

  const std::vector<std::unique_ptr<MapItemData>>& children() const { return children_; }
  MapItemData* appendChild(std::unique_ptr<MapItemData> child);

  // Calls fn for this node and every node below, depth first, a node before its children.
  template <class Fn>
  void forEachNode(Fn&& fn) {
    fn(*this);
    for (auto& child : children_) child->forEachNode(fn);
  }

  // "MapItemData(name=" + name + ", mapId=" + mapId + ", tag=" + tag + ")"
  QString toString() const;

 private:
  JsonController* controller_;
  QString name_;
  QString mapId_;
  std::unique_ptr<MapDataTableModel> mapModel_;
  int tag_;
  std::vector<std::unique_ptr<MapItemData>> children_;
};

// An owner of a map tree.
class MapContainer {
 public:
  virtual ~MapContainer() = default;
  virtual MapItemData* mapItemsDescription() const = 0;
};

}  // namespace oskro
