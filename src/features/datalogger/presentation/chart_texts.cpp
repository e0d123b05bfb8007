/*
 * Pure helpers for chart labels and colours: a name is hashed to pick one of eight fixed palette
 * entries, and relative millisecond offsets are formatted as minute and second strings.
 */
#include "features/datalogger/presentation/chart_texts.h"

#include <algorithm>
#include <cstdlib>

namespace oskro::chart_texts {

const std::array<quint32, 8>& seriesPalette() {
  static const std::array<quint32, 8> palette{0xFFF2D024, 0xFF5FD068, 0xFF29ABE2, 0xFFFF7A00,
                                              0xFFB36AE2, 0xFF22D3EE, 0xFFFDBA82, 0xFFF06BA8};
  return palette;
}

std::uint32_t stableNameHash(const QString& name) {
  // Runs FNV-1a over each UTF-16 unit, low byte then high byte, so the result does not depend on
  // Qt's own string hashing.
  std::uint32_t h = 2166136261u;
  for (const QChar c : name) {
    const auto unit = c.unicode();
    h = (h ^ (unit & 0xFFu)) * 16777619u;
    h = (h ^ (unit >> 8)) * 16777619u;
  }
  return h;
}

QColor seriesColor(const QString& name) {
  return QColor::fromRgba(seriesPalette()[stableNameHash(name) % seriesPalette().size()]);
}

namespace {
QString twoDigits(qint64 v) { return QString::number(v).rightJustified(2, u'0'); }
}  // namespace

QString fmtRelSeconds(qint64 ms) {
  // |ms| / 1000 without overflow for the most negative value.
  const qint64 s = std::clamp<qint64>(ms < 0 ? -(ms / 1000) : ms / 1000, 0, 1073741824);
  // For example, -61500 ms gives s = 61 and "-01:01", and 3 600 000 ms gives "60:00".
  return (ms < 0 ? QStringLiteral("-") : QString()) + twoDigits(s / 60) + u':' + twoDigits(s % 60);
}

QString fmtRelSecondsMillis(qint64 ms) {
  // Negating in unsigned arithmetic also covers the most negative value; 61234 ms gives m = 1, s =
  // 1 and "01:01.234".
  const quint64 a = ms < 0 ? 0ull - static_cast<quint64>(ms) : static_cast<quint64>(ms);
  const quint64 m = a / 60000;
  const quint64 s = a / 1000 - 60 * m;
  return (ms < 0 ? QStringLiteral("-") : QString()) + QString::number(m).rightJustified(2, u'0') + u':' +
         QString::number(s).rightJustified(2, u'0') + u'.' + QString::number(a % 1000).rightJustified(3, u'0');
}

}  // namespace oskro::chart_texts
