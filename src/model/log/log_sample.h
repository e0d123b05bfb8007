#pragma once

#include <QString>
#include <QtGlobal>
#include <variant>

namespace oskro {

// One logged value: its time stamp (microseconds since the Unix epoch, with the flag
// of a UTC stamp; the application makes local stamps) and the value, a whole number
// for live samples or a real number for imported and calculated ones. Values compare
// numerically: 2 equals 2.0.
struct LogSample {
  qint64 t = 0;
  bool isUtc = false;
  std::variant<qint64, double> v = qint64{0};

  bool operator==(const LogSample& other) const;
  QString toString() const;
};

}  // namespace oskro
