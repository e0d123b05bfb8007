/*
 * Lists serial ports through libserialport and makes handles by name. Each listed port is copied
 * into a temporary LibSerialPort that reads its identity and frees the copy when it leaves scope,
 * and the list is freed after the loop.
 */
#include "core/serial/serial_port_enumerator.h"

#include <libserialport.h>

#include "core/serial/lib_serial_port.h"

namespace oskro {

std::vector<SerialPortInfo> LibSerialPortEnumerator::list() {
  std::vector<SerialPortInfo> result;
  sp_port** ports = nullptr;
  if (sp_list_ports(&ports) != SP_OK || !ports) return result;
  for (int i = 0; ports[i]; ++i) {
    sp_port* copy = nullptr;
    // A port whose copy fails is skipped; the rest are still listed.
    if (sp_copy_port(ports[i], &copy) != SP_OK || !copy) continue;
    LibSerialPort port(copy);  // reads the description; the port is never opened
    result.push_back({port.name(), port.description(), port.usbVendorId(), port.usbProductId(),
                      port.usbSerialNumber(), port.usbProduct(), port.usbManufacturer()});
  }
  sp_free_port_list(ports);
  return result;
}

std::shared_ptr<SerialPort> LibSerialPortEnumerator::makePort(const QString& name) {
  return LibSerialPort::byName(name);
}

}  // namespace oskro
