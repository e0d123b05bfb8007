/*
 * Turns a decoded configuration into JSON and encodes it as text for the segment views. Each
 * converter maps one protobuf message to an ordered_json object, so keys keep the order in which
 * they are inserted, and configDataToJson gathers the per-item converters into a single document.
 * Byte fields become Base64 strings, and non-finite reals become texts through jsonNumber.
 * encodeJson then writes the tree with its own indenting and number formatting, and
 * formatConfigDataJson joins the two steps with an indent of 2.
 */
#include "features/expert_mode/domain/segment_codecs/segment_json_utils.h"

#include <QByteArray>
#include <cmath>
#include <string>

#include "core/utils/number_text.h"
#include "features/expert_mode/domain/segment_codecs/segment_format_utils.h"

namespace oskro {

using Json = nlohmann::ordered_json;

namespace {
std::string base64(const std::string& bytes) {
  // fromRawData wraps the string's buffer without copying it; toBase64 produces a new array before
  // the call returns, so the wrapped buffer only has to live for this call.
  return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}
}  // namespace

Json jsonNumber(double value) {
  // Finite values stay JSON numbers. NaN and the infinities cannot be JSON numbers, so they become
  // strings.
  if (std::isfinite(value)) return value;
  return doubleText(value).toStdString();
}

Json canbusOutputFrameToJson(const config::CanbusOutputFrameDescription& frame) {
  return Json{{"messageId", frame.messageid()},
              {"period", frame.period()},
              {"frameLength", frame.framelength()},
              {"updateIfDirty", frame.updateifdirty()}};
}

Json canbusToJson(const config::Canbus& canbus) {
  // Input frames carry only their message id, while output frames use the full
  // canbusOutputFrameToJson form.
  const auto inputFrames = [](const auto& frames) {
    auto list = Json::array();
    for (const auto& f : frames) list.push_back(Json{{"messageId", f.messageid()}});
    return list;
  };
  const auto outputFrames = [](const auto& frames) {
    auto list = Json::array();
    for (const auto& f : frames) list.push_back(canbusOutputFrameToJson(f));
    return list;
  };
  auto handlers = Json::array();
  // The handler config is opaque bytes here, so it is stored as Base64 and not decoded.
  for (const auto& h : canbus.entityhandler()) handlers.push_back(Json{{"type", h.type()}, {"config", base64(h.config())}});
  return Json{{"canbusId", canbus.canbusid()},
              {"baudrate", canbus.baudrate()},
              {"fdEnable", canbus.fdenable()},
              {"fdBaudrate", canbus.fdbaudrate()},
              {"enableTermination", canbus.enabletermination()},
              {"standardInputFrames", inputFrames(canbus.standardinputframes())},
              {"extendedInputFrames", inputFrames(canbus.extendedinputframes())},
              {"standardOutputFrames", outputFrames(canbus.standardoutputframes())},
              {"extendedOutputFrames", outputFrames(canbus.extendedoutputframes())},
              {"entityHandler", handlers}};
}

namespace {
template <typename Device>
Json deviceToJson(const Device& d) {
  return Json{{"id", d.id()},
              {"dataloggerChannel", d.dataloggerchannel()},
              {"type", d.type()},
              {"pin", d.pin()},
              {"alias", d.alias()},
              {"config", base64(d.config())},
              {"minValue", jsonNumber(static_cast<double>(d.minvalue()))},
              {"maxValue", jsonNumber(static_cast<double>(d.maxvalue()))},
              {"unit", d.unit()}};
}
}  // namespace

Json inputToJson(const config::Input& input) { return deviceToJson(input); }
Json outputToJson(const config::Output& output) { return deviceToJson(output); }

Json mapConfigToJson(const config::Map& map) {
  return Json{{"id", map.id()},
              {"alias", map.alias()},
              {"mapTunerId", map.maptunerid()},
              {"config", base64(map.config())},
              {"type", mapTypeName(map.type()).toStdString()}};
}

Json driverToJson(const config::Driver& driver) {
  return Json{{"id", driver.id()}, {"type", driver.type()}, {"config", base64(driver.config())}};
}

Json estimationToJson(const config::Estimations& e) {
  return Json{{"id", e.id()},
              {"size", e.size()},
              {"pValues", jsonNumberList(e.pvalues())},
              {"thetaValues", jsonNumberList(e.thetavalues())},
              {"initialized", e.initialized()},
              {"enableSaturation", e.enablesaturation()},
              {"dynamicSaturation", e.dynamicsaturation()},
              {"yMinSaturation", jsonNumber(e.yminsaturation())},
              {"yMaxSaturation", jsonNumber(e.ymaxsaturation())}};
}

Json canbusRouterToJson(const config::CanbusRouterConfig& router) {
  return Json{{"sourceCanbusId", router.sourcecanbusid()}, {"destinationCanbusId", router.destinationcanbusid()}};
}

Json configDataToJson(const config::ConfigData& config) {
  Json out = Json::object();
  // The three optional scalars appear only when they are set. The seven lists below are always
  // written, as [] when empty, so the key order stays fixed.
  if (config.has_version()) out["version"] = config.version();
  if (config.has_zozno()) out["zozNo"] = config.zozno();
  if (config.has_devicedescription()) out["deviceDescription"] = config.devicedescription();
  const auto list = [](const auto& items, auto convert) {
    auto a = Json::array();
    for (const auto& item : items) a.push_back(convert(item));
    return a;
  };
  out["canbus"] = list(config.canbus(), canbusToJson);
  out["inputs"] = list(config.inputs(), inputToJson);
  out["outputs"] = list(config.outputs(), outputToJson);
  out["maps"] = list(config.maps(), mapConfigToJson);
  out["drivers"] = list(config.drivers(), driverToJson);
  out["estimationData"] = list(config.estimationdata(), estimationToJson);
  out["canbusRouter"] = list(config.canbusrouter(), canbusRouterToJson);
  return out;
}

namespace {
// Writes objects and arrays itself so that every nested real goes through doubleText. Only scalars
// are handed to the library dump. level is the nesting depth and sets the indent of the closing
// bracket.
void encode(std::string& out, const Json& value, int indent, int level) {
  const bool pretty = indent >= 0;
  const auto newline = [&](int depth) {
    // With a negative indent, no line breaks or blanks are written, which gives the compact form.
    if (!pretty) return;
    out.push_back('\n');
    out.append(static_cast<size_t>(depth * indent), ' ');
  };
  switch (value.type()) {
    case Json::value_t::object: {
      if (value.empty()) {
        out += "{}";
        return;
      }
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out.push_back(',');
        first = false;
        // For indent 2, {"a":[1]} is written as {, then a newline with 2 blanks, "a": [, then a
        // newline with 4 blanks, 1, then a newline with 2 blanks, ], then a newline and }.
        newline(level + 1);
        // Dumping the key as a JSON string gives it the same quoting and escaping as any string
        // value.
        out += Json(key).dump();
        out += pretty ? ": " : ":";
        encode(out, member, indent, level + 1);
      }
      newline(level);
      out.push_back('}');
      return;
    }
    case Json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out.push_back('[');
      bool first = true;
      for (const auto& element : value) {
        if (!first) out.push_back(',');
        first = false;
        newline(level + 1);
        encode(out, element, indent, level + 1);
      }
      newline(level);
      out.push_back(']');
      return;
    }
    case Json::value_t::number_float:
      // Only floating-point values reach this case; integers of either sign take the default
      // branch below.
      out += doubleText(value.get<double>()).toStdString();
      return;
    default:
      // The replace handler writes invalid UTF-8 in strings as replacement characters, so dump
      // does not throw.
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
  }
}
}  // namespace

QString encodeJson(const Json& value, int indent) {
  std::string out;
  encode(out, value, indent, 0);
  return QString::fromStdString(out);
}

QString formatConfigDataJson(const config::ConfigData& config) { return encodeJson(configDataToJson(config), 2); }

}  // namespace oskro
