#pragma once

#include <QtGlobal>

namespace oskro::timing {

// The timing source's monotonic clock (the one of monotonicMs) in microseconds; not scaled.
qint64 monotonicUs();

}  // namespace oskro::timing
