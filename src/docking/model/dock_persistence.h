#pragma once

#include "docking/model/dock_layout.h"
#include "docking/model/dock_panel_registry.h"

#include <QString>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace oskro {

// A layout JSON text or object that cannot be read. Unknown node kinds are reported
// as std::invalid_argument instead ("Unknown node kind: <kind>").
class DockLayoutJsonError : public std::runtime_error {
 public:
  enum class Kind {
    decoding,  // not JSON, not an object at the top, or nested too deeply
    type,      // a value of the wrong type
  };
  DockLayoutJsonError(Kind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Gives the spec for a panel id that the registry does not know, or none. It may throw;
// the import then fails with that failure.
using DockPanelResolver = std::function<std::optional<DockPanelSpec>(const QString& id)>;

// Reads layouts back from their JSON form (DockLayout::toJson writes it). Reading
// registers panels the registry lacks: from the resolver, or as placeholders titled
// "Missing: <id>". Registrations made before a failure stay. The caller's current
// layout is never touched: every import builds a new layout.
class DockPersistence {
 public:
  // Deepest nesting of arrays and objects accepted in layout JSON.
  static constexpr int kMaxNesting = 512;

  static DockLayout importFromJsonString(std::string_view utf8,
                                         std::shared_ptr<DockPanelRegistry> registry,
                                         const DockPanelResolver& resolver);
  static DockLayout importFromJsonString(const QString& text,
                                         std::shared_ptr<DockPanelRegistry> registry,
                                         const DockPanelResolver& resolver);
  static DockLayout importFromJson(const nlohmann::ordered_json& object,
                                   std::shared_ptr<DockPanelRegistry> registry,
                                   const DockPanelResolver& resolver);

  // Takes auto-hidden panels out of the containers and drops the containers that
  // become empty (a split of two empty containers becomes its b).
  static void pruneAutoHiddenPanels(DockLayout& layout);

  static nlohmann::ordered_json nodeToJson(const DockNodePtr& node);
};

}  // namespace oskro
