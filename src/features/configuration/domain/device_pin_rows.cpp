/*
 * Builds the numbered list of a device type's pins for one kind, and converts between a row's
 * 1-based ordinal and the channel number a device stores. pinRows walks connectors and then pins
 * in their stored order. The three lookups take that list, so a list, its ordinals and its
 * channels only agree when all come from the same type and kind.
 */
#include "features/configuration/domain/device_pin_rows.h"

namespace oskro {

QList<PinRow> pinRows(const ConfigDeviceType& type, PinRowKind kind) {
  QList<PinRow> rows;
  for (const ConnectorInfo& connector : type.connectors) {
    for (const ConnectorPin& pin : connector.pins) {
      // ioTypes maps each function of the pin to the pin's channel for that function; count tests
      // presence before at reads the channel.
      const auto has = [&](PinIoType t) { return pin.ioTypes.count(t) > 0; };
      PinRow row;
      row.pin = pin;
      switch (kind) {
        case PinRowKind::analogInput:
          // continue moves to the next pin of the inner loop, so a skipped pin uses up no ordinal.
          if (!has(PinIoType::analogInput)) continue;
          row.channel = pin.ioTypes.at(PinIoType::analogInput);
          break;
        case PinRowKind::digitalInput:
          if (!has(PinIoType::digitalInput)) continue;
          row.channel = pin.ioTypes.at(PinIoType::digitalInput);
          break;
        case PinRowKind::output:
          // Power is tested first: a pin offering both power and digital output becomes a power
          // row carrying its power channel.
          if (has(PinIoType::powerOutput)) {
            row.power = true;
            row.channel = pin.ioTypes.at(PinIoType::powerOutput);
          } else if (has(PinIoType::digitalOutput)) {
            row.channel = pin.ioTypes.at(PinIoType::digitalOutput);
          } else {
            continue;
          }
          break;
      }
      // The ordinal is the row's position plus one, which is what lets the lookups index
      // rows[ordinal - 1]; the third pin kept gets 3 however many pins were skipped before it.
      row.ordinal = static_cast<int>(rows.size()) + 1;
      rows << row;
    }
  }
  return rows;
}

qint64 channelForOrdinal(const QList<PinRow>& rows, int ordinal) {
  // An ordinal outside 1..size passes through unchanged: ordinal 7 against 5 rows gives channel 7,
  // and with an empty list every ordinal is its own channel.
  if (ordinal >= 1 && ordinal <= rows.size()) return rows[ordinal - 1].channel;
  return ordinal;
}

bool isPowerOrdinal(const QList<PinRow>& rows, int ordinal) {
  return ordinal >= 1 && ordinal <= rows.size() && rows[ordinal - 1].power;
}

std::optional<int> ordinalForChannel(const QList<PinRow>& rows, qint64 channel, bool power) {
  // With no rows the channel comes back as the ordinal, mirroring channelForOrdinal; power is not
  // consulted in this case.
  if (rows.isEmpty()) return static_cast<int>(channel);
  for (const PinRow& row : rows)
    if (row.channel == channel && row.power == power) return row.ordinal;
  return std::nullopt;
}

}  // namespace oskro
