#pragma once

#include <QList>
#include <QString>
#include <map>
#include <optional>

namespace oskro {

// The I/O functions a pin of a connector can take.
enum class PinIoType {
  analogInput,
  frequencyInput,
  digitalInput,
  analogOutput,
  digitalOutput,
  powerOutput,
  powerInput,  // never filled from the reference database
  canLow,
  canHigh,
};

// "PinIoType." followed by the member name.
QString toString(PinIoType type);

// One pin of a connector: its place on the connector picture and, for each I/O function
// it can take, the channel number a configuration uses for the pin in that function.
struct ConnectorPin {
  qint64 pinId = 0;
  QString pinNumber;
  double posX = 0;
  double posY = 0;
  double size = 0;
  std::map<PinIoType, qint64> ioTypes;
  std::optional<QString> specialFunction;

  bool isCan() const { return ioTypes.count(PinIoType::canHigh) > 0 || ioTypes.count(PinIoType::canLow) > 0; }
  bool operator==(const ConnectorPin&) const = default;
};

// One connector of a device type: the file name of its picture and its pins.
struct ConnectorInfo {
  QString connectorImage;
  QList<ConnectorPin> pins;
  bool operator==(const ConnectorInfo&) const = default;
};

// A device type with the serial-number pattern that identifies it and its connectors.
struct ConfigDeviceType {
  qint64 deviceId = 0;
  QString deviceName;
  QString pattern;
  QList<ConnectorInfo> connectors;
  bool operator==(const ConfigDeviceType&) const = default;
};

// One catalogue entry of controllers and presets.
struct PresetItem {
  qint64 type = 0;
  QString label;
  // "PresetItem(type=5,label=Gear lever)"
  QString toString() const;
  bool operator==(const PresetItem&) const = default;
};

// One fault text: a fault or component code and its text.
struct FaultText {
  qint64 code = 0;
  QString text;
  bool operator==(const FaultText&) const = default;
};

}  // namespace oskro
