#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "model/config/configuration_state.h"
#include "features/configuration/domain/device_configuration_state.h"

namespace oskro {

class ConfigDeserialize;
class DeviceConfigurationCubit;
class Router;

// The confirmations that start a transfer of DeviceConfigurationCubit. Each opens a modal
// dialog over the window of `context`; Escape closes it with no result. They show nothing
// of the transfer itself (the main window follows the holder's states), raise nothing, and
// stop quietly when `context` or the holder is gone after a wait.

// "Donwload config?": on "Download" runs `onConfirmed`, reads the configuration with the
// loaded state held back, keeps a backup copy of the bytes and then publishes them. True
// when the user chose to download, also when the read gave nothing.
QCoro::Task<bool> dialogForDownloadFirmwareFromDevice(const ConfigurationState& state, QPointer<QWidget> context,
                                                      QPointer<DeviceConfigurationCubit> cubit,
                                                      std::function<void()> onConfirmed = {});

// "Device Backup & Restore": hosts the unit's backup and restore screen with one "Close"
// button, which (like Escape) waits while a backup or restore runs. A screen that closes the
// dialog with a result has the configuration read again.
QCoro::Task<> dialogFoBackupRestoreDevice(const ConfigurationState& state, QPointer<QWidget> context,
                                          QPointer<DeviceConfigurationCubit> cubit);

// "Erase Configuration": "Erase", or "Erase & Reboot", which restarts the unit only after
// the erase succeeded (a unit whose erase failed is left as it is).
QCoro::Task<> confirmEraseDialog(const ConfigurationState& state, QPointer<QWidget> context,
                                 QPointer<DeviceConfigurationCubit> cubit);

// "Write Configuration" for the loaded configuration (nothing opens without one): the
// controller assignment check first (a chosen finding sends `router` to its parameter), then, for a configuration that was read with problems
// (left-out elements, wrong checksum), a question whether to write it anyway, then "Write
// Only" or "Write & Reboot", which restarts the unit only after the write succeeded.
QCoro::Task<> confirmWriteDialog(const ConfigurationState& state, QPointer<QWidget> context,
                                 QPointer<DeviceConfigurationCubit> cubit, QPointer<Router> router);

// Asks whether to write a configuration that was read with problems; true to go on. Opens
// nothing and gives true for a configuration without problems.
QCoro::Task<bool> confirmWriteDespiteReadProblems(QPointer<QWidget> context,
                                                  std::shared_ptr<ConfigDeserialize> config);

// "Could not write config to device": the failure's message, and when the unit's
// configuration was erased before the write failed, a notice that the unit now holds no
// configuration. "Retry" closes it and writes the same bytes again (not waited for);
// "Close" closes it. Completes when the dialog has closed.
QCoro::Task<> showWriteConfigurationFailedDialog(QPointer<QWidget> context, QPointer<DeviceConfigurationCubit> cubit,
                                                 DeviceConfigurationWriteFailed failed);

}  // namespace oskro
