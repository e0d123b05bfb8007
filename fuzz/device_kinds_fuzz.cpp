// Reads arbitrary bytes as the configuration of every input and output kind. The
// first byte picks the kind (even: input, odd: output, type number = byte / 2).
// Bytes that read must never crash the reader, and once read, writing is stable:
// a second device reading the first write writes the same bytes again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "model/io_device_model.h"
#include "model/kinds/const_input.h"
#include "model/kinds/device_kinds.h"
#include "model/kinds/digital_output.h"

namespace {

// Inputs 21 to 23 and outputs 21 and 22, for the kinds that refer to them.
const oskro::IODeviceModel& model() {
  static const auto* m = [] {
    auto* built = new oskro::IODeviceModel;
    for (qint64 id = 21; id <= 23; ++id) built->addDevice(std::make_unique<oskro::ConstInput>())->id = id;
    for (qint64 id = 21; id <= 22; ++id) built->addDevice(std::make_unique<oskro::DigitalOutput>())->id = id;
    for (auto* d : built->inputDevices()) d->newId = d->id;
    for (auto* d : built->outputDevices()) d->newId = d->id;
    return built;
  }();
  return *m;
}

std::unique_ptr<oskro::NumberedDevice> make(uint8_t selector) {
  const int type = (selector >> 1) % 18;
  if (selector & 1) return oskro::createOutputKind(type, model());
  return oskro::createInputKind(type, model());
}

}  // namespace

// Every kind is made and written once before the first input: what the kinds build on first use
// (message descriptors, shared tables) then exists already, so an input's own allocations are
// all freed by its end and the fuzzer has no cause to run its leak check after each one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int selector = 0; selector < 36; ++selector) {
    auto device = make(static_cast<uint8_t>(selector));
    if (!device) continue;
    try {
      device->deserializeConfig(device->serializeConfig());
      device->resolveReferences();
    } catch (const oskro::DeviceConfigError&) {
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  auto first = make(data[0]);
  if (!first) return 0;
  try {
    first->deserializeConfig(bytes);
  } catch (const oskro::DeviceConfigError&) {
    return 0;
  }
  first->resolveReferences();
  QByteArray written;
  try {
    written = first->serializeConfig();
  } catch (const oskro::DeviceConfigError&) {
    // Only the RBC input refuses what it read: a slot left empty before a filled one.
    if (first->typeNumber() == oskro::input_type::rbc && !(data[0] & 1)) return 0;
    std::abort();
  }
  auto second = make(data[0]);
  second->deserializeConfig(written);
  second->resolveReferences();
  if (second->serializeConfig() != written) std::abort();
  return 0;
}
