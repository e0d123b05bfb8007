// Feeds arbitrary bytes to the ";" log reader: every header form, time and number field, and
// the offset arithmetic of jumps back in time. A parse either gives a series map whose samples
// are all readable or fails with its header message.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "features/datalogger/data/semicolon_log_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    double last = 0;
    const oskro::SeriesMap map = oskro::parseSemicolonLogSync(bytes, [&](double f) {
      if (!(f > 0 && f <= 1) || f < last) __builtin_trap();  // fractions in (0, 1], rising
      last = f;
    });
    for (const auto& [name, series] : map)
      for (qsizetype i = 0; i < series.size(); ++i) (void)series.at(i);
  } catch (const oskro::LogParseError&) {
  }
  return 0;
}
