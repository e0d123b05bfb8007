#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "components/dialogs/content_dialog.h"
#include "features/io_settings/domain/add_device_kinds.h"
#include "features/io_settings/presentation/io_settings_screen.h"
#include "model/canbus_preset_auto_connect.h"

class QComboBox;
class QLineEdit;
class QScrollArea;

namespace oskro {

class CanbusPresetFactory;
class CanbusPresetJson;
class ControllerParameters;
class ControlledTreeView;
class ProgressRing;

// "Add <tab label>": a kind (or, on the preset tab, a network and a preset), its
// "Alias" and its settings; Save adds it to the model, Close adds nothing. Devices made
// here and not saved leave the model, the CAN frame tables and the auto-connect as
// they were.
class AddDeviceDialog : public ContentDialog {
  Q_OBJECT
 public:
  AddDeviceDialog(DeviceTreeView::AddRequest request, QWidget* parent = nullptr);
  ~AddDeviceDialog() override;

  QComboBox* kindCombo() const { return kindCombo_; }
  QComboBox* networkCombo() const { return networkCombo_; }
  QComboBox* presetCombo() const { return presetCombo_; }
  QLineEdit* aliasBox() const { return alias_; }
  ControlledTreeView* treeView() const { return tree_; }
  IODevice* selectedDevice() const { return selected_; }
  bool presetsReady() const { return presetsReady_; }

  void chooseKind(int index);
  QCoro::Task<> choosePreset(QString label);
  void save();

 private:
  QCoro::Task<> loadPresetLabels();
  void showSelected();
  void discardPreset();

  DeviceTreeView::AddRequest request_;
  std::vector<AddDeviceKind> kinds_;
  std::map<int, std::unique_ptr<IODevice>> instances_;
  IODevice* selected_ = nullptr;
  std::unique_ptr<CanbusPresetFactory> presetFactory_;
  std::unique_ptr<CanbusPresetJson> preset_;
  // What a preset's creation may change, as it was before.
  struct ControllerValue {
    ControllerParameters* node;
    std::weak_ptr<const void> alive;
    ParameterValue value;
  };
  std::vector<ControllerValue> controllerValuesBefore_;
  std::optional<TextKeyedRegistry<DeviceParameter>> presetRegistryBefore_;
  std::optional<qint64> selectedNetworkId_;
  bool presetsReady_ = false;
  bool saved_ = false;

  QComboBox* kindCombo_ = nullptr;
  QComboBox* networkCombo_ = nullptr;
  QComboBox* presetCombo_ = nullptr;
  ProgressRing* ring_ = nullptr;
  QLineEdit* alias_ = nullptr;
  QScrollArea* treeBox_ = nullptr;
  ControlledTreeView* tree_ = nullptr;
};

// Opens the dialog over the context's window and returns at once.
AddDeviceDialog* showAddDeviceDialog(QWidget* context, DeviceTreeView::AddRequest request);

}  // namespace oskro
