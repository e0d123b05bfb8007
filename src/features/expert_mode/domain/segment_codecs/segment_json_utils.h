#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include "config.pb.h"

namespace oskro {

// The JSON form of a configuration as the segment views show it: keys in a fixed order, bytes
// as padded standard Base64, non-finite reals as the texts "NaN", "Infinity", "-Infinity".

// The value, or the text of a NaN or infinite real.
nlohmann::ordered_json jsonNumber(double value);
template <typename Integer>
  requires std::integral<Integer>
nlohmann::ordered_json jsonNumber(Integer value) {
  return value;
}
template <typename Range>
nlohmann::ordered_json jsonNumberList(const Range& values) {
  auto list = nlohmann::ordered_json::array();
  for (const auto v : values) list.push_back(jsonNumber(v));
  return list;
}

nlohmann::ordered_json canbusOutputFrameToJson(const config::CanbusOutputFrameDescription& frame);
nlohmann::ordered_json canbusToJson(const config::Canbus& canbus);
nlohmann::ordered_json inputToJson(const config::Input& input);
nlohmann::ordered_json outputToJson(const config::Output& output);
nlohmann::ordered_json mapConfigToJson(const config::Map& map);
nlohmann::ordered_json driverToJson(const config::Driver& driver);
nlohmann::ordered_json estimationToJson(const config::Estimations& estimation);
nlohmann::ordered_json canbusRouterToJson(const config::CanbusRouterConfig& router);
nlohmann::ordered_json configDataToJson(const config::ConfigData& config);
// configDataToJson encoded with two blanks of indent per level.
QString formatConfigDataJson(const config::ConfigData& config);

// Encodes a JSON value with `indent` blanks per level, one member or element per line, "[]"
// and "{}" for empty containers and reals as the number texts of doubleText (a whole real
// keeps its ".0"). A negative indent gives the compact form without any blank.
QString encodeJson(const nlohmann::ordered_json& value, int indent);

}  // namespace oskro
