#pragma once

#include "docking/model/dock_layout.h"
#include "docking/model/dock_node.h"
#include "docking/model/dock_panel_registry.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace oskro::docktest {

// Compact text of a tree: H(ratio,a,b) / V(ratio,a,b) for splits and
// C(side:id,id@active g=group) for containers; ratios with 4 significant digits.
inline QString treeText(const DockNodePtr& node) {
  if (auto s = asSplit(node)) {
    return QStringLiteral("%1(%2,%3,%4)")
        .arg(s->axis == SplitAxis::horizontal ? "H" : "V")
        .arg(QString::number(s->ratio, 'g', 4), treeText(s->a), treeText(s->b));
  }
  if (auto c = asContainer(node)) {
    QString text = QStringLiteral("C(%1:%2@%3")
                       .arg(QString::fromUtf8(dockSideName(c->side).data()),
                            c->panelIds.join(','), QString::number(c->activeIndex));
    if (c->groupId) text += QStringLiteral(" g=") + *c->groupId;
    return text + ')';
  }
  return QStringLiteral("null");
}

// The strips and extents: "L[a] R[] B[b,c] {a:360,b:280}".
inline QString hiddenText(const DockLayout& layout) {
  QStringList extents;
  for (const auto& [id, extent] : layout.autoHideExtent) {
    extents << id + ':' + QString::number(extent);
  }
  return QStringLiteral("L[%1] R[%2] B[%3] {%4}")
      .arg(layout.autoHidden[AutoSide::left].join(','),
           layout.autoHidden[AutoSide::right].join(','),
           layout.autoHidden[AutoSide::bottom].join(','), extents.join(','));
}

// The first container that lists the id.
inline ContainerNodePtr containerOf(const DockLayout& layout, const QString& id) {
  ContainerNodePtr found;
  layout.visitContainers([&](const ContainerNodePtr& c) {
    if (!found && c->panelIds.contains(id)) found = c;
  });
  return found;
}

inline DockNodePtr C(DockSide side, QStringList ids, int active = 0,
                     std::optional<QString> group = std::nullopt) {
  return ContainerNode::make(std::move(ids), side, active, std::move(group));
}
inline DockNodePtr H(double ratio, DockNodePtr a, DockNodePtr b) {
  return SplitNode::make(SplitAxis::horizontal, ratio, std::move(a), std::move(b));
}
inline DockNodePtr V(double ratio, DockNodePtr a, DockNodePtr b) {
  return SplitNode::make(SplitAxis::vertical, ratio, std::move(a), std::move(b));
}

inline DockPanelSpec spec(const QString& id, DockSide side = DockSide::center,
                          std::optional<QString> group = std::nullopt) {
  return DockPanelSpec{id, id.toUpper(), [](QWidget*) { return nullptr; }, side, std::move(group)};
}

// Panels used across the tests: p1..p5 centre, l/l1/l2 left, r/r1/r2 right, b/b1/b2
// bottom, g1/g2 in group "maps", h1 in group "other", and the docked home's pages.
inline std::shared_ptr<DockPanelRegistry> testRegistry() {
  auto registry = std::make_shared<DockPanelRegistry>();
  for (const char* id : {"p1", "p2", "p3", "p4", "p5", "inputs", "controllers", "maps"}) {
    registry->registerPanel(spec(id));
  }
  for (const char* id : {"l", "l1", "l2"}) registry->registerPanel(spec(id, DockSide::left));
  for (const char* id : {"r", "r1", "r2"}) registry->registerPanel(spec(id, DockSide::right));
  for (const char* id : {"b", "b1", "b2", "logger"}) {
    registry->registerPanel(spec(id, DockSide::bottom));
  }
  registry->registerPanel(spec("g1", DockSide::center, QStringLiteral("maps")));
  registry->registerPanel(spec("g2", DockSide::center, QStringLiteral("maps")));
  registry->registerPanel(spec("h1", DockSide::center, QStringLiteral("other")));
  return registry;
}

// The docked home's default arrangement: inputs left, controllers centre, map tuning
// right and the data logger on the bottom strip.
inline DockLayout dockedHomeDefault(std::shared_ptr<DockPanelRegistry> registry) {
  DockLayout layout = DockLayout::empty(std::move(registry));
  layout.addPanel("inputs", DockSide::left, {.edgeFraction = 0.5, .zone = DropZone::left});
  layout.addPanel("controllers", DockSide::center,
                  {.edgeFraction = 0.5, .zone = DropZone::center});
  layout.addPanel("maps", DockSide::right, {.edgeFraction = 0.4, .zone = DropZone::right});
  layout.autoHide("logger", AutoSide::bottom);
  return layout;
}

}  // namespace oskro::docktest
