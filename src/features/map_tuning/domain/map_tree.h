#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace oskro {

class ConfigDeserialize;
class MapDataTableModel;
class MapItemData;

// One entry of the map tree: a group (no map, children) or a map (its table, no children).
// A group's key is its path of names joined by " / "; a map's key is that path, "#" and the
// map's text id. The keys are what the workspace stores as expanded and groups panels by.
struct MapTreeNode {
  QString label;
  QString key;
  MapDataTableModel* map = nullptr;
  std::vector<MapTreeNode> children;

  bool operator==(const MapTreeNode&) const = default;
};

// The map of a tree item: its own table, else the first map with the item's text id, else the
// first map with the item's name. Throws std::runtime_error "Model not found for " + name.
MapDataTableModel* findMapModel(const MapItemData& item, const std::vector<MapDataTableModel*>& maps);

// The nodes of the top items and everything below them. An item with children is a group even
// when it has a map of its own. A map item whose table cannot be found is left out (with
// "Model not found for " + name on the diagnostic output), so that one bad item does not hide
// the whole tree.
std::vector<MapTreeNode> buildRecursiveTree(const std::vector<MapDataTableModel*>& maps,
                                            const std::vector<const MapItemData*>& topItems);

// The nodes the predicate keeps, with their ancestors: a node stays when it matches or when one
// of its children stayed, and keeps only the children that stayed.
std::vector<MapTreeNode> filterTree(const std::vector<MapTreeNode>& nodes,
                                    const std::function<bool(const MapTreeNode&)>& keep);
// filterTree with "the label, lower-cased, contains the trimmed lower-cased text"; an empty
// text keeps the tree as it is.
std::vector<MapTreeNode> filterTreeByText(const std::vector<MapTreeNode>& nodes, const QString& filterText);

// The tree's items: the children of the root item of the first map owner of the configuration
// (none without an owner; the maps of further owners are not shown).
std::vector<const MapItemData*> mapTreeTopItems(const ConfigDeserialize& config);

// Whether a node is, or holds below it, a map whose text id is among the open ids.
bool nodeContainsOpenMap(const MapTreeNode& node, const QStringList& openIds);

// One visible row of the tree flyout.
struct MapTreeRow {
  enum class Kind { group, leaf };
  Kind kind = Kind::leaf;
  QString label;
  QString key;
  MapDataTableModel* map = nullptr;
  int depth = 0;
  bool expanded = false;      // group
  bool containsOpen = false;  // group
  bool open = false;          // leaf
  bool pending = false;       // leaf

  bool operator==(const MapTreeRow&) const = default;
};

// The rows of the nodes at `depth`: a group row for a node without a map or with children,
// followed by its children's rows while its key is expanded; a leaf row for a map node.
std::vector<MapTreeRow> buildTreeRows(const std::vector<MapTreeNode>& nodes, const QSet<QString>& pendingIds,
                                      const QStringList& expandedKeys, const QStringList& openIds, int depth = 0);

}  // namespace oskro
