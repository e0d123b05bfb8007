/*
 * Builds the parameter tree of one CAN interface and converts it to and from the Canbus message.
 * Unlike the analog kinds, serialization does not fail on a missing value: a missing integer
 * becomes 0 and a missing flag false. Baud rates are held in the tree as kbit/s, and
 * deserialization divides the message's rates by 1000 to get them back.
 */
#include "model/kinds/canbus_network.h"

#include "config_canbus.pb.h"
#include "model/conversions.h"
#include "model/kinds/canbus_support.h"
#include "model/kinds/kind_support.h"
#include "model/parameter_hints.h"

namespace oskro {

CanbusNetwork::CanbusNetwork() {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Canbus network"));
  // The CAN ID starts at 1 and is the number getPin and setPin work on, and the one
  // canbusNetworkId reports.
  canbusId = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("CAN ID"),
                                          {.value = qint64{1}, .isPin = true});
  termination = parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Termination"), {.value = false});
  // The default 500 is a kbit/s value. The four texts are the usual rates offered in the list.
  baudrate = parameter->addChildParameter(
      ParameterKind::integer, QStringLiteral("Baudrate"),
      {.value = qint64{500},
       .parameterPrefix = QStringLiteral("kbps"),
       .parameterValues = {QStringLiteral("100"), QStringLiteral("125"), QStringLiteral("500"), QStringLiteral("1000")}});
  // The node holds kbit/s; its list offers those numbers.
  setParameterHints(baudrate, {.choicesAreNumbers = true});
  enableFD = parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Enable CAN-FD"), {.value = false});
  // The FD rate has no list and no bounds; its default is 1000 kbit/s.
  fdBaudrate =
      parameter->addChildParameter(ParameterKind::integer, QStringLiteral("FD Baudrate"), {.value = qint64{1000}});
}

QString CanbusNetwork::deviceTypeName() const { return QStringLiteral("Canbus Network"); }

QString CanbusNetwork::defaultItemName() const { return QStringLiteral("CAN %1").arg(getPin()); }

// A missing CAN ID gives 0 here, not -1 as the analog kinds return.
qint64 CanbusNetwork::getPin() const { return canbusId->intValue().value_or(0); }

void CanbusNetwork::setPin(qint64 pin) { canbusId->setValue(pin); }

QByteArray CanbusNetwork::serializeConfig() const {
  using conversion::toInt32;
  config::Canbus message;
  message.set_canbusid(toInt32(canbusId->intValue().value_or(0), "canbusId"));
  message.set_enabletermination(termination->flagValue().value_or(false));
  // The kbit/s value goes through kiloToUnits before the 32-bit check. The label names the field
  // in both helpers.
  message.set_baudrate(toInt32(can_support::kiloToUnits(baudrate->intValue().value_or(0), "baudrate"), "baudrate"));
  message.set_fdenable(enableFD->flagValue().value_or(false));
  message.set_fdbaudrate(
      toInt32(can_support::kiloToUnits(fdBaudrate->intValue().value_or(0), "fdBaudrate"), "fdBaudrate"));
  return kind_support::toBytes(message);
}

void CanbusNetwork::deserializeConfig(const QByteArray& bytes) {
  config::Canbus message;
  kind_support::parse(message, bytes, *this);
  canbusId->setValue(qint64{message.canbusid()});
  termination->setValue(message.enabletermination());
  // Integer division truncates. A stored 83333 reads back as 83, so a rate that is not a multiple
  // of 1000 loses its remainder.
  baudrate->setValue(qint64{message.baudrate() / 1000});
  enableFD->setValue(message.fdenable());
  fdBaudrate->setValue(qint64{message.fdbaudrate() / 1000});
}

}  // namespace oskro
