/*
 * Implements the choice list of enumeration parameters as a linear list of value/label pairs, and
 * the controller parameter node. The node passes its kind and options on to ParameterNode and
 * itself keeps its controller, parent and choices.
 */
#include "model/controllers/controller_parameters.h"

#include "model/kinds/splitter_output.h"

namespace oskro {

void ParameterChoices::set(qint64 value, const QString& label) {
  // A linear search keeps the order of first appearance; a repeated value overwrites its label
  // instead of adding an entry.
  for (auto& entry : entries_) {
    if (entry.first == value) {
      entry.second = label;
      return;
    }
  }
  entries_.append({value, label});
}

QStringList ParameterChoices::labels() const {
  QStringList result;
  for (const auto& entry : entries_) result << entry.second;
  return result;
}

std::optional<QString> ParameterChoices::label(qint64 value) const {
  for (const auto& entry : entries_)
    if (entry.first == value) return entry.second;
  return std::nullopt;
}

ControllerParameters::ControllerParameters(JsonController* controller, QString name, ControllerParameterOptions options,
                                           ControllerParameters* parent)
    : ParameterNode(*this, std::move(name), options.parameterType, options),
      controller_(controller),
      parent_(parent),
      choices_(std::move(options.parameterValues)) {}

ControllerParameters::~ControllerParameters() = default;

ControllerParameters* ControllerParameters::addChild(QString name, ControllerParameterOptions options) {
  return appendChild(std::make_unique<ControllerParameters>(controller_, std::move(name), std::move(options), this));
}

// Null when deviceValue gives null or a device that is not a SplitterOutput.
SplitterOutput* ControllerParameters::splitterValue() const { return dynamic_cast<SplitterOutput*>(deviceValue()); }

QString ControllerParameters::toString() const {
  return QStringLiteral("ControllerParameters(") + name() + QLatin1Char('=') + valueToString(value()) +
         QLatin1Char(')');
}

}  // namespace oskro
