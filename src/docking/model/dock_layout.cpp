/*
 * Edits a docking layout in place: panels go into containers of the split tree, found by side or
 * group, or are parked on auto-hide strips. New containers come from wrapping the root or an
 * existing container in a new split. Split ratios are then rebalanced so that panels get equal
 * shares, and empty containers beside filled siblings are collapsed away. Ratios are changed
 * through shared nodes, so every copy sharing those nodes sees the change.
 */
#include "docking/model/dock_layout.h"

#include <stdexcept>

namespace oskro {

namespace {

// Clamp that also maps NaN to the lower bound, so that no NaN ratio enters the tree.
double clampFraction(double value, double low, double high) {
  // Written as !(value >= low) so that NaN, which fails every comparison, lands on low:
  // clampFraction(NaN, 0.05, 0.9) gives 0.05.
  if (!(value >= low)) return low;
  if (value > high) return high;
  return value;
}

void visitContainersOf(const DockNodePtr& node,
                       const std::function<void(const ContainerNodePtr&)>& visit) {
  if (!node) return;
  if (auto c = asContainer(node)) {
    visit(c);
    return;
  }
  if (auto s = asSplit(node)) {
    visitContainersOf(s->a, visit);
    visitContainersOf(s->b, visit);
  }
}

// The first container (depth first, a before b) that satisfies the predicate.
template <typename Pred>
ContainerNodePtr firstContainer(const DockNodePtr& node, const Pred& pred) {
  if (!node) return nullptr;
  // A container that fails the predicate gives null, so the search goes on in the sibling.
  if (auto c = asContainer(node)) return pred(*c) ? c : nullptr;
  if (auto s = asSplit(node)) {
    if (auto found = firstContainer(s->a, pred)) return found;
    return firstContainer(s->b, pred);
  }
  return nullptr;
}

SplitNodePtr parentOf(const DockNodePtr& from, const DockNodePtr& node) {
  auto s = asSplit(from);
  if (!s) return nullptr;
  if (s->a == node || s->b == node) return s;
  if (auto found = parentOf(s->a, node)) return found;
  return parentOf(s->b, node);
}

// Counts the side's containers in the chain of same-axis splits below the node and, on the way up,
// sets each split's ratio to a's share of that count. A split where one child counts 0 keeps its
// ratio. Example: X, then a split of Y and Z, all of the side, give the inner split 1/2 and the
// outer one 1/3.
int countEqualPanels(const DockNodePtr& node, SplitAxis axis, DockSide side) {
  if (auto c = asContainer(node)) return c->side == side ? 1 : 0;
  auto s = asSplit(node);
  if (!s || s->axis != axis) return 0;
  const int ca = countEqualPanels(s->a, axis, side);
  const int cb = countEqualPanels(s->b, axis, side);
  if (ca > 0 && cb > 0) s->ratio = static_cast<double>(ca) / (ca + cb);
  return ca + cb;
}

}  // namespace

DockLayout::DockLayout(std::shared_ptr<DockPanelRegistry> registry, DockNodePtr root)
    : root(std::move(root)), registry(std::move(registry)) {}

DockLayout DockLayout::empty(std::shared_ptr<DockPanelRegistry> registry) {
  return DockLayout(std::move(registry), ContainerNode::make({}, DockSide::center));
}

DockLayout DockLayout::fromPanels(std::shared_ptr<DockPanelRegistry> registry) {
  return empty(std::move(registry));
}

// --- Panels ------------------------------------------------------------------------

void DockLayout::addPanel(const QString& id, DockSide side, const DockAddOptions& options) {
  if (!registry->has(id)) {
    throw std::invalid_argument(
        (QStringLiteral("Panel \"") + id + QStringLiteral("\" is not registered.")).toStdString());
  }
  // Taking the id out first makes addPanel a move: a panel already docked or auto-hidden is not
  // added a second time.
  removePanel(id);
  removeFromAutoHidden(id);

  const std::optional<QString> group = registry->getById(id).groupId;
  // A zone overrides the side: side center with zone top gives bottom, so the panel takes the edge
  // branch below.
  const DockSide s = sideFromZone(options.zone, side);
  panelSides.insert(id, s);

  ContainerNodePtr receiver;
  if (s == DockSide::center) {
    if (group) {
      if (auto own = findContainerByGroup(*group)) {
        own->panelIds.append(id);
        receiver = own;
      } else {
        auto c = ensureContainerForSide(DockSide::center);
        // The centre container is used as it is only when it is empty and has no group. A filled
        // or grouped one gets the group's new container beside it.
        if (!c->isEmpty() || c->groupId) {
          // The group gets a container of its own, which later panels of the group
          // find. A zone that places nothing beside a container puts it on the right.
          const DropZone placement =
              options.zone && isEdgeZone(*options.zone) ? *options.zone : DropZone::right;
          receiver = splitAroundExisting(
              c, ContainerNode::make({id}, DockSide::center, 0, group), placement);
        } else {
          c->groupId = group;
          c->panelIds.append(id);
          receiver = c;
        }
      }
    } else {
      auto c = ensureContainerForSide(DockSide::center);
      if (!c->isEmpty()) {
        receiver = splitAroundExisting(c, ContainerNode::make({id}, DockSide::center),
                                       options.zone.value_or(DropZone::right));
      } else {
        // An empty centre container drops any group it kept, so an ungrouped panel never lands in
        // a group's container.
        c->groupId.reset();
        c->panelIds.append(id);
        receiver = c;
      }
    }
  } else {
    // With an edge zone the panel gets a fresh container wrapped around the whole tree and is
    // activated there, so the activation below is skipped.
    if (options.zone && isEdgeZone(*options.zone)) {
      insertAsNewEdgeLeaf(id, options.edgeFraction, group, s);
      return;
    }
    // Without an edge zone the panel becomes a tab of the side's first container, which is made
    // when there is none.
    receiver = ensureContainerForSide(s);
    receiver->panelIds.append(id);
  }
  receiver->activateById(id);
}

bool DockLayout::removePanel(const QString& id) {
  bool removed = false;
  visitContainers([&](const ContainerNodePtr& c) {
    if (c->panelIds.removeOne(id)) {
      c->clampActive();
      removed = true;
    }
  });
  return removed;
}

// --- Auto-hide strips --------------------------------------------------------------

void DockLayout::removeFromAutoHidden(const QString& id) {
  for (auto& list : autoHidden.lists) list.removeOne(id);
}

bool DockLayout::isAutoHidden(const QString& id) const {
  for (const auto& list : autoHidden.lists) {
    if (list.contains(id)) return true;
  }
  return false;
}

void DockLayout::autoHide(const QString& id, std::optional<AutoSide> side) {
  removePanel(id);
  const DockPanelRuntime& runtime = registry->getById(id);
  // Strip choice: a side passed in wins; otherwise a home side of right or bottom picks that
  // strip, and every other home side picks left.
  AutoSide strip = AutoSide::left;
  if (side) {
    strip = *side;
  } else if (runtime.side == DockSide::right) {
    strip = AutoSide::right;
  } else if (runtime.side == DockSide::bottom) {
    strip = AutoSide::bottom;
  }
  QStringList& list = autoHidden[strip];
  // An id already on the strip keeps its place. An extent already stored is kept; only a missing
  // one gets the default of the strip (280 for bottom, 360 otherwise).
  if (!list.contains(id)) list.append(id);
  if (!autoHideExtent.contains(id)) {
    autoHideExtent.insertOrAssign(
        id, strip == AutoSide::bottom ? kDefaultBottomExtent : kDefaultSideExtent);
  }
}

void DockLayout::unhideToSide(const QString& id, DockSide side) {
  removeFromAutoHidden(id);
  auto c = ensureContainerForSide(side);
  c->panelIds.append(id);
  // The panel is appended and shown as the last tab: with three tabs already there, activeIndex
  // becomes 3.
  c->activeIndex = static_cast<int>(c->panelIds.size() - 1);
}

void DockLayout::moveAutoHidden(const QString& id, AutoSide side) {
  // An id on no strip is ignored, so this never adds a panel. removeAll clears every copy before
  // one copy is appended to the target strip.
  if (!isAutoHidden(id)) return;
  for (auto& list : autoHidden.lists) list.removeAll(id);
  autoHidden[side].append(id);
}

double DockLayout::autoHideExtentFor(const QString& id, AutoSide side) const {
  if (const double* stored = autoHideExtent.find(id)) return *stored;
  return side == AutoSide::bottom ? kDefaultBottomExtent : kDefaultSideExtent;
}

void DockLayout::setAutoHideExtent(const QString& id, double extent) {
  autoHideExtent.insertOrAssign(id, extent);
}

void DockLayout::clearAutoHideExtent(const QString& id) { autoHideExtent.erase(id); }

// --- Tree --------------------------------------------------------------------------

ContainerNodePtr DockLayout::findContainerByGroup(const QString& groupId) const {
  return firstContainer(root, [&](const ContainerNode& c) { return c.groupId == groupId; });
}

void DockLayout::visitContainers(const std::function<void(const ContainerNodePtr&)>& visit) const {
  visitContainersOf(root, visit);
}

ContainerNodePtr DockLayout::maybeGetSide(DockSide side) const {
  return firstContainer(root, [&](const ContainerNode& c) { return c.side == side; });
}

SplitNodePtr DockLayout::findParent(const DockNodePtr& node) const { return parentOf(root, node); }

void DockLayout::replaceNode(const DockNodePtr& node, DockNodePtr replacement) {
  // The root is rebound directly. A node found neither as the root nor under a parent stays in
  // place, and the replacement is dropped.
  if (node == root) {
    root = std::move(replacement);
    return;
  }
  if (auto parent = findParent(node)) {
    if (parent->a == node) {
      parent->a = std::move(replacement);
    } else {
      parent->b = std::move(replacement);
    }
  }
}

DockSide DockLayout::sideFromZone(std::optional<DropZone> zone, DockSide side) {
  if (!zone) return side;
  switch (*zone) {
    case DropZone::left:
      return DockSide::left;
    case DropZone::right:
      return DockSide::right;
    case DropZone::top:
    case DropZone::bottom:
      return DockSide::bottom;
    case DropZone::center:
    case DropZone::tabbar:
    case DropZone::none:
      break;
  }
  return side;
}

void DockLayout::insertAsNewEdgeLeaf(const QString& id, std::optional<double> edgeFraction,
                                     std::optional<QString> groupId, DockSide side) {
  // Example: edgeFraction 0.3 for right gives split(root, leaf) with ratio 0.7, because ratio is
  // a's share; for left the leaf is a, with ratio 0.3.
  const double f = clampFraction(edgeFraction.value_or(0.5), 0.05, 0.9);
  auto leaf = ContainerNode::make({id}, side, 0, std::move(groupId));
  leaf->activateById(id);

  SplitNodePtr split;
  if (side == DockSide::left) {
    split = SplitNode::make(SplitAxis::horizontal, f, leaf, root);
  } else if (side == DockSide::right) {
    split = SplitNode::make(SplitAxis::horizontal, 1 - f, root, leaf);
  } else {
    split = SplitNode::make(SplitAxis::vertical, 1 - f, root, leaf);
  }
  root = split;

  // A fraction that was passed is spread over the whole edge chain. Without one, every slot of the
  // new split's axis chain gets an equal share.
  if (edgeFraction) {
    rebalanceEdge(side, f);
  } else {
    rebalanceAxisSlotsEvenly(split);
  }
}

void DockLayout::rebalanceEdge(DockSide side, double fraction) {
  const double c = clampFraction(fraction, 0.05, 0.9);
  double d = 1.0;  // share of the whole area the walk has still to cover
  if (side == DockSide::left) {
    auto s = asSplit(root);
    while (s && s->axis == SplitAxis::horizontal) {
      auto edge = asContainer(s->a);
      if (!edge || edge->side != DockSide::left) break;
      const double e = clampFraction(c / d, 0.05, 0.95);
      s->ratio = e;
      d *= 1 - e;
      s = asSplit(s->b);
    }
    return;
  }
  if (side != DockSide::right && side != DockSide::bottom) return;
  const SplitAxis axis = side == DockSide::right ? SplitAxis::horizontal : SplitAxis::vertical;
  auto s = asSplit(root);
  while (s && s->axis == axis) {
    auto edge = asContainer(s->b);
    if (!edge || edge->side != side) break;
    // For right and bottom the edge is child b, so a's share is 1 - c/d: with c 0.25, the root
    // ratio is 0.75 and d becomes 0.75; the next ratio is 1 - 0.25/0.75 ≈ 0.67.
    const double e = clampFraction(1 - c / d, 0.05, 0.95);
    s->ratio = e;
    d *= e;
    s = asSplit(s->a);
  }
}

// Counts the leaves of the same-axis chain from the bottom up; a child split of the other axis
// counts as one slot. Example: a horizontal split whose b is a horizontal split of two leaves gets
// 1/3, the inner split 1/2.
int DockLayout::rebalanceAxisSlotsEvenly(const DockNodePtr& node) {
  auto s = asSplit(node);
  if (!s) return 1;
  const auto sameAxis = [&](const DockNodePtr& child) {
    auto cs = asSplit(child);
    return cs && cs->axis == s->axis;
  };
  const int ca = sameAxis(s->a) ? rebalanceAxisSlotsEvenly(s->a) : 1;
  const int cb = sameAxis(s->b) ? rebalanceAxisSlotsEvenly(s->b) : 1;
  s->ratio = static_cast<double>(ca) / (ca + cb);
  return ca + cb;
}

void DockLayout::rebalanceEqualPanels(SplitAxis axis, DockSide side) {
  auto s = asSplit(root);
  if (!s || s->axis != axis) return;
  countEqualPanels(root, axis, side);
}

ContainerNodePtr DockLayout::splitAroundExisting(const ContainerNodePtr& existing,
                                                 const ContainerNodePtr& fresh, DropZone zone) {
  // An empty existing container takes over fresh's panels and group and becomes a centre
  // container. No split is made, and existing is returned in place of fresh.
  if (existing->isEmpty()) {
    existing->groupId = fresh->groupId;
    existing->side = DockSide::center;
    existing->panelIds = fresh->panelIds;
    // For an empty list size()-1 is -1, which clampActive turns into 0.
    existing->activeIndex = static_cast<int>(existing->panelIds.size() - 1);
    existing->clampActive();
    simplifyAfterMutation();
    return existing;
  }
  if (!isEdgeZone(zone)) {
    // Nothing goes beside the container: the panels join it as tabs, the last shown.
    existing->panelIds.append(fresh->panelIds);
    existing->activeIndex = static_cast<int>(existing->panelIds.size() - 1);
    simplifyAfterMutation();
    return existing;
  }
  // Existing is replaced wherever it sits. Collapsing may then drop empty siblings before the
  // ratios are rebalanced.
  replaceNode(existing, splitForZone(zone, existing, fresh));
  simplifyAfterMutation();
  const SplitAxis axis = zone == DropZone::left || zone == DropZone::right
                             ? SplitAxis::horizontal
                             : SplitAxis::vertical;
  rebalanceEqualPanels(axis, fresh->side);
  return fresh;
}

DockNodePtr DockLayout::splitForZone(DropZone zone, const DockNodePtr& existing,
                                     const DockNodePtr& fresh) {
  switch (zone) {
    case DropZone::left:
      return SplitNode::make(SplitAxis::horizontal, 0.5, fresh, existing);
    case DropZone::right:
      return SplitNode::make(SplitAxis::horizontal, 0.5, existing, fresh);
    case DropZone::top:
      return SplitNode::make(SplitAxis::vertical, 0.5, fresh, existing);
    case DropZone::bottom:
      return SplitNode::make(SplitAxis::vertical, 0.5, existing, fresh);
    case DropZone::center:
    case DropZone::tabbar:
    case DropZone::none:
      break;
  }
  return existing;
}

ContainerNodePtr DockLayout::ensureContainerForSide(DockSide side) {
  if (auto c = maybeGetSide(side)) return c;
  if (side != DockSide::center) {
    ensureCenterContainer();
    switch (side) {
      case DockSide::left:
        // Default shares: left takes 0.22; right takes 0.22, since a keeps 0.78; bottom takes
        // 0.35, since a keeps 0.65.
        root = SplitNode::make(SplitAxis::horizontal, 0.22, ContainerNode::make({}, side), root);
        break;
      case DockSide::right:
        root = SplitNode::make(SplitAxis::horizontal, 0.78, root, ContainerNode::make({}, side));
        break;
      case DockSide::bottom:
        root = SplitNode::make(SplitAxis::vertical, 0.65, root, ContainerNode::make({}, side));
        break;
      case DockSide::center:
        break;
    }
    if (auto c = maybeGetSide(side)) return c;
  }
  return ensureCenterContainer();
}

ContainerNodePtr DockLayout::ensureCenterContainer() {
  if (auto c = maybeGetSide(DockSide::center)) return c;
  if (auto c = asContainer(root)) {
    c->side = DockSide::center;
    return c;
  }
  auto fresh = ContainerNode::make({}, DockSide::center);
  root = SplitNode::make(SplitAxis::vertical, 0.7, fresh, root);
  return fresh;
}

void DockLayout::simplifyAfterMutation() { root = collapseEmpty(root); }

DockNodePtr DockLayout::collapseEmpty(const DockNodePtr& node) {
  auto s = asSplit(node);
  if (!s) return node;
  s->a = collapseEmpty(s->a);
  s->b = collapseEmpty(s->b);
  const bool emptyA = isEmptyContainer(s->a);
  const bool emptyB = isEmptyContainer(s->b);
  // With exactly one empty child the split gives way to the other child: split(empty, X) becomes
  // X, which then takes the split's whole area.
  if (emptyA && !emptyB) return s->b;
  if (emptyB && !emptyA) return s->a;
  return s;
}

}  // namespace oskro
