#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "model/kinds/canx_importer.h"

namespace oskro {

// "0x" and at least four lower-case hexadecimal digits: 0x01a0, 0x12345.
QString formatCanxHex(qint64 value);

// A base identifier typed as hexadecimal: an optional leading "0x" and hex digits, in
// 0..0x7FF for Standard and 0..0x1FFFFFFF for Extended identifiers; none otherwise.
std::optional<qint64> parseCanxHex(const QString& text, CanxIdType idType);

// The frames the list shows for a filter: all of them for an empty filter; otherwise a
// frame whose name holds the filter with all its channels, else only its channels whose
// name holds it, and frames left without channels are dropped (case-blind, trimmed).
std::vector<CanxFrame> filterCanxFrames(const std::vector<CanxFrame>& frames, const QString& filter);

// The group name a file starts with: the module's "id", else the file name up to its
// first ".".
QString canxStartName(const std::optional<QString>& moduleId, const QString& fileName);

}  // namespace oskro
