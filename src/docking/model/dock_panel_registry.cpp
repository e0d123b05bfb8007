/*
 * Keeps the registry's map from panel id to runtime data. Registration copies a spec's title,
 * builder, side and group into an insertion-ordered map, and the lookups read it back.
 */
#include "docking/model/dock_panel_registry.h"

#include <stdexcept>

namespace oskro {

QString dockPlaceholderText(const QString& panelId) {
  return QStringLiteral("Panel \"") + panelId + QStringLiteral("\" is not available.");
}

void DockPanelRegistry::registerPanel(const DockPanelSpec& spec) {
  panels_.insertOrAssign(spec.id,
                         DockPanelRuntime{spec.title, spec.builder, spec.side, spec.groupId});
}

void DockPanelRegistry::addAll(const std::vector<DockPanelSpec>& specs) {
  for (const auto& spec : specs) registerPanel(spec);
}

std::optional<DockPanelRuntime> DockPanelRegistry::unregister(const QString& id) {
  return panels_.take(id);
}

bool DockPanelRegistry::has(const QString& id) const { return panels_.contains(id); }

const DockPanelRuntime& DockPanelRegistry::getById(const QString& id) const {
  if (const auto* runtime = panels_.find(id)) return *runtime;
  // An unknown id is an error here, while unregister reports absence through an empty optional.
  throw std::invalid_argument((QStringLiteral("Unknown panel id: ") + id).toStdString());
}

}  // namespace oskro
