/*
 * Builds the map tree from the configuration's item hierarchy and flattens it into visible rows.
 * Each node pairs a label and a stable key with a table pointer that it does not own. The usual
 * path is: mapTreeTopItems gives the items, buildRecursiveTree makes nodes, filterTreeByText
 * prunes them, and buildTreeRows turns them into rows using the expanded keys, open ids and
 * pending ids.
 */
#include "features/map_tuning/domain/map_tree.h"

#include <QDebug>
#include <stdexcept>

#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/map_data_table_model.h"
#include "model/controllers/map_item_data.h"
#include "model/controllers/map_list_model.h"

namespace oskro {

namespace {

const QString kSeparator = QStringLiteral(" / ");

void buildNode(const MapItemData& item, const QString& parentPath, const std::vector<MapDataTableModel*>& maps,
               std::vector<MapTreeNode>& into) {
  // Names are joined by the separator: "Fuel" under "Engine" gives the path "Engine / Fuel". A map
  // with id "x" under it gets the key "Engine / Fuel#x".
  const QString path = parentPath.isEmpty() ? item.name() : parentPath + kSeparator + item.name();
  if (item.children().empty()) {
    MapDataTableModel* map = nullptr;
    // Catching the error here drops only this leaf; its siblings and parent are still built.
    try {
      map = findMapModel(item, maps);
    } catch (const std::exception& e) {
      qWarning().noquote() << QString::fromUtf8(e.what());
      return;
    }
    // findMapModel either returns a table or throws, so map is set at this point.
    into.push_back(MapTreeNode{item.name(), path + QStringLiteral("#") + map->meta().mapId, map, {}});
    return;
  }
  // A group node never carries a table, even when its item has one.
  MapTreeNode group{item.name(), path, nullptr, {}};
  for (const auto& child : item.children()) buildNode(*child, path, maps, group.children);
  // A group is kept even when every child was dropped, so an empty group can appear.
  into.push_back(std::move(group));
}

}  // namespace

MapDataTableModel* findMapModel(const MapItemData& item, const std::vector<MapDataTableModel*>& maps) {
  // On duplicate ids or names, the first table in maps wins.
  if (item.mapModel()) return item.mapModel();
  for (MapDataTableModel* map : maps)
    if (map->meta().mapId == item.mapId()) return map;
  for (MapDataTableModel* map : maps)
    if (map->meta().name == item.name()) return map;
  throw std::runtime_error((QStringLiteral("Model not found for ") + item.name()).toStdString());
}

std::vector<MapTreeNode> buildRecursiveTree(const std::vector<MapDataTableModel*>& maps,
                                            const std::vector<const MapItemData*>& topItems) {
  std::vector<MapTreeNode> nodes;
  for (const MapItemData* item : topItems)
    if (item) buildNode(*item, QString(), maps, nodes);
  return nodes;
}

std::vector<MapTreeNode> filterTree(const std::vector<MapTreeNode>& nodes,
                                    const std::function<bool(const MapTreeNode&)>& keep) {
  std::vector<MapTreeNode> kept;
  for (const MapTreeNode& node : nodes) {
    // Children are filtered first, so a parent survives through a matching descendant. The node is
    // rebuilt holding only the children that were kept.
    std::vector<MapTreeNode> children = filterTree(node.children, keep);
    if (keep(node) || !children.empty()) kept.push_back(MapTreeNode{node.label, node.key, node.map, std::move(children)});
  }
  return kept;
}

std::vector<MapTreeNode> filterTreeByText(const std::vector<MapTreeNode>& nodes, const QString& filterText) {
  const QString needle = filterText.trimmed().toLower();
  if (needle.isEmpty()) return nodes;
  // needle is captured by reference, which is fine because filterTree calls the predicate only
  // during this call.
  return filterTree(nodes, [&needle](const MapTreeNode& node) { return node.label.toLower().contains(needle); });
}

std::vector<const MapItemData*> mapTreeTopItems(const ConfigDeserialize& config) {
  std::vector<const MapItemData*> items;
  const auto owners = config.controllerFactory().mapListModel().containers();
  // Only the first owner is read; a null first owner gives an empty list.
  if (owners.empty() || !owners.front()) return items;
  const MapItemData* root = owners.front()->mapItemsDescription();
  if (!root) return items;
  for (const auto& child : root->children()) items.push_back(child.get());
  return items;
}

bool nodeContainsOpenMap(const MapTreeNode& node, const QStringList& openIds) {
  // A map node answers only for its own id and never looks at children.
  if (node.map) return openIds.contains(node.map->meta().mapId);
  for (const MapTreeNode& child : node.children)
    if (nodeContainsOpenMap(child, openIds)) return true;
  return false;
}

std::vector<MapTreeRow> buildTreeRows(const std::vector<MapTreeNode>& nodes, const QSet<QString>& pendingIds,
                                      const QStringList& expandedKeys, const QStringList& openIds, int depth) {
  std::vector<MapTreeRow> rows;
  for (const MapTreeNode& node : nodes) {
    MapTreeRow row;
    row.label = node.label;
    row.key = node.key;
    row.map = node.map;
    row.depth = depth;
    // Nodes from buildRecursiveTree have either a table or children, never both. The both case is
    // still treated as a group.
    if (!node.map || !node.children.empty()) {
      // A group; one with a map of its own shows as a group and its map cannot be opened here.
      row.kind = MapTreeRow::Kind::group;
      row.expanded = expandedKeys.contains(node.key);
      // A group that has its own table reports only that table's id, not those of its children.
      row.containsOpen = node.map ? openIds.contains(node.map->meta().mapId) : nodeContainsOpenMap(node, openIds);
      rows.push_back(row);
      // A collapsed group hides all its descendants. Expanded children are listed right after it,
      // one level deeper.
      if (row.expanded) {
        auto children = buildTreeRows(node.children, pendingIds, expandedKeys, openIds, depth + 1);
        rows.insert(rows.end(), std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
      }
      continue;
    }
    row.kind = MapTreeRow::Kind::leaf;
    row.open = openIds.contains(node.map->meta().mapId);
    row.pending = pendingIds.contains(node.map->meta().mapId);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace oskro
