/*
 * Renders each connection state as text and derives the shared getters from one rule. Only a
 * connected state's device or an error state's selection counts as the current device. So the
 * loading, empty, success and disconnected states give false or null from every getter. The two
 * unit-family tests combine the serial prefix with the product id, and at most one of them is true
 * for any device.
 */
#include "link/discovery/serial_device_state.h"

namespace oskro {

namespace {
// A null pointer prints as "null", so the disconnected and error texts never dereference it.
QString deviceText(const SerialDevicePtr& device) { return device ? device->toString() : QStringLiteral("null"); }

// The device the getters look at: the connected one, or the error's selection.
SerialDevicePtr subject(const SerialDeviceState& state) {
  if (auto* c = std::get_if<SerialDeviceConnected>(&state)) return c->device;
  if (auto* e = std::get_if<SerialDeviceError>(&state)) return e->selected;
  return nullptr;
}
}  // namespace

QString SerialDeviceSuccess::toString() const {
  return "SerialDeviceState.avaialableDevices(devices: " + oskro::toString(devices) + ")";
}

QString SerialDeviceConnected::toString() const {
  return "SerialDeviceState.connected(device: " + deviceText(device) + ", devices: " + oskro::toString(devices) +
         ")";
}

QString SerialDeviceDisconnected::toString() const {
  return "SerialDeviceState.disconnected(devices: " + oskro::toString(devices) +
         ", lastDevice: " + deviceText(lastDevice) + ")";
}

QString SerialDeviceError::toString() const {
  return "SerialDeviceState.error(devices: " + oskro::toString(devices) + ", selected: " + deviceText(selected) +
         ", message: " + message + ")";
}

QString toString(const SerialDeviceState& state) {
  return std::visit([](const auto& s) { return s.toString(); }, state);
}

// True for a connected state, and for an error state only when it carries a selection.
bool isConnected(const SerialDeviceState& state) { return subject(state) != nullptr; }

SerialDevicePtr currentDevice(const SerialDeviceState& state) { return subject(state); }

bool isZOZ(const SerialDeviceState& state) {
  const auto device = subject(state);
  if (!device) return false;
  const QString& serial = device->serialNumber;
  // A "DAV" prefix rules a device out even with product 0xE4C1. A serial starting "ZOZ" with
  // product 0xEEF0 passes here and fails isIOCan, whose "ZOZ" exclusion mirrors this test.
  return (serial.startsWith("ZOZ") || device->productId == 0xE4C1) && !serial.startsWith("DAV");
}

bool isIOCan(const SerialDeviceState& state) {
  const auto device = subject(state);
  if (!device) return false;
  const QString& serial = device->serialNumber;
  return (serial.startsWith("DAV") || device->productId == 0xEEF0) && !serial.startsWith("ZOZ");
}

}  // namespace oskro
