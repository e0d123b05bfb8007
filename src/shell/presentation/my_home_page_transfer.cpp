// The main window's feedback on configuration transfers: the shared progress dialog, info
// bars, the write-failure dialog, the restarting dialog, and the hand-over of a configuration
// read from the unit to the configuration holder.

#include <QDebug>
#include <QTimer>

#include "core/base/timing.h"
#include "core/utils/ticker.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/configuration/presentation/configuration_dialogs.h"
#include "features/expert_mode/domain/offline_segment_cache.h"
#include "link/discovery/serial_device_cubit.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/connection_support.h"
#include "shell/presentation/my_home_page.h"
#include "shell/presentation/progress_dialog.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/live_data/domain/live_data_alert_cubit.h"

namespace oskro {

namespace {

// Maps a notification type to the info bar severity of the same name; info falls through the
// switch to the final return, so info is the result for it and for any value the switch does not
// list.
InfoBarSeverity severityOf(NotificationType type) {
  switch (type) {
    case NotificationType::error: return InfoBarSeverity::error;
    case NotificationType::warning: return InfoBarSeverity::warning;
    case NotificationType::success: return InfoBarSeverity::success;
    case NotificationType::info: break;
  }
  return InfoBarSeverity::info;
}

}  // namespace

// --- holders ----------------------------------------------------------------------------------

ConfigurationCubit* MyHomePage::configurationCubit() const {
  // Each holder accessor returns null when the context has no holders, so callers must check
  // before use.
  return context_.holders ? context_.holders->configurationCubit() : nullptr;
}

DeviceConfigurationCubit* MyHomePage::deviceConfigurationCubit() const {
  return context_.holders ? &context_.holders->deviceConfigurationCubit() : nullptr;
}

DeviceLiveDataBloc* MyHomePage::deviceLiveDataBloc() const {
  return context_.holders ? &context_.holders->deviceLiveDataBloc() : nullptr;
}

LiveDataAlertCubit* MyHomePage::liveDataAlertCubit() const {
  return context_.holders ? &context_.holders->liveDataAlertCubit() : nullptr;
}

// Unlike the accessors above, this reads the holders without a null check, so it may only be
// called when holders are set; connectedDevice checks first for that reason.
const SerialDeviceState& MyHomePage::connectionState() const {
  return context_.holders->serialDeviceCubit().state();
}

SerialDevicePtr MyHomePage::connectedDevice() const {
  return context_.holders ? currentDevice(connectionState()) : nullptr;
}

// --- reactions --------------------------------------------------------------------------------

bool MyHomePage::progressDialogsAllowed() const {
  // A progress dialog stays closed while a download prompt, the restarting dialog or a pending
  // comparison is on screen.
  return !downloadPromptOpen_ && !restartingDialog_ && !comparisonPending_;
}

void MyHomePage::_handleDeviceConfigurationStateChange(const DeviceConfigurationState& state) {
  // Each alternative of the state variant gets its own branch; alternatives not listed here are
  // ignored.
  std::visit(
      [this](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, DeviceConfigurationInitial>) {
          _dismissDialogIfNeeded();
        } else if constexpr (std::is_same_v<S, DeviceConfigurationLoading>) {
          // An empty loading message is shown as the generic wait text.
          if (progressDialogsAllowed())
            loadingDialog(s.message.isEmpty() ? QStringLiteral("Please wait...") : s.message);
        } else if constexpr (std::is_same_v<S, DeviceConfigurationLoaded>) {
          // Held until the configuration is taken: a reset waits for it.
          PendingWork::Token followUp = deviceConfigurationCubit()->loadedFollowUps().begin();
          // The token is moved into the coroutine, so it lives in the coroutine frame and ends
          // only when the handler has finished.
          handleDeviceConfigurationLoaded(s.data, std::move(followUp));
        } else if constexpr (std::is_same_v<S, DeviceConfigurationWritingRetry>) {
          // For example, attempt 2 of maxAttempts 3 reads "Retrying write (2/3)...".
          if (progressDialogsAllowed())
            loadingDialog(QStringLiteral("Retrying write (%1/%2)...").arg(s.attempt).arg(s.maxAttempts));
        } else if constexpr (std::is_same_v<S, DeviceConfigurationShowNotification>) {
          // A pending comparison is dropped before the notification, so the comparison state does
          // not outlive the failed or finished transfer.
          if (comparisonPending_) _resetPendingConfigComparison();
          _dismissDialogIfNeeded();
          _showInfoBar(s.message, severityOf(s.notificationType));
        } else if constexpr (std::is_same_v<S, DeviceConfigurationWriteFailed>) {
          if (comparisonPending_) _resetPendingConfigComparison();
          _dismissDialogIfNeeded();
          showWriteConfigurationFailed(s);
        } else if constexpr (std::is_same_v<S, DeviceConfigurationResetSuccess>) {
          // A successful reset is followed by the restarting dialog and its time limit.
          _showRestartingDialog();
        }
      },
      state);
}

QCoro::Task<> MyHomePage::takeUnitConfiguration(QByteArray data, std::optional<QByteArray> transmission) {
  // The page can be destroyed while the parse is suspended; self turns null in that case and the
  // later steps are skipped.
  QPointer<MyHomePage> self(this);
  if (ConfigurationCubit* configuration = configurationCubit()) {
    // Plain locals: no temporaries of conditional expressions inside a co_await.
    const SerialDevicePtr device = connectedDevice();
    // With no connected device, serial stays empty and the name keeps the default text.
    std::optional<QString> serial;
    QString name = QStringLiteral("Device Connected");
    if (device) {
      serial = device->serialNumber;
      name = device->name;
    }
    QByteArray transmissionBytes;
    // A missing transmission segment is passed on as an empty byte array.
    if (transmission) transmissionBytes = *transmission;
    auto parsing = configuration->parseConfig(data, serial, name, true, transmissionBytes);
    co_await std::move(parsing);
  }
  // Reached even when there is no configuration holder, so the offline cache and flag are cleared
  // whenever the page still exists.
  if (!self) co_return;
  OfflineSegmentCache::clear();
  setOfflineBackupLoaded(false);
}

QCoro::Task<> MyHomePage::handleDeviceConfigurationLoaded(QByteArray data, PendingWork::Token followUp) {
  QPointer<MyHomePage> self(this);
  // A comparison in progress, or a comparison read still in flight together with a late local
  // configuration, takes the comparison path instead of replacing the configuration.
  if (comparisonPending_ || (comparisonReadInFlight_ && lateLocalConfig_)) {
    co_await _handleComparedDeviceConfiguration(data);
    if (self) emit deviceConfigurationHandled();
    co_return;
  }
  const std::optional<QByteArray> transmission = co_await ConnectionSupport::readTransmissionConfigSegmentIfAvailable();
  if (!self) co_return;
  // loadingDialog returns null when it only updated an already open dialog, so the open one is
  // tracked instead.
  ProgressDialog* opened = loadingDialog(QStringLiteral("Loading configuration..."));
  QPointer<ProgressDialog> dialog = opened ? opened : loadingDialog_.data();
  auto taking = takeUnitConfiguration(data, transmission);
  co_await std::move(taking);
  if (!self) co_return;
  // The progress dialog of this load, when it is still the one open.
  if (dialog && dialog == loadingDialog_) dialog->done(QDialog::Accepted);
  emit deviceConfigurationHandled();
}

void MyHomePage::_handleConfigurationStateChange(const ConfigurationState& state) {
  if (std::holds_alternative<ConfigurationInitial>(state)) {
    // The ticker stops when the configuration returns to its initial state.
    ticker_->stop();
  } else if (std::holds_alternative<ConfigurationLoading>(state)) {
    // Opens the progress dialog, or turns the open one's text to the plain wait.
    if (progressDialogsAllowed()) loadingDialog();
  } else if (std::holds_alternative<ConfigurationLoaded>(state)) {
    _dismissDialogIfNeeded();
    // Live data is started only when holders exist and the unit is connected.
    if (context_.holders && isConnected(connectionState())) _startLiveDataForLoadedConfig(state);
    _showInfoBar(QStringLiteral("Configuration loaded successfully"), InfoBarSeverity::success);
  } else if (const auto* error = std::get_if<ConfigurationError>(&state)) {
    _dismissDialogIfNeeded();
    _showInfoBar(error->message, InfoBarSeverity::error);
  }
}

// --- dialogs and info bars --------------------------------------------------------------------

ProgressDialog* MyHomePage::loadingDialog(const QString& message) {
  // The message is stored even when an open dialog is only updated.
  loadingMessage_ = message;
  if (loadingDialog_) {
    loadingDialog_->setMessage(message);
    emit progressShown(message);
    // Null tells callers that no new dialog was opened.
    return nullptr;
  }
  auto* dialog = new ProgressDialog(message, window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  loadingDialog_ = dialog;
  QPointer<MyHomePage> self(this);
  // The pointer is cleared only when the finishing dialog is still the current one, so a newer
  // dialog opened in between stays tracked.
  connect(dialog, &QDialog::finished, this, [self, dialog] {
    if (self && self->loadingDialog_ == dialog) self->loadingDialog_ = nullptr;
  });
  dialog->open();
  emit progressShown(message);
  return dialog;
}

void MyHomePage::_dismissDialogIfNeeded() {
  // While the restarting dialog is up, the progress dialog is left open.
  if (restartingDialog_ || !loadingDialog_) return;
  QPointer<ProgressDialog> dialog = loadingDialog_;
  QPointer<MyHomePage> self(this);
  // The close is deferred to the event loop; if a new progress dialog replaces this one before the
  // timer fires, the check inside leaves the new one alone.
  QTimer::singleShot(0, this, [self, dialog] {
    // Only the dialog that was open then, and only while it is still the progress dialog.
    if (self && dialog && self->loadingDialog_ == dialog) dialog->done(QDialog::Rejected);
  });
}

void MyHomePage::_showInfoBar(const QString& message, InfoBarSeverity severity) {
  // A hidden page neither shows an info bar nor emits infoBarShown.
  if (!isVisible()) return;
  InfoBar::showOn(this, message, severity);
  emit infoBarShown(message, severity);
}

void MyHomePage::showWriteConfigurationFailed(const DeviceConfigurationWriteFailed& failed) {
  showWriteConfigurationFailedDialog(QPointer<QWidget>(this),
                                     QPointer<DeviceConfigurationCubit>(deviceConfigurationCubit()), failed);
}

void MyHomePage::_showRestartingDialog() {
  if (restartingDialog_) return;
  const SerialDevicePtr device = connectedDevice();
  // The serial of the restarting unit is kept, or nullopt when no device is connected.
  restartSerial_ = device ? std::optional<QString>(device->serialNumber) : std::nullopt;
  awaitingRestart_ = true;
  // Any running restart timer is stopped first, so the limit counts from this reset.
  restartTimer_.stop();
  timing::start(restartTimer_, kRestartLimit);
  auto* dialog = new ProgressDialog(QStringLiteral("Please wait"), window(), QStringLiteral("Device Restarting"));
  dialog->setObjectName("restartingDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  restartingDialog_ = dialog;
  QPointer<MyHomePage> self(this);
  connect(dialog, &QDialog::finished, this, [self, dialog] {
    // Only the current restarting dialog resets the state; a stale dialog finishing changes
    // nothing.
    if (!self || self->restartingDialog_ != dialog) return;
    self->restartTimer_.stop();
    self->restartingDialog_ = nullptr;
  });
  dialog->open();
}

void MyHomePage::_hideRestartingDialog() {
  if (!restartingDialog_) return;
  restartTimer_.stop();
  restartSerial_.reset();
  awaitingRestart_ = false;
  QPointer<ProgressDialog> dialog = restartingDialog_;
  // The pointer is cleared before done(), so the finished handler set up in _showRestartingDialog
  // sees a mismatch and returns, because the state is already reset here.
  restartingDialog_ = nullptr;
  dialog->done(QDialog::Accepted);
}

}  // namespace oskro
