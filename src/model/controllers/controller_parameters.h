#pragma once

#include <QList>
#include <QPair>
#include <QStringList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "model/device_parameter.h"
#include "model/parameter_node.h"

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
class ControllerParameters : public ParameterNode<ControllerParameters> {
 public:
  ControllerParameters(JsonController* controller, QString name, ControllerParameterOptions options = {},
                       ControllerParameters* parent = nullptr);
  ~ControllerParameters();

  // Creates a node with this node as parent and appends it to the children.
  ControllerParameters* addChild(QString name, ControllerParameterOptions options = {});

  JsonController* controller() const { return controller_; }
  ControllerParameters* parent() const { return parent_; }
  const ParameterChoices& parameterValues() const { return choices_; }

  // Stores the value and publishes the node on its change stream; returns the value.
  // Nothing is checked.
  const ParameterValue& setValue(ParameterValue value) {
    storeValue(std::move(value));
    return this->value();
  }
  SplitterOutput* splitterValue() const;

  // "ControllerParameters(" + name + "=" + value + ")"
  QString toString() const;

 private:
  JsonController* controller_;
  ControllerParameters* parent_;
  ParameterChoices choices_;
};

}  // namespace oskro
