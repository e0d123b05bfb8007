/*
 * Gives a router device two network pickers, source and destination, under one root parameter and
 * converts them to and from CanbusRouterConfig. Writing stores each picked network's numeric CAN
 * ID, and reading looks each stored ID up in the model the router was created with.
 */
#include "model/kinds/canbus_router.h"

#include "config_canbus.pb.h"
#include "model/conversions.h"
#include "model/io_device_model.h"
#include "model/kinds/kind_support.h"

namespace oskro {
namespace {

// The ID of the network a picker points to. It is 0 when nothing is picked or the network has no
// ID, so an empty picker is written as 0.
qint64 networkId(const DeviceParameter* node) {
  const IODevice* network = node->deviceValue();
  return network ? network->canbusNetworkId().value_or(0) : 0;
}

}  // namespace

CanbusRouter::CanbusRouter(const IODeviceModel& m) : model(m) {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Canbus Router"));
  canbusSourceId = parameter->addChildParameter(ParameterKind::canbusNetwork, QStringLiteral("CAN source ID"));
  canbusDestinationId =
      parameter->addChildParameter(ParameterKind::canbusNetwork, QStringLiteral("CAN destination ID"));
}

QString CanbusRouter::deviceTypeName() const { return QStringLiteral("Canbus Router"); }

QByteArray CanbusRouter::serializeConfig() const {
  using conversion::toInt32;
  config::CanbusRouterConfig message;
  message.set_sourcecanbusid(toInt32(networkId(canbusSourceId), "sourceCanbusId"));
  message.set_destinationcanbusid(toInt32(networkId(canbusDestinationId), "destinationCanbusId"));
  return kind_support::toBytes(message);
}

void CanbusRouter::deserializeConfig(const QByteArray& bytes) {
  config::CanbusRouterConfig message;
  kind_support::parse(message, bytes, *this);
  canbusSourceId->setValue(model.canbusNetworkById(message.sourcecanbusid()));
  canbusDestinationId->setValue(model.canbusNetworkById(message.destinationcanbusid()));
}

}  // namespace oskro
