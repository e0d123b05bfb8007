/*
 * Converts between the reals a user edits and the integers the messages carry, and checks ranges.
 * Every conversion to an integer goes through truncateToInt and so shares its snapping to whole
 * numbers and its errors.
 */
#include "model/conversions.h"

#include <cmath>
#include <limits>

#include "model/io_device.h"
#include "model/io_device_model.h"

namespace oskro::conversion {

namespace {
// A few units in the last place of the operands; far below any digit a user types.
constexpr double kRelativeTolerance = 1e-12;
}  // namespace

qint64 truncateToInt(double value) {
  if (!std::isfinite(value))
    throw DeviceConfigError(QStringLiteral("The number %1 cannot be written").arg(value).toStdString());
  const double nearest = std::round(value);
  // The tolerance grows with the size of the value. For 4.35 * 100 it is 1e-12 * 435 = 4.35e-10,
  // far above the gap of about 6e-14, so the result is 435. For 2.7 the gap is 0.3, so trunc gives
  // 2, and -2.7 gives -2.
  const double tolerance = kRelativeTolerance * std::max(1.0, std::fabs(value));
  const double whole = std::fabs(value - nearest) <= tolerance ? nearest : std::trunc(value);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  constexpr double limit = 9223372036854775808.0;
  // -2^63 itself passes, since it is the smallest qint64.
  if (whole >= limit || whole < -limit)
    throw DeviceConfigError(QStringLiteral("The number %1 is too large").arg(value).toStdString());
  return static_cast<qint64>(whole);
}

qint64 scaleToInt(double value, double scaling) { return truncateToInt(value * scaling); }

// With fullScale 5, 2.5 V gives 2.5 * 1024 / 5 = 512 counts. A fullScale of 0 gives a quotient
// that is not finite, and truncateToInt rejects it.
qint64 voltsToCounts(double volts, double fullScale) { return truncateToInt(volts * 1024.0 / fullScale); }

double countsToVolts(qint64 counts, double fullScale) { return static_cast<double>(counts) * fullScale / 1024.0; }

qint64 countsToWholeVolts(qint64 counts, double fullScale) {
  const qint64 truncated = truncateToInt(countsToVolts(counts, fullScale));
  // At fullScale 5, 204 counts read as 0.996 V, which truncates to 0. Since 0 V writes 0 counts
  // and 1 V writes 204.8, truncated to 204, the result is 1.
  for (qint64 candidate : {truncated, truncated + 1, truncated - 1})
    if (voltsToCounts(static_cast<double>(candidate), fullScale) == counts) return candidate;
  return truncated;
}

qint32 toInt32(qint64 value, const char* field) {
  if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
    throw DeviceConfigError(
        QStringLiteral("The value %1 does not fit the field %2").arg(value).arg(QLatin1String(field)).toStdString());
  return static_cast<qint32>(value);
}

quint32 toUInt32(qint64 value, const char* field) {
  if (value < 0)
    throw DeviceConfigError(QStringLiteral("The negative value %1 does not fit the field %2")
                                .arg(value)
                                .arg(QLatin1String(field))
                                .toStdString());
  if (value > std::numeric_limits<quint32>::max())
    throw DeviceConfigError(
        QStringLiteral("The value %1 does not fit the field %2").arg(value).arg(QLatin1String(field)).toStdString());
  return static_cast<quint32>(value);
}

std::optional<qint64> referenceId(const IODeviceModel& model, const IODevice* device) {
  const auto* numbered = dynamic_cast<const NumberedDevice*>(device);
  // A dynamic_cast of a null device gives null, so no device also gives none.
  if (!numbered || !model.contains(device)) return std::nullopt;
  return numbered->newId;
}

}  // namespace oskro::conversion
