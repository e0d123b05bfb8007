#pragma once

#include <QString>

namespace oskro {

// A real as the user sees it in texts, exports and JSON of ours: the shortest decimal that reads
// back as the same double, with ".0" on whole values (12.0, 0.5, -3.5), in exponent form below
// 1e-6 and from 1e21 upward in magnitude (1e-7, 1.5e+21), and "NaN", "Infinity", "-Infinity"
// for the special values. A float is widened to a double first, so 0.1f gives
// 0.10000000149011612.
QString doubleText(double value);

}  // namespace oskro
