// CAN dump text read by the import parser: it never crashes, every frame it makes is
// consistent (length of the data, 32-bit identifier, finite time), and lines of the log form and
// the screen form are read exactly as their regular expressions define them.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/can_dump/data/candump_import_service.h"

using namespace oskro;

namespace {

// The dump forms' white space (\s) and digits (\d) written out, so that the engine reads them
// as the forms mean them.
const QString kSpace = QStringLiteral("[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
const QString kNonSpace = QStringLiteral("[^\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");

QString spell(QString pattern) {
  return pattern.replace(QStringLiteral("\\S"), kNonSpace).replace(QStringLiteral("\\s"), kSpace).replace(QStringLiteral("\\d"), QStringLiteral("[0-9]"));
}

const QRegularExpression& formA() {
  static const QRegularExpression re(spell(QStringLiteral(
      R"(^\(?(?<ts>\d+(?:\.\d+)?)\)?\s+(?<iface>\S+)\s+(?<id>[0-9A-Fa-f]+)(?<fd>##?)(?<payload>[0-9A-Fa-f]*)$)")));
  return re;
}
const QRegularExpression& formB() {
  static const QRegularExpression re(spell(QStringLiteral(
      R"(^\(?(?<ts>\d+(?:\.\d+)?)\)?\s+(?<iface>\S+)\s+(?<id>[0-9A-Fa-f]+)\s+\[(?<dlc>\d+)\]\s*(?<payload>(?:[0-9A-Fa-f]{2}\s*)*)$)")));
  return re;
}
// Our own line of a frame without data, tried first.
const QRegularExpression& ownEmpty() {
  static const QRegularExpression re(spell(QStringLiteral(R"(^\d+\.\d{6}\s+\d+\s+[0-9A-Fa-f]+(?:#[01])?$)")));
  return re;
}

bool trimmedSpace(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) ||
         u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

QString trimmed(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && trimmedSpace(s[b])) ++b;
  while (e > b && trimmedSpace(s[e - 1])) --e;
  return s.mid(b, e - b);
}

bool fits32(const QString& hexId) {
  QString digits = hexId;
  while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  return digits.size() <= 8;
}

QByteArray payloadOf(QString text) {
  text.remove(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]")));
  if (text.size() % 2) text += QLatin1Char('0');
  return QByteArray::fromHex(text.toLatin1());
}

void check(const QByteArrayView line) {
  const std::optional<CanFrame> frame = CandumpImportService::_parseLine(line);
  if (frame) {
    if (frame->dlc != frame->data.size() || frame->isBrs || !std::isfinite(frame->timestamp)) std::abort();
  }
  const QString text = trimmed(QString::fromUtf8(line));
  if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) {
    if (frame) std::abort();
    return;
  }
  if (const auto m = ownEmpty().match(text); m.hasMatch()) {
    QString id = text.section(QRegularExpression(kSpace + QStringLiteral("+")), 2, 2);
    if (id.contains(QLatin1Char('#'))) id.chop(2);
    if (frame.has_value() != fits32(id)) std::abort();
    if (frame && (!frame->data.isEmpty() || frame->isFd)) std::abort();
    return;
  }
  if (const auto m = formA().match(text); m.hasMatch()) {
    if (frame.has_value() != fits32(m.captured(u"id"))) std::abort();
    if (!frame) return;
    const bool fd = m.captured(u"fd") == QStringLiteral("##");
    QString payload = m.captured(u"payload");
    if (fd && !payload.isEmpty()) payload.remove(0, 1);
    if (frame->isFd != fd || frame->data.toByteArray() != payloadOf(payload)) std::abort();
    if (frame->isExtended != (m.captured(u"id").size() > 3)) std::abort();
    return;
  }
  if (const auto m = formB().match(text); m.hasMatch()) {
    if (frame.has_value() != fits32(m.captured(u"id"))) std::abort();
    if (frame && (frame->isFd || frame->data.toByteArray() != payloadOf(m.captured(u"payload")))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  std::size_t reports = 0;
  const auto frames = CandumpImportService().loadFromTextWithProgress(bytes, [&](double f) {
    if (!(f > 0 && f <= 1)) std::abort();
    ++reports;
  });
  qsizetype start = 0;
  std::size_t lines = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n' && bytes[i] != '\r') continue;
    check(bytes.sliced(start, i - start));
    ++lines;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) {
    check(bytes.sliced(start));
    ++lines;
  }
  if (frames.size() > lines || (lines > 0 && reports == 0)) std::abort();
  return 0;
}
