#pragma once

#include <memory>
#include <vector>

#include "model/kinds/canbus_signal_input.h"

namespace oskro {

// CAN signal inputs imported together from a CANX file, listed as one entry among
// the inputs. The group lives in the loaded configuration only: the model lists its
// inputs in its place, so they are written as separate signal inputs.
class CanxInputGroup : public IODevice {
 public:
  CanxInputGroup(const QString& name, std::vector<std::unique_ptr<CanbusSignalInput>> inputs);
  ~CanxInputGroup() override;

  DeviceType deviceType() const override { return DeviceType::input; }
  QString deviceTypeName() const override;
  // The group name.
  QString defaultItemName() const override;
  // The pin (network) of the first input; 0 without inputs.
  qint64 getPin() const override;
  QByteArray serializeConfig() const override { return {}; }
  void deserializeConfig(const QByteArray&) override {}

  bool isInputGroup() const override { return true; }
  std::vector<IDevice*> groupedInputs() const override;
  // Takes every input out of its frame table.
  void detach() override;

  const std::vector<std::unique_ptr<CanbusSignalInput>>& inputs() const { return inputs_; }

 private:
  std::vector<std::unique_ptr<CanbusSignalInput>> inputs_;
};

}  // namespace oskro
