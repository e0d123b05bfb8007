#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>

namespace oskro::chart_texts {

// The eight series colours (ARGB), in palette order.
const std::array<quint32, 8>& seriesPalette();
// A hash of a name's UTF-16 units that is the same in every run (32-bit FNV-1a), so a channel
// keeps its colour between sessions.
std::uint32_t stableNameHash(const QString& name);
// The palette colour of a name.
QColor seriesColor(const QString& name);
// "mm:ss" of relative milliseconds, "-" in front when negative; minutes don't wrap.
QString fmtRelSeconds(qint64 ms);
// "mm:ss.mmm", "-" in front when negative.
QString fmtRelSecondsMillis(qint64 ms);

}  // namespace oskro::chart_texts
