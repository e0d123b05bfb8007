/*
 * Edits the docking tree of splits and containers in place, through shared node pointers. dockInto
 * and dockToEdge first remove the panel from every container, so it ends up in exactly one place,
 * and then insert it. simplifyTree is the cleanup step: it folds away empty containers and then
 * drops a maximized container that is gone or empty. Because nodes are mutated rather than copied,
 * any view holding a node sees the change.
 */
#include "docking/view/dock_tree_ops.h"

namespace oskro::docktree {

// Descends only through splits; nodes that are neither split nor container are ignored. Example:
// panels [a,b,c] with active 2, remove c: count 2, so active becomes 1. Remove all: active 0. An
// active index below the new count is kept as is, so removing a panel before it moves the
// selection to the following panel.
void removePanelEverywhere(const DockNodePtr& node, const QString& id) {
  if (auto s = asSplit(node)) {
    removePanelEverywhere(s->a, id);
    removePanelEverywhere(s->b, id);
    return;
  }
  if (auto c = asContainer(node)) {
    c->panelIds.removeAll(id);
    const int count = static_cast<int>(c->panelIds.size());
    if (c->activeIndex >= count) c->activeIndex = count == 0 ? 0 : count - 1;
  }
}

// Works bottom-up, writing the collapsed children back into each split. An empty container is
// replaced by a new object, so pointers to the old one no longer match containsNode. When both
// sides of a split are empty, b is returned, so an all-empty tree ends as one empty container.
DockNodePtr collapseEmpty(const DockNodePtr& node) {
  if (auto c = asContainer(node)) {
    if (c->isEmpty()) return ContainerNode::make({}, c->side);
    return node;
  }
  if (auto s = asSplit(node)) {
    s->a = collapseEmpty(s->a);
    s->b = collapseEmpty(s->b);
    if (isEmptyContainer(s->a)) return s->b;
    if (isEmptyContainer(s->b)) return s->a;
  }
  return node;
}

// Compares pointers only and descends through splits.
bool containsNode(const DockNodePtr& root, const DockNode* target) {
  if (!root || !target) return false;
  if (root.get() == target) return true;
  if (auto s = asSplit(root)) return containsNode(s->a, target) || containsNode(s->b, target);
  return false;
}

ContainerNodePtr validateMaximize(const DockNodePtr& root, const ContainerNodePtr& maximized) {
  if (!maximized) return nullptr;
  if (!containsNode(root, maximized.get()) || maximized->isEmpty()) return nullptr;
  return maximized;
}

// Collapse runs first, so a maximized container that collapse replaced or removed fails
// validation.
void simplifyTree(DockLayout& layout, ContainerNodePtr& maximized) {
  layout.root = collapseEmpty(layout.root);
  maximized = validateMaximize(layout.root, maximized);
}

// Calls containsNode at each level to choose the branch, so the cost grows with depth times
// subtree size. A null target matches no container.
ContainerNodePtr buildPruned(const DockNodePtr& node, const ContainerNodePtr& target) {
  if (auto c = asContainer(node)) return c == target ? c : nullptr;
  if (auto s = asSplit(node)) {
    if (containsNode(s->a, target.get())) return buildPruned(s->a, target);
    if (containsNode(s->b, target.get())) return buildPruned(s->b, target);
  }
  return nullptr;
}

std::optional<DockSide> zoneToSide(DropZone zone) {
  if (!isEdgeZone(zone)) return std::nullopt;
  return DockLayout::sideFromZone(zone, DockSide::bottom);
}

// Non-edge zones reach the centre case through value_or and give none.
std::optional<AutoSide> zoneToAutoSide(DropZone zone) {
  switch (zoneToSide(zone).value_or(DockSide::center)) {
    case DockSide::left:
      return AutoSide::left;
    case DockSide::right:
      return AutoSide::right;
    case DockSide::bottom:
      return AutoSide::bottom;
    case DockSide::center:
      break;
  }
  return std::nullopt;
}

void splitAround(DockLayout& layout, const ContainerNodePtr& container, DropZone zone,
                 const QString& id) {
  // The new container gets the centre side and active index 0. splitForZone decides which side of
  // the split it takes.
  auto fresh = ContainerNode::make({id}, DockSide::center, 0);
  layout.replaceNode(container, DockLayout::splitForZone(zone, container, fresh));
}

bool dockInto(DockLayout& layout, const ContainerNodePtr& container, DropZone zone,
              const QString& id) {
  // All checks run before any change, so a false return leaves the tree untouched.
  if (!container || zone == DropZone::none || !containsNode(layout.root, container.get()))
    return false;
  // Removal comes first, so dropping a panel into its own container moves it to the end. Example:
  // [a,b] with a dropped at the centre gives [b,a], active 1. An edge drop can leave the target
  // empty; collapseEmpty later folds it away.
  removePanelEverywhere(layout.root, id);
  if (isEdgeZone(zone)) {
    splitAround(layout, container, zone, id);
  } else {
    // The old size is the index the appended id will take.
    container->activeIndex = static_cast<int>(container->panelIds.size());
    container->panelIds.append(id);
  }
  return true;
}

// The new container is the first child for left and the second for right and bottom. The previous
// root, whatever it is, becomes the other child.
void dockToEdge(DockLayout& layout, const QString& id, DockSide side) {
  removePanelEverywhere(layout.root, id);
  auto fresh = ContainerNode::make({id}, side, 0);
  switch (side) {
    case DockSide::left:
      layout.root = SplitNode::make(SplitAxis::horizontal, 0.22, fresh, layout.root);
      break;
    case DockSide::right:
      layout.root = SplitNode::make(SplitAxis::horizontal, 0.78, layout.root, fresh);
      break;
    case DockSide::bottom:
      layout.root = SplitNode::make(SplitAxis::vertical, 0.75, layout.root, fresh);
      break;
    case DockSide::center:
      // No edge: put the panel back into the tree rather than lose it.
      layout.root = SplitNode::make(SplitAxis::horizontal, 0.5, layout.root, fresh);
      break;
  }
}

}  // namespace oskro::docktree
