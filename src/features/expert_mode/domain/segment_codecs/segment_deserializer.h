#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "config.pb.h"
#include "link/device_repository.h"

namespace oskro {

// The outcome of decoding one segment image: the text report and the configuration, or a
// one-line message and no configuration.
struct SegmentDecodeResult {
  QString text;
  std::optional<config::ConfigData> config;
};

// Decodes a segment image (payload length, ConfigData, CRC trailer) of any segment type as a
// configuration. Never throws: short, erased, over-long and malformed images give their
// message. A payload length of 0 is an empty configuration; the stored CRC is shown, not
// checked; bytes after the trailer are ignored.
SegmentDecodeResult deserializeSegment(SegmentType type, const QByteArray& bytes);

// The runtime's text for bytes that do not parse as the named message.
QString parseFailureText(const char* messageName);

}  // namespace oskro
