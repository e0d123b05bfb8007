// Reads arbitrary bytes two ways, chosen by the first byte: as a controller's stored
// bytes decoded into a fixed description, and as a map table (Map3D). Each either
// succeeds or fails with the controller or codec error; what was read is written
// again and reads back to the same values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/utils/dyn_message.h"
#include "model/controllers/controller_error.h"
#include "model/controllers/json_controller.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/io_device_model.h"

namespace {

const char* const kDescription = R"({"name": "Fuzz",
  "maps": [{"type": "category", "name": "c", "maps": [
    {"type": "map", "name": "m", "protoTag": 20, "protoType": "uint32", "scaling": 10, "xScaling": 100},
    {"type": "map", "name": "n", "protoTag": 21, "protoType": "string", "zMin": 0, "zMax": 50}]}],
  "fields": [
    {"name": "i", "type": "int", "protoTag": 1, "protoType": "sint32"},
    {"name": "d", "type": "double", "scaling": 4, "protoTag": 2, "protoType": "uint32"},
    {"name": "f", "type": "double", "protoTag": 3, "protoType": "double"},
    {"name": "b", "type": "bool", "protoTag": 4, "protoType": "uint32"},
    {"name": "bb", "type": "bool", "protoTag": 5, "protoType": "bool"},
    {"name": "in", "type": "input", "protoTag": 6, "protoType": "uint32"},
    {"name": "out", "type": "output", "protoTag": 7, "protoType": "int64"},
    {"name": "s", "type": "outputList", "protoTag": 8, "protoType": "uint32"},
    {"name": "t", "type": "text", "protoTag": 9, "protoType": "string"},
    {"name": "y", "type": "text", "protoTag": 10, "protoType": "bytes"},
    {"name": "e", "type": "enum", "values": ["a", "b"], "protoTag": 11, "protoType": "float"}]})";

[[noreturn]] void fail() { std::abort(); }

// The description is parsed once per process and shared, as a shipped one is; every
// input gets new controllers built from it, so nothing one input decodes reaches the next.
std::shared_ptr<const nlohmann::ordered_json> description() {
  static const auto parsed =
      std::make_shared<const nlohmann::ordered_json>(nlohmann::ordered_json::parse(kDescription));
  return parsed;
}

void storedBytes(const QByteArray& bytes) {
  oskro::IODeviceModel model;
  oskro::CanbusPresetAutoConnect autoConnect;
  oskro::JsonController controller(model, autoConnect, 1, false);
  controller.loadDescription(description());
  try {
    controller.decodeParametersFromProto(controller.parameters(), controller.descriptor(), bytes);
    controller.decodeMapDataFromProto(controller.mapItemsDescription(), controller.descriptor(), bytes);
  } catch (const oskro::DynMessageError&) {
    return;
  } catch (const oskro::ControllerError&) {
    return;
  }
  QByteArray written;
  try {
    written = controller.encodeConfigToProto(controller.parameters(), controller.mapItemsDescription(),
                                             controller.descriptor());
  } catch (const oskro::DynMessageError&) {
    return;  // a value of another kind than its field, taken over as read
  } catch (const oskro::ControllerError&) {
    return;
  }
  oskro::JsonController again(model, autoConnect, 1, false);
  again.loadDescription(description());
  again.decodeParametersFromProto(again.parameters(), again.descriptor(), written);
  again.decodeMapDataFromProto(again.mapItemsDescription(), again.descriptor(), written);
  if (again.encodeConfigToProto(again.parameters(), again.mapItemsDescription(), again.descriptor()) != written)
    fail();
}

void mapTable(const QByteArray& bytes) {
  oskro::MapDataTableModel table;
  oskro::MapMetaData meta;
  meta.zMin = -1e6;
  meta.zMax = 1e6;
  meta.xScaling = 10;
  table.setMapMetaData(meta);
  try {
    table.deserialize(bytes);
  } catch (const oskro::ControllerError&) {
    return;
  }
  const QByteArray written = table.serialize();
  oskro::MapDataTableModel again;
  again.setMapMetaData(meta);
  again.deserialize(written);
  if (again.data() != table.data() || again.serialize() != written) fail();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  if (data[0] % 2 == 0)
    storedBytes(bytes);
  else
    mapTable(bytes);
  return 0;
}
