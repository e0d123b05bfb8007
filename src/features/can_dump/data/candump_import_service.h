#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "features/can_dump/data/can_frame.h"

namespace oskro {

// Reads CAN dump text into frames, one per accepted line, in line order (not sorted).
//
// The text is UTF-8 (malformed sequences read as replacement characters), split at LF, CR and
// CR LF; every line is trimmed of white space (Unicode white space and the byte-order mark).
// Empty lines and lines starting with "#" give nothing, and so does a last line without its
// line break (a capture cut off while it was written). Then, first match wins:
//   0. our own capture line without data: exactly three words, a time with six decimals, a
//      decimal bus and a hexadecimal identifier, optionally followed by "#1" or "#0"
//      ("0.500000 0 7FF", "0.500000 1 00000ABC#1");
//   A. the SocketCAN log form "(ts) iface id#data" or "... id##Fdata" (F: the flags digit, its
//      bit 1 the bit-rate switch), each parenthesis optional, the data possibly empty, an
//      eight-byte classic frame's data possibly followed by "_" and its length code, the line
//      possibly ending in the direction word R or T. Remote frames ("id#R", "id#R4") and error
//      frames (identifier above 29 bits: the error flag) give nothing;
//   B. the long form "[ts] iface id [len] 11 22 33 ['..3']": the bytes pairs of hexadecimal
//      digits; a two-digit length marks a CAN FD frame; without the ASCII column the length is
//      not used, with it the bytes, the length and the column must agree. "remote request",
//      "ERRORFRAME" and error identifiers give nothing;
//   C. our capture line "ts bus id data..": the time with its parentheses removed (0 when it
//      does not read), the bus the trailing digits of word 2, the identifier word hexadecimal
//      digits optionally followed by "#1"/"#0" (our FD mark, not read back) or "##" and a
//      flags digit, every further word hexadecimal digits, joined.
// A line of any other shape (the header and data lines of other formats, ASCII columns) gives
// nothing. Identifiers keep their hexadecimal digits; more than 3 digits make an extended frame.
// An identifier beyond 32 bits gives no frame; a time that is not a finite number reads as 0.
class CandumpImportService {
 public:
  using Progress = std::function<void(double)>;

  // Parses the whole text; reports the fraction of lines done after line 1, then every
  // max(1, min(5000, lines / 200)) lines, and after the last line (exactly 1.0).
  std::vector<CanFrame> loadFromTextWithProgress(QByteArrayView utf8, const Progress& progress = {}) const;

  static std::optional<CanFrame> _parseLine(QByteArrayView utf8Line);
  static std::optional<CanFrame> _parseLine(QStringView line);
  // Hexadecimal text to bytes: non-hex characters dropped, an odd digit count padded with "0".
  static QByteArray _hexToBytes(QStringView text);
  // The trailing decimal digits of an interface name ("can0" 0, "vcan12" 12, "vcan" 0).
  static int _parseCanId(QStringView name);
};

// Parses the dump on a background worker. `progress` runs on the caller's event loop. A
// failure of the worker comes as an exception whose text is "Exception: Could not parse dump: "
// followed by the reason.
QCoro::Task<std::vector<CanFrame>> parseCandumpBytesWithProgress(QByteArray bytes,
                                                                 std::function<void(double)> progress = {});

// What parseCandumpBytesWithProgress raises.
class CandumpParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace oskro
