// Reads arbitrary bytes as a message of a fixed run-time layout (every field type,
// and numbers it does not describe). Reading either succeeds or fails with a codec
// error that has a text; what was read is written again, and reading that gives the
// same bytes once more.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/utils/dyn_message.h"

namespace {

const oskro::DynMessageDescriptor& layout() {
  static const oskro::DynMessageDescriptor descriptor = [] {
    oskro::DynMessageDescriptor d;
    for (int i = 0; i < 11; ++i)
      d.fields[i + 1] = {QStringLiteral("field%1").arg(i + 1), static_cast<oskro::DynFieldType>(i)};
    d.fields[1000] = {QStringLiteral("far"), oskro::DynFieldType::sint64};
    return d;
  }();
  return descriptor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  oskro::DynMessage first(layout());
  try {
    first.mergeFromBuffer(bytes);
  } catch (const oskro::DynMessageError& e) {
    if (e.what()[0] == '\0') std::abort();
    // What was read before the failure is still written without error.
  }
  const QByteArray written = first.writeToBuffer();
  oskro::DynMessage second(layout());
  second.mergeFromBuffer(written);
  if (second.writeToBuffer() != written) std::abort();
  if (second.entries.size() != first.entries.size()) std::abort();
  return 0;
}
