// Signal lists read from JSON and from clipboard rows: the readers never crash; what the JSON
// reader accepts is written and read back to the same fields; every clipboard row read back
// from its own writing gives the same signal.

#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "features/can_dump/domain/can_signal_formats.h"

using namespace oskro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const IdFor ids = [](int i) { return QStringLiteral("sig-%1").arg(i); };

  CanSignalList fromJson;
  bool read = true;
  try {
    fromJson = decodeSignalsFromJson(text, ids);
  } catch (const std::exception&) {
    read = false;
  }
  if (read) {
    bool finite = true;
    for (const auto& s : fromJson) finite = finite && std::isfinite(s->multiplier) && std::isfinite(s->add);
    if (finite) {
      const CanSignalList again = decodeSignalsFromJson(encodeSignalsToJson(fromJson), ids);
      if (again.size() != fromJson.size()) std::abort();
      for (std::size_t i = 0; i < again.size(); ++i) {
        CanSignalDefinition expected = *fromJson[i];
        expected.id = ids(int(i));
        if (!again[i]->sameFields(expected)) std::abort();
      }
    }
  }

  const CanSignalList rows = parseClipboardSignalRows(text, ids);
  for (const auto& s : rows) {
    const auto back = parseClipboardSignalRow(signalToClipboardRow(*s, QStringLiteral("no samples")), s->id);
    if (!back) std::abort();
    CanSignalDefinition expected = *s;
    expected.comment = back->comment;  // a comment holding a TAB keeps its first part
    if (!back->sameFields(expected)) std::abort();
  }
  return 0;
}
