#pragma once

#include <QObject>
#include <memory>
#include <vector>

#include "model/controllers/controller_services.h"
#include "model/controllers/map_item_data.h"

namespace oskro {

// The map owners of one configuration, one per controller, in the order they were
// added. Every change of the list is announced through changed().
class MapListModel : public QObject, public IMapListModel {
  Q_OBJECT

 public:
  explicit MapListModel(QObject* parent = nullptr);

  // A copy of the owner list.
  std::vector<std::shared_ptr<MapContainer>> containers() const { return containers_; }
  void add(std::shared_ptr<MapContainer> container);
  void clear();

  // Every table: owners in list order, each owner's tree depth first, a node's own
  // table before its children's.
  std::vector<MapDataTableModel*> tables() const;
  std::vector<IMapDataTableModel*> mapList() const override;

  // Hands the bytes to the first table under node (depth first) whose id number is
  // mapId (a table without one counts as 0) and gives true; false when no table has
  // that number. A failure of the table's reading reaches the caller.
  bool setConfig(MapItemData* node, qint64 mapId, const QByteArray& bytes) override;

 signals:
  void changed();

 private:
  std::vector<std::shared_ptr<MapContainer>> containers_;
};

}  // namespace oskro
