#pragma once

#include <QString>
#include <vector>

#include "model/log/data_logger_data_model.h"
#include "model/device_type.h"

namespace oskro {

// One requested logger channel: the unit's channel id and the display name written into the
// device log file header and matched by DeviceLiveDataResponseModel::fromPacket.
struct DeviceLiveDataRequestModel {
  int channelId = 0;
  QString name;
};

using DeviceLiveDataChannels = std::vector<DeviceLiveDataRequestModel>;

// A value the transmission views and the adaptation procedures bind to a logger channel.
struct CaptureItem {
  QString name;
  DeviceType deviceType;
};

// The fifteen captures, in their fixed order.
const std::vector<CaptureItem>& listOfRequiredCapture();

// The named transmission values of one packet.
struct DeviceLiveDataResponseModel {
  int torque = 0;
  int gear = 0;
  int mode = 0;
  int temp = 0;
  int takeup = 0;
  int clutchA = 0;
  int clutchB = 0;
  int adaptation = 0;
  int speed = 0;
  bool brake = false;
  int clutchByWire = 0;
  int pedal = 0;
  int adaptationGear = 0;
  int rpm = 0;

  // Each field from the first channel whose name matches the field's channel name in any letter
  // case: the packet's value for that channel id, else the value at the channel's position,
  // else 0. A field without a matching channel is 0.
  static DeviceLiveDataResponseModel fromPacket(const DataLoggerDataModel& packet,
                                                const DeviceLiveDataChannels& channels);

  // For diagnostics.
  QString toString() const;
};

}  // namespace oskro
