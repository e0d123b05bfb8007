#pragma once

#include <QString>
#include <optional>
#include <variant>

#include "link/discovery/serial_device.h"

namespace oskro {

// The connection state family. Device lists compare element by element, devices by identity.
struct SerialDeviceLoading {
  bool operator==(const SerialDeviceLoading&) const = default;
  QString toString() const { return QStringLiteral("SerialDeviceState.loading()"); }
};

struct SerialDeviceEmpty {
  bool operator==(const SerialDeviceEmpty&) const = default;
  QString toString() const { return QStringLiteral("SerialDeviceState.empty()"); }
};

struct SerialDeviceSuccess {
  SerialDeviceList devices;
  bool operator==(const SerialDeviceSuccess&) const = default;
  QString toString() const;
};

struct SerialDeviceConnected {
  SerialDevicePtr device;
  SerialDeviceList devices;
  bool operator==(const SerialDeviceConnected&) const = default;
  QString toString() const;
};

struct SerialDeviceDisconnected {
  SerialDeviceList devices;
  SerialDevicePtr lastDevice;  // may be null
  bool operator==(const SerialDeviceDisconnected&) const = default;
  QString toString() const;
};

struct SerialDeviceError {
  SerialDeviceList devices;
  SerialDevicePtr selected;  // may be null; discovery never fills it
  QString message;
  bool operator==(const SerialDeviceError&) const = default;
  QString toString() const;
};

using SerialDeviceState = std::variant<SerialDeviceLoading, SerialDeviceEmpty, SerialDeviceSuccess,
                                       SerialDeviceConnected, SerialDeviceDisconnected, SerialDeviceError>;

QString toString(const SerialDeviceState& state);

// Getters every screen reads.
bool isConnected(const SerialDeviceState& state);
SerialDevicePtr currentDevice(const SerialDeviceState& state);
// A ZOZ: serial number starting "ZOZ" or product 0xE4C1, and not starting "DAV".
bool isZOZ(const SerialDeviceState& state);
// An I/O CAN unit: serial number starting "DAV" or product 0xEEF0, and not starting "ZOZ".
bool isIOCan(const SerialDeviceState& state);

}  // namespace oskro
