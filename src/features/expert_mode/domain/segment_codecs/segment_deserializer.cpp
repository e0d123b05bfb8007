/*
 * Turns a storage segment image into a text report and its ConfigData. It checks the 4-byte size
 * header, parses the framed payload and formats the CRC trailer when one is present. Every failure
 * is returned as the result's text, with no config, instead of being thrown.
 */
#include "features/expert_mode/domain/segment_codecs/segment_deserializer.h"

#include <exception>

#include "features/expert_mode/domain/segment_codecs/segment_format_utils.h"
#include "features/expert_mode/domain/segment_codecs/segment_text_formatters.h"

namespace oskro {

// Shared wording for protobuf parse failures, also used by the pressure calculator's decoders.
QString parseFailureText(const char* messageName) {
  return QStringLiteral("Protocol message could not be parsed as %1.").arg(QLatin1String(messageName));
}

SegmentDecodeResult deserializeSegment(SegmentType type, const QByteArray& bytes) {
  const QString label = segmentLabel(type);
  const QString prefix = QStringLiteral("Cannot deserialize ") + label;
  if (bytes.size() < 4) return {prefix + QStringLiteral(": segment is shorter than the 4-byte size header."), {}};
  try {
    const quint32 length = readLe32(bytes, 0);
    // A size of all ones means the segment is erased, which is reported as a state rather than as
    // a failure.
    if (length == 0xFFFFFFFFu) return {label + QStringLiteral(" is empty or erased."), {}};
    // 64 bits: a length near 2^32 must not wrap round when the header is added.
    const quint64 needed = static_cast<quint64>(length) + 4;
    if (needed > static_cast<quint64>(bytes.size()))
      return {prefix + QStringLiteral(": payload length %1 exceeds segment size %2.").arg(length).arg(bytes.size()), {}};
    config::ConfigData config;
    if (!config.ParseFromArray(bytes.constData() + 4, static_cast<int>(length)))
      return {prefix + QStringLiteral(": ") + parseFailureText("ConfigData"), {}};
    // The 4-byte trailer must follow the payload in full: a length of 10 needs 14 bytes, and the
    // CRC is read at offset 14 only when the segment has at least 18 bytes.
    const QString crc = static_cast<quint64>(bytes.size()) < needed + 4 ? QStringLiteral("No CRC trailer")
                                                                        : formatTrailerCrc(bytes, static_cast<qsizetype>(needed));
    SegmentDecodeResult result;
    result.text = formatConfigData(type, length, crc, config);
    result.config = std::move(config);
    return result;
  } catch (const std::exception& e) {
    return {prefix + QStringLiteral(": ") + QString::fromUtf8(e.what()), {}};
  }
}

}  // namespace oskro
