#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "config.pb.h"

namespace oskro {

// Item lists, hex texts and map matrices shared by the expert tools' views.

// The name shown for an Input's type number ("AdcInput", ...); "Unknown" for any other.
QString inputTypeName(int type);
// The name shown for an Output's type number ("PwmOutput", ...); "Unknown" for any other.
QString outputTypeName(int type);
// "Point3dMap", "Interpolated3dMap", "NearestNeighbour3dMap".
QString mapTypeName(int type);
// The short form the map views show: "Point", "Inter", "Nearest" (else the type's name).
QString mapTypeShortName(int type);

// Each byte as two lower-case hex digits, joined by single blanks.
QString segmentToHex(const QByteArray& bytes);
// One line per 16 bytes: offset (8 hex digits), two blanks, the bytes as segmentToHex padded to
// 47 characters, two blanks and the printable characters ("." for the others).
QString segmentToHexDump(const QByteArray& bytes);
// The given text with trailing white space removed when it holds anything besides white
// space; otherwise the hex dump of the bytes.
QString segmentPreviewText(const QByteArray& bytes, const std::optional<QString>& text = std::nullopt);

using Matrix = QList<QList<double>>;
// The values row by row in rows of `columns` cells (at least 1), the last row padded with 0.0;
// no values give one row of zeros.
Matrix matrixFromFlat(const QList<double>& values, int columns);
template <typename Range>
Matrix matrixFromFlat(const Range& values, int columns) {
  QList<double> flat;
  flat.reserve(static_cast<qsizetype>(values.size()));
  for (const auto v : values) flat.append(static_cast<double>(v));
  return matrixFromFlat(flat, columns);
}
// 0.0 for no cells.
double minMatrixValue(const Matrix& rows);
double maxMatrixValue(const Matrix& rows);

// Reads the 32-bit little-endian number at the offset; the caller makes sure 4 bytes are there.
quint32 readLe32(const QByteArray& bytes, qsizetype offset);

}  // namespace oskro
