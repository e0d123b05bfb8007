/*
 * Converts between hexadecimal text and bytes, and decodes the module's answers into typed values.
 * decodeUdsAnswer tests a fixed list of response prefixes in order. It returns the first shape
 * whose prefix and minimum length both match, and OtherAnswer otherwise. Multi-byte numbers are
 * read big-endian, and ratios are formatted with formatThreeSignificant.
 */
#include "features/uds/domain/uds_messages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "features/uds/domain/dtc_descriptions.h"

namespace oskro::uds {

namespace {

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Reading through uint8_t keeps bytes above 0x7F positive for comparisons and shifts.
std::uint8_t at(const QByteArray& m, qsizetype i) { return static_cast<std::uint8_t>(m[i]); }

bool startsWith(const QByteArray& m, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  return m.size() >= 3 && at(m, 0) == a && at(m, 1) == b && at(m, 2) == c;
}

// The two bytes are joined big-endian, then reinterpreted as signed; e.g. 0xFF 0x38 gives 0xFF38,
// which is -200, and -200 / 1000 shows as -0.200.
int signed16(const QByteArray& m, qsizetype i) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((at(m, i) << 8) | at(m, i + 1)));
}

}  // namespace

std::optional<QByteArray> hexStringToBytes(const QString& text) {
  QString digits = text;
  digits.remove(QLatin1Char(' '));
  // The count is checked after spaces are removed, so "22 F1 0" leaves five digits and yields
  // nothing. Tabs or other separators fail as non-hex digits.
  if (digits.size() % 2 != 0) return std::nullopt;
  QByteArray bytes;
  bytes.reserve(digits.size() / 2);
  for (qsizetype i = 0; i < digits.size(); i += 2) {
    const int hi = hexDigit(digits[i]);
    const int lo = hexDigit(digits[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.append(char((hi << 4) | lo));
  }
  return bytes;
}

QString hexEncode(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

QString formatVersionBlock(const QByteArray& identifier4, int main, int sub, int patch) {
  return QStringLiteral("%1-%2.%3.%4")
      .arg(hexEncode(identifier4))
      .arg(main, 3, 10, QLatin1Char('0'))
      .arg(sub, 3, 10, QLatin1Char('0'))
      .arg(patch, 3, 10, QLatin1Char('0'));
}

QString formatThreeSignificant(double value) {
  if (value == 0.0) return QStringLiteral("0.00");
  // Rounded to three significant digits first, so that 9.999 becomes 10.0, not 10.00.
  const QString scientific = QString::number(value, 'e', 2);
  // The exponent of the scientific text gives the number of decimals needed: 0.1 becomes
  // "1.00e-01", exponent -1, so 2 - (-1) = 3 decimals gives "0.100".
  const double rounded = scientific.toDouble();
  const int exponent = scientific.mid(scientific.indexOf(QLatin1Char('e')) + 1).toInt();
  // A large value gets no decimals: 1234 becomes "1.23e+03", so 1230 is printed with 0 decimals.
  return QString::number(rounded, 'f', std::max(0, 2 - exponent));
}

UdsAnswer decodeUdsAnswer(const QByteArray& m) {
  const qsizetype n = m.size();
  if (n >= 4 && startsWith(m, 0x62, 0xF1, 0x90)) {
    // The VIN is everything after the three-byte prefix, read as UTF-8.
    return VinAnswer{QString::fromUtf8(m.constData() + 3, n - 3)};
  }
  if (n >= 4 && startsWith(m, 0x62, 0xC0, 0x00)) {
    // Only the top bit of byte 3 is read; when it is set, the module is locked.
    return ImmobiliserAnswer{(at(m, 3) & 0x80) != 0};
  }
  if (n >= 9 && startsWith(m, 0x62, 0xDA, 0x40)) {
    RatioAnswer ratio;
    ratio.ratioA = formatThreeSignificant(signed16(m, 3) / 1000.0);
    ratio.ratioB = formatThreeSignificant(signed16(m, 5) / 1000.0);
    // A status word of exactly 1 means adapted; every other value reads as not adapted.
    ratio.status = signed16(m, 7) == 1 ? QStringLiteral("Adapted") : QStringLiteral("Not adapted");
    return ratio;
  }
  if (n >= 28 && startsWith(m, 0x62, 0xF1, 0x01)) {
    IdentificationAnswer id;
    int swfl = 0;
    // Entries are 8-byte records from offset 20: a type byte, four identifier bytes and three
    // version bytes. The loop stops before a record that would not fit whole, so n = 28 gives one
    // record, at 20..27.
    for (qsizetype o = 20; o + 7 < n; o += 8) {
      const QString text = formatVersionBlock(m.mid(o + 1, 4), at(m, o + 5), at(m, o + 6), at(m, o + 7));
      switch (at(m, o)) {
        case 1: id.rows[kHwel] = text; break;
        case 6: id.rows[kBtld] = text; break;
        case 5: id.rows[kCafd] = text; break;
        case 8:
          // Only the first two type-8 entries are kept, the first as kSwfl1 and the second as
          // kSwfl2; later ones are dropped.
          if (swfl < 2) id.rows[swfl++ == 0 ? kSwfl1 : kSwfl2] = text;
          break;
        default: break;
      }
    }
    return id;
  }
  if (n >= 3 && startsWith(m, 0x59, 0x02, 0xFF)) {
    DtcAnswer dtcs;
    // Records are four bytes, of which the code takes three; the fourth is not read and the status
    // stays empty. A trailing partial record is ignored: n = 10 gives one record.
    const qsizetype records = (n - 3) / 4;
    dtcs.rows.reserve(std::size_t(records));
    for (qsizetype r = 0; r < records; ++r) {
      const QString code = hexEncode(m.mid(3 + r * 4, 3));
      dtcs.rows.push_back({code, QString(), dtcDescription(code)});
    }
    return dtcs;
  }
  return OtherAnswer{};
}

}  // namespace oskro::uds
