#pragma once

#include <QString>
#include <QStringList>

#include "model/log/log_series.h"

namespace oskro::calculated {

inline const QString kSlip = QStringLiteral("Slip%");
inline const QString kShiftTime = QStringLiteral("Shifting Time (ms)");
inline constexpr int kSlipId = 10000;
inline constexpr int kFirstCalculatedId = 10000;

bool isCalculatedChannelName(const QString& name);

// The accepted names of each input, in order of preference.
const QStringList& inputShaftNames();
const QStringList& tailshaftNames();
const QStringList& gearRatioNames();
const QStringList& targetGearNames();
const QStringList& currentGearNames();

// Lower case, then only a-z and 0-9 kept: "Input Shaft RPM" -> "inputshaftrpm".
QString normalizeChannelName(const QString& name);

// The series of the first accepted name found: by the name itself, else the first key whose
// normalised form equals the normalised name, else the first key whose normalised form contains
// it or is contained in it. Each name goes through all three steps before the next is tried.
const LogSeries* lookupSeries(const SeriesMap& series, const QStringList& acceptedNames);

// "Slip%": (input - tailshaft x ratio / 1000) / 100 at the input's times found in both other
// series (by position when no time matches), 0 when a value is not positive or the result is
// negative. Removed from the map when an input is missing.
void computeSlip(SeriesMap& series);
// "Shifting Time (ms)": 0, except on the sample where the current gear reaches the target after
// a change, which carries the milliseconds since the target first differed. A gear value that is
// not a finite number gives 0 and leaves the running shift as it is.
void computeShiftTime(SeriesMap& series);
// Both, "Slip%" first.
void computeAll(SeriesMap& series);

}  // namespace oskro::calculated
