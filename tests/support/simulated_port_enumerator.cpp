/*
 * Keeps an in-memory list of serial port descriptions that tests plug and unplug, and makes port
 * handles only for listed names. plugUnit ties a simulated unit's reboot signals to unplug and
 * plug, so the list follows the unit's changing port name and USB ids. Each handle wraps the real
 * libserialport port in an IdentifiedPort that carries the listed identity.
 */
#include "support/simulated_port_enumerator.h"

#include "core/serial/lib_serial_port.h"
#include "support/simulated_unit.h"

namespace oskro::test {

void SimulatedPortEnumerator::plug(const SerialPortInfo& info) {
  // Removing any entry with the same name first keeps names unique; the replacement goes to the
  // end of the list.
  unplug(info.name);
  ports_.push_back(info);
}

void SimulatedPortEnumerator::unplug(const QString& portName) {
  std::erase_if(ports_, [&](const SerialPortInfo& p) { return p.name == portName; });
}

void SimulatedPortEnumerator::plugUnit(SimulatedUnit& unit, SerialPortInfo info) {
  info.name = unit.portName();
  plug(info);
  QObject::connect(&unit, &SimulatedUnit::portVanished, followers_.get(), [this](const QString& name) { unplug(name); });
  QObject::connect(&unit, &SimulatedUnit::portReturned, followers_.get(), [this, info, &unit](const QString& name) mutable {
    info.name = name;
    // A unit that rebooted into its bootloader (or back) comes back under that identity.
    info.vendorId = unit.identity().vendorId;
    info.productId = unit.identity().productId;
    plug(info);
  });
}

std::vector<SerialPortInfo> SimulatedPortEnumerator::list() {
  ++listCalls_;
  return ports_;
}

std::shared_ptr<SerialPort> SimulatedPortEnumerator::makePort(const QString& name) {
  auto it = std::find_if(ports_.begin(), ports_.end(), [&](const SerialPortInfo& p) { return p.name == name; });
  if (it == ports_.end()) throw SerialPortError(("Serial port " + name + " not found").toStdString());
  ++portsMade_;
  auto port = std::make_shared<IdentifiedPort>(LibSerialPort::byName(name), *it);
  port->setFailOpen(failOpen_);
  return port;
}

}  // namespace oskro::test
