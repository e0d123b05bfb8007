/*
 * Provides the naming, hex-text and matrix helpers that the segment views share. Type numbers
 * become display names through a lookup table, a switch or the protobuf enum. Raw segment bytes
 * become either a flat hex string or a 16-bytes-per-line dump; the dump is also the fallback for
 * segmentPreviewText when no usable text is given. Flat value lists are reshaped into padded row
 * matrices, and their extremes are found by a single fold. readLe32 reads the little-endian words
 * of segment images.
 */
#include "features/expert_mode/domain/segment_codecs/segment_format_utils.h"

#include <array>

namespace oskro {

QString inputTypeName(int type) {
  // The index is the input type number, so type 3 gives names[3]. The array has exactly 20
  // entries, and the bounds check below depends on that size.
  static const std::array<const char*, 20> names = {
      "AdcInput",         "CurrentSenseInput", "DigitalInput",   "FrequencyInput",      "CanbusInput",
      "AnalogSwitchInput", "ConstantValueInput", "CompareInput",  "DivideInput",         "DutyInput",
      "PhonicWheelInput", "MapInput",          "AhrsInput",      "RbcInput",            "CanObjectInput",
      "GearRatioCalculator", "ClutchSlipCounter", "VirtualInput", "QeiInput",           "WaveformInput"};
  // Negative numbers and numbers past the table fall through to "Unknown", so the index that
  // follows always stays inside the array.
  if (type < 0 || type >= static_cast<int>(names.size())) return QStringLiteral("Unknown");
  return QString::fromLatin1(names[static_cast<size_t>(type)]);
}

// The numbers have gaps: 6, 8 and 9 have no case and show as "Unknown", just as any number above
// 10 does.
QString outputTypeName(int type) {
  switch (type) {
    case 0: return QStringLiteral("PwmOutput");
    case 1: return QStringLiteral("DacOutput");
    case 2: return QStringLiteral("CanbusOutput");
    case 3: return QStringLiteral("CurrentOutput");
    case 4: return QStringLiteral("MapOutput");
    case 5: return QStringLiteral("SplitterOutput");
    case 7: return QStringLiteral("CanObjectOutput");
    case 10: return QStringLiteral("DigitalOutput");
    default: return QStringLiteral("Unknown");
  }
}

QString mapTypeName(int type) {
  // Numbers that the protobuf enum does not define become their plain decimal text, so
  // mapTypeName(42) gives "42" and never "Unknown".
  if (config::Map_MapType_IsValid(type))
    return QString::fromStdString(config::Map_MapType_Name(static_cast<config::Map_MapType>(type)));
  return QString::number(type);
}

QString mapTypeShortName(int type) {
  switch (type) {
    case config::Map_MapType_Point3dMap: return QStringLiteral("Point");
    case config::Map_MapType_Interpolated3dMap: return QStringLiteral("Inter");
    case config::Map_MapType_NearestNeighbour3dMap: return QStringLiteral("Nearest");
    // Any type without a short form falls back to mapTypeName, so an undefined number still shows
    // as its digits.
    default: return mapTypeName(type);
  }
}

namespace {
constexpr char kHex[] = "0123456789abcdef";
// Writes the high nibble first, then the low one, so 0xA7 becomes "a7".
void appendHexByte(QString& out, unsigned char b) {
  out.append(QLatin1Char(kHex[b >> 4]));
  out.append(QLatin1Char(kHex[b & 0xF]));
}
}  // namespace

QString segmentToHex(const QByteArray& bytes) {
  QString out;
  if (bytes.isEmpty()) return out;
  // Each byte needs three characters at most: two digits plus the separating blank. The last byte
  // has no blank.
  out.reserve(bytes.size() * 3);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (i) out.append(QLatin1Char(' '));
    appendHexByte(out, static_cast<unsigned char>(bytes[i]));
  }
  return out;
}

QString segmentToHexDump(const QByteArray& bytes) {
  QString out;
  // Reserves roughly one line of text per started group of 16 bytes. An empty input gives an empty
  // string, because the loop never runs.
  out.reserve((bytes.size() / 16 + 1) * 78);
  for (qsizetype line = 0; line < bytes.size(); line += 16) {
    const qsizetype end = std::min(bytes.size(), line + 16);
    const QString offset = QString::number(static_cast<qulonglong>(line), 16);
    // Left-pads the hex offset with zeros to 8 digits; offset 0x1a0 becomes "000001a0". The min
    // keeps the pad count from going negative, so a longer offset prints in full.
    out.append(QString(8 - std::min<qsizetype>(8, offset.size()), QLatin1Char('0')));
    out.append(offset);
    out.append(QLatin1String("  "));
    qsizetype hexWidth = 0;
    for (qsizetype i = line; i < end; ++i) {
      if (i > line) {
        out.append(QLatin1Char(' '));
        ++hexWidth;
      }
      appendHexByte(out, static_cast<unsigned char>(bytes[i]));
      hexWidth += 2;
    }
    // A full line of 16 bytes uses 16*2 digits plus 15 blanks, which is 47 characters. A short
    // last line of 5 bytes has hexWidth 14, so 33 blanks are added and its character column lines
    // up with the lines above.
    out.append(QString(47 - hexWidth, QLatin1Char(' ')));
    out.append(QLatin1String("  "));
    for (qsizetype i = line; i < end; ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      // Only printable ASCII from 32 to 126 is shown as itself; every other byte shows as a dot.
      out.append(b >= 32 && b <= 126 ? QLatin1Char(static_cast<char>(b)) : QLatin1Char('.'));
    }
    out.append(QLatin1Char('\n'));
  }
  return out;
}

QString segmentPreviewText(const QByteArray& bytes, const std::optional<QString>& text) {
  // The trimmed() test only decides whether the text is used. Once it is used, only trailing white
  // space is cut and leading white space is kept.
  if (text && !text->trimmed().isEmpty()) {
    qsizetype end = text->size();
    while (end > 0 && text->at(end - 1).isSpace()) --end;
    return text->left(end);
  }
  return segmentToHexDump(bytes);
}

Matrix matrixFromFlat(const QList<double>& values, int columns) {
  // A column count below 1 is treated as 1, which also keeps the division below from dividing by
  // zero.
  const qsizetype c = columns < 1 ? 1 : columns;
  Matrix rows;
  if (values.isEmpty()) {
    rows.append(QList<double>(c, 0.0));
    return rows;
  }
  // Rounds up. For example, 5 values with 2 columns give (5+1)/2 = 3 rows, and the third row is
  // [v4, 0.0].
  const qsizetype count = (values.size() + c - 1) / c;
  rows.reserve(count);
  for (qsizetype r = 0; r < count; ++r) {
    QList<double> row(c, 0.0);
    // The second bound stops at the last value, so the rest of the final row keeps its 0.0
    // padding.
    for (qsizetype i = 0; i < c && r * c + i < values.size(); ++i) row[i] = values[r * c + i];
    rows.append(std::move(row));
  }
  return rows;
}

namespace {
// Walks every cell in row order. The first cell seeds the running value, and each later cell
// replaces it whenever keepRunning returns false. Empty rows add nothing.
template <typename Keep>
double fold(const Matrix& rows, Keep keepRunning) {
  bool first = true;
  double running = 0.0;
  for (const auto& row : rows)
    for (double cell : row) {
      if (first) {
        running = cell;
        first = false;
      } else if (!keepRunning(running, cell)) {
        running = cell;
      }
    }
  return running;
}
}  // namespace

double minMatrixValue(const Matrix& rows) {
  // The running value is kept only while it is strictly smaller than the next cell. An equal cell
  // replaces it with the same value, so the result is unchanged.
  return fold(rows, [](double running, double next) { return running < next; });
}

double maxMatrixValue(const Matrix& rows) {
  return fold(rows, [](double running, double next) { return running > next; });
}

quint32 readLe32(const QByteArray& bytes, qsizetype offset) {
  // No bounds check is done here; the caller must guarantee that offset+4 is within bytes.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + offset);
  // The lowest address holds the lowest byte, so the bytes 01 02 03 04 read as 0x04030201.
  return static_cast<quint32>(p[0]) | static_cast<quint32>(p[1]) << 8 | static_cast<quint32>(p[2]) << 16 |
         static_cast<quint32>(p[3]) << 24;
}

}  // namespace oskro
