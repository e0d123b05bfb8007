#pragma once

#include "docking/model/dock_node.h"
#include "docking/model/dock_panel_registry.h"
#include "docking/model/dock_types.h"
#include "core/utils/insertion_ordered_map.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace oskro {

// The three auto-hide lists, one per strip, each in strip order.
struct AutoHiddenLists {
  std::array<QStringList, 3> lists;

  QStringList& operator[](AutoSide side) { return lists[static_cast<std::size_t>(side)]; }
  const QStringList& operator[](AutoSide side) const {
    return lists[static_cast<std::size_t>(side)];
  }
  friend bool operator==(const AutoHiddenLists&, const AutoHiddenLists&) = default;
};

// Optional arguments of DockLayout::addPanel, e.g. {.edgeFraction = 0.4, .zone = DropZone::right}.
struct DockAddOptions {
  std::optional<double> edgeFraction = std::nullopt;  // share of the whole area for a new edge panel
  std::optional<DropZone> zone = std::nullopt;
};

// The arrangement of the panels of one docking area: a tree of splits and
// containers plus three auto-hide strips. Everything is public and every operation
// changes the layout in place; the owner rebuilds the docking area afterwards.
// Copies share nodes and registry.
class DockLayout {
 public:
  static constexpr double kDefaultSideExtent = 360.0;    // left and right flyouts
  static constexpr double kDefaultBottomExtent = 280.0;  // bottom flyout

  DockLayout(std::shared_ptr<DockPanelRegistry> registry, DockNodePtr root);

  // A layout whose root is one empty centre container.
  static DockLayout empty(std::shared_ptr<DockPanelRegistry> registry);
  static DockLayout fromPanels(std::shared_ptr<DockPanelRegistry> registry);

  DockNodePtr root;
  std::shared_ptr<DockPanelRegistry> registry;
  // Side recorded for each panel by its last addPanel (not saved).
  QHash<QString, DockSide> panelSides;
  AutoHiddenLists autoHidden;
  // Flyout width (left, right) or height (bottom) in pixels per panel.
  InsertionOrderedMap<QString, double> autoHideExtent;

  // --- Panels ---------------------------------------------------------------------

  // Docks a registered panel, moving it when it is already in the layout. Throws
  // std::invalid_argument "Panel "<id>" is not registered." and changes nothing
  // when the registry does not know the id.
  void addPanel(const QString& id, DockSide side, const DockAddOptions& options = {});
  // Removes the first occurrence of the id from every container; true when any held it.
  // Empty containers stay in the tree.
  bool removePanel(const QString& id);

  // --- Auto-hide strips -----------------------------------------------------------

  void removeFromAutoHidden(const QString& id);
  bool isAutoHidden(const QString& id) const;
  // Parks the panel on a strip (by default the one of its home side). The id leaves
  // the containers first; an unregistered id then throws std::invalid_argument
  // "Unknown panel id: <id>".
  void autoHide(const QString& id, std::optional<AutoSide> side = std::nullopt);
  void unhideToSide(const QString& id, DockSide side);
  void moveAutoHidden(const QString& id, AutoSide side);
  double autoHideExtentFor(const QString& id, AutoSide side) const;
  void setAutoHideExtent(const QString& id, double extent);
  void clearAutoHideExtent(const QString& id);

  // --- Tree ------------------------------------------------------------------------
  // Walks are depth first, child a before child b.

  ContainerNodePtr findContainerByGroup(const QString& groupId) const;
  void visitContainers(const std::function<void(const ContainerNodePtr&)>& visit) const;
  // The first container with the side, or null.
  ContainerNodePtr maybeGetSide(DockSide side) const;
  // The split whose a or b is the node; null for the root or a node not in the tree.
  SplitNodePtr findParent(const DockNodePtr& node) const;
  // Puts the replacement where the node is (the root or a child of its parent).
  void replaceNode(const DockNodePtr& node, DockNodePtr replacement);

  // The side a zone docks to: left and right as such, top and bottom give bottom,
  // every other zone (or none given) the side passed.
  static DockSide sideFromZone(std::optional<DropZone> zone, DockSide side);

  // Adds a single-panel container of the side (left, right or bottom) around the
  // whole tree, taking the share edgeFraction (default 0.5, clamped to 0.05..0.9).
  void insertAsNewEdgeLeaf(const QString& id, std::optional<double> edgeFraction,
                           std::optional<QString> groupId, DockSide side);
  // Gives every panel along the edge chain of the side the same share of the area.
  void rebalanceEdge(DockSide side, double fraction);
  // Equal shares for all leaves of a chain of splits of one axis; returns the leaf count.
  static int rebalanceAxisSlotsEvenly(const DockNodePtr& node);
  // Equal shares for the containers of the side along the root's chain of the axis.
  void rebalanceEqualPanels(SplitAxis axis, DockSide side);

  // Puts a new container beside an existing one and returns the container that now
  // holds the new panels. An empty existing container is reused instead. Zones that
  // place nothing beside a container (center, tabbar, none) add the panels as tabs of
  // the existing container.
  ContainerNodePtr splitAroundExisting(const ContainerNodePtr& existing,
                                       const ContainerNodePtr& fresh, DropZone zone);
  // The split that puts fresh on the zone's side of existing (ratio 0.5), or existing
  // itself for zones other than left, right, top and bottom.
  static DockNodePtr splitForZone(DropZone zone, const DockNodePtr& existing,
                                  const DockNodePtr& fresh);

  // The container of the side, made (by wrapping the root) when there is none.
  ContainerNodePtr ensureContainerForSide(DockSide side);
  ContainerNodePtr ensureCenterContainer();

  // Drops empty containers beside non-empty siblings; a split of two empty
  // containers stays.
  void simplifyAfterMutation();
  static DockNodePtr collapseEmpty(const DockNodePtr& node);

  // --- JSON (written in a fixed key order) ----------------------------------------
  nlohmann::ordered_json toJson() const;
  // toJson as compact text; the same layout always gives the same text.
  QString exportPerspectiveJson() const;
};

}  // namespace oskro
