/*
 * Builds and walks the settings tree of a device. A node owns the children it creates and only
 * refers to the ones it links. Both kinds of append count as a modification, which the two walks
 * check after each child and stop with ConcurrentModificationError when a callback changed the
 * node's child list. Every store of a value goes through the one setValue that publishes it.
 */
#include "model/device_parameter.h"

#include "model/controllers/io_map_widget.h"
#include "model/io_device.h"
#include "model/parameter_hints.h"

namespace oskro {

DeviceParameter::DeviceParameter(IODevice* device, ParameterKind kind, QString name, ParameterOptions options)
    : device_(device),
      name_(std::move(name)),
      tag_(options.tag),
      value_(std::move(options.value)),
      kind_(kind),
      isPin_(options.isPin),
      intMinValue_(options.intMinValue),
      intMaxValue_(options.intMaxValue),
      intBase_(options.intBase),
      doubleMinValue_(options.doubleMinValue),
      doubleMaxValue_(options.doubleMaxValue),
      doubleScaling_(options.doubleScaling),
      prefix_(std::move(options.parameterPrefix)),
      suffix_(std::move(options.parameterSuffix)),
      values_(std::move(options.parameterValues)),
      changes_(*this) {}

// The body runs before the members are destroyed, so the node is still whole when its hints are
// forgotten. Its owned children go afterwards, with children_.
DeviceParameter::~DeviceParameter() { forgetParameterHints(this); }

namespace {

// Room a node makes for its children at the first one: most nodes with children have
// a handful, which then cost one allocation instead of one per doubling.
constexpr size_t kFirstChildren = 8;

}  // namespace

DeviceParameter* DeviceParameter::addChildParameter(ParameterKind kind, QString name, ParameterOptions options) {
  // Reserving only at the first child leaves childless nodes without an allocation.
  if (children_.empty()) children_.reserve(kFirstChildren);
  children_.push_back(ChildPtr(new DeviceParameter(device_, kind, std::move(name), std::move(options))));
  ++modifications_;
  return children_.back().get();
}

void DeviceParameter::linkChildParameter(DeviceParameter* node) {
  if (!node) return;
  // Because owned is false, destroying this node leaves the linked node in place.
  children_.push_back(ChildPtr(node, ChildDeleter{false}));
  ++modifications_;
}

// Stores and publishes even an equal value. The other overloads wrap their argument and end up
// here.
void DeviceParameter::setValue(ParameterValue value) {
  value_ = std::move(value);
  changes_.publish();
}

void DeviceParameter::setValue(IODevice* device) { setValue(ParameterValue{DeviceRef(device)}); }

std::optional<qint64> DeviceParameter::intValue() const {
  if (const auto* v = std::get_if<qint64>(&value_)) return *v;
  return std::nullopt;
}

std::optional<double> DeviceParameter::realValue() const {
  if (const auto* v = std::get_if<double>(&value_)) return *v;
  // A whole number above 2^53 comes back rounded to the nearest double.
  if (const auto* v = std::get_if<qint64>(&value_)) return static_cast<double>(*v);
  return std::nullopt;
}

std::optional<bool> DeviceParameter::flagValue() const {
  if (const auto* v = std::get_if<bool>(&value_)) return *v;
  return std::nullopt;
}

std::optional<QString> DeviceParameter::textValue() const {
  if (const auto* v = std::get_if<QString>(&value_)) return *v;
  return std::nullopt;
}

std::optional<EnumMember> DeviceParameter::enumValue() const {
  if (const auto* v = std::get_if<EnumMember>(&value_)) return *v;
  return std::nullopt;
}

IODevice* DeviceParameter::deviceValue() const {
  if (const auto* v = std::get_if<DeviceRef>(&value_)) return v->data();
  return nullptr;
}

DeviceRefList DeviceParameter::deviceListValue() const {
  if (const auto* v = std::get_if<DeviceRefList>(&value_)) return *v;
  return {};
}

IoMapWidget* DeviceParameter::mapEditorValue() const {
  if (const auto* v = std::get_if<MapEditorRef>(&value_)) return v->data();
  return nullptr;
}

DeviceParameter* DeviceParameter::findFirstDeviceParameter(const Predicate& predicate) {
  if (predicate(*this)) return this;
  // The count is taken after the predicate ran on this node, so children the predicate adds to
  // this node are still searched. Only a change to this node's children during a child's search
  // throws.
  const quint64 before = modifications_;
  for (size_t i = 0; i < children_.size(); ++i) {
    DeviceParameter* found = children_[i]->findFirstDeviceParameter(predicate);
    // Only this node's own count is compared. A change deeper down is caught at the level whose
    // children changed, and the error then passes up.
    if (modifications_ != before) throw ConcurrentModificationError();
    if (found) return found;
  }
  return nullptr;
}

void DeviceParameter::forEachNode(const std::function<void(DeviceParameter&)>& fn) {
  fn(*this);
  // As in the search, fn may change the children of the node it was given, and the walk then goes
  // through the new list.
  const quint64 before = modifications_;
  for (size_t i = 0; i < children_.size(); ++i) {
    children_[i]->forEachNode(fn);
    if (modifications_ != before) throw ConcurrentModificationError();
  }
}

QString DeviceParameter::toString() const { return name_ + QStringLiteral(": ") + valueToString(value_); }

}  // namespace oskro
