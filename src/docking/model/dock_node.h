#pragma once

#include "docking/model/dock_types.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace oskro {

class SplitNode;
class ContainerNode;

// A node of a docking layout tree: a split with exactly two children, or a container
// holding the tabs of one or more panels. Nodes are shared: the docking area keys its
// views by container object, so identity matters.
class DockNode {
 public:
  enum class Kind { split, container };

  virtual ~DockNode() = default;
  DockNode(const DockNode&) = delete;
  DockNode& operator=(const DockNode&) = delete;

  Kind kind() const { return kind_; }
  bool isSplit() const { return kind_ == Kind::split; }
  bool isContainer() const { return kind_ == Kind::container; }

 protected:
  explicit DockNode(Kind kind) : kind_(kind) {}

 private:
  Kind kind_;
};

using DockNodePtr = std::shared_ptr<DockNode>;
using SplitNodePtr = std::shared_ptr<SplitNode>;
using ContainerNodePtr = std::shared_ptr<ContainerNode>;

class SplitNode final : public DockNode {
 public:
  SplitNode(SplitAxis axis, double ratio, DockNodePtr a, DockNodePtr b)
      : DockNode(Kind::split), axis(axis), ratio(ratio), a(std::move(a)), b(std::move(b)) {}

  static SplitNodePtr make(SplitAxis axis, double ratio, DockNodePtr a, DockNodePtr b) {
    return std::make_shared<SplitNode>(axis, ratio, std::move(a), std::move(b));
  }

  SplitAxis axis;
  double ratio;  // share of the split's extent along the axis taken by a (0..1)
  DockNodePtr a;  // left or top child
  DockNodePtr b;  // right or bottom child
};

class ContainerNode final : public DockNode {
 public:
  // Takes its own copy of the list; the active index is clamped.
  ContainerNode(QStringList panelIds, DockSide side, int activeIndex = 0,
                std::optional<QString> groupId = std::nullopt);

  static ContainerNodePtr make(QStringList panelIds, DockSide side, int activeIndex = 0,
                               std::optional<QString> groupId = std::nullopt) {
    return std::make_shared<ContainerNode>(std::move(panelIds), side, activeIndex,
                                           std::move(groupId));
  }

  bool isEmpty() const { return panelIds.isEmpty(); }

  // An empty list gives 0; otherwise the index is brought into the list.
  void clampActive();
  // Shows the first tab of the id; an id not in the list changes nothing.
  void activateById(const QString& id);

  QStringList panelIds;  // tab order
  int activeIndex = 0;
  DockSide side;
  std::optional<QString> groupId;
};

// The node as a split or a container, or null when it is of the other kind.
SplitNodePtr asSplit(const DockNodePtr& node);
ContainerNodePtr asContainer(const DockNodePtr& node);

// True when the node is a container without panels.
bool isEmptyContainer(const DockNodePtr& node);

}  // namespace oskro
