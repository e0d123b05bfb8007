#pragma once

#include <QString>

#include <optional>

#include "docking/model/dock_layout.h"
#include "docking/model/dock_node.h"
#include "docking/model/dock_types.h"

// What the docking area does to its layout's tree when the user closes, drops and
// maximizes panels. Widget-free; every operation changes the layout in place.
namespace oskro::docktree {

// Removes every occurrence of the id from every container below the node; an active
// index at or past the end becomes the last index (0 when empty).
void removePanelEverywhere(const DockNodePtr& node, const QString& id);
// An empty container becomes a new empty container of its side; a split with an empty
// container on one side becomes its other side.
DockNodePtr collapseEmpty(const DockNodePtr& node);
// Identity search.
bool containsNode(const DockNodePtr& root, const DockNode* target);
// The maximized container while it is in the tree and has panels; else null.
ContainerNodePtr validateMaximize(const DockNodePtr& root, const ContainerNodePtr& maximized);
// collapseEmpty on the root, then validateMaximize.
void simplifyTree(DockLayout& layout, ContainerNodePtr& maximized);
// The container the maximized view shows: the target when it is reached by descending
// from the node, else null (an empty view).
ContainerNodePtr buildPruned(const DockNodePtr& node, const ContainerNodePtr& target);

// The side an edge zone docks to (top and bottom give bottom); none for other zones.
std::optional<DockSide> zoneToSide(DropZone zone);
// The strip an edge zone parks on (top and bottom give bottom); none for other zones.
std::optional<AutoSide> zoneToAutoSide(DropZone zone);

// Puts a single-panel centre container beside the container (ratio 0.5).
void splitAround(DockLayout& layout, const ContainerNodePtr& container, DropZone zone,
                 const QString& id);
// Moves the panel into or beside the container. Returns false and changes nothing when
// the container is no longer in the tree (the panel would be lost) or the zone is none.
bool dockInto(DockLayout& layout, const ContainerNodePtr& container, DropZone zone,
              const QString& id);
// Wraps the whole tree with a single-panel container of the side: left 0.22, right 0.78,
// bottom 0.75. No ratios are rebalanced.
void dockToEdge(DockLayout& layout, const QString& id, DockSide side);

}  // namespace oskro::docktree
