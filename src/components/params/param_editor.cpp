/*
 * Builds the one widget that edits a controller parameter, in the form that formFor picks from the
 * parameter's kind and its list of choices. Each form writes the user's edits straight into the
 * parameter with setValue; only the device forms also call onChanged_ afterwards. Device flyouts
 * list indices into choices_, which holds the chosen devices the model no longer offers ahead of
 * the model's own devices, so labels, tinting and the change callbacks all map an index back
 * through that vector.
 */
#include "components/params/param_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

#include "components/controls/multi_select_flyout.h"
#include "components/controls/toggle_switch.h"
#include "components/params/affix_line_edit.h"
#include "components/params/number_text.h"
#include "model/controllers/controller_parameters.h"
#include "model/io_device_model.h"
#include "model/kinds/splitter_output.h"

namespace oskro {

namespace {
// Texts shared by every flyout: the button text when nothing is chosen, the filter field's hint,
// and the label prefix for a device the model no longer has.
const QString kNotSelected = QStringLiteral("Not selected");
const QString kFilterHint = QStringLiteral("Filter...");
const QString kInvalidPrefix = QStringLiteral("Invalid: ");

// The value as a truth value: a number is true when not 0, no value is false; any
// other kind of value is not a truth value.
std::optional<bool> truthValue(const ParameterValue& value) {
  // No value counts as false, so a flag without a value still becomes a toggle, shown switched
  // off.
  if (!hasValue(value)) return false;
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  if (const auto* i = std::get_if<qint64>(&value)) return *i != 0;
  if (const auto* d = std::get_if<double>(&value)) return *d != 0.0;
  // Any other alternative, such as text or a device, gives none, and formFor then does not build a
  // toggle.
  return std::nullopt;
}

// The text the boxes start with: empty without a value.
QString startText(const ParameterValue& value) {
  if (!hasValue(value)) return {};
  // Reals go through realToString and text is used as it is; every other kind goes through
  // valueToString.
  if (const auto* d = std::get_if<double>(&value)) return realToString(*d);
  if (const auto* s = std::get_if<QString>(&value)) return *s;
  return valueToString(value);
}

bool holds(const std::vector<IODevice*>& list, const IODevice* device) {
  return std::find(list.begin(), list.end(), device) != list.end();
}
}  // namespace

QColor staleDeviceTint() {
  // The constant's own alpha is replaced by 0.22, whatever the constant holds.
  QColor tint = QColor::fromRgba(0xFFD83B01);
  tint.setAlphaF(0.22f);
  return tint;
}

ParamEditor::Form ParamEditor::formFor(const ControllerParameters& p) {
  const ParameterKind kind = p.parameterType();
  const bool hasChoices = !p.parameterValues().isEmpty();
  // The optional itself is tested, not the truth it holds: a flag becomes a toggle whenever
  // truthValue gives an answer, false included, while a flag holding text falls through to a text
  // box. The order matters, since an integer with choices reaches integerChoice only after the
  // integerBox test fails.
  if (kind == ParameterKind::flag && truthValue(p.value())) return Form::toggle;
  if (kind == ParameterKind::integer && !hasChoices) return Form::integerBox;
  if (kind == ParameterKind::real) return Form::realBox;
  if (kind == ParameterKind::integer) return Form::integerChoice;
  if (kind == ParameterKind::text && hasChoices) return Form::textChoice;
  if (kind == ParameterKind::inputDevice) return Form::inputDevice;
  if (kind == ParameterKind::outputDevice) return Form::outputDevice;
  if (kind == ParameterKind::splitterOutput) return Form::splitterOutputs;
  return Form::textBox;
}

ParamEditor::ParamEditor(ControllerParameters* parameter, IODeviceModel* model, std::function<void()> onChanged,
                         QWidget* parent)
    : QWidget(parent), parameter_(parameter), model_(model), onChanged_(std::move(onChanged)),
      form_(formFor(*parameter)) {
  // The layout is installed on this widget before any build step runs, because every builder adds
  // to layout() and buildToggle casts it back to QHBoxLayout.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  switch (form_) {
    case Form::toggle: buildToggle(); break;
    case Form::integerBox:
    case Form::realBox:
    case Form::textBox: buildBox(); break;
    case Form::integerChoice:
    case Form::textChoice: buildValueChoice(); break;
    case Form::inputDevice: buildDeviceChoice(false); break;
    case Form::outputDevice: buildDeviceChoice(true); break;
    case Form::splitterOutputs: buildSplitterChoice(); break;
  }
}

bool ParamEditor::isTinted() const {
  // Only flyout forms can be tinted; a toggle or a box has no flyout_.
  if (!flyout_) return false;
  // An item is an index into choices_; it is stale when that device is not among those the model
  // offers now, so a device removed after building also tints.
  const auto stale = [this](const QVariant& item) {
    const int at = item.toInt();
    return at >= 0 && at < static_cast<int>(choices_.size()) &&
           !holds(offeredDevices(form_ != Form::inputDevice), choices_[static_cast<size_t>(at)]);
  };
  // A single device choice looks only at its first selection; a splitter tints when any selected
  // output is stale.
  if (form_ == Form::inputDevice || form_ == Form::outputDevice)
    return !flyout_->selected().isEmpty() && stale(flyout_->selected().first());
  if (form_ == Form::splitterOutputs) return std::any_of(flyout_->selected().begin(), flyout_->selected().end(), stale);
  return false;
}

void ParamEditor::buildToggle() {
  toggle_ = new ToggleSwitch(this);
  toggleLabel_ = new QLabel(this);
  // A value that is not a truth value starts the switch off.
  const bool on = truthValue(parameter_->value()).value_or(false);
  toggle_->setChecked(on);
  toggleLabel_->setText(on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
  connect(toggle_, &QAbstractButton::toggled, this, [this](bool checked) {
    parameter_->setValue(ParameterValue{checked});
    toggleLabel_->setText(checked ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
  });
  layout()->addWidget(toggle_);
  layout()->addWidget(toggleLabel_);
  static_cast<QHBoxLayout*>(layout())->addStretch(1);
}

void ParamEditor::buildBox() {
  // A plain text box gets no prefix or suffix; the number boxes show the parameter's own.
  const bool plain = form_ == Form::textBox;
  box_ = new AffixLineEdit(plain ? QString() : parameter_->parameterPrefix(),
                           plain ? QString() : parameter_->parameterSuffix(), startText(parameter_->value()), this);
  QLineEdit* edit = box_->lineEdit();
  // Only the integer box filters keys: decimal digits, and a leading minus only when the minimum
  // is negative.
  if (form_ == Form::integerBox)
    edit->setValidator(new IntegerKeysValidator(10, parameter_->intMinValue() < 0, edit));
  // textEdited fires only for the user's edits. Text that does not parse, such as a lone "-" or an
  // empty box, leaves the value unchanged, and a number is clamped: with a range of 0..100, typing
  // 250 stores 100 while the box still shows 250.
  connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (form_ == Form::integerBox) {
      if (const auto number = parseIntegerText(text, 10))
        parameter_->setValue(ParameterValue{std::clamp(*number, parameter_->intMinValue(), parameter_->intMaxValue())});
    } else if (form_ == Form::realBox) {
      if (const auto number = parseRealText(text))
        parameter_->setValue(
            ParameterValue{std::clamp(*number, parameter_->doubleMinValue(), parameter_->doubleMaxValue())});
    } else {
      // Text boxes store whatever is typed, an empty string included.
      parameter_->setValue(ParameterValue{text});
    }
  });
  layout()->addWidget(box_);
}

void ParamEditor::buildValueChoice() {
  const ParameterChoices& choices = parameter_->parameterValues();
  QVariantList items;
  QVariantList selected;
  MultiSelectFlyout::ItemLabel label;
  if (form_ == Form::integerChoice) {
    // Entries go by their value, which need not be their position.
    for (const auto& entry : choices.entries()) items << QVariant::fromValue(entry.first);
    // Only a number value is preselected; any other value starts with nothing selected.
    if (const auto* v = std::get_if<qint64>(&parameter_->value())) selected << QVariant::fromValue(*v);
    label = [choices](const QVariant& item) {
      const qint64 value = item.toLongLong();
      // A value missing from the choices is shown as its number.
      return choices.label(value).value_or(QString::number(value));
    };
  } else {
    for (const QString& text : choices.labels()) items << text;
    if (const auto* s = std::get_if<QString>(&parameter_->value())) selected << *s;
    label = [](const QVariant& item) { return item.toString(); };
  }
  flyout_ = new MultiSelectFlyout(
      items, selected, label,
      [this](const QVariantList& chosen) {
        if (form_ == Form::integerChoice) {
          // Clearing keeps the number the parameter holds; the button shows it again.
          if (chosen.isEmpty()) {
            // The rebuild is deferred to the event loop because it deletes the flyout, which is
            // still running this callback.
            QTimer::singleShot(0, this, [this] { rebuildChoice(); });
            return;
          }
          parameter_->setValue(ParameterValue{chosen.first().toLongLong()});
        } else {
          // Clearing a text choice stores no value at all.
          parameter_->setValue(chosen.isEmpty() ? ParameterValue{} : ParameterValue{chosen.first().toString()});
        }
      },
      kNotSelected, kFilterHint, nullptr, false, this);
  layout()->addWidget(flyout_);
}

std::vector<IODevice*> ParamEditor::offeredDevices(bool outputs) const {
  std::vector<IODevice*> list;
  // Without a model nothing is offered, so every chosen device counts as stale.
  if (!model_) return list;
  if (outputs) {
    for (ODevice* d : model_->outputDevices()) list.push_back(d);
  } else {
    for (IDevice* d : model_->inputDevices()) list.push_back(d);
  }
  return list;
}

void ParamEditor::buildDeviceFlyout(const std::vector<IODevice*>& chosen, bool outputs, bool multiple,
                                    std::function<void(const QVariantList&)> onChanged) {
  // The chosen devices the model no longer has come first, then the model's devices.
  const std::vector<IODevice*> offered = offeredDevices(outputs);
  // choices_ is rebuilt here, so the indices of any earlier flyout no longer apply.
  choices_.clear();
  int staleCount = 0;
  // With chosen [A] and offered [B, C], where A is no longer offered, choices_ becomes [A, B, C]
  // with a staleCount of 1, and the selection is [0].
  for (IODevice* d : chosen)
    if (!holds(offered, d)) {
      choices_.push_back(d);
      ++staleCount;
    }
  choices_.insert(choices_.end(), offered.begin(), offered.end());
  QVariantList items;
  for (int i = 0; i < static_cast<int>(choices_.size()); ++i) items << i;
  QVariantList selected;
  for (IODevice* d : chosen)
    selected << static_cast<int>(std::find(choices_.begin(), choices_.end(), d) - choices_.begin());
  const auto label = [this, staleCount](const QVariant& item) {
    const int at = item.toInt();
    if (at < 0 || at >= static_cast<int>(choices_.size())) return QString();
    const QString name = choices_[static_cast<size_t>(at)]->itemName();
    // The first staleCount indices are the stale devices and carry the "Invalid: " prefix.
    return at < staleCount ? kInvalidPrefix + name : name;
  };
  const auto tint = [this](QWidget*, const QVariantList&, MultiSelectFlyout::PointerStates) -> std::optional<QColor> {
    // The tint follows the current selection through isTinted, not the state at build time.
    return isTinted() ? std::optional<QColor>(staleDeviceTint()) : std::nullopt;
  };
  flyout_ = new MultiSelectFlyout(items, selected, label, std::move(onChanged), kNotSelected, kFilterHint, tint,
                                  multiple, this);
  layout()->addWidget(flyout_);
}

void ParamEditor::buildDeviceChoice(bool outputs) {
  std::vector<IODevice*> chosen;
  // A parameter without a device starts with nothing chosen.
  if (IODevice* current = parameter_->deviceValue()) chosen.push_back(current);
  buildDeviceFlyout(chosen, outputs, false, [this](const QVariantList& picked) {
    if (picked.isEmpty())
      parameter_->setValue(ParameterValue{});
    else
      parameter_->setValue(ParameterValue{DeviceRef(choices_[static_cast<size_t>(picked.first().toInt())])});
    if (onChanged_) onChanged_();
  });
}

void ParamEditor::buildSplitterChoice() {
  std::vector<IODevice*> chosen;
  // Null references and repeated devices are dropped.
  if (SplitterOutput* splitter = parameter_->splitterValue())
    for (const DeviceRef& ref : splitter->parameter()->deviceListValue())
      if (ref && !holds(chosen, ref.data())) chosen.push_back(ref.data());
  buildDeviceFlyout(chosen, true, true, [this](const QVariantList& picked) {
    // The flyout keeps earlier choices in place and appends new ticks.
    if (SplitterOutput* target = parameter_->splitterValue()) {
      DeviceRefList list;
      for (const QVariant& item : picked) list << DeviceRef(choices_[static_cast<size_t>(item.toInt())]);
      target->parameter()->setValue(ParameterValue{list});
    }
    if (onChanged_) onChanged_();
  });
}

void ParamEditor::rebuildChoice() {
  // Deleting and building again makes the flyout show the parameter's current value, which
  // buildValueChoice reads afresh.
  if (!flyout_) return;
  layout()->removeWidget(flyout_);
  delete flyout_;
  flyout_ = nullptr;
  buildValueChoice();
}

}  // namespace oskro
