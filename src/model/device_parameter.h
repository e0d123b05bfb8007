#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/base/change_stream.h"
#include "model/parameter_value.h"

namespace oskro {

class IODevice;

// Limits shared by device and controller parameters: a signed 32-bit range for
// integers and +-1e11 for reals.
inline constexpr qint64 kParameterIntMin = -2147483648LL;
inline constexpr qint64 kParameterIntMax = 2147483647LL;
inline constexpr double kParameterDoubleMin = -100000000000.0;
inline constexpr double kParameterDoubleMax = 100000000000.0;

// Everything of a node but its device, kind and name; each field has the default a
// node gets when the caller does not give it. Use designated initialisers:
//   {.value = qint64{-1}, .isPin = true, .intMinValue = 1, .intMaxValue = 12}
struct ParameterOptions {
  int tag = -1;
  ParameterValue value = {};
  bool isPin = false;
  qint64 intMinValue = kParameterIntMin;
  qint64 intMaxValue = kParameterIntMax;
  int intBase = 10;
  double doubleMinValue = kParameterDoubleMin;
  double doubleMaxValue = kParameterDoubleMax;
  double doubleScaling = 1.0;
  QString parameterPrefix{};
  QString parameterSuffix{};
  QStringList parameterValues{};
};

// A search predicate added or removed children of a node while that node's
// children were being walked.
class ConcurrentModificationError : public std::logic_error {
 public:
  ConcurrentModificationError()
      : std::logic_error("Concurrent modification during iteration of the parameter tree") {}
};

// One setting of a device: a typed value, display hints for the generic tree editor,
// and its sub-settings. Every store of the value is published on the node's change
// stream, delivered later from the event loop.
class DeviceParameter {
 public:
  using Predicate = std::function<bool(DeviceParameter&)>;
  using Listener = ChangeStream<DeviceParameter>::Listener;
  using Subscription = ChangeStream<DeviceParameter>::Subscription;
  // A child is owned by its parent, except a linked one (see linkChildParameter).
  struct ChildDeleter {
    bool owned = true;
    void operator()(DeviceParameter* node) const {
      if (owned) delete node;
    }
  };
  using ChildPtr = std::unique_ptr<DeviceParameter, ChildDeleter>;

  DeviceParameter(IODevice* device, ParameterKind kind, QString name = {}, ParameterOptions options = {});
  DeviceParameter(const DeviceParameter&) = delete;
  DeviceParameter& operator=(const DeviceParameter&) = delete;
  ~DeviceParameter();

  // Appends a child of the given kind, on this node's device, and returns it.
  DeviceParameter* addChildParameter(ParameterKind kind, QString name, ParameterOptions options = {});
  // Appends a node of another device's tree as a child without taking it over, so
  // that a group of devices shows its members' own settings. The node must outlive
  // this one.
  void linkChildParameter(DeviceParameter* node);

  IODevice* device() const { return device_; }
  const QString& name() const { return name_; }
  int tag() const { return tag_; }
  ParameterKind parameterType() const { return kind_; }
  bool isPin() const { return isPin_; }
  qint64 intMinValue() const { return intMinValue_; }
  qint64 intMaxValue() const { return intMaxValue_; }
  int intBase() const { return intBase_; }
  double doubleMinValue() const { return doubleMinValue_; }
  double doubleMaxValue() const { return doubleMaxValue_; }
  double doubleScaling() const { return doubleScaling_; }
  const QString& parameterPrefix() const { return prefix_; }
  const QString& parameterSuffix() const { return suffix_; }
  const QStringList& parameterValues() const { return values_; }

  const std::vector<ChildPtr>& children() const { return children_; }
  DeviceParameter* child(int index) const { return children_.at(static_cast<size_t>(index)).get(); }
  int childCount() const { return static_cast<int>(children_.size()); }

  // The value. Storing it never checks limits, base or choices and never compares
  // with the old value: every store is published.
  const ParameterValue& value() const { return value_; }
  bool hasValue() const { return oskro::hasValue(value_); }
  void setValue(ParameterValue value);
  void setValue(int value) { setValue(ParameterValue{qint64{value}}); }
  void setValue(qint64 value) { setValue(ParameterValue{value}); }
  void setValue(double value) { setValue(ParameterValue{value}); }
  void setValue(bool value) { setValue(ParameterValue{value}); }
  void setValue(const QString& value) { setValue(ParameterValue{value}); }
  void setValue(const char* value) { setValue(QString::fromUtf8(value)); }
  void setValue(IODevice* device);
  void clearValue() { setValue(ParameterValue{}); }

  // Typed reads; none when the node holds no value of that type (a real read also
  // accepts a whole number).
  std::optional<qint64> intValue() const;
  std::optional<double> realValue() const;
  std::optional<bool> flagValue() const;
  std::optional<QString> textValue() const;
  std::optional<EnumMember> enumValue() const;
  IODevice* deviceValue() const;
  DeviceRefList deviceListValue() const;
  IoMapWidget* mapEditorValue() const;

  // Change stream: fn receives this node after each store, later, from the event loop.
  Subscription listen(QObject* context, Listener fn) { return changes_.listen(context, std::move(fn)); }
  void cancel(Subscription id) { changes_.cancel(id); }
  int listenerCount() const { return changes_.listenerCount(); }
  // Expires when this node is destroyed.
  std::weak_ptr<const void> lifetime() const { return changes_.lifetime(); }

  // Depth-first, pre-order search of this node and its subtree.
  DeviceParameter* findFirstDeviceParameter(const Predicate& predicate);

  // Calls fn for this node and every node below, pre-order.
  void forEachNode(const std::function<void(DeviceParameter&)>& fn);

  // name + ": " + the value's text.
  QString toString() const;

 private:
  IODevice* device_;
  QString name_;
  int tag_;
  ParameterValue value_;
  std::vector<ChildPtr> children_;
  ParameterKind kind_;
  bool isPin_;
  qint64 intMinValue_;
  qint64 intMaxValue_;
  int intBase_;
  double doubleMinValue_;
  double doubleMaxValue_;
  double doubleScaling_;
  QString prefix_;
  QString suffix_;
  QStringList values_;
  quint64 modifications_ = 0;
  ChangeStream<DeviceParameter> changes_;
};

}  // namespace oskro
