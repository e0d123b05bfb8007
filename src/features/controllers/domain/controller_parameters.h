#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/change_stream.h"
#include "features/home/domain/device_parameter.h"
#include "features/home/domain/parameter_value.h"

namespace oskro {

class JsonController;
class SplitterOutput;

// The choices of an enumeration parameter: stored value -> label, in the order in
// which the values were first given; a later label for the same value replaces the
// earlier one in place.
class ParameterChoices {
 public:
  void set(qint64 value, const QString& label);
  bool isEmpty() const { return entries_.isEmpty(); }
  int size() const { return static_cast<int>(entries_.size()); }
  const QList<QPair<qint64, QString>>& entries() const { return entries_; }
  // The labels in order (what a value list shows).
  QStringList labels() const;
  std::optional<QString> label(qint64 value) const;

  bool operator==(const ParameterChoices&) const = default;

 private:
  QList<QPair<qint64, QString>> entries_;
};

// Everything of a controller parameter but its owner, name and parent, with the
// defaults a node gets when the description does not give them.
struct ControllerParameterOptions {
  int tag = -1;
  ParameterValue value = {};
  ParameterKind parameterType = ParameterKind::untyped;
  qint64 intMinValue = kParameterIntMin;
  qint64 intMaxValue = kParameterIntMax;
  int intBase = 10;
  double doubleMinValue = kParameterDoubleMin;
  double doubleMaxValue = kParameterDoubleMax;
  double doubleScaling = 1.0;
  QString parameterPrefix{};
  QString parameterSuffix{};
  ParameterChoices parameterValues{};
};

// One node of a controller's parameter tree, the twin of DeviceParameter. Nodes
// built from a controller description are untyped; the effective kind is
// parameterType (integer, real, flag, text, input, output, splitter output).
class ControllerParameters {
 public:
  using Listener = ChangeStream<ControllerParameters>::Listener;
  using Subscription = ChangeStream<ControllerParameters>::Subscription;


  ControllerParameters(JsonController* controller, QString name, ControllerParameterOptions options = {},
                       ControllerParameters* parent = nullptr);
  ControllerParameters(const ControllerParameters&) = delete;
  ControllerParameters& operator=(const ControllerParameters&) = delete;
  ~ControllerParameters();

  // Creates a node with this node as parent and appends it to the children.
  ControllerParameters* addChild(QString name, ControllerParameterOptions options = {});

  JsonController* controller() const { return controller_; }
  const QString& name() const { return name_; }
  // Field number of the value in the controller's bytes; -1 or 0: not stored.
  int tag() const { return tag_; }
  ControllerParameters* parent() const { return parent_; }
  const std::vector<std::unique_ptr<ControllerParameters>>& children() const { return children_; }
  ParameterKind parameterType() const { return kind_; }
  qint64 intMinValue() const { return intMinValue_; }
  qint64 intMaxValue() const { return intMaxValue_; }
  int intBase() const { return intBase_; }
  double doubleMinValue() const { return doubleMinValue_; }
  double doubleMaxValue() const { return doubleMaxValue_; }
  double doubleScaling() const { return doubleScaling_; }
  const QString& parameterPrefix() const { return prefix_; }
  const QString& parameterSuffix() const { return suffix_; }
  const ParameterChoices& parameterValues() const { return choices_; }

  const ParameterValue& value() const { return value_; }
  bool hasValue() const { return oskro::hasValue(value_); }
  // Stores the value and publishes the node on its change stream; returns the value.
  // Nothing is checked.
  const ParameterValue& setValue(ParameterValue value);
  IODevice* deviceValue() const;
  SplitterOutput* splitterValue() const;

  Subscription listen(QObject* context, Listener fn) { return changes_.listen(context, std::move(fn)); }
  void cancel(Subscription id) { changes_.cancel(id); }
  // Expires when this node is destroyed.
  std::weak_ptr<const void> lifetime() const { return changes_.lifetime(); }

  // "ControllerParameters(" + name + "=" + value + ")"
  QString toString() const;

 private:
  JsonController* controller_;
  QString name_;
  int tag_;
  ParameterValue value_;
  ControllerParameters* parent_;
  std::vector<std::unique_ptr<ControllerParameters>> children_;
  ParameterKind kind_;
  qint64 intMinValue_;
  qint64 intMaxValue_;
  int intBase_;
  double doubleMinValue_;
  double doubleMaxValue_;
  double doubleScaling_;
  QString prefix_;
  QString suffix_;
  ParameterChoices choices_;
  ChangeStream<ControllerParameters> changes_;
};

}  // namespace oskro
