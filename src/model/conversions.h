#pragma once

#include <QString>
#include <optional>

namespace oskro {

class IODevice;
class IODeviceModel;

// Conversions that every device kind, controller and preset shares.
namespace conversion {

// A real becomes an integer by truncation toward zero. A product that lies within a
// tiny relative distance of a whole number (4.35 * 100 = 434.99999999999994) is that
// whole number first, so that values typed or read back are not written one less.
// Throws DeviceConfigError for a value that is not finite or beyond 64 bits.
qint64 truncateToInt(double value);

// value * scaling, truncated as above (multiplication first).
qint64 scaleToInt(double value, double scaling);

// Voltages of the analog configuration messages are counted in 1/1024 of the
// selected range; fullScale is 5, 12 or 1024 ("Raw" stores the number itself).
qint64 voltsToCounts(double volts, double fullScale);
double countsToVolts(qint64 counts, double fullScale);
// Reads counts back as whole volts: the whole number of volts that is written as
// exactly these counts when there is one (so that a value survives any number of
// writes and reads), else the volts truncated toward zero.
qint64 countsToWholeVolts(qint64 counts, double fullScale);

// Range checks of a number against its message field; the error names the field.
qint32 toInt32(qint64 value, const char* field);
quint32 toUInt32(qint64 value, const char* field);

// The number a reference to another device is written as: the device's pending id,
// or none when there is no device or the model no longer holds it (its id would
// name another device after renumbering).
std::optional<qint64> referenceId(const IODeviceModel& model, const IODevice* device);

}  // namespace conversion
}  // namespace oskro
