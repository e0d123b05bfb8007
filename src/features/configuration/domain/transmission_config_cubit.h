#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "core/storage/database_helper.h"
#include "features/configuration/domain/transmission_config_state.h"

namespace oskro {

class AnalogInput;
class CanbusNetwork;
class CanbusPresetJson;
class ConfigDeserialize;
class ConfigurationCubit;
class ControllerParameters;
class DigitalInput;
class IODevice;
class ODevice;
class SystemInput;

// A failure of the transmission setup's own making ("Could not create preset of type 70").
class TransmissionConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The holder of the transmission setup of the loaded configuration, behind the device
// configuration screen. It follows ConfigurationCubit: every state published there
// re-derives this holder's state from the configuration (init). Edits either only publish
// a new state, or change the loaded configuration in place; "Configure" builds a new
// configuration from the state and hands it to ConfigurationCubit.
class TransmissionConfigCubit : public QObject {
  Q_OBJECT

 public:
  TransmissionConfigCubit(ConfigurationCubit& configuration, DatabaseHelper database, QObject* parent = nullptr);
  ~TransmissionConfigCubit() override;

  const TransmissionConfigState& state() const { return state_; }
  ConfigurationCubit& configurationCubit() const { return configuration_; }
  // Stops following ConfigurationCubit.
  void close();

  // The configuration being edited: the loaded one, else a fresh empty one (whose changes
  // are kept nowhere).
  std::shared_ptr<ConfigDeserialize> config();

  // Re-derives the whole state from the configuration being edited. Of overlapping runs only
  // the latest started publishes. A failure ends loading with the previous choices kept and
  // is reported through failed().
  QCoro::Task<> init();

  // ---- helpers ----
  // The CAN networks of the configuration for the CAN bus numbers of its device type's
  // CAN pins, ascending; missing ones are added to the configuration.
  static std::vector<CanbusNetwork*> ensureCanNetworks(ConfigDeserialize& config);
  // The networks of those bus numbers that the configuration has, changing nothing.
  static std::vector<CanbusNetwork*> canNetworks(const ConfigDeserialize& config);
  // The leaves under the roots, depth first, skipping "Engine parameters", "Engine torque"
  // and "Vehicle speed" with everything under them.
  static std::vector<ControllerParameters*> getLeafParametersFromRoots(const std::vector<ControllerParameters*>& roots);
  // The children of a parameter, as roots.
  static std::vector<ControllerParameters*> childrenOf(const ControllerParameters* node);
  // The network whose item name is the CAN name (trimmed and case-blind, then also
  // blank-blind); null when none is.
  static CanbusNetwork* networkNamed(const QString& name, const std::vector<CanbusNetwork*>& networks);
  // The CAN ID a network name stands for: the ID of the configuration's network of that
  // name, so a renamed network keeps its bus; a name no network carries is read as "CAN <n>".
  static qint64 canIdOfName(const QString& name, const ConfigDeserialize& config);
  // The CAN bus numbers of the device type's CAN pins, ascending.
  static std::set<qint64> canBusNumbers(const ConfigDeviceType& type);
  // The item name of the network that a CAN name designates.
  static QString normalizeCanItemName(const QString& name, const std::vector<CanbusNetwork*>& networks);
  // "(" parent name ") - " name.
  static QString paramKey(const ControllerParameters& parameter);
  // The CAN index written in a network name; 1 when there is none.
  static int parseCanIndex(const QString& name);

  struct RebuiltBindings {
    PinBindings analogInputBindings;
    PinBindings digitalInputBindings;
    PinBindings digitalOutputBindings;
    std::optional<double> wheelSize;
    std::optional<double> diffRatio;
  };
  RebuiltBindings rebuildAllBindingsFromConfig(const ConfigDeserialize& config) const;

  // ---- edits that only publish ----
  void setSelectedTab(int index);
  void setDiffRatio(double value);
  void setWheelSize(double value);
  void setDriveMode(const QString& mode);
  void setShifterProtocol(int type);
  void setEcuProtocol(int type);
  void setTransmissionCan(const QString& name);
  void setAnalogInputBinding(int pin, ControllerParameters* parameter);
  void clearAnalogInputBinding(int pin);
  void setDigitalInputBinding(int pin, ControllerParameters* parameter);
  void clearDigitalInputBinding(int pin);
  void setDigitalOutputBinding(int pin, ControllerParameters* parameter);
  void clearDigitalOutputBinding(int pin);

  // ---- edits of the configuration in place ----
  QCoro::Task<> setShifterCan(QString name);
  QCoro::Task<> setEcuCan(QString name);
  // Without any CAN network this changes nothing.
  QCoro::Task<> setTransmissionPresetCan(int type, QString name);
  QCoro::Task<> setMultipleTransmissionProtocols(QList<int> types);
  QCoro::Task<> setTransmissionProtocol(int type);
  QCoro::Task<> setControllerProtocol(int type);

  // ---- configure flow ----
  QCoro::Task<bool> validate();
  // Builds the new configuration from the state and publishes it as "New Config". Throws
  // (after ending isConfiguring) on a failure; before publishing, nothing is replaced.
  QCoro::Task<std::shared_ptr<ConfigDeserialize>> runConfigureFlow();
  QCoro::Task<std::shared_ptr<ConfigDeserialize>> buildNewConfigFromDeviceType(std::shared_ptr<ConfigDeserialize> base);

  // The preset of that type in the configuration (default: the one being edited), made on
  // the network of that CAN ID when missing. Throws TransmissionConfigError "Could not
  // create preset of type " + type when the reference database lacks the type.
  QCoro::Task<CanbusPresetJson*> ensurePreset(int type, int canIndex, std::shared_ptr<ConfigDeserialize> config = {});
  // The device for the form's row of that ordinal, made when missing: the row's channel is
  // its pin; an output row on a power pin gives a PWM output, other output rows a digital
  // output. A given non-empty name renames it.
  QCoro::Task<ODevice*> ensureDigitalOutput(int pin, std::optional<QString> name = {},
                                            std::shared_ptr<ConfigDeserialize> config = {});
  QCoro::Task<DigitalInput*> ensureDigitalInput(int pin, std::optional<QString> name = {},
                                                std::shared_ptr<ConfigDeserialize> config = {});
  QCoro::Task<AnalogInput*> ensureAnalogInput(int pin, std::optional<QString> name = {},
                                              std::shared_ptr<ConfigDeserialize> config = {});
  static SystemInput* ensureSystemInput(ConfigDeserialize& config, int selection);

  // Texts of the failures this holder reports itself.
  static QString presetFailure(int type) { return QStringLiteral("Could not create preset of type %1").arg(type); }
  static QString noCanBusFailure() { return QStringLiteral("This device type has no CAN bus for the selected presets."); }

 signals:
  void stateChanged(const oskro::TransmissionConfigState& state);
  // A re-initialisation failed (the text of the failure); the state keeps its choices.
  void failed(const QString& message);

 private:
  void emitState(TransmissionConfigState next);
  QCoro::Task<> rebindPreset(int protocol, QString name);
  static void bindPresetToCan(const QString& name, ConfigDeserialize& config, CanbusPresetJson& preset);
  QString resolveTransmissionCanName(ConfigDeserialize& config, int type, const QString& fallback);
  void removeDeselectedTransmissionPresets(ConfigDeserialize& config, const QList<int>& selected);
  QCoro::Task<> ensureSelectedTransmissionPresetsExist(std::shared_ptr<ConfigDeserialize> config, QList<int> selected);
  QCoro::Task<> replaceController(int type);
  // The network of the given CAN ID among the networks, else the first; null when none.
  static CanbusNetwork* networkFor(const std::vector<CanbusNetwork*>& networks, qint64 canId);

  ConfigurationCubit& configuration_;
  DatabaseHelper database_;
  QMetaObject::Connection subscription_;
  TransmissionConfigState state_;
  // The configuration edited while none is loaded.
  std::shared_ptr<ConfigDeserialize> fallback_;
  quint64 initGeneration_ = 0;
};

}  // namespace oskro
