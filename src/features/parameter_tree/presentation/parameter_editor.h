#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "core/storage/database_models.h"

class QComboBox;
class QLabel;

namespace oskro {

class AffixLineEdit;
class DeviceParameter;
class IODevice;
class IODeviceModel;
class IoMapWidget;
class ToggleSwitch;

// One entry of a pin drop-down: the pin's number for the device's I/O function, and
// its label ("Analog 12", "CAN 1", ...).
struct PinChoice {
  qint64 value = -1;
  QString label;
  bool operator==(const PinChoice&) const = default;
};

// The pins of `pins` that offer the I/O function the device's pin node needs, in pin
// order, after "Not Selected" (-1); none when the device kind has no pin drop-down.
// Two pins with the same number: the later label takes the earlier place.
std::optional<QList<PinChoice>> pinChoicesFor(const IODevice* device, const QList<ConnectorPin>& pins);

// The text a node's value is shown as: an integer node's integer in its base, else
// the value's text, empty for no value.
QString parameterDisplayText(const DeviceParameter& parameter);

// The control of one device setting, chosen by the node's kind: the node's own view
// (a map table), a switch, a pin drop-down, a number or text box, a value list, a
// device drop-down or output chips. Every change goes through the node's value
// setter, which publishes it.
class ParameterEditor : public QWidget {
  Q_OBJECT
 public:
  enum class Form { view, toggle, pins, integerBox, realBox, valueList, inputDevice, outputDevice, network, outputChips, textBox };

  // Makes the view of a node whose value is a map table editor; until one is set, a
  // plain placeholder stands in.
  using MapEditorView = std::function<QWidget*(IoMapWidget* map, IODeviceModel* model, QWidget* parent)>;
  static void setMapEditorView(MapEditorView view);

  ParameterEditor(DeviceParameter* parameter, IODeviceModel* model, QList<ConnectorPin> pins,
                  QWidget* parent = nullptr);

  Form form() const { return form_; }
  DeviceParameter* parameter() const { return parameter_; }
  ToggleSwitch* toggle() const { return toggle_; }
  QLabel* toggleLabel() const { return toggleLabel_; }
  AffixLineEdit* textBox() const { return box_; }
  QComboBox* comboBox() const { return combo_; }
  QWidget* chips() const { return chips_; }

  // The parent's rebuild: the box takes the display text when it differs.
  void refresh();

 private:
  Form chooseForm() const;
  void buildToggle();
  void buildPins();
  void buildBox();
  void buildValueList();
  void buildDeviceList();
  void buildChips();
  QComboBox* makeCombo();

  DeviceParameter* parameter_;
  IODeviceModel* model_;
  QList<ConnectorPin> pins_;
  Form form_;
  ToggleSwitch* toggle_ = nullptr;
  QLabel* toggleLabel_ = nullptr;
  AffixLineEdit* box_ = nullptr;
  QComboBox* combo_ = nullptr;
  QWidget* chips_ = nullptr;
};

}  // namespace oskro
