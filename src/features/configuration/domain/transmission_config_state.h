#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "core/storage/database_models.h"
#include "core/utils/insertion_ordered_map.h"

namespace oskro {

class ControllerParameters;

// A controller parameter that a pin is bound to. The parameter belongs to its controller,
// which a later edit may destroy; the binding then still knows the parameter's name and
// its group's name (all the configure flow and the screen need of it), and node() turns
// null instead of dangling. Two bindings are equal when they name the same parameter node.
class ParameterBinding {
 public:
  ParameterBinding() = default;
  explicit ParameterBinding(ControllerParameters* node);

  // The parameter, or null once its controller is gone.
  ControllerParameters* node() const;
  const QString& name() const { return name_; }
  // The name of the parameter's parent; empty for a parameter without one.
  const QString& parentName() const { return parentName_; }
  // "(" parent name ") - " name: the key of a parameter across two controllers of one type.
  QString key() const;

  bool operator==(const ParameterBinding& other) const { return node_ == other.node_; }

 private:
  ControllerParameters* node_ = nullptr;
  std::weak_ptr<const void> alive_;
  QString name_;
  QString parentName_;
};

// Pin ordinal (the row of the pin in the screen's list of its kind) to the bound parameter,
// in insertion order.
using PinBindings = InsertionOrderedMap<int, ParameterBinding>;

// The transmission setup of the loaded configuration, as the device configuration screen
// shows and edits it. A preset or controller type of -1 means none ("Not Assigned").
struct TransmissionConfigState {
  bool loading = true;
  bool isConfiguring = false;
  int transmissionProtocol = -1;
  QString transmissionCan = QStringLiteral("CAN 1");
  QList<int> transmissionProtocols;
  int ecuProtocol = -1;
  QString ecuCan = QStringLiteral("CAN 1");
  int shifterProtocol = -1;
  QString shifterCan = QStringLiteral("CAN 1");
  QString driveMode = QStringLiteral("Comfort");
  double wheelSize = 1800.0;
  double diffRatio = 3.5;
  int selectedTabIndex = 0;
  QList<PresetItem> transmissions;
  QList<PresetItem> ecus;
  QList<PresetItem> shifters;
  QList<PresetItem> controllers;
  PinBindings analogInputBindings;
  PinBindings digitalInputBindings;
  PinBindings digitalOutputBindings;

  // Maps compare entry by entry by key, whatever their order; lists in order.
  bool operator==(const TransmissionConfigState& other) const;

  // "TransmissionConfigState(loading: true, isConfiguring: false, ...)".
  QString toString() const;

  // A copy with the given fields replaced: state.copyWith([](auto& s) { s.wheelSize = 600; }).
  template <class Edit>
  TransmissionConfigState copyWith(Edit&& edit) const {
    TransmissionConfigState next = *this;
    edit(next);
    return next;
  }
};

// Whether two binding maps hold the same entries, whatever their order.
bool sameBindings(const PinBindings& a, const PinBindings& b);

}  // namespace oskro
