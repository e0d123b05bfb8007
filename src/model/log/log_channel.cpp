/*
 * Formats log samples and channels as text for debugging, and compares samples whose values may be
 * held as integers or as reals.
 */
#include "model/log/log_channel.h"

#include <QStringList>

namespace oskro {

namespace {
QString valueText(const std::variant<qint64, double>& v) {
  if (const auto* i = std::get_if<qint64>(&v)) return QString::number(*i);
  return QString::number(std::get<double>(v));
}
}  // namespace

bool LogSample::operator==(const LogSample& other) const {
  if (t != other.t || isUtc != other.isUtc) return false;
  const auto* a = std::get_if<qint64>(&v);
  const auto* b = std::get_if<qint64>(&other.v);
  if (a && b) return *a == *b;
  // Mixed kinds compare as doubles, so qint64 3 equals 3.0; two integers compare exactly without
  // conversion.
  const double x = a ? static_cast<double>(*a) : std::get<double>(v);
  const double y = b ? static_cast<double>(*b) : std::get<double>(other.v);
  return x == y;
}

QString LogSample::toString() const {
  return QStringLiteral("LogSample(t: %1%2, v: %3)")
      .arg(t)
      .arg(isUtc ? QStringLiteral(" UTC") : QString(), valueText(v));
}

QString LogChannel::toString() const {
  QStringList samples;
  for (const auto& s : logs) samples << s.toString();
  return QStringLiteral("LogChannel(channelId: %1, name: %2, logs: [%3])")
      .arg(channelId)
      .arg(name, samples.join(QStringLiteral(", ")));
}

}  // namespace oskro
