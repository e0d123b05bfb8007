// Reads arbitrary bytes as the configuration of a measured input. Bytes that parse
// must never crash the reader, and once read, writing is stable: the second write
// gives the same bytes as the first.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "model/kinds/analog_input.h"
#include "model/kinds/analog_switch_input.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/frequency_input.h"

namespace {
std::unique_ptr<oskro::IDevice> make(uint8_t selector) {
  switch (selector % 4) {
    case 0: return std::make_unique<oskro::AnalogInput>();
    case 1: return std::make_unique<oskro::DigitalInput>();
    case 2: return std::make_unique<oskro::FrequencyInput>();
    default: return std::make_unique<oskro::AnalogSwitchInput>();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  auto first = make(data[0]);
  try {
    first->deserializeConfig(bytes);
  } catch (const oskro::DeviceConfigError&) {
    return 0;
  }
  const QByteArray written = first->serializeConfig();
  auto second = make(data[0]);
  second->deserializeConfig(written);
  if (second->serializeConfig() != written) std::abort();
  return 0;
}
