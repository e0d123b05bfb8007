#pragma once

#include <array>

#include "model/io_device.h"
#include "model/kinds/kind_support.h"

namespace oskro {

class IODeviceModel;

// The "Reverse binary code Input": up to four inputs, each one bit of a code
// (RbcInputConfigData). The message lists the inputs without their slots, so an
// input's slot is its place in the list.
class RbcInput : public IDevice {
 public:
  explicit RbcInput(const IODeviceModel& model);

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::rbc; }
  // The inputs of Input 1 to Input 4 in order. Empty slots after the last input
  // are left out; an empty slot before a filled one fails the write, since the
  // inputs after it would move to another slot (and bit) when read back.
  QByteArray serializeConfig() const override;
  // The first four numbers go to Input 1 onward; slots beyond the list keep their
  // inputs.
  void deserializeConfig(const QByteArray& bytes) override;
  void resolveReferences() override { references_.resolve(); }

  const IODeviceModel* model;
  DeviceParameter* parameter;
  std::array<DeviceParameter*, 4> inputs;

 private:
  kind_support::ReferenceReader references_;
};

}  // namespace oskro
