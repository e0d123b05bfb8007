#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

#include "features/can_dump/domain/can_signal.h"

namespace oskro {

// The two text forms of signal lists.
//
// JSON: {"version":1,"signals":[{...}, ...]}, compact, each signal with the 14 members "bus",
// "frame", "offsetBits", "lengthBits", "multiplier", "add", "mode" (index 0..5), "show",
// "muxOffsetBits", "muxLengthBits", "muxValue", "frameLength", "comment", "plotIndex" in this
// order; reals as doubleText writes them (1.0, 1e-7, 1e+21). The id is not written.
//
// Clipboard: one TAB-separated row of 14 fields per signal: bus, "0x" + lower-case hex frame,
// offset, length, multiplier, add, mode number (1..6), "true"/"false", mux offset, mux length,
// mux value, frame length, comment, analysis text.

// A member of the wrong type, or a real that JSON cannot hold.
class CanSignalFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using IdFor = std::function<QString(int)>;

// The 14-member object, compact. Throws CanSignalFormatError for a non-finite multiplier or add.
QString canSignalToJson(const CanSignalDefinition& signal);
// Throws CanSignalFormatError when `json` is not an object or a member has the wrong type.
CanSignalDefinition canSignalFromJson(const QString& id, const QString& objectJson);
QString encodeSignalsToJson(const CanSignalList& signalList);
// Throws on text that is not JSON and on members of the wrong type; a document without a
// "signals" array gives an empty list; a bare array of signal objects is read too.
CanSignalList decodeSignalsFromJson(const QString& text, const IdFor& idFor);

QString signalToClipboardRow(const CanSignalDefinition& signal, const QString& analysis);
// Ids for rows pasted into `existing`: "sig-paste-" and the wall clock in microseconds since
// the epoch, a new number for every row and none that the list already has.
IdFor pastedSignalIds(const CanSignalList& existing);
CanSignalList parseClipboardSignalRows(const QString& text, const IdFor& idFor);
std::optional<CanSignalDefinition> parseClipboardSignalRow(const QString& line, const QString& id);

QStringList _splitRow(const QString& line);
std::int64_t _parseInt(const QString& field, std::int64_t fallback);
double _parseDouble(const QString& field, double fallback);

}  // namespace oskro
