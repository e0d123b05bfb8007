/*
 * Keeps a container's active tab index within its list and provides the checked casts of tree
 * nodes, which test the stored kind and then cast statically.
 */
#include "docking/model/dock_node.h"

namespace oskro {

ContainerNode::ContainerNode(QStringList ids, DockSide side, int activeIndex,
                             std::optional<QString> groupId)
    : DockNode(Kind::container),
      panelIds(std::move(ids)),
      activeIndex(activeIndex),
      side(side),
      groupId(std::move(groupId)) {
  clampActive();
}

// With panelIds {"a", "b"}, an index of 5 becomes 1 and -2 becomes 0; an empty list always gives
// 0.
void ContainerNode::clampActive() {
  if (panelIds.isEmpty()) {
    activeIndex = 0;
  } else if (activeIndex < 0) {
    activeIndex = 0;
  } else if (activeIndex >= panelIds.size()) {
    activeIndex = static_cast<int>(panelIds.size() - 1);
  }
}

void ContainerNode::activateById(const QString& id) {
  const qsizetype at = panelIds.indexOf(id);
  if (at < 0) return;
  activeIndex = static_cast<int>(at);
  clampActive();
}

SplitNodePtr asSplit(const DockNodePtr& node) {
  // The kind test is what makes the static cast sound; a null node gives null.
  return node && node->isSplit() ? std::static_pointer_cast<SplitNode>(node) : nullptr;
}

ContainerNodePtr asContainer(const DockNodePtr& node) {
  return node && node->isContainer() ? std::static_pointer_cast<ContainerNode>(node) : nullptr;
}

bool isEmptyContainer(const DockNodePtr& node) {
  const auto c = asContainer(node);
  return c && c->isEmpty();
}

}  // namespace oskro
