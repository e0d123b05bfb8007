/*
 * Bundles CAN signal inputs that were imported together under one named root node. The group owns
 * the inputs and links each input's own parameter node under its root. Pin, listing and detaching
 * are forwarded to the inputs.
 */
#include "model/kinds/canx_input_group.h"

namespace oskro {

CanxInputGroup::CanxInputGroup(const QString& name, std::vector<std::unique_ptr<CanbusSignalInput>> inputs)
    : inputs_(std::move(inputs)) {
  auto* root = makeRootParameter(ParameterKind::nothing, name);
  for (const auto& input : inputs_) root->linkChildParameter(input->deviceParameter());
}

// The linked nodes belong to the inputs, which go first; the root only forgets them.
CanxInputGroup::~CanxInputGroup() = default;

QString CanxInputGroup::deviceTypeName() const { return QStringLiteral("CANX Input Group"); }

QString CanxInputGroup::defaultItemName() const { return deviceParameter()->name(); }

// The group reports the first input's pin, so a group whose first input is on network 2 gives 2,
// and an empty group gives 0.
qint64 CanxInputGroup::getPin() const { return inputs_.empty() ? 0 : inputs_.front()->getPin(); }

std::vector<IDevice*> CanxInputGroup::groupedInputs() const {
  std::vector<IDevice*> result;
  result.reserve(inputs_.size());
  for (const auto& input : inputs_) result.push_back(input.get());
  return result;
}

void CanxInputGroup::detach() {
  for (const auto& input : inputs_) input->detach();
}

}  // namespace oskro
