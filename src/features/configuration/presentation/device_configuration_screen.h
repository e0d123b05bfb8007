#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/storage/database_models.h"
#include "features/configuration/domain/device_pin_rows.h"
#include "features/configuration/domain/transmission_config_state.h"

class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace oskro {

class CanbusNetwork;
class ConfigDeserialize;
class ControllerParameters;
class TransmissionConfigCubit;

// The label of the first catalogue entry of a type, else "Preset " and the type.
QString presetLabelForType(qint64 type, const QList<PresetItem>& entries);
// The first 100 leaves, looked up by "(" parent ") - " name; none for "Not Assigned".
ControllerParameters* findParamByComboLabel(const QString& label, const std::vector<ControllerParameters*>& leaves);
// The leaves under the top-level "Inputs" (or "Outputs") groups of the configuration's
// controllers (at most 20 controllers, 50 groups each).
std::vector<ControllerParameters*> parameterLeaves(const ConfigDeserialize& config, const QString& group);
// "Not Assigned" and the labels of the first 100 leaves: "(" parent ") - " name for inputs,
// the name alone for outputs.
QStringList parameterChoices(const std::vector<ControllerParameters*>& leaves, bool outputs);

// The form at "/device/configuration" in which the user sets up the transmission control of
// the loaded configuration. It shows TransmissionConfigCubit's state and calls one of its
// operations per control; it keeps no model of its own.
class DeviceConfigurationScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DeviceConfigurationScreen(TransmissionConfigCubit& cubit, QWidget* parent = nullptr);
  ~DeviceConfigurationScreen() override;

  TransmissionConfigCubit& cubit() const { return cubit_; }
  // The rows of the "General" card and of the I/O tabs, by their labels.
  QWidget* row(const QString& label) const;
  QList<QWidget*> rows() const;
  QPushButton* configureButton() const { return configure_; }
  QTabWidget* ioTabs() const { return tabs_; }
  // Rebuilds now (rebuilds otherwise follow each state on the next turn of the event loop).
  void rebuildNow();

  // What "Configure" does, as its button runs it.
  QCoro::Task<> configure();
  // What "Setup" of a preset does (the transmission, a selected preset, the ECU, the shifter).
  // The shifter's makes its preset before it looks up the network (`presetFirst`).
  QCoro::Task<> presetSetup(int type, QString canName, bool presetFirst = false);
  // What "Setup" of a pin row does: the device of the row, made when missing, in its dialog.
  QCoro::Task<> pinSetup(PinRowKind kind, int ordinal, QString name);

 private:
  void scheduleRebuild();
  void rebuild();
  QWidget* buildGeneral(const TransmissionConfigState& s, ConfigDeserialize& config);
  QWidget* buildIo(const TransmissionConfigState& s, ConfigDeserialize& config);
  QWidget* comboWithCan(const QStringList& canNames, const QString& canValue, const QList<PresetItem>& entries,
                        std::function<void(const QString&)> onCan, std::function<void(int)> onPreset,
                        QPushButton* setup, int presetValue);
  QWidget* dualCombo(const QStringList& choices, std::function<void(const QString&)> onChoice, QPushButton* setup,
                     const QString& current);
  QPushButton* setupButton(bool enabled, std::function<QCoro::Task<>()> action);
  struct PinSlot {
    PinRowKind kind;
    PinRow pin;
    QString current;  // the row's current label
    QWidget* row;
  };
  static QString currentPinLabel(PinRowKind kind, int ordinal, const TransmissionConfigState& s);
  QWidget* makePinRow(const PinSlot& slot);
  void showFailure(const QString& message);
  std::shared_ptr<ConfigDeserialize> config() const;

  TransmissionConfigCubit& cubit_;
  QVBoxLayout* layout_;
  QWidget* content_ = nullptr;
  // The two cards of the form and what each was drawn from.
  QHBoxLayout* cards_ = nullptr;
  QWidget* general_ = nullptr;
  QWidget* io_ = nullptr;
  QString generalKey_;
  QString ioKey_;
  // The pin rows of the I/O card and the parameters they offer.
  std::vector<PinSlot> pinSlots_;
  std::vector<ControllerParameters*> inputLeaves_;
  std::vector<ControllerParameters*> outputLeaves_;
  QStringList inputChoices_;
  QStringList outputChoices_;
  QPushButton* configure_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  bool rebuildPending_ = false;
};

}  // namespace oskro
