#pragma once

#include <QColor>
#include <QWidget>
#include <QVariantList>
#include <functional>
#include <vector>

class QLabel;

namespace oskro {

class AffixLineEdit;
class ControllerParameters;
class IODevice;
class IODeviceModel;
class MultiSelectFlyout;
class ToggleSwitch;

// Background of a choice button that holds a device the model no longer has:
// 0xFFD83B01 at 22 % opacity.
QColor staleDeviceTint();

// The input control of one controller parameter, its form picked from the parameter's
// kind. Every edit is written straight into the parameter (which publishes it);
// onChanged runs after a device choice only. Text boxes keep what was typed: their
// text is never refilled from the parameter.
class ParamEditor : public QWidget {
  Q_OBJECT
 public:
  enum class Form {
    toggle,
    integerBox,
    realBox,
    integerChoice,
    textChoice,
    inputDevice,
    outputDevice,
    splitterOutputs,
    textBox,
  };

  ParamEditor(ControllerParameters* parameter, IODeviceModel* model, std::function<void()> onChanged,
              QWidget* parent = nullptr);

  static Form formFor(const ControllerParameters& parameter);
  Form form() const { return form_; }

  ToggleSwitch* toggle() const { return toggle_; }
  QLabel* toggleLabel() const { return toggleLabel_; }
  AffixLineEdit* textBox() const { return box_; }
  MultiSelectFlyout* flyout() const { return flyout_; }
  // Whether the choice button carries the stale-device tint now.
  bool isTinted() const;

 private:
  void buildToggle();
  void buildBox();
  void buildValueChoice();
  void buildDeviceChoice(bool outputs);
  void buildSplitterChoice();
  void buildDeviceFlyout(const std::vector<IODevice*>& chosen, bool outputs, bool multiple,
                         std::function<void(const QVariantList&)> onChanged);
  void rebuildChoice();
  std::vector<IODevice*> offeredDevices(bool outputs) const;

  ControllerParameters* parameter_;
  IODeviceModel* model_;
  std::function<void()> onChanged_;
  Form form_;
  ToggleSwitch* toggle_ = nullptr;
  QLabel* toggleLabel_ = nullptr;
  AffixLineEdit* box_ = nullptr;
  MultiSelectFlyout* flyout_ = nullptr;
  std::vector<IODevice*> choices_;  // what the device flyouts' items index
};

}  // namespace oskro
