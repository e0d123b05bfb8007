#pragma once

#include <QList>
#include <optional>

#include "core/storage/database_models.h"

namespace oskro {

// The pins of a device type that the configuration form lists, by kind.
enum class PinRowKind { analogInput, digitalInput, output };

// One pin of the form's list of a kind. The ordinal (1-based place in the list) keys the
// bindings; the channel is what a device made for the row stores as its pin (the pin's
// channel number for the row's function).
struct PinRow {
  int ordinal = 0;
  ConnectorPin pin;
  qint64 channel = 0;
  // An output row on a power (solenoid) pin: its device is a PWM output.
  bool power = false;
};

// Every pin of every connector of the type, connector by connector and pin by pin, whose
// functions include the kind's: analog input, digital input, or digital or power output.
QList<PinRow> pinRows(const ConfigDeviceType& type, PinRowKind kind);

// The channel a device made for the row of that ordinal carries. A type without rows of
// the kind (no connectors) keeps the ordinal as the channel, as does an ordinal past them.
qint64 channelForOrdinal(const QList<PinRow>& rows, int ordinal);
// Whether the device for the row of that ordinal is a PWM output (output rows only).
bool isPowerOrdinal(const QList<PinRow>& rows, int ordinal);
// The ordinal of the row whose channel a device of the kind carries (power: a PWM output,
// else a digital output or an input); with no rows of the kind the channel itself. None
// when the type lists rows but none carries that channel.
std::optional<int> ordinalForChannel(const QList<PinRow>& rows, qint64 channel, bool power = false);

}  // namespace oskro
