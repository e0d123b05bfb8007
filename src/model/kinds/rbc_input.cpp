/*
 * Holds four input slots whose referenced devices are written, in slot order, to
 * RbcInputConfigData's id list. Serializing walks the slots, remembers the first empty one, and
 * fails when a filled slot follows it. Deserializing clears references_ and queues up to four ids
 * for resolveReferences to bind.
 */
#include "model/kinds/rbc_input.h"

#include "config_inputs.pb.h"
#include "model/conversions.h"
#include "model/io_device_model.h"

namespace oskro {

RbcInput::RbcInput(const IODeviceModel& model) : model(&model), references_(model) {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("RBC Input"));
  // Slots are numbered from 1, so index 0 becomes "Input 1".
  for (size_t i = 0; i < inputs.size(); ++i)
    inputs[i] = parameter->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Input %1").arg(i + 1));
}

QString RbcInput::deviceTypeName() const { return QStringLiteral("Reverse binary code Input"); }

QString RbcInput::defaultItemName() const { return QStringLiteral("RBC Input"); }

QByteArray RbcInput::serializeConfig() const {
  config::RbcInputConfigData message;
  const DeviceParameter* firstEmpty = nullptr;
  for (const DeviceParameter* slot : inputs) {
    const auto id = kind_support::referenceId(*model, slot);
    if (!id) {
      if (!firstEmpty) firstEmpty = slot;
      continue;
    }
    // For example, with slots 1 and 3 filled and slot 2 empty, the loop reaches slot 3 with
    // firstEmpty set to slot 2 and throws, naming both slots.
    if (firstEmpty)
      throw DeviceConfigError(
          QStringLiteral("%1 \"%2\": \"%3\" has no input while \"%4\" has one; the inputs must fill the slots "
                         "from \"Input 1\" on")
              .arg(deviceTypeName(), itemName(), firstEmpty->name(), slot->name())
              .toStdString());
    message.add_inputids(conversion::toUInt32(*id, "inputIds"));
  }
  return kind_support::toBytes(message);
}

void RbcInput::deserializeConfig(const QByteArray& bytes) {
  config::RbcInputConfigData message;
  kind_support::parse(message, bytes, *this);
  references_.clear();
  // A list longer than four is cut to four; a list of two ids leaves Input 3 and Input 4
  // untouched.
  const int count = std::min(message.inputids_size(), static_cast<int>(inputs.size()));
  for (int i = 0; i < count; ++i) references_.readInput(inputs[static_cast<size_t>(i)], message.inputids(i));
}

}  // namespace oskro
