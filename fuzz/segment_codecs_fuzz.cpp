// Segment images, configuration files and map grids are outside input (a unit's storage, a
// dropped backup, a chosen file). The decoder must never throw and always give a text; what
// decodes must encode and decode to the same message; a file for the compare either decodes or
// gives a message; a map's grid always has its rows, whatever its bytes.
#include <google/protobuf/stubs/logging.h>

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "features/expert_mode/domain/config_diff_builder.h"
#include "features/expert_mode/domain/segment_codecs/segment_deserializer.h"
#include "features/expert_mode/domain/segment_codecs/segment_json_utils.h"
#include "features/expert_mode/domain/segment_codecs/segment_text_formatters.h"
#include "features/expert_mode/domain/segment_edits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    google::protobuf::SetLogHandler(nullptr);  // invalid UTF-8 in strings is only logged
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  using namespace oskro;
  const SegmentType type = allSegmentTypes()[data[0] % 6];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  const SegmentDecodeResult result = deserializeSegment(type, bytes);
  if (result.text.isEmpty()) std::abort();
  if (result.config) {
    const QByteArray again = serializeSegment(*result.config);
    const SegmentDecodeResult back = deserializeSegment(type, again);
    if (!back.config || back.config->SerializeAsString() != result.config->SerializeAsString()) std::abort();
    if (formatConfigDataJson(*result.config).isEmpty()) std::abort();
    for (const auto& map : result.config->maps()) {
      const MapGrid grid = decodeMapGrid(map.config());
      if (grid.rows.isEmpty()) std::abort();
    }
  }

  for (const QString name : {QStringLiteral("fuzz.gcub"), QStringLiteral("fuzz.conf")}) {
    try {
      const ConfigSource source = decodeConfigFile(name, bytes);
      ConfigDiffBuilder(source, ConfigSource{}).build();
    } catch (const std::exception& e) {
      if (e.what()[0] == '\0') std::abort();
    }
  }
  const MapGrid grid = decodeMapGrid(bytes.toStdString());
  if (grid.rows.isEmpty() || (grid.error && grid.error->isEmpty())) std::abort();
  return 0;
}
