// CAN dump text read by the import parser: it never crashes, every frame it makes is
// consistent (length of the data, finite time, bit-rate switch only on FD frames), a whole text
// gives the frames of its ended lines, and every line is read exactly as the regular expressions
// below define its form: our capture lines, the SocketCAN log form (with its direction word,
// remote and error frames, FD flags and length code) and the long form with its ASCII column.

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

const QString kTime = QStringLiteral(R"(\(?(?<ts>\d+(?:\.\d+)?)\)?)");

// The log form's shape: a time and three words, or four with the direction word.
const QRegularExpression& logShape() {
  static const QRegularExpression re(
      spell(QStringLiteral(R"(^%1\s+(?<iface>\S+)\s+(?<word>\S+)(?:\s+[RTrt])?$)").arg(kTime)));
  return re;
}
const QRegularExpression& logData() {
  static const QRegularExpression re(QStringLiteral(R"(^(?<id>[0-9A-Fa-f]+)#(?<data>[0-9A-Fa-f]*)(?<code>_[0-9A-Fa-f])?$)"));
  return re;
}
const QRegularExpression& logFd() {
  static const QRegularExpression re(QStringLiteral(R"(^(?<id>[0-9A-Fa-f]+)##(?<flags>[0-9A-Fa-f]?)(?<data>[0-9A-Fa-f]*)$)"));
  return re;
}
// The long form's shape: the bracketed length as the fourth word after a time, or as the third.
const QRegularExpression& longShapeTimed() {
  static const QRegularExpression re(spell(QStringLiteral(R"(^%1\s+\S+\s+\S+\s+\[)").arg(kTime)));
  return re;
}
const QRegularExpression& longShapeUntimed() {
  static const QRegularExpression re(spell(QStringLiteral(R"(^\S+\s+\S+\s+\[)")));
  return re;
}
const QRegularExpression& longForm() {
  static const QRegularExpression re(spell(QStringLiteral(
      R"(^(?:%1\s+)?(?<iface>\S+)\s+(?<id>[0-9A-Fa-f]+)\s+\[(?<len>\d+)\](?:\s+(?<bytes>(?:[0-9A-Fa-f]{2}\s*)*)(?<col>(?<=\s)'(?s:.*)')?)?$)")
                                           .arg(kTime)));
  return re;
}
const QRegularExpression& isTime() {
  static const QRegularExpression re(spell(QStringLiteral(R"(^%1$)").arg(kTime)));
  return re;
}
// Our capture lines: time, bus, identifier word (with our FD mark or "##" and flags), hex words.
const QRegularExpression& wordForm() {
  static const QRegularExpression re(spell(QStringLiteral(
      R"(^\S+\s+\S+\s+(?<id>[0-9A-Fa-f]+)(?<mark>#[01]|##(?<flags>[0-9A-Fa-f]?))?(?<data>(?:\s+[0-9A-Fa-f]+)+)$)")));
  return re;
}
// Our own line of a frame without data, tried first.
const QRegularExpression& ownEmpty() {
  static const QRegularExpression re(spell(QStringLiteral(R"(^\d+\.\d{6}\s+\d+\s+(?<id>[0-9A-Fa-f]+)(?:#[01])?$)")));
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

// A CAN identifier: 29 bits at most (above them the SocketCAN forms carry flags).
bool fits29(const QString& hexId) { return fits32(hexId) && hexId.toULongLong(nullptr, 16) <= 0x1FFFFFFF; }

int wordCount(const QString& text) {
  return int(text.split(QRegularExpression(kSpace + QStringLiteral("+")), Qt::SkipEmptyParts).size());
}

void expectFrame(const std::optional<CanFrame>& frame, bool accepted, const QString& id, bool fd, bool brs,
                 const QByteArray& data) {
  if (frame.has_value() != accepted) std::abort();
  if (!frame) return;
  if (frame->msgId != std::uint32_t(id.toULongLong(nullptr, 16)) || frame->isExtended != (id.size() > 3)) std::abort();
  if (frame->isFd != fd || frame->isBrs != brs || frame->data.toByteArray() != data) std::abort();
}

QByteArray payloadOf(QString text) {
  text.remove(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]")));
  if (text.size() % 2) text += QLatin1Char('0');
  return QByteArray::fromHex(text.toLatin1());
}

void check(const QByteArrayView line) {
  const std::optional<CanFrame> frame = CandumpImportService::_parseLine(line);
  if (frame) {
    if (frame->dlc != frame->data.size() || !std::isfinite(frame->timestamp) || (frame->isBrs && !frame->isFd))
      std::abort();
  }
  const QString text = trimmed(QString::fromUtf8(line));
  if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) {
    if (frame) std::abort();
    return;
  }
  const int words = wordCount(text);
  if (const auto m = ownEmpty().match(text); m.hasMatch()) {
    expectFrame(frame, fits32(m.captured(u"id")), m.captured(u"id"), false, false, {});
    return;
  }
  if (const auto m = logShape().match(text); m.hasMatch()) {
    const QString word = m.captured(u"word");
    if (const auto d = logData().match(word); d.hasMatch()) {
      const bool codeFits = d.captured(u"code").isEmpty() || d.captured(u"data").size() == 16;
      expectFrame(frame, codeFits && fits29(d.captured(u"id")), d.captured(u"id"), false, false,
                  payloadOf(d.captured(u"data")));
    } else if (const auto f = logFd().match(word); f.hasMatch()) {
      const QString flags = f.captured(u"flags");
      const bool brs = !flags.isEmpty() && (flags.toInt(nullptr, 16) & 1);
      expectFrame(frame, fits29(f.captured(u"id")), f.captured(u"id"), true, brs, payloadOf(f.captured(u"data")));
    } else if (frame) {
      std::abort();
    }
    return;
  }
  const bool timedLong = words >= 4 && longShapeTimed().match(text).hasMatch();
  const bool untimedLong = !timedLong && !isTime().match(text.section(QRegularExpression(kSpace + "+"), 0, 0)).hasMatch() &&
                           longShapeUntimed().match(text).hasMatch();
  if (timedLong || untimedLong) {
    const auto m = longForm().match(text);
    // An untimed line must not be read as a timed one, nor the other way round.
    if (!m.hasMatch() || m.captured(u"ts").isEmpty() != untimedLong) {
      if (frame) std::abort();
      return;
    }
    const QByteArray data = payloadOf(m.captured(u"bytes"));
    QString digits = m.captured(u"len");
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    const qsizetype length = digits.size() > 15 ? -1 : digits.toLongLong();
    const QString column = m.captured(u"col");
    const bool columnFits = column.isEmpty() || (data.size() == length && column.toUcs4().size() == length + 2);
    expectFrame(frame, columnFits && fits29(m.captured(u"id")), m.captured(u"id"), m.captured(u"len").size() > 1,
                false, data);
    return;
  }
  if (words >= 4) {
    if (const auto m = wordForm().match(text); m.hasMatch()) {
      const QString flags = m.captured(u"flags");
      const bool fd = m.captured(u"mark").startsWith(QStringLiteral("##"));
      const bool brs = !flags.isEmpty() && (flags.toInt(nullptr, 16) & 1);
      expectFrame(frame, fits32(m.captured(u"id")), m.captured(u"id"), fd, brs, payloadOf(m.captured(u"data")));
      return;
    }
  }
  if (frame) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  std::size_t reports = 0;
  const auto frames = CandumpImportService().loadFromTextWithProgress(bytes, [&](double f) {
    if (!(f > 0 && f <= 1)) std::abort();
    ++reports;
  });
  // The whole text gives the frames of its ended lines, in order; a last line without its
  // break gives none.
  std::vector<CanFrame> expected;
  qsizetype start = 0;
  std::size_t lines = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n' && bytes[i] != '\r') continue;
    const QByteArrayView one = bytes.sliced(start, i - start);
    check(one);
    if (auto f = CandumpImportService::_parseLine(one)) expected.push_back(std::move(*f));
    ++lines;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) {
    check(bytes.sliced(start));
    ++lines;
  }
  if (frames != expected || (lines > 0 && reports == 0)) std::abort();
  return 0;
}
