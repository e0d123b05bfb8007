/*
 * Converts signal definitions to and from the compact JSON form and the TAB-separated clipboard
 * rows. JSON text is built by hand in a fixed member order by appendSignal. Reading parses with
 * nlohmann's ordered_json and maps each member through intMember, realMember or an inline type
 * check in fromJsonObject, which throw CanSignalFormatError on a wrong type. Clipboard rows are
 * split by _splitRow and read with _parseInt and _parseDouble, which return the field's default
 * instead of failing. Ids come from the caller's IdFor, and pastedSignalIds makes one that avoids
 * the ids already in a list.
 */
#include "features/can_dump/domain/can_signal_formats.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "core/base/timing.h"
#include "core/utils/number_text.h"

namespace oskro {

namespace {

using Json = nlohmann::ordered_json;

void appendJsonString(QString& out, const QString& text) {
  out += QLatin1Char('"');
  for (QChar c : text) {
    const char16_t u = c.unicode();
    switch (u) {
      case '"': out += QStringLiteral("\\\""); break;
      case '\\': out += QStringLiteral("\\\\"); break;
      case '\b': out += QStringLiteral("\\b"); break;
      case '\f': out += QStringLiteral("\\f"); break;
      case '\n': out += QStringLiteral("\\n"); break;
      case '\r': out += QStringLiteral("\\r"); break;
      case '\t': out += QStringLiteral("\\t"); break;
      default:
        if (u < 0x20) out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else out += c;
    }
  }
  out += QLatin1Char('"');
}

// JSON has no NaN or infinity, so a non-finite value throws with the member name and the value's
// text rather than writing a document no reader accepts.
QString realText(double value, const char* key) {
  if (!std::isfinite(value))
    throw CanSignalFormatError(std::string("Converting object to an encodable object failed: ") + key + " is " +
                               doubleText(value).toStdString());
  return doubleText(value);
}

// Members go out in the order the header lists, and the id is not among them: readers take ids
// from their own IdFor. A throw from realText leaves the text appended so far in `out`.
void appendSignal(QString& out, const CanSignalDefinition& s) {
  out += QStringLiteral("{\"bus\":%1,\"frame\":%2,\"offsetBits\":%3,\"lengthBits\":%4,")
             .arg(s.bus)
             .arg(s.frame)
             .arg(s.offsetBits)
             .arg(s.lengthBits);
  out += QStringLiteral("\"multiplier\":") + realText(s.multiplier, "multiplier");
  out += QStringLiteral(",\"add\":") + realText(s.add, "add");
  out += QStringLiteral(",\"mode\":%1,\"show\":%2,\"muxOffsetBits\":%3,\"muxLengthBits\":%4,\"muxValue\":%5,"
                        "\"frameLength\":%6,\"comment\":")
             .arg(can_signal_mode::index(s.mode))
             .arg(s.show ? QStringLiteral("true") : QStringLiteral("false"))
             .arg(s.muxOffsetBits)
             .arg(s.muxLengthBits)
             .arg(s.muxValue)
             .arg(s.frameLength);
  appendJsonString(out, s.comment);
  out += QStringLiteral(",\"plotIndex\":%1}").arg(s.plotIndex);
}

// Produces messages such as: type 'string' is not a subtype of type 'int' in "bus". The type word
// comes from nlohmann's type_name().
[[noreturn]] void wrongType(const char* key, const Json& value, const char* wanted) {
  throw CanSignalFormatError(std::string("type '") + value.type_name() + "' is not a subtype of type '" + wanted +
                             "' in \"" + key + "\"");
}

// A number member truncated toward zero; absent or null gives the fallback.
std::int64_t intMember(const Json& object, const char* key, std::int64_t fallback) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  if (it->is_number_integer()) {
    // An unsigned value above INT64_MAX, such as 18446744073709551615, throws instead of wrapping
    // to a negative number.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
      wrongType(key, *it, "int");
    return it->get<std::int64_t>();
  }
  if (it->is_number_float()) {
    // A float is truncated toward zero, so 3.9 gives 3 and -3.9 gives -3. The bounds are -2^63
    // inclusive and 2^63 exclusive, which is exactly the range that converts to int64 without
    // overflow. NaN fails both comparisons and throws as well.
    const double v = std::trunc(it->get<double>());
    if (!(v >= -9.223372036854775808e18 && v < 9.223372036854775808e18)) wrongType(key, *it, "int");
    return std::int64_t(v);
  }
  // Reached for strings, booleans, arrays and objects.
  wrongType(key, *it, "num?");
}

double realMember(const Json& object, const char* key, double fallback) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  // Integer and float JSON numbers are both accepted and converted to double.
  if (!it->is_number()) wrongType(key, *it, "num?");
  return it->get<double>();
}

CanSignalDefinition fromJsonObject(const QString& id, const Json& object) {
  CanSignalDefinition s;
  s.id = id;
  // Reads run in this order, so the first wrong-typed member in this order is the one the error
  // names. fromIndex clamps the mode, so a stored 9 gives float32BigEndian. Absent or null members
  // take the same defaults as CanSignalDefinition, and unknown members are ignored.
  s.mode = can_signal_mode::fromIndex(intMember(object, "mode", 0));
  s.bus = intMember(object, "bus", 0);
  s.frame = intMember(object, "frame", 0);
  s.offsetBits = intMember(object, "offsetBits", 0);
  s.lengthBits = intMember(object, "lengthBits", 8);
  s.multiplier = realMember(object, "multiplier", 1.0);
  s.add = realMember(object, "add", 0.0);
  s.muxOffsetBits = intMember(object, "muxOffsetBits", 0);
  s.muxLengthBits = intMember(object, "muxLengthBits", 0);
  s.muxValue = intMember(object, "muxValue", 0);
  s.frameLength = intMember(object, "frameLength", -1);
  s.plotIndex = intMember(object, "plotIndex", 0);
  // Absent or null "show" and "comment" keep the struct defaults; any other type than the expected
  // one throws.
  if (auto it = object.find("show"); it != object.end() && !it->is_null()) {
    if (!it->is_boolean()) wrongType("show", *it, "bool?");
    s.show = it->get<bool>();
  }
  if (auto it = object.find("comment"); it != object.end() && !it->is_null()) {
    if (!it->is_string()) wrongType("comment", *it, "String?");
    s.comment = QString::fromStdString(it->get<std::string>());
  }
  return s;
}

Json parseJson(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // Malformed text makes nlohmann throw its own parse error, not CanSignalFormatError.
  return Json::parse(utf8.constData(), utf8.constData() + utf8.size());
}

// U+FEFF (a byte order mark) counts as white space in addition to what QChar::isSpace accepts, so
// pasted text that starts with one still parses.
bool isWhite(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

QString trimmed(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && isWhite(text[b])) ++b;
  while (e > b && isWhite(text[e - 1])) --e;
  return text.mid(b, e - b);
}

// An integer from ASCII text in the given base with an optional sign; none on anything else or
// beyond 64 bits.
std::optional<std::int64_t> readInteger(QStringView text, int base) {
  if (text.isEmpty()) return std::nullopt;
  bool negative = false;
  if (text.front() == u'+' || text.front() == u'-') {
    negative = text.front() == u'-';
    text = text.mid(1);
  }
  if (text.isEmpty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    int digit;
    if (u >= '0' && u <= '9') digit = u - '0';
    else if (base == 16 && u >= 'a' && u <= 'f') digit = u - 'a' + 10;
    else if (base == 16 && u >= 'A' && u <= 'F') digit = u - 'A' + 10;
    else return std::nullopt;
    // Checks before multiplying that magnitude * base + digit still fits in 64 bits. For example,
    // "-ff" in base 16 accumulates 255 and returns -255.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - std::uint64_t(digit)) / std::uint64_t(base))
      return std::nullopt;
    magnitude = magnitude * std::uint64_t(base) + std::uint64_t(digit);
  }
  // A negative value may reach 2^63, so "-9223372036854775808" is accepted, while a positive value
  // stops at 2^63 - 1.
  const std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return std::nullopt;
  // Negating in unsigned arithmetic and then converting gives the two's-complement value; a
  // magnitude of 2^63 becomes INT64_MIN.
  return negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
}

}  // namespace

QString canSignalToJson(const CanSignalDefinition& signal) {
  QString out;
  appendSignal(out, signal);
  return out;
}

CanSignalDefinition canSignalFromJson(const QString& id, const QString& objectJson) {
  const Json value = parseJson(objectJson);
  // A JSON array, number or string here throws rather than yielding a default signal.
  if (!value.is_object()) throw CanSignalFormatError("a signal must be a JSON object");
  return fromJsonObject(id, value);
}

// Null pointers are skipped without leaving a gap. A non-finite multiplier or add in any signal
// makes the whole call throw.
QString encodeSignalsToJson(const CanSignalList& signalList) {
  QString out = QStringLiteral("{\"version\":1,\"signals\":[");
  bool first = true;
  for (const CanSignalPtr& s : signalList) {
    if (!s) continue;
    if (!first) out += QLatin1Char(',');
    first = false;
    appendSignal(out, *s);
  }
  out += QStringLiteral("]}");
  return out;
}

CanSignalList decodeSignalsFromJson(const QString& text, const IdFor& idFor) {
  const Json document = parseJson(text);
  const Json* list = &document;
  // A bare array is used directly. An object without "signals", a non-array "signals" and any
  // other top-level value all give an empty list.
  if (document.is_object()) {
    auto it = document.find("signals");
    if (it == document.end()) return {};
    list = &*it;
  }
  if (!list->is_array()) return {};
  CanSignalList out;
  int index = 0;
  for (const Json& element : *list) {
    // Non-object elements are skipped but still counted, so idFor sees the element's position in
    // the array: in [1, {...}] the object gets idFor(1).
    if (element.is_object()) out.push_back(std::make_shared<CanSignalDefinition>(fromJsonObject(idFor(index), element)));
    ++index;
  }
  return out;
}

QString signalToClipboardRow(const CanSignalDefinition& s, const QString& analysis) {
  // Writes the mode one-based (index + 1) and the frame with a "0x" prefix, the same forms that
  // parseClipboardSignalRow reads back.
  const QStringList fields{QString::number(s.bus),
                           QStringLiteral("0x") + hexText(s.frame),
                           QString::number(s.offsetBits),
                           QString::number(s.lengthBits),
                           doubleText(s.multiplier),
                           doubleText(s.add),
                           QString::number(can_signal_mode::index(s.mode) + 1),
                           s.show ? QStringLiteral("true") : QStringLiteral("false"),
                           QString::number(s.muxOffsetBits),
                           QString::number(s.muxLengthBits),
                           QString::number(s.muxValue),
                           QString::number(s.frameLength),
                           s.comment,
                           analysis};
  return fields.join(QLatin1Char('\t'));
}

QStringList _splitRow(const QString& line) {
  const QStringList byTab = line.split(QLatin1Char('\t'));
  // More than 11 TAB pieces mark a real TAB row. Otherwise the trimmed line is split at runs of
  // white space, so a comment containing spaces spreads over several fields, and only its first
  // word reaches f[12].
  if (byTab.size() > 11) return byTab;
  static const QRegularExpression white(QStringLiteral("[\\s\\x{FEFF}]+"),
                                        QRegularExpression::UseUnicodePropertiesOption);
  return trimmed(line).split(white);
}

std::int64_t _parseInt(const QString& field, std::int64_t fallback) {
  const QString t = trimmed(field);
  QStringView v(t);
  // Only a lower-case "0x" selects hex here; "0X10" fails as decimal and gives the fallback.
  // Examples: "0x10" gives 16, "-5" gives -5, "-0x10" gives the fallback.
  if (v.startsWith(u"0x")) return readInteger(v.mid(2), 16).value_or(fallback);
  // Hexadecimal digits only after "0x"; a sign is taken before decimal digits.
  if (v.size() > 0 && (v.front() == u'+' || v.front() == u'-') && v.mid(1).startsWith(u"0x")) return fallback;
  return readInteger(v, 10).value_or(fallback);
}

double _parseDouble(const QString& field, double fallback) {
  const QString t = trimmed(field);
  // The words NaN and Infinity are matched exactly and case-sensitively. Anything else must match
  // the strict decimal pattern, which allows "1." and ".5" but not hex or spaces inside.
  if (t == QStringLiteral("NaN")) return std::numeric_limits<double>::quiet_NaN();
  if (t == QStringLiteral("Infinity") || t == QStringLiteral("+Infinity")) return std::numeric_limits<double>::infinity();
  if (t == QStringLiteral("-Infinity")) return -std::numeric_limits<double>::infinity();
  static const QRegularExpression number(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
  if (!number.match(t).hasMatch()) return fallback;
  QByteArray ascii = t.toLatin1();
  const char* begin = ascii.constData();
  // std::from_chars does not accept a leading '+', so it is skipped here after the pattern check.
  if (*begin == '+') ++begin;
  double value = 0;
  const auto r = std::from_chars(begin, ascii.constData() + ascii.size(), value, std::chars_format::general);
  // On a range error, a negative exponent is read as underflow, giving a signed zero, and anything
  // else as overflow: "1e400" gives infinity and "-1e-400" gives -0.0.
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: as big as it gets, or zero.
    const bool tiny = ascii.contains("e-") || ascii.contains("E-");
    const bool negative = ascii.startsWith('-');
    if (tiny) return negative ? -0.0 : 0.0;
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (r.ec != std::errc()) return fallback;
  return value;
}

// A row needs at least 12 fields, and the frame field must read as hex with an optional "0x" or
// "0X" prefix; otherwise the row is dropped. Every other field falls back to its default instead.
std::optional<CanSignalDefinition> parseClipboardSignalRow(const QString& line, const QString& id) {
  if (trimmed(line).isEmpty()) return std::nullopt;
  const QStringList f = _splitRow(line);
  if (f.size() < 12) return std::nullopt;
  QString frameText = trimmed(f[1]);
  if (frameText.startsWith(QStringLiteral("0x")) || frameText.startsWith(QStringLiteral("0X"))) frameText.remove(0, 2);
  const std::optional<std::int64_t> frame = readInteger(frameText, 16);
  if (!frame) return std::nullopt;
  CanSignalDefinition s;
  s.id = id;
  s.bus = _parseInt(f[0], 0);
  s.frame = *frame;
  s.offsetBits = _parseInt(f[2], 0);
  s.lengthBits = _parseInt(f[3], 8);
  s.multiplier = _parseDouble(f[4], 1.0);
  s.add = _parseDouble(f[5], 0.0);
  // The mode is one-based, and fromQtValue clamps it, so a missing or unreadable mode gives 1
  // (unsignedLittleEndian).
  s.mode = can_signal_mode::fromQtValue(_parseInt(f[6], 1));
  const QString show = trimmed(f[7]).toLower();
  // Case-insensitive: only "true" or "1" turn the signal on, and anything else, an empty field
  // included, turns it off.
  s.show = show == QStringLiteral("true") || show == QStringLiteral("1");
  s.muxOffsetBits = _parseInt(f[8], 0);
  s.muxLengthBits = _parseInt(f[9], 0);
  s.muxValue = _parseInt(f[10], 0);
  s.frameLength = _parseInt(f[11], -1);
  s.comment = f.size() >= 13 ? trimmed(f[12]) : QString();
  // Rows carry no plot index. The 14th field, the analysis text, is ignored.
  s.plotIndex = 0;
  return s;
}

CanSignalList parseClipboardSignalRows(const QString& text, const IdFor& idFor) {
  CanSignalList out;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (QString line : lines) {
    // Splitting at '\n' and dropping a trailing '\r' reads both LF and CRLF text.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (trimmed(line).isEmpty()) continue;
    // idFor is called for every non-blank line, rejected ones too, with the number of rows
    // accepted so far. A rejected line and the next line therefore get the same index.
    if (auto signal = parseClipboardSignalRow(line, idFor(int(out.size()))))
      out.push_back(std::make_shared<CanSignalDefinition>(std::move(*signal)));
  }
  return out;
}

IdFor pastedSignalIds(const CanSignalList& existing) {
  // The set is shared through a shared_ptr so that every copy of the returned function sees the
  // same ids. Ids handed out by the function are not added to it; the loop draws a new number only
  // while it matches an id that the list already had.
  auto taken = std::make_shared<std::set<QString>>();
  for (const auto& s : existing)
    if (s) taken->insert(s->id);
  return [taken](int) {
    QString id;
    do {
      id = QStringLiteral("sig-paste-") + QString::number(timing::uniqueEpochMicros());
    } while (taken->count(id));
    return id;
  };
}

}  // namespace oskro
