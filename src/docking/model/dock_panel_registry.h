#pragma once

#include "docking/model/dock_types.h"
#include "core/utils/insertion_ordered_map.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace oskro {

// Builds a panel's view under the given parent. The model only stores it; the
// docking area calls it. A registration without a builder is a placeholder for a
// panel that could not be restored: the docking area shows dockPlaceholderText.
using DockPanelBuilder = std::function<QWidget*(QWidget* parent)>;

// What a caller registers for a panel.
struct DockPanelSpec {
  QString id;
  QString title;  // shown on tabs, strip buttons and floating windows
  DockPanelBuilder builder;
  DockSide side = DockSide::center;  // the panel's home side
  std::optional<QString> groupId;
};

// What the registry keeps for a panel id.
struct DockPanelRuntime {
  QString title;
  DockPanelBuilder builder;
  DockSide side = DockSide::center;
  std::optional<QString> groupId;

  bool isPlaceholder() const { return !builder; }
};

// The text a placeholder panel shows, centred.
QString dockPlaceholderText(const QString& panelId);

// Panel id -> runtime, in registration order. Shared by every layout of one docking
// area (the layouts hold it by shared pointer).
class DockPanelRegistry {
 public:
  // Stores the spec under its id, replacing an earlier registration of that id
  // (which keeps its place in the order). `register` is a reserved word in C++.
  void registerPanel(const DockPanelSpec& spec);
  void addAll(const std::vector<DockPanelSpec>& specs);
  std::optional<DockPanelRuntime> unregister(const QString& id);
  bool has(const QString& id) const;
  // Throws std::invalid_argument "Unknown panel id: <id>" for an unregistered id. The
  // reference stays valid until the registry changes.
  const DockPanelRuntime& getById(const QString& id) const;

  std::vector<QString> ids() const { return panels_.keys(); }
  std::size_t size() const { return panels_.size(); }

 private:
  InsertionOrderedMap<QString, DockPanelRuntime> panels_;
};

}  // namespace oskro
