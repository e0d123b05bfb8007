#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/serial/serial_port_enumerator.h"

namespace oskro {

// One supported port as seen by discovery. Devices are compared by identity.
struct SerialDevice {
  QString name;
  QString portName;
  int vendorId = 0;
  int productId = 0;
  std::optional<QString> manufacturer;
  QString description;
  std::optional<QString> product;
  QString serialNumber;

  QString toString() const;
};

using SerialDevicePtr = std::shared_ptr<const SerialDevice>;
using SerialDeviceList = std::vector<SerialDevicePtr>;

// The device for a port of the unit family, with its display name; nothing for any other port.
SerialDevicePtr makeSerialDevice(const SerialPortInfo& port);

// The supported ports of a listing; of several entries with one port name the last wins,
// in the place of that name's first entry.
SerialDeviceList supportedDevices(const std::vector<SerialPortInfo>& ports);

// COBS framing for vendor 0x0451 product 0xBEF3 and vendor 0x04D8 products 0xE4C0 to 0xE4C3.
bool usesCobsFraming(std::optional<int> vendorId, std::optional<int> productId);

QString toString(const SerialDeviceList& devices);

// Asset path of the unit's picture.
struct DeviceToPicture {
  static QString getDevicePhoto(const SerialDevice& device);
};

}  // namespace oskro
