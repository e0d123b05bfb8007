#pragma once

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

namespace oskro {

// A shipped JSON file (named as for readAsset, e.g.
// "assets/config-oskro-jsons/controllers/x.json") parsed once per process. Shipped files
// do not change while the application runs, so every later call for the same file
// shares the first parse: a configuration with many controllers or presets of one kind
// reads and parses their description once, not once per controller.
//
// Null when the file is missing or unreadable. Throws nlohmann::json::parse_error when
// the text is not JSON; nothing is kept then, so every call reports it again.
std::shared_ptr<const nlohmann::ordered_json> readJsonAsset(const QString& relative);

}  // namespace oskro
