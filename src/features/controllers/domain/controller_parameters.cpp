/*
 * Implements the choice list of enumeration parameters and the nodes of a controller's parameter
 * tree. ParameterChoices keeps value and label pairs in a list that it searches linearly, so
 * entries stay in the order their values first arrived. Each ControllerParameters node owns its
 * children through unique pointers and passes its own controller to each child. It publishes
 * itself on its change stream whenever setValue stores a value.
 */
#include "features/controllers/domain/controller_parameters.h"

#include "features/home/domain/kinds/splitter_output.h"

namespace oskro {

// A repeated value replaces its label without moving. For example, set(1,"a"), set(2,"b"),
// set(1,"c") gives [(1,"c"),(2,"b")].
void ParameterChoices::set(qint64 value, const QString& label) {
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

// Because set keeps values unique, the first match is the only one. An unknown value gives
// nullopt, not an empty label.
std::optional<QString> ParameterChoices::label(qint64 value) const {
  for (const auto& entry : entries_)
    if (entry.first == value) return entry.second;
  return std::nullopt;
}

// changes_ is declared last in the class, so it is built from *this only after every other member
// is initialized.
ControllerParameters::ControllerParameters(JsonController* controller, QString name, ControllerParameterOptions options,
                                           ControllerParameters* parent)
    : controller_(controller),
      name_(std::move(name)),
      tag_(options.tag),
      value_(std::move(options.value)),
      parent_(parent),
      kind_(options.parameterType),
      intMinValue_(options.intMinValue),
      intMaxValue_(options.intMaxValue),
      intBase_(options.intBase),
      doubleMinValue_(options.doubleMinValue),
      doubleMaxValue_(options.doubleMaxValue),
      doubleScaling_(options.doubleScaling),
      prefix_(std::move(options.parameterPrefix)),
      suffix_(std::move(options.parameterSuffix)),
      choices_(std::move(options.parameterValues)),
      changes_(*this) {}

ControllerParameters::~ControllerParameters() = default;

ControllerParameters* ControllerParameters::addChild(QString name, ControllerParameterOptions options) {
  // Children are held by unique_ptr, so growing the vector moves pointers, not nodes. The returned
  // pointer stays valid for as long as this parent lives.
  children_.push_back(std::make_unique<ControllerParameters>(controller_, std::move(name), std::move(options), this));
  return children_.back().get();
}

const ParameterValue& ControllerParameters::setValue(ParameterValue value) {
  value_ = std::move(value);
  // The value is stored before publishing, so listeners that read value() see the new value.
  changes_.publish();
  return value_;
}

IODevice* ControllerParameters::deviceValue() const {
  // Only a DeviceRef alternative yields a device. Every other kind of value gives null.
  if (const auto* v = std::get_if<DeviceRef>(&value_)) return v->data();
  return nullptr;
}

// Null when there is no device or when the device is not a SplitterOutput.
SplitterOutput* ControllerParameters::splitterValue() const { return dynamic_cast<SplitterOutput*>(deviceValue()); }

QString ControllerParameters::toString() const {
  return QStringLiteral("ControllerParameters(") + name_ + QLatin1Char('=') + valueToString(value_) +
         QLatin1Char(')');
}

}  // namespace oskro
