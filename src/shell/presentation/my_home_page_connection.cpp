// The main window's reactions to the connection state, and the comparison of the loaded
// configuration with the unit's when a unit connects.

#include <QDebug>
#include <functional>
#include <QLabel>
#include <QPushButton>

#include "components/dialogs/content_dialog.h"
#include "core/base/completion.h"
#include "core/base/timing.h"
#include "core/storage/app_config_store.h"
#include "core/storage/storage_bootstrap.h"
#include "core/utils/ticker.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/configuration/presentation/configuration_dialogs.h"
#include "model/config/config_deserializer.h"
#include "model/config/config_serializer.h"
#include "model/log/log_channel_builder.h"
#include "link/discovery/serial_device_cubit.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/connection_support.h"
#include "shell/presentation/my_home_page.h"

#include "features/live_data/domain/file_logging_switch.h"
#include "shell/presentation/progress_dialog.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "core/preferences/app_theme.h"

namespace oskro {

namespace {

// Gives the unit list of whichever state alternative has a `devices` member, and an empty list for
// the others, so callers can scan any state without checking its kind first.
const SerialDeviceList& listedUnits(const SerialDeviceState& state) {
  // Static so the reference handed back stays valid after the call returns.
  static const SerialDeviceList none;
  return std::visit(
      [](const auto& s) -> const SerialDeviceList& {
        // Decided at compile time for each alternative: only a type with a `devices` member takes
        // the first branch.
        if constexpr (requires { s.devices; })
          return s.devices;
        else
          return none;
      },
      state);
}

// The canonical bytes of a configuration: written, read back and written again, so that
// two configurations that mean the same give the same bytes. Falls back to one plain write.
QCoro::Task<QByteArray> _canonicalizeConfigModel(std::shared_ptr<ConfigDeserialize> configuration) {
  // The round trip reads the first bytes back with the model's own origin flag and device type,
  // then writes that re-read model; any exception in the three steps drops to the plain write
  // below.
  try {
    const QByteArray first = ConfigSerializer(*configuration).encrypt();
    ConfigDeserializer reader;
    const bool fromDevice = configuration->loadedFromDevice;
    ConfigDeviceType type = configuration->deviceType;
    auto reading = reader.deserialize(first, fromDevice, type);
    auto reread = co_await std::move(reading);
    co_return ConfigSerializer(*reread).encrypt();
  } catch (const std::exception& e) {
    qDebug() << "[compare] canonical form of the local configuration:" << e.what();
  }
  // Reached only when the round trip threw.
  try {
    co_return ConfigSerializer(*configuration).encrypt();
  } catch (const std::exception& e) {
    qDebug() << "[compare] local configuration cannot be written:" << e.what();
  }
  // Empty bytes when even the plain write throws; the comparison still goes on with them as the
  // local side.
  co_return QByteArray();
}

// The canonical bytes of the unit's blob, read with the local configuration's device type;
// the bytes unchanged when they cannot be read.
QCoro::Task<QByteArray> _canonicalizeConfigBytes(QByteArray bytes, std::shared_ptr<ConfigDeserialize> local) {
  try {
    ConfigDeserializer reader;
    ConfigDeviceType type = local->deviceType;
    // The unit's blob is always read as device-origin, with the local configuration's device type.
    auto reading = reader.deserialize(bytes, true, type);
    auto read = co_await std::move(reading);
    co_return ConfigSerializer(*read).encrypt();
  } catch (const std::exception& e) {
    qDebug() << "[compare] canonical form of the unit's configuration:" << e.what();
  }
  // Unreadable unit bytes are compared raw, so they match only a local canonical form that is byte
  // for byte the same.
  co_return bytes;
}

}  // namespace

// --- connection ------------------------------------------------------------------------------

void MyHomePage::_handleSerialDeviceStateChange(const SerialDeviceState& state) {
  // The reset unit is back in the list: its restarting dialog closes.
  if (awaitingRestart_ && restartSerial_) {
    // Scans the list of whatever state kind arrived; the first unit with the awaited serial number
    // closes the dialog.
    for (const auto& unit : listedUnits(state))
      if (unit && unit->serialNumber == *restartSerial_) {
        _hideRestartingDialog();
        break;
      }
  }

  if (const auto* connected = std::get_if<SerialDeviceConnected>(&state)) {
    const SerialDevicePtr device = connected->device;
    // A null device gives a pair of empty strings, so two connects in a row without a device count
    // as the same unit.
    const std::pair<QString, QString> unit{device ? device->serialNumber : QString(),
                                           device ? device->portName : QString()};
    // The same unit republished (its list changed): the running handler goes on.
    if (handledUnit_ == unit) return;
    // Remembered so that a later republish of this serial number and port returns early above.
    handledUnit_ = unit;
    // Lets a later Empty or Disconnected state know that a connection really ended.
    unitWasConnected_ = true;
    // The new epoch stops any earlier handleConnected at its next check; the new generation stops
    // the tail of a running handleDisconnected.
    ++connectionEpoch_;
    ++connectGeneration_;
    // The task is neither kept nor awaited: the handler runs on by itself and stops through its
    // epoch checks.
    handleConnected(device, connectionEpoch_);
    return;
  }

  // Every state other than connected forgets the handled unit, so the same unit connecting later
  // starts a fresh handler.
  handledUnit_.reset();
  ++connectionEpoch_;
  // Only Loading also starts a new generation; a Disconnected or Error state leaves a running
  // disconnect handler going.
  if (std::holds_alternative<SerialDeviceLoading>(state)) ++connectGeneration_;
  if (const auto* disconnected = std::get_if<SerialDeviceDisconnected>(&state)) {
    // Discovery lists units as disconnected too: only the end of a connection is announced.
    const bool announce = unitWasConnected_ || disconnected->lastDevice != nullptr;
    unitWasConnected_ = false;
    // Takes the generation as it stands now; a later Loading or connect makes its tail stop.
    handleDisconnected(disconnected->lastDevice, connectGeneration_, announce);
  } else if (std::holds_alternative<SerialDeviceEmpty>(state) && unitWasConnected_) {
    // The connected unit's port went with no other unit left in the list: the connection has
    // ended all the same, with no unit to name.
    unitWasConnected_ = false;
    handleDisconnected(nullptr, connectGeneration_, true);
  } else if (const auto* error = std::get_if<SerialDeviceError>(&state)) {
    unitWasConnected_ = false;
    // The error path shows the message and clears alerts but leaves the ticker and live data as
    // they are.
    handleConnectionError(error->message);
  } else {
    // Loading and the remaining states only call _dismissDialogIfNeeded.
    _dismissDialogIfNeeded();
  }
}

QCoro::Task<> MyHomePage::handleConnected(SerialDevicePtr device, quint64 epoch) {
  QPointer<MyHomePage> self(this);
  // `self` catches the window being deleted while suspended; the epoch check catches a newer
  // connection state.
  auto current = [&] { return self && self->connectionCurrent(epoch); };
  _dismissDialogIfNeeded();
  // Told before the first await, so it happens even when this handler is ended early.
  if (context_.holders) context_.holders->fileLoggingSwitch().newConnection();
  try {
    // A storage failure is only logged; the handler goes on.
    co_await StorageBootstrap::initForDevice();
  } catch (const std::exception& e) {
    qDebug() << "[MyHomePage.connected] storage:" << e.what();
  }
  if (!current()) co_return;
  // Plain locals: no temporaries of conditional expressions inside a co_await.
  std::optional<QString> serial;
  // With no device the greeting stays "Connected to " with nothing after it.
  QString greeting = QStringLiteral("Connected to ");
  if (device) {
    serial = device->serialNumber;
    greeting += device->name;
  }
  // Alert rules are loaded for this unit's serial number, or for no unit when the device is null.
  if (LiveDataAlertCubit* alerts = liveDataAlertCubit()) co_await alerts->loadForDevice(serial);
  if (!current()) co_return;
  // false: the theme comes from the stored app configuration, not the defaults.
  co_await _applyThemeFromConfigOnStartup(false);
  if (!current()) co_return;
  if (restartingDialog_) _hideRestartingDialog();

  ConfigurationCubit* configuration = configurationCubit();
  DeviceConfigurationCubit* transfer = deviceConfigurationCubit();
  // A unit in its bootloader gets no comparison, no download offer and no live data; any
  // comparison still pending is ended.
  if (device && ConnectionSupport::isDeviceInBootloader(*device)) {
    _resetPendingConfigComparison();
  } else if (configuration && transfer) {
    // The state is taken once, before the awaits; the offer and the live-data start both use this
    // snapshot.
    const ConfigurationState before = configuration->state();
    const std::shared_ptr<ConfigDeserialize> loaded = ConfigurationStateX::config(before);
    // No configuration loaded: the user is offered a read from the unit instead of a comparison.
    if (!loaded) {
      downloadPromptOpen_ = true;
      try {
        QPointer<QWidget> context(this);
        QPointer<DeviceConfigurationCubit> holder(transfer);
        // Clears the flag as soon as the user confirms, while the offer itself may still be
        // running.
        std::function<void()> onConfirmed = [self] {
          if (self) self->downloadPromptOpen_ = false;
        };
        auto offer = dialogForDownloadFirmwareFromDevice(before, context, holder, onConfirmed);
        co_await std::move(offer);
      } catch (const std::exception& e) {
        qDebug() << "[MyHomePage.connected] download offer:" << e.what();
      }
      // Cleared again on every way out of the offer, an exception included.
      if (self) downloadPromptOpen_ = false;
      if (!current()) co_return;
    } else {
      // Live data starts only after the comparison's read has returned and this connection is
      // still the current one.
      co_await _compareLocalAndDeviceConfiguration(loaded);
      if (!current()) co_return;
      _startLiveDataForLoadedConfig(before);
    }
  }
  // Reached on the bootloader and no-configuration paths as well, but only while the epoch is
  // still current.
  _showInfoBar(greeting, InfoBarSeverity::success);
  emit connectionHandled(serial.value_or(QString()));
}

QCoro::Task<> MyHomePage::handleDisconnected(SerialDevicePtr lastDevice, quint64 generation, bool announce) {
  QPointer<MyHomePage> self(this);
  // A new connection that starts meanwhile owns live data, the theme and the greeting.
  auto current = [&] { return self && self->connectGeneration_ == generation; };
  // These steps run before the first await, so they happen even when a newer connection later ends
  // this handler.
  ticker_->stop();
  setLiveLogSaving(false);
  if (context_.holders) context_.holders->fileLoggingSwitch().newConnection();
  const std::optional<QString> noUnit;
  if (LiveDataAlertCubit* alerts = liveDataAlertCubit()) co_await alerts->loadForDevice(noUnit);
  // Only the window's existence is checked here: file logging is switched off even if a new
  // connection has begun.
  if (!self) co_return;
  if (DeviceLiveDataBloc* bloc = deviceLiveDataBloc()) co_await bloc->setFileLoggingEnabled(false);
  // From here a newer connection takes over: live data is not stopped and no dialog is dismissed.
  if (!current()) co_return;
  if (DeviceLiveDataBloc* bloc = deviceLiveDataBloc()) bloc->add(DeviceLiveDataStop{});
  _dismissDialogIfNeeded();
  // A unit merely listed leaves the user's look alone; the end of a connection restores
  // the default look the unit's configuration may have changed.
  if (!announce) co_return;
  // true: the default look, applied without reading the store.
  co_await _applyThemeFromConfigOnStartup(true);
  if (!current()) co_return;
  QString farewell = QStringLiteral("Disconnected ");
  if (lastDevice) farewell += lastDevice->name;
  // No farewell while a restart is awaited.
  if (!awaitingRestart_) _showInfoBar(farewell, InfoBarSeverity::warning);
}

void MyHomePage::handleConnectionError(const QString& message) {
  _dismissDialogIfNeeded();
  // Clears the active alerts without loading rules for any unit.
  if (LiveDataAlertCubit* alerts = liveDataAlertCubit()) alerts->clearActiveAlerts();
  _showInfoBar(message, InfoBarSeverity::error);
}

QCoro::Task<> MyHomePage::_applyThemeFromConfigOnStartup(bool useDefaults) {
  if (useDefaults) {
    appTheme().applyDefaults();
    co_return;
  }
  QPointer<MyHomePage> self(this);
  const AppConfig config = co_await AppConfigStore::load();
  // Applied only if the window still exists once the stored configuration has loaded.
  if (self) appTheme().applyConfig(config);
}

void MyHomePage::_startLiveDataForLoadedConfig(const ConfigurationState& state) {
  DeviceLiveDataBloc* bloc = deviceLiveDataBloc();
  if (!bloc) return;
  // Channel id and name of each enabled channel, in the order LogChannelBuilder::flat gives them.
  std::vector<std::pair<int, QString>> channels;
  LogChannelFlatOptions options;
  options.enabledOnly = true;
  for (const LogChannel& channel : LogChannelBuilder::flat(state, options))
    channels.emplace_back(int(channel.channelId), channel.name);
  bloc->add(DeviceLiveDataStart{ConnectionSupport::liveDataChannels(channels), false});
  // The ticker runs from here until a disconnect stops it.
  ticker_->start();
}

QCoro::Task<> MyHomePage::_toggleLiveLogFileSaving() {
  QPointer<MyHomePage> self(this);
  DeviceLiveDataBloc* bloc = deviceLiveDataBloc();
  ConfigurationCubit* configuration = configurationCubit();
  if (!bloc || !configuration) co_return;
  // Marks the change as the user's own before either branch runs.
  if (context_.holders) context_.holders->fileLoggingSwitch().userCommanded();
  if (liveLogSaving_) {
    co_await bloc->setFileLoggingEnabled(false);
    if (!self) co_return;
    setLiveLogSaving(false);
    _showInfoBar(QStringLiteral("Log file saving stopped"), InfoBarSeverity::info);
    co_return;
  }
  const ConfigurationState state = configuration->state();
  LogChannelFlatOptions options;
  options.enabledOnly = true;
  // With no enabled channels file logging is never switched on.
  if (LogChannelBuilder::flat(state, options).isEmpty()) {
    _showInfoBar(QStringLiteral("No enabled log channels"), InfoBarSeverity::warning);
    co_return;
  }
  co_await bloc->setFileLoggingEnabled(true);
  if (!self) co_return;
  // Starts live data when the ticker is stopped or the bloc has no requested channels; a running
  // stream is left as it is.
  if (!ticker_->running() || bloc->requestedChannels().empty()) _startLiveDataForLoadedConfig(state);
  setLiveLogSaving(true);
  _showInfoBar(QStringLiteral("Log file saving started"), InfoBarSeverity::success);
}

// Static with a QPointer so it can run past the window's deletion: every use of `self` after the
// await is checked.
QCoro::Task<> MyHomePage::applyLiveLogSaving(QPointer<MyHomePage> self, bool saving) {
  if (!self) co_return;
  DeviceLiveDataBloc* bloc = self->deviceLiveDataBloc();
  if (!bloc) co_return;
  co_await bloc->setFileLoggingEnabled(saving);
  // The flag follows what the bloc reports after the call, not the value that was asked for.
  if (self) self->setLiveLogSaving(bloc->fileLoggingEnabled());
}

// --- comparison at connect --------------------------------------------------------------------

QCoro::Task<> MyHomePage::_compareLocalAndDeviceConfiguration(std::shared_ptr<ConfigDeserialize> configuration) {
  QPointer<MyHomePage> self(this);
  // Set first, so that a time limit or reset during canonicalisation can end the comparison.
  comparisonPending_ = true;
  _showComparisonLoading();
  emit comparisonStarted();
  // Receivers of comparisonStarted may delete the window.
  if (!self) co_return;
  pendingLocalConfig_ = configuration;
  const QByteArray canonical = co_await _canonicalizeConfigModel(configuration);
  if (!self) co_return;
  if (!comparisonPending_) co_return;  // ended meanwhile (time limit, bootloader, a failure)
  // Kept for _handleComparedDeviceConfiguration, which compares the unit's bytes with it.
  pendingLocalCanonical_ = canonical;
  DeviceConfigurationCubit* transfer = deviceConfigurationCubit();
  if (!transfer) {
    _resetPendingConfigComparison();
    co_return;
  }
  // True while the read runs; cleared only when the read returns and the window still exists.
  comparisonReadInFlight_ = true;
  co_await transfer->readConfiguration(false);
  if (!self) co_return;
  comparisonReadInFlight_ = false;
  // Once the read has returned, the copies kept for a late answer are dropped.
  lateLocalConfig_.reset();
  lateLocalCanonical_.reset();
}

void MyHomePage::_showComparisonLoading() {
  if (comparisonLoadingShown_) return;
  // Stopped before starting, so the limit counts from this call.
  comparisonTimer_.stop();
  timing::start(comparisonTimer_, kComparisonLimit);
  comparisonLoadingShown_ = true;
  // loadingDialog gives a dialog only when this call opened it.
  ProgressDialog* opened = loadingDialog(QStringLiteral("Checking device configuration..."));
  if (!opened) {
    // Another progress dialog was open: it only took the text, and the limit ends here.
    comparisonTimer_.stop();
    comparisonLoadingShown_ = false;
    return;
  }
  comparisonDialog_ = opened;
  QPointer<MyHomePage> self(this);
  // Clears the state only while this dialog is still the comparison's own, so an older dialog
  // finishing later leaves a newer comparison's timer running.
  connect(opened, &QDialog::finished, this, [self, opened] {
    if (!self || self->comparisonDialog_ != opened) return;
    self->comparisonTimer_.stop();
    self->comparisonLoadingShown_ = false;
    self->comparisonDialog_ = nullptr;
  });
}

void MyHomePage::_hideComparisonLoading() {
  // Does nothing unless the comparison opened its own dialog.
  if (!comparisonLoadingShown_) return;
  comparisonTimer_.stop();
  comparisonLoadingShown_ = false;
  if (ProgressDialog* dialog = comparisonDialog_) {
    // Cleared before done(), so the finished handler sees a different dialog and returns at once.
    comparisonDialog_ = nullptr;
    dialog->done(QDialog::Rejected);
  }
}

// Ends the comparison, its dialog and timer, then drops the stored local configuration and bytes.
void MyHomePage::_resetPendingConfigComparison() {
  comparisonPending_ = false;
  _hideComparisonLoading();
  pendingLocalCanonical_.reset();
  pendingLocalConfig_.reset();
}

QCoro::Task<> MyHomePage::_handleComparedDeviceConfiguration(QByteArray deviceBytes) {
  QPointer<MyHomePage> self(this);
  // Prefers a pending comparison's configuration; otherwise the one kept for a late answer.
  std::shared_ptr<ConfigDeserialize> local = pendingLocalConfig_ ? pendingLocalConfig_ : lateLocalConfig_;
  std::optional<QByteArray> localCanonical = pendingLocalConfig_ ? pendingLocalCanonical_ : lateLocalCanonical_;
  // Reset at once, so a second answer finds nothing stored and returns.
  _resetPendingConfigComparison();
  lateLocalConfig_.reset();
  lateLocalCanonical_.reset();
  // No comparison waiting for this answer: nothing is compared or asked.
  if (!local || !localCanonical) co_return;
  const QByteArray deviceCanonical = co_await _canonicalizeConfigBytes(deviceBytes, local);
  if (!self) co_return;
  // Same canonical bytes: nothing is shown.
  if (deviceCanonical == *localCanonical) co_return;
  const bool download = co_await _showDeviceConfigDifferentDialog();
  if (!self || !download) co_return;
  // Taken like an ordinary read: with the unit's transmission configuration.
  const std::optional<QByteArray> transmission = co_await ConnectionSupport::readTransmissionConfigSegmentIfAvailable();
  if (!self) co_return;
  // Hands over the unit's raw bytes, not their canonical form.
  auto taking = takeUnitConfiguration(deviceBytes, transmission);
  co_await std::move(taking);
}

// Gives true only when "Download device config" was pressed; any other close gives false.
QCoro::Task<bool> MyHomePage::_showDeviceConfigDifferentDialog() {
  QPointer<MyHomePage> self(this);
  // A QPointer because WA_DeleteOnClose deletes the dialog once it closes.
  QPointer<ContentDialog> dialog = new ContentDialog(QStringLiteral("Configuration Mismatch"), window());
  dialog->setObjectName("configurationMismatchDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* text = new QLabel(QStringLiteral("Device configuration is different than your local configuration."));
  text->setWordWrap(true);
  dialog->body()->addWidget(text);
  dialog->setMaximumContentSize(460, QWIDGETSIZE_MAX);
  // Shared so the button handler and this coroutine see the same flag after the dialog is gone.
  auto result = std::make_shared<bool>(false);
  dialog->addButton(QStringLiteral("Keep local"), false, [d = dialog.data()] { d->done(QDialog::Rejected); });
  dialog->addButton(QStringLiteral("Download device config"), true, [d = dialog.data(), result] {
    *result = true;
    d->done(QDialog::Accepted);
  });
  mismatchDialog_ = dialog;
  Completion<> closed;
  // Resolved on finished and on destroyed, so the await ends however the dialog goes away.
  connect(dialog, &QDialog::finished, dialog, [closed] { closed.resolve(); });
  connect(dialog, &QObject::destroyed, dialog, [closed] { closed.resolve(); });
  // open() returns at once; the coroutine waits on `closed` instead.
  dialog->open();
  co_await closed;
  co_return *result;
}

}  // namespace oskro
