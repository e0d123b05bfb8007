/*
 * Builds the picker tree of a controller's output parameters and decides which nodes start
 * expanded or selected. controllerOutputNode collects the parameters under each top-level
 * "Outputs" section, and nodeOf recurses through them, carrying the " / "-joined path down;
 * parameters without children become leaves that point at the parameter. The expansion and
 * selection helpers compare paths only.
 */
#include "features/can_dump/domain/can_tx_output_tree.h"

#include "model/controllers/controller_parameters.h"

namespace oskro {

namespace {

OutputTreeNode nodeOf(const ControllerParameters& parameter, const QString& parentPath) {
  OutputTreeNode node;
  node.label = parameter.name();
  // A top output's path is its own name; below it, the names are joined, so "Motor" over "Speed"
  // gives "Motor / Speed".
  node.path = parentPath.isEmpty() ? parameter.name() : parentPath + QStringLiteral(" / ") + parameter.name();
  for (const auto& child : parameter.children()) node.children.push_back(nodeOf(*child, *node.path));
  // The pointer is stored non-const because the binding hands the parameter on as a mutable
  // ControllerParameters*.
  if (parameter.children().empty()) node.parameter = const_cast<ControllerParameters*>(&parameter);
  return node;
}

}  // namespace

std::optional<OutputTreeNode> controllerOutputNode(const QString& controllerName, const ControllerParameters* root) {
  if (!root) return std::nullopt;
  OutputTreeNode top;
  top.label = controllerName.isEmpty() ? QStringLiteral("Controller") : controllerName;
  for (const auto& section : root->children()) {
    // Outputs from several sections named "Outputs" are merged in order under one top node.
    if (section->name() != QLatin1String("Outputs")) continue;
    for (const auto& output : section->children()) top.children.push_back(nodeOf(*output, QString()));
  }
  if (top.children.empty()) return std::nullopt;
  return top;
}

bool nodeContainsPath(const OutputTreeNode& node, const QString& path) {
  if (node.path == path) return true;
  for (const auto& child : node.children)
    if (nodeContainsPath(child, path)) return true;
  return false;
}

bool shouldExpand(const OutputTreeNode& node, const std::optional<QString>& selectedPath) {
  if (!selectedPath) return true;
  // A controller node has no path, so it opens only through a descendant's match or when nothing
  // is selected.
  if (node.path == *selectedPath) return true;
  for (const auto& child : node.children)
    if (nodeContainsPath(child, *selectedPath)) return true;
  return false;
}

bool isSelectedLeaf(const OutputTreeNode& node, const std::optional<QString>& selectedPath) {
  if (!node.children.empty() || !node.parameter) return false;
  return selectedPath && node.path == *selectedPath;
}

}  // namespace oskro
