#pragma once

#include "model/io_device.h"

namespace oskro {

// One of the unit's own system channels (battery voltage, ...). The channel's index
// is the device's pin; there is no configuration message.
class SystemInput : public IDevice {
 public:
  SystemInput();

  QString deviceTypeName() const override;
  // The text of the selected channel; empty when the index lies outside the list.
  QString defaultItemName() const override;
  // Always the default name: a stored name is kept but never shown.
  QString itemName() const override { return defaultItemName(); }
  int inputType() const override { return input_type::system; }
  // The channel index, which must be set.
  qint64 getPin() const override;
  void setPin(qint64 pin) override;
  QByteArray serializeConfig() const override { return {}; }
  void deserializeConfig(const QByteArray&) override {}

  // The channel texts by index; index 0 is no channel.
  static const QStringList& channelTexts();

  DeviceParameter* parameter;
  DeviceParameter* pin;
};

}  // namespace oskro
