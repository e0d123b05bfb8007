/*
 * Implements pin bindings to controller parameters, and the equality and text form of the
 * transmission setup state. A ParameterBinding copies the parameter's name and its parent's name
 * when it is built, and holds a weak reference to the parameter's lifetime token. That lets node()
 * report null once the parameter is gone, while name() and key() keep working. State equality
 * compares the plain fields and lists directly and the three binding maps through sameBindings.
 * toString renders every field, and prints a binding whose parameter is gone by its stored name.
 */
#include "features/configuration/domain/transmission_config_state.h"

#include <QStringList>

#include "model/controllers/controller_parameters.h"
#include "model/parameter_value.h"

namespace oskro {

// The names are captured here because a destroyed parameter can no longer be read. A null node
// gets an empty weak reference, which counts as expired, so node() returns null for it as well.
ParameterBinding::ParameterBinding(ControllerParameters* node)
    : node_(node),
      alive_(node ? node->lifetime() : std::weak_ptr<const void>{}),
      name_(node ? node->name() : QString()),
      parentName_(node && node->parent() ? node->parent()->name() : QString()) {}

// The raw pointer alone may dangle after the owning controller is destroyed. The expired lifetime
// token is what tells the two cases apart.
ControllerParameters* ParameterBinding::node() const { return node_ && !alive_.expired() ? node_ : nullptr; }

// Built only from the captured names, so it works after node() turns null. For example, parent
// "Gear" and name "Ratio" give "(Gear) - Ratio". A parameter without a parent gives "() - Ratio".
QString ParameterBinding::key() const { return QStringLiteral("(") + parentName_ + QStringLiteral(") - ") + name_; }

// Equal sizes, plus each pin of a found in b with an equal binding, means both maps hold the same
// entries in any order; this relies on each pin being a single key per map. Bindings are equal
// when they point to the same node, not when their names match.
bool sameBindings(const PinBindings& a, const PinBindings& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [pin, binding] : a) {
    const ParameterBinding* other = b.find(pin);
    if (!other || !(*other == binding)) return false;
  }
  return true;
}

// The binding maps go through sameBindings, so two states whose maps hold the same pins inserted
// in a different order still compare equal. The preset lists compare in order.
bool TransmissionConfigState::operator==(const TransmissionConfigState& o) const {
  return loading == o.loading && isConfiguring == o.isConfiguring && transmissionProtocol == o.transmissionProtocol &&
         transmissionCan == o.transmissionCan && transmissionProtocols == o.transmissionProtocols &&
         ecuProtocol == o.ecuProtocol && ecuCan == o.ecuCan && shifterProtocol == o.shifterProtocol &&
         shifterCan == o.shifterCan && driveMode == o.driveMode && wheelSize == o.wheelSize &&
         diffRatio == o.diffRatio && selectedTabIndex == o.selectedTabIndex && transmissions == o.transmissions &&
         ecus == o.ecus && shifters == o.shifters && controllers == o.controllers &&
         sameBindings(analogInputBindings, o.analogInputBindings) &&
         sameBindings(digitalInputBindings, o.digitalInputBindings) &&
         sameBindings(digitalOutputBindings, o.digitalOutputBindings);
}

namespace {
QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Lists print as "[a, b]", using each PresetItem's own toString.
QString items(const QList<PresetItem>& list) {
  QStringList out;
  for (const PresetItem& item : list) out << item.toString();
  return QStringLiteral("[") + out.join(QStringLiteral(", ")) + QStringLiteral("]");
}

QString ints(const QList<int>& list) {
  QStringList out;
  for (int v : list) out << QString::number(v);
  return QStringLiteral("[") + out.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// A binding whose parameter is gone is printed from its stored name instead of being dereferenced.
// For example, pin 3 bound to a destroyed "Ratio" prints "3: ControllerParameters(Ratio)".
QString bindings(const PinBindings& map) {
  QStringList out;
  for (const auto& [pin, binding] : map) {
    const ControllerParameters* node = binding.node();
    out << QString::number(pin) + QStringLiteral(": ") +
               (node ? node->toString() : QStringLiteral("ControllerParameters(") + binding.name() + QStringLiteral(")"));
  }
  return QStringLiteral("{") + out.join(QStringLiteral(", ")) + QStringLiteral("}");
}
}  // namespace

// The doubles go through realToString, not QString::number, so wheelSize and diffRatio print in
// that helper's format.
QString TransmissionConfigState::toString() const {
  return QStringLiteral("TransmissionConfigState(loading: ") + flag(loading) + QStringLiteral(", isConfiguring: ") +
         flag(isConfiguring) + QStringLiteral(", transmissionProtocol: ") + QString::number(transmissionProtocol) +
         QStringLiteral(", transmissionCan: ") + transmissionCan + QStringLiteral(", transmissionProtocols: ") +
         ints(transmissionProtocols) + QStringLiteral(", ecuProtocol: ") + QString::number(ecuProtocol) +
         QStringLiteral(", ecuCan: ") + ecuCan + QStringLiteral(", shifterProtocol: ") +
         QString::number(shifterProtocol) + QStringLiteral(", shifterCan: ") + shifterCan +
         QStringLiteral(", driveMode: ") + driveMode + QStringLiteral(", wheelSize: ") + realToString(wheelSize) +
         QStringLiteral(", diffRatio: ") + realToString(diffRatio) + QStringLiteral(", selectedTabIndex: ") +
         QString::number(selectedTabIndex) + QStringLiteral(", transmissions: ") + items(transmissions) +
         QStringLiteral(", ecus: ") + items(ecus) + QStringLiteral(", shifters: ") + items(shifters) +
         QStringLiteral(", controllers: ") + items(controllers) + QStringLiteral(", analogInputBindings: ") +
         bindings(analogInputBindings) + QStringLiteral(", digitalInputBindings: ") + bindings(digitalInputBindings) +
         QStringLiteral(", digitalOutputBindings: ") + bindings(digitalOutputBindings) + QStringLiteral(")");
}

}  // namespace oskro
