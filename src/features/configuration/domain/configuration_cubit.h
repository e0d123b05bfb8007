#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "config.pb.h"
#include "core/storage/database_models.h"
#include "features/configuration/domain/config_file_dialogs.h"
#include "model/config/configuration_state.h"
#include "features/configuration/domain/configuration_status.h"

namespace oskro {

class ControllerFactory;

// The application-wide holder of the configuration the user works on. It turns
// configuration bytes (from the unit, a saved file or a backup) into a loaded
// configuration, makes new empty ones, saves them to files and republishes the loaded
// one after screens changed it in place. Every new state goes out through stateChanged
// (and the status interface's changed). No operation throws: failures become the error
// state. The holder talks to no unit.
class ConfigurationCubit : public ConfigurationStatus {
  Q_OBJECT

 public:
  // dialogs: the file pickers; null uses ConfigFileDialogs::shared() at the time of use.
  explicit ConfigurationCubit(std::shared_ptr<ConfigFileDialogs> dialogs = nullptr, QObject* parent = nullptr);
  ~ConfigurationCubit() override;

  const ConfigurationState& state() const { return state_; }
  bool isReady() const override { return ConfigurationStateX::isReady(state_); }
  bool isLoadedFromDevice() const override { return ConfigurationStateX::isLoadedFromDevice(state_); }

  // The device type used when no unit identity is given: id 1, "Load from file",
  // pattern "ZOZ", no connectors.
  static ConfigDeviceType loadFromFileType();

  // The device type of a unit identity (its serial number or a device type's name) among
  // the reference database's types, in their order:
  // - an identity containing "web" or "ZOZ" takes the first type whose name is a leading
  //   part of "ZOZ" ("ZOZ" itself, never a longer name);
  // - otherwise every "DAV" becomes "DUV" and the first type whose pattern matches the
  //   whole identity is taken; failing that, the first type named exactly like the
  //   identity (a type picked by the user arrives by its name).
  // None when nothing matches.
  static std::optional<ConfigDeviceType> chooseDeviceType(const QList<ConfigDeviceType>& types,
                                                          const QString& identity);
  // For a configuration without a unit: going through the named controllers in order,
  // the first type whose name begins the controller's name; a later controller's match
  // wins. None when no controller matches.
  static std::optional<ConfigDeviceType> deviceTypeFromControllers(const QList<ConfigDeviceType>& types,
                                                                   const ControllerFactory& controllers);
  // The unit's transmission configuration segment (length, message, checksum) decoded;
  // null for anything that is not one: 8 bytes or fewer, an erased or empty length, fewer
  // bytes than the length says, a message that does not decode. The checksum is not read.
  static std::shared_ptr<const config::ConfigData> decodeTransmissionConfig(const QByteArray& segment);

  // The default name of a saved configuration at the given local time, e.g.
  // "zoz-2024-03-07_091502.conf"; without an argument at the current time.
  static QString generateFileName(const QDateTime& at);
  static QString generateFileName();

  // Loads configuration bytes: chooses the device type from the identity (none: the
  // built-in "Load from file" type, refined by the controllers' names), decodes the
  // transmission segment and reads the configuration. Publishes loading, then
  // loaded(configuration, configName) or error.
  QCoro::Task<> parseConfig(QByteArray bytes, std::optional<QString> identity, QString configName, bool fromDevice,
                            QByteArray transmissionConfig = {});
  // An empty configuration of the device type, named "New Config".
  QCoro::Task<> createNewConfiguration(ConfigDeviceType type);
  // Publishes a configuration built or edited elsewhere as "New Config".
  void updateConfig(std::shared_ptr<ConfigDeserialize> configuration);
  // Republishes the loaded configuration (loading, then loaded) after an edit in place;
  // does nothing while none is loaded.
  void refreshLoadedConfig();
  // Adds the controllers of a catalogue label to the loaded configuration.
  QCoro::Task<> createController(QString label);
  // Takes every controller with this name out of the loaded configuration (its maps stay).
  void removeController(const QString& name);
  // Connects the controllers' inputs to the CAN presets' inputs; gives how many were made.
  int autoConnectControllerInputs();
  // Writes the configuration to a file the user picks (default name generateFileName()).
  QCoro::Task<> saveConfigFile(std::shared_ptr<ConfigDeserialize> configuration);
  // Lets the user pick a ".zoz" or ".conf" file and loads it under the file's name.
  QCoro::Task<> pickAndLoadFile(std::optional<QString> identity);

  // Texts of the failures the holder reports itself.
  static QString createControllerFailure() { return QStringLiteral("Couldn't create controller"); }
  static QString autoConnectFailure() { return QStringLiteral("Couldn't auto connect inputs"); }

 signals:
  void stateChanged(const oskro::ConfigurationState& state);

 private:
  void emitState(ConfigurationState state);
  void emitError(const QString& message) { emitState(ConfigurationError{message}); }
  // The end of a step that loads a configuration: its failure, or the configuration loaded.
  void publishLoadOutcome(const std::exception_ptr& failure, std::shared_ptr<ConfigDeserialize> configuration,
                          QString name);
  std::shared_ptr<ConfigFileDialogs> dialogs() const;
  void publishSaveFailure(const QString& message);

  std::shared_ptr<ConfigFileDialogs> dialogs_;
  ConfigurationState state_ = ConfigurationInitial{};
  quint64 published_ = 0;  // counts the published states
  // What a failed save gives back when its error is still the latest state.
  std::optional<ConfigurationState> restoreAfterSaveFailure_;
  quint64 saveFailurePublished_ = 0;
};

}  // namespace oskro
