/*
 * Turns port listings into SerialDevice records for the supported unit family, keyed on USB vendor
 * and product ids, and answers the framing and picture questions asked about such devices.
 * makeSerialDevice filters and names one port, while supportedDevices applies it to a whole
 * listing and merges entries that share a port name.
 */
#include "link/discovery/serial_device.h"

#include <QStringList>

namespace oskro {

namespace {
constexpr int kMicrochipVendor = 0x04D8;
constexpr int kTexasVendor = 0x0451;

QString optionalText(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }
}  // namespace

QString SerialDevice::toString() const {
  return QStringLiteral(
             "SerialDevice(name: %1, portName: %2, vendorId: %3, productId: %4, manufacturer: %5, "
             "description: %6, product: %7, serialNumber: %8)")
      .arg(name, portName, QString::number(vendorId), QString::number(productId), optionalText(manufacturer),
           description, optionalText(product), serialNumber);
}

SerialDevicePtr makeSerialDevice(const SerialPortInfo& port) {
  const int vid = port.vendorId.value_or(0);
  const int pid = port.productId.value_or(0);
  // A port without ids gets 0 for both and so matches no branch; an empty serial reads "Unknown",
  // e.g. a bootloader port without one is named "Unknown Bootloader".
  const QString serial = port.serialNumber.isEmpty() ? QStringLiteral("Unknown") : port.serialNumber;
  QString name;
  if (vid == kMicrochipVendor && (pid == 0xEEEF || pid == 0xE4C0)) {
    name = serial + " Bootloader";
  } else if (vid == kMicrochipVendor && (pid == 0xEEF0 || (pid >= 0xE4C1 && pid <= 0xE4C3))) {
    name = serial + " Device";
  } else if (vid == kTexasVendor && pid == 0xBEF3) {
    // Only this branch adds the port name, e.g. serial A1 on COM3 gives "A1 TMS COM3".
    name = serial + " TMS " + port.name;
  } else {
    return nullptr;
  }
  auto device = std::make_shared<SerialDevice>();
  device->name = name;
  device->portName = port.name;
  device->vendorId = vid;
  device->productId = pid;
  // An empty manufacturer or product stays unset and prints as null in toString; an empty
  // description falls back to the port name.
  if (!port.manufacturer.isEmpty()) device->manufacturer = port.manufacturer;
  device->description = port.description.isEmpty() ? port.name : port.description;
  if (!port.product.isEmpty()) device->product = port.product;
  device->serialNumber = serial;
  return device;
}

SerialDeviceList supportedDevices(const std::vector<SerialPortInfo>& ports) {
  SerialDeviceList result;
  for (const auto& port : ports) {
    auto device = makeSerialDevice(port);
    if (!device) continue;
    // Linear search over the result so far; e.g. entries X on COM1, Y on COM2, Z on COM1 give [Z,
    // Y].
    auto same = std::find_if(result.begin(), result.end(),
                             [&](const SerialDevicePtr& d) { return d->portName == device->portName; });
    if (same != result.end())
      *same = device;
    else
      result.push_back(device);
  }
  return result;
}

bool usesCobsFraming(std::optional<int> vendorId, std::optional<int> productId) {
  const int vid = vendorId.value_or(0);
  const int pid = productId.value_or(0);
  return (vid == kTexasVendor && pid == 0xBEF3) || (vid == kMicrochipVendor && pid >= 0xE4C0 && pid <= 0xE4C3);
}

QString toString(const SerialDeviceList& devices) {
  QStringList parts;
  for (const auto& d : devices) parts << d->toString();
  return "[" + parts.join(", ") + "]";
}

QString DeviceToPicture::getDevicePhoto(const SerialDevice& device) {
  const QString serial = device.serialNumber.toUpper();
  // Matching is on the upper-cased serial, so lower-case markers count too; a serial with neither
  // marker gets the zoz picture.
  if (serial.contains("ZOZ")) return QStringLiteral("assets/images/devices/zoz.png");
  if (serial.contains("DUV")) return QStringLiteral("assets/images/devices/duv.png");
  return QStringLiteral("assets/images/devices/zoz.png");
}

}  // namespace oskro
