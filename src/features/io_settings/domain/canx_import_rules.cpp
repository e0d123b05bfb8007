/*
 * Provides the rules of the CANX import dialog: hexadecimal text for identifiers, checking typed
 * base identifiers against the limit of the id type, filtering frames and channels by a search
 * text, and the group name an import starts with.
 */
#include "features/io_settings/domain/canx_import_rules.h"

namespace oskro {

QString formatCanxHex(qint64 value) {
  // Pads to at least four digits, so 416 gives "0x01a0" and 0x12345 keeps all five digits.
  return QStringLiteral("0x") + QString::number(value, 16).rightJustified(4, QLatin1Char('0'));
}

std::optional<qint64> parseCanxHex(const QString& text, CanxIdType idType) {
  QString digits = text.trimmed().toLower();
  if (digits.startsWith(QLatin1String("0x"))) digits.remove(0, 2);
  // At most eight digits keeps the value well inside qint64, so toLongLong cannot overflow.
  if (digits.isEmpty() || digits.size() > 8) return std::nullopt;
  for (QChar c : digits)
    if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f'))) return std::nullopt;
  const qint64 value = digits.toLongLong(nullptr, 16);
  // The Extended limit is the largest 29-bit value and the Standard limit is 2047, the largest
  // 11-bit value.
  const qint64 limit = idType == config::CanbusInputConfiguration::Extended ? 0x1FFFFFFF : 0x7FF;
  if (value < 0 || value > limit) return std::nullopt;
  return value;
}

std::vector<CanxFrame> filterCanxFrames(const std::vector<CanxFrame>& frames, const QString& filter) {
  const QString q = filter.trimmed().toLower();
  if (q.isEmpty()) return frames;
  std::vector<CanxFrame> shown;
  for (const CanxFrame& frame : frames) {
    CanxFrame kept = frame;
    // A frame whose id holds the text keeps every channel. Otherwise only its matching channels
    // remain.
    if (!frame.id.toLower().contains(q)) {
      kept.channels.clear();
      for (const CanxChannel& c : frame.channels)
        if (c.name.toLower().contains(q)) kept.channels.push_back(c);
    }
    if (!kept.channels.empty()) shown.push_back(std::move(kept));
  }
  return shown;
}

QString canxStartName(const std::optional<QString>& moduleId, const QString& fileName) {
  if (moduleId) return *moduleId;
  // "engine.v2.canx" gives "engine", and a name without a dot is returned whole.
  const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
  return dot < 0 ? fileName : fileName.left(dot);
}

}  // namespace oskro
