/*
 * Builds the editing control for one device parameter. The constructor asks chooseForm which form
 * fits the parameter's kind, value list, pin role or map editor. One build method then makes the
 * matching widgets and wires their user signals to write straight back into the DeviceParameter.
 * Pin drop-downs come from pinChoicesFor, which maps a device kind to a connector I/O function.
 * The map form uses a view factory installed through setMapEditorView, and refresh later resyncs
 * only the box forms.
 */
#include "features/parameter_tree/presentation/parameter_editor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "components/controls/flow_layout.h"
#include "components/controls/toggle_switch.h"
#include "components/params/affix_line_edit.h"
#include "components/params/number_text.h"
#include "model/controllers/io_map_widget.h"
#include "model/device_parameter.h"
#include "model/io_device_model.h"
#include "model/parameter_hints.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/analog_switch_input.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/dac_output.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/frequency_input.h"
#include "model/kinds/pwm_output.h"

namespace oskro {

namespace {
// A process-wide factory slot. Until setMapEditorView fills it, the view form falls back to a
// plain label.
ParameterEditor::MapEditorView& mapEditorView() {
  static ParameterEditor::MapEditorView view;
  return view;
}

const QString kNotSelected = QStringLiteral("Not selected");

// The I/O function and label of a device kind's pin drop-down.
struct PinFunction {
  PinIoType io;
  QString labelPrefix;  // empty: CAN pins counted from 1
};

// Kinds are tried in order and the first match wins. Analog switch inputs share the analog input
// pins.
std::optional<PinFunction> pinFunctionOf(const IODevice* device) {
  if (dynamic_cast<const AnalogInput*>(device) || dynamic_cast<const AnalogSwitchInput*>(device))
    return PinFunction{PinIoType::analogInput, QStringLiteral("Analog ")};
  if (dynamic_cast<const FrequencyInput*>(device)) return PinFunction{PinIoType::frequencyInput, QStringLiteral("Frequency ")};
  if (dynamic_cast<const DigitalInput*>(device)) return PinFunction{PinIoType::digitalInput, QStringLiteral("Digital ")};
  if (dynamic_cast<const PWMOutput*>(device)) return PinFunction{PinIoType::powerOutput, QStringLiteral("PWM Out ")};
  if (dynamic_cast<const DacOutput*>(device)) return PinFunction{PinIoType::analogOutput, QStringLiteral("Analog Out ")};
  if (dynamic_cast<const CanbusNetwork*>(device)) return PinFunction{PinIoType::canHigh, QString()};
  return std::nullopt;
}
}  // namespace

// Gives none for kinds with no pin function. Otherwise the list starts with -1 "Not Selected",
// then adds an entry for each pin that supports the function, valued by that pin's ioTypes entry.
std::optional<QList<PinChoice>> pinChoicesFor(const IODevice* device, const QList<ConnectorPin>& pins) {
  const std::optional<PinFunction> function = pinFunctionOf(device);
  if (!function) return std::nullopt;
  QList<PinChoice> choices{{-1, QStringLiteral("Not Selected")}};
  int canCount = 0;
  for (const ConnectorPin& pin : pins) {
    const auto it = pin.ioTypes.find(function->io);
    if (it == pin.ioTypes.end()) continue;
    // CAN pins are numbered by their order among matching pins, so the second CAN-capable pin
    // reads "CAN 2" whatever its pin number. Other pins read as the prefix plus the pin number,
    // for example "Analog 5".
    const QString label = function->labelPrefix.isEmpty() ? QStringLiteral("CAN %1").arg(++canCount)
                                                          : function->labelPrefix + pin.pinNumber;
    // Pins that share one value collapse into a single entry, which takes the label of the last
    // such pin.
    const auto same = std::find_if(choices.begin(), choices.end(), [&](const PinChoice& c) { return c.value == it->second; });
    if (same != choices.end())
      same->label = label;
    else
      choices.append({it->second, label});
  }
  return choices;
}

// An integer with a value is shown in its own base. Otherwise, no value gives empty text, a text
// value is shown as it is, and anything else goes through valueToString.
QString parameterDisplayText(const DeviceParameter& parameter) {
  if (parameter.parameterType() == ParameterKind::integer)
    if (const auto v = parameter.intValue()) return integerText(*v, parameter.intBase());
  if (!parameter.hasValue()) return {};
  if (const auto s = parameter.textValue()) return *s;
  return valueToString(parameter.value());
}

void ParameterEditor::setMapEditorView(MapEditorView view) { mapEditorView() = std::move(view); }

ParameterEditor::ParameterEditor(DeviceParameter* parameter, IODeviceModel* model, QList<ConnectorPin> pins,
                                 QWidget* parent)
    : QWidget(parent), parameter_(parameter), model_(model), pins_(std::move(pins)), form_(chooseForm()) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  switch (form_) {
    case Form::view: {
      IoMapWidget* map = parameter_->mapEditorValue();
      // A factory that returns null also falls back to a label, which holds the map's title, or is
      // empty when there is no map.
      QWidget* view = mapEditorView() ? mapEditorView()(map, model_, this) : nullptr;
      if (!view) view = new QLabel(map ? map->title() : QString(), this);
      row->addWidget(view);
      break;
    }
    case Form::toggle: buildToggle(); break;
    case Form::pins: buildPins(); break;
    case Form::integerBox:
    case Form::realBox:
    case Form::textBox: buildBox(); break;
    case Form::valueList: buildValueList(); break;
    case Form::inputDevice:
    case Form::outputDevice:
    case Form::network: buildDeviceList(); break;
    case Form::outputChips: buildChips(); break;
  }
  // Disabling the whole row covers every form, so the builders need no editable check of their
  // own.
  setEnabled(parameterHints(parameter_).editable);
}

ParameterEditor::Form ParameterEditor::chooseForm() const {
  const ParameterKind kind = parameter_->parameterType();
  const bool hasList = !parameter_->parameterValues().isEmpty();
  // A map editor value takes precedence over every parameter kind.
  if (parameter_->mapEditorValue()) return Form::view;
  if (kind == ParameterKind::flag) return Form::toggle;
  if (kind == ParameterKind::integer && !hasList) {
    // Without connector pins the pin node is typed as a number.
    const auto choices = parameter_->isPin() ? pinChoicesFor(parameter_->device(), pins_) : std::nullopt;
    // A list holding only the "Not Selected" entry means no connector pin fits, so a number box is
    // used instead.
    return choices && choices->size() > 1 ? Form::pins : Form::integerBox;
  }
  if (kind == ParameterKind::real) return Form::realBox;
  // Integers reach this point only with a list, since integers without one returned above.
  if ((kind == ParameterKind::text || kind == ParameterKind::integer || kind == ParameterKind::enumeration) && hasList)
    return Form::valueList;
  if (kind == ParameterKind::inputDevice) return Form::inputDevice;
  if (kind == ParameterKind::outputDevice) return Form::outputDevice;
  if (kind == ParameterKind::canbusNetwork) return Form::network;
  if (kind == ParameterKind::outputList) return Form::outputChips;
  // A text kind without a list, and any kind not matched above, falls back to a plain text box.
  return Form::textBox;
}

QComboBox* ParameterEditor::makeCombo() {
  combo_ = new QComboBox(this);
  QFont f = combo_->font();
  f.setPixelSize(12);
  combo_->setFont(f);
  // Sized for at least 8 characters and stretched across the row, rather than growing to fit its
  // longest item.
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo_->setMinimumContentsLength(8);
  combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // layout() is the QHBoxLayout made in the constructor, so every builder must run after it
  // exists.
  layout()->addWidget(combo_);
  return combo_;
}

void ParameterEditor::buildToggle() {
  toggle_ = new ToggleSwitch(this);
  toggleLabel_ = new QLabel(this);
  // A flag with no value shows as off. Nothing is written until the user toggles it.
  const bool on = parameter_->flagValue().value_or(false);
  toggle_->setChecked(on);
  toggleLabel_->setText(on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
  connect(toggle_, &QAbstractButton::toggled, this, [this](bool checked) {
    parameter_->setValue(checked);
    toggleLabel_->setText(checked ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
  });
  layout()->addWidget(toggle_);
  layout()->addWidget(toggleLabel_);
  // The cast relies on the constructor's layout being a QHBoxLayout. The stretch keeps the switch
  // and its label at the left.
  static_cast<QHBoxLayout*>(layout())->addStretch(1);
}

void ParameterEditor::buildPins() {
  QComboBox* combo = makeCombo();
  // Dereferenced without a check because chooseForm picks the pins form only when pinChoicesFor
  // returned a list.
  const QList<PinChoice> choices = *pinChoicesFor(parameter_->device(), pins_);
  for (const PinChoice& c : choices) combo->addItem(c.label, QVariant::fromValue(c.value));
  const std::optional<qint64> value = parameter_->intValue();
  int at = 0;
  // A missing or negative value selects "Not Selected" at 0. A value that no pin offers also lands
  // there, because findData returns -1, which is raised to 0.
  if (value && *value >= 0) at = std::max(0, combo->findData(QVariant::fromValue(*value)));
  combo->setCurrentIndex(at);
  connect(combo, &QComboBox::activated, this, [this, combo](int index) {
    const qint64 chosen = combo->itemData(index).toLongLong();
    // Choosing "Not Selected" clears the value instead of storing -1.
    if (chosen == -1)
      parameter_->clearValue();
    else
      parameter_->setValue(chosen);
  });
}

void ParameterEditor::buildBox() {
  // Plain text boxes show no prefix or suffix.
  const bool plain = form_ == Form::textBox;
  box_ = new AffixLineEdit(plain ? QString() : parameter_->parameterPrefix(),
                           plain ? QString() : parameter_->parameterSuffix(), parameterDisplayText(*parameter_), this);
  QLineEdit* edit = box_->lineEdit();
  if (form_ == Form::integerBox)
    edit->setValidator(new IntegerKeysValidator(parameter_->intBase(), parameter_->intMinValue() < 0, edit));
  // Writes on every user edit. textEdited does not fire for setText, so refresh's resync never
  // writes back.
  connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (form_ == Form::integerBox) {
      if (const auto n = parseIntegerText(text, parameter_->intBase()))
        parameter_->setValue(std::clamp(*n, parameter_->intMinValue(), parameter_->intMaxValue()));
    } else if (form_ == Form::realBox) {
      if (const auto n = parseRealText(text))
        parameter_->setValue(std::clamp(*n, parameter_->doubleMinValue(), parameter_->doubleMaxValue()));
    } else {
      parameter_->setValue(text);
    }
  });
  layout()->addWidget(box_);
}

void ParameterEditor::buildValueList() {
  QComboBox* combo = makeCombo();
  const QStringList& texts = parameter_->parameterValues();
  // Each item's data is its position in the parameter's list, which the activated handler reads
  // back.
  for (int i = 0; i < texts.size(); ++i) combo->addItem(texts.at(i), i);
  const ParameterKind kind = parameter_->parameterType();
  const ParameterHints hints = parameterHints(parameter_);
  int at = -1;
  // An enum value is placed by matching its enum and member names against the hints' members.
  // Without a match, its own stored index is used.
  if (kind == ParameterKind::enumeration) {
    if (const auto member = parameter_->enumValue()) {
      const QList<EnumMember>& members = hints.enumMembers;
      const auto it = std::find_if(members.begin(), members.end(), [&](const EnumMember& m) {
        return m.enumName == member->enumName && m.memberName == member->memberName;
      });
      at = it != members.end() ? static_cast<int>(it - members.begin()) : member->index;
    }
  } else if (const auto text = parameter_->textValue()) {
    // A text missing from the list gives -1, so the combo shows no selection.
    at = static_cast<int>(texts.indexOf(*text));
  } else if (const auto number = parameter_->intValue()) {
    // Numbers match either as an item's text, when the choices are numbers, or as a list position.
    // For example, value 2 with choices "0", "5", "10" misses, while with non-number choices it
    // selects the third item.
    if (hints.choicesAreNumbers)
      at = static_cast<int>(texts.indexOf(QString::number(*number)));
    else if (*number >= 0 && *number < texts.size())
      at = static_cast<int>(*number);
    // A number the list does not hold stays, shown as itself.
    if (at < 0) {
      // The extra item's data is -1, which the handler below treats as the kept number and
      // ignores.
      combo->addItem(QString::number(*number), -1);
      at = combo->count() - 1;
    }
  }
  combo->setCurrentIndex(at);
  connect(combo, &QComboBox::activated, this, [this, combo](int index) {
    const int position = combo->itemData(index).toInt();
    if (position < 0) return;  // the kept number
    const QString text = parameter_->parameterValues().at(position);
    const ParameterHints hints = parameterHints(parameter_);
    switch (parameter_->parameterType()) {
      case ParameterKind::text: parameter_->setValue(text); break;
      case ParameterKind::enumeration:
        // An enum position past the end of the hints' members writes nothing.
        if (position < hints.enumMembers.size()) parameter_->setValue(ParameterValue{hints.enumMembers.at(position)});
        break;
      default:
        if (hints.choicesAreNumbers) {
          // Number choices are parsed as decimal, and a choice that does not parse writes nothing.
          if (const auto n = parseIntegerText(text, 10)) parameter_->setValue(*n);
        } else {
          // Without number choices, the list position itself is the stored value.
          parameter_->setValue(qint64{position});
        }
    }
  });
}

void ParameterEditor::buildDeviceList() {
  QComboBox* combo = makeCombo();
  std::vector<IODevice*> devices;
  if (model_) {
    if (form_ == Form::inputDevice)
      for (IDevice* d : model_->inputDevices()) devices.push_back(d);
    else if (form_ == Form::outputDevice)
      devices = model_->devicesInCategory(DeviceType::output);
    else
      devices = model_->canbusNetworkDevices();
  }
  // A null pointer marks the "Not Selected" entry, and choosing it clears the value.
  combo->addItem(kNotSelected, QVariant::fromValue<void*>(nullptr));
  for (IODevice* d : devices) combo->addItem(d->itemName(), QVariant::fromValue<void*>(d));
  IODevice* current = parameter_->deviceValue();
  const auto it = std::find(devices.begin(), devices.end(), current);
  // The index is the device's position plus one, to skip the "Not Selected" entry. A current
  // device missing from the list shows as "Not Selected".
  combo->setCurrentIndex(current && it != devices.end() ? static_cast<int>(it - devices.begin()) + 1 : 0);
  connect(combo, &QComboBox::activated, this, [this, combo](int index) {
    auto* device = static_cast<IODevice*>(combo->itemData(index).value<void*>());
    if (device)
      parameter_->setValue(device);
    else
      parameter_->clearValue();
  });
}

void ParameterEditor::buildChips() {
  chips_ = new QWidget(this);
  auto* flow = new FlowLayout(chips_, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  const DeviceRefList chosen = parameter_->deviceListValue();
  if (model_) {
    for (ODevice* device : model_->outputDevices()) {
      auto* chip = new QPushButton(device->itemName(), chips_);
      chip->setCheckable(true);
      chip->setChecked(chosen.contains(DeviceRef(device)));
      // Each chip reads the list afresh when toggled, so successive toggles build on each other's
      // writes rather than on the list as it was when the chips were built.
      connect(chip, &QPushButton::toggled, this, [this, device = DeviceRef(device)](bool on) {
        DeviceRefList list = parameter_->deviceListValue();
        if (on) {
          if (!list.contains(device)) list.append(device);
        } else {
          // removeAll also drops any duplicate entries of the device.
          list.removeAll(device);
        }
        parameter_->setValue(ParameterValue{list});
      });
      flow->addWidget(chip);
    }
  }
  layout()->addWidget(chips_);
}

void ParameterEditor::refresh() {
  // Only the box forms have box_. Other forms keep their widgets as built and are not resynced
  // here.
  if (!box_) return;
  const QString shown = parameterDisplayText(*parameter_);
  // The text is replaced only when it differs, so a box that already shows the stored text keeps
  // its cursor and selection.
  if (box_->lineEdit()->text() != shown) box_->lineEdit()->setText(shown);
}

}  // namespace oskro
