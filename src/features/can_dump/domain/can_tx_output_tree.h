#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace oskro {

class ControllerParameters;

// One node of the tree of controller output parameters a transmit channel can be bound to.
// A controller node has no path and no parameter; a parameter node's path joins the names from
// the top output parameter down to it with " / ".
struct OutputTreeNode {
  QString label;
  std::optional<QString> path;
  ControllerParameters* parameter = nullptr;  // set for parameters without children
  std::vector<OutputTreeNode> children;

  bool isLeaf() const { return children.empty() && parameter != nullptr; }
};

// What the picker returns: the chosen parameter and its path (or label without one).
struct SelectedOutputBinding {
  ControllerParameters* parameter = nullptr;
  QString path;
};

// A controller's top node: its name ("Controller" without one) over the parameters found under
// its top-level parameters named "Outputs"; none when it has no such parameters.
std::optional<OutputTreeNode> controllerOutputNode(const QString& controllerName, const ControllerParameters* root);

// The node's path equals `path`, or a descendant's does.
bool nodeContainsPath(const OutputTreeNode& node, const QString& path);
// An expander starts open with no binding, on the binding's own node, or on the way to it.
bool shouldExpand(const OutputTreeNode& node, const std::optional<QString>& selectedPath);
// A leaf whose path is the binding's.
bool isSelectedLeaf(const OutputTreeNode& node, const std::optional<QString>& selectedPath);

}  // namespace oskro
