/*
 * Drives the firmware loader screen as a state machine: add queues events to a later turn of the
 * event loop, and each handler publishes a new LoaderState through emitState. A connect fetches
 * the server's versions and the installed version, then relays the unit's raw messages to the
 * server. An upload first switches the unit into the bootloader, shows the server's agreement
 * text, and after acceptance waits for the server's upload request, which it plays to the unit as
 * a DeviceFirmwareUpload while holding the unit operation lease and the process-wide upload flag.
 * connectGeneration_ and cancelGeneration_ let a suspended coroutine see that a newer connect or a
 * cancel overtook it; closed_ stops all publishing after close. A failed upload cancels, which
 * disposes the server link and reconnects, carrying the error into the next loaded state.
 */
#include "features/loader/domain/loader_bloc.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "core/base/command_messages.h"
#include "core/base/firmware_upload_flag.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/utils/completer_timeout.h"
#include "core/utils/proto_encoding.h"
#include "features/loader/data/device_loader_repository.h"
#include "features/loader/data/loader_repository.h"
#include "features/loader/domain/firmware_selection.h"
#include "link/serial_device_data_source.h"

namespace oskro {

const QString LoaderBloc::kOperation = QStringLiteral("Firmware update");

LoaderBloc::LoaderBloc(QObject* parent) : QObject(parent) { qRegisterMetaType<LoaderState>(); }

// close already cleared the flag; otherwise it is cleared here, so destruction leaves it unset
// either way.
LoaderBloc::~LoaderBloc() {
  if (!closed_) setFirmwareUploadRunning(false);
}

std::shared_ptr<LoaderRepository> LoaderBloc::repo() { return locator().get<LoaderRepository>(); }

std::shared_ptr<DeviceLoaderRepository> LoaderBloc::deviceRepository() {
  return locator().get<DeviceLoaderRepository>();
}

// Timeouts keep their own text; other standard exceptions get the "Exception: " prefix; a null
// pointer or a non-standard exception gives the unknown-error text.
QString LoaderBloc::failureText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const TimeoutException& e) {
    return e.toString();
  } catch (const std::exception& e) {
    return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("Exception: Unknown error");
}

// Every event runs on a later turn of the event loop, never inside the caller; the QPointer and
// closed_ check drop events whose bloc was destroyed or closed meanwhile.
void LoaderBloc::add(LoaderEvent event) {
  if (closed_) return;
  QPointer<LoaderBloc> self(this);
  QTimer::singleShot(0, this, [self, event = std::move(event)] {
    if (self && !self->closed_) self->handle(event);
  });
}

// Handlers that return QCoro::Task are started and not awaited, so several can be suspended at
// once; each re-checks its own guards after every await.
void LoaderBloc::handle(LoaderEvent event) {
  std::visit(
      [this](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ConnectToServer>) onConnectToServer();
        if constexpr (std::is_same_v<E, SelectVersion>) onSelectVersion(e);
        if constexpr (std::is_same_v<E, UploadFirmwareFromServer>) onUploadFirmwareFromServer();
        if constexpr (std::is_same_v<E, SendPing>) onSendPing(e);
        if constexpr (std::is_same_v<E, AppendLog>) onAppendLog(e.message);
        if constexpr (std::is_same_v<E, AcceptEula>) onAcceptEula();
        if constexpr (std::is_same_v<E, DeclineEula>) onDeclineEula();
        if constexpr (std::is_same_v<E, UploadProgress>) onUploadProgress(e);
        if constexpr (std::is_same_v<E, UploadDone>) onUploadDone();
        if constexpr (std::is_same_v<E, ClearLogs>) onClearLogs();
        if constexpr (std::is_same_v<E, CancelUpload>) onCancelUpload();
      },
      event);
}

void LoaderBloc::emitState(LoaderState state) {
  // After close no state is stored or signalled.
  if (closed_) return;
  state_ = std::move(state);
  emit stateChanged(state_);
}

std::optional<LoaderLoaded> LoaderBloc::currentLoaded() const {
  if (const auto* loaded = std::get_if<LoaderLoaded>(&state_)) return *loaded;
  // While the agreement dialog is shown, the loaded state beneath it counts as current.
  if (const auto* dialog = std::get_if<LoaderEulaDialog>(&state_)) return dialog->previous;
  return std::nullopt;
}

QCoro::Task<> LoaderBloc::onConnectToServer() {
  QPointer<LoaderBloc> self(this);
  // Each connect takes a new generation; only the newest may publish its result or its error.
  const quint64 generation = ++connectGeneration_;
  emitState(LoaderLoading{});
  try {
    auto server = repo();
    auto fetching = server->fetchServerVersions();
    const QStringList versions = co_await std::move(fetching);
    if (!self || self->closed_) co_return;
    auto reader = repo();
    auto reading = reader->readCurrentFirmwareVersion();
    const QString installed = co_await std::move(reading);
    if (!self || self->closed_) co_return;
    auto device = deviceRepository();
    const DeviceMode mode = device->getDeviceMode();
    if (generation != connectGeneration_) co_return;  // a newer connect publishes instead
    // The previous relay connection is replaced, so each raw message goes to the server once.
    QObject::disconnect(deviceMessageSubscription_);
    deviceMessageSubscription_ =
        connect(device.get(), &DeviceLoaderRepository::messageReceived, this, [](const QByteArray& payload) {
          cmd::Response response;
          if (!proto::parse(response, payload)) return;
          // Pongs, and every message that arrives while an upload runs, are kept from the server.
          if (response.has_pong() || isFirmwareUploadRunning()) return;
          try {
            // The relay runs as a detached coroutine holding its own repository reference; the
            // outer try catches an exception from repo() itself.
            [](std::shared_ptr<LoaderRepository> server, QByteArray data) -> QCoro::Task<> {
              try {
                auto sending = server->sendPackageToServer(std::move(data));
                co_await std::move(sending);
              } catch (const std::exception&) {
                // The server is unreachable: the packet is lost, as it would be on a dropped link.
              }
            }(repo(), payload);
          } catch (const std::exception&) {
          }
        });
    // A remembered choice is kept only while the server still offers it; otherwise the first
    // offered version, or none for an empty list. Example: remembered 1.3.0 with offers 1.2.3 and
    // 2.0.0 selects 1.2.3.
    const QString& remembered = lastSelectedFirmwareVersion();
    std::optional<QString> selected;
    if (!remembered.isEmpty() && versions.contains(remembered)) selected = remembered;
    else if (!versions.isEmpty()) selected = versions.first();
    LoaderLoaded loaded;
    loaded.status = LoaderStatus::idle;
    loaded.deviceMode = mode;
    loaded.serverVersions = versions;
    loaded.selectedVersion = selected;
    loaded.currentFirmware = installed;
    // A failure carried from a failed upload is shown once, then cleared.
    loaded.errorMessage = std::exchange(carriedFailure_, std::nullopt);
    emitState(loaded);
    log(QStringLiteral("Connected to server. Found %1 version(s).").arg(versions.size()));
  } catch (...) {
    // Errors of an overtaken connect are dropped.
    if (!self || self->closed_ || generation != self->connectGeneration_) co_return;
    self->emitState(LoaderError{failureText(std::current_exception())});
  }
}

void LoaderBloc::onSelectVersion(const SelectVersion& event) {
  // Remembered even when no loaded state exists yet, so the next connect can restore the choice.
  lastSelectedFirmwareVersion() = event.version;
  if (const auto* loaded = std::get_if<LoaderLoaded>(&state_)) {
    LoaderLoaded copy = *loaded;
    copy.selectedVersion = event.version;
    emitState(copy);
  }
}

QCoro::Task<> LoaderBloc::onUploadFirmwareFromServer() {
  // Starts only from the loaded state; while loading or in the dialog it does nothing.
  const auto* start = std::get_if<LoaderLoaded>(&state_);
  if (!start) co_return;
  const LoaderLoaded starting = *start;
  // Taken now: a cancel during any later await makes this run end without publishing.
  const quint64 cancels = cancelGeneration_;
  QPointer<LoaderBloc> self(this);
  std::optional<QString> version = starting.selectedVersion;
  // Without a selection the first offered version is used.
  if (!version && !starting.serverVersions.isEmpty()) version = starting.serverVersions.first();
  if (!version || version->isEmpty()) {
    log(QStringLiteral("Select a version before uploading."));
    co_return;
  }
  // The starting state with every line logged since, or the fresher state of a reconnect.
  auto base = [this, &starting] {
    LoaderLoaded now = currentLoaded().value_or(starting);
    now.status = starting.status;
    return now;
  };
  // A failure returns to idle with the text shown, keeping the logs.
  auto failed = [this, &base](const QString& text) {
    LoaderLoaded s = base();
    s.status = LoaderStatus::idle;
    s.errorMessage = text;
    emitState(s);
  };
  DeviceMode mode;
  // If the mode cannot be read, the request ends without a message.
  try {
    mode = deviceRepository()->getDeviceMode();
  } catch (const std::exception&) {
    co_return;
  }
  if (mode != DeviceMode::bootloader) {
    log(QStringLiteral("Device not in bootloader mode, switching to bootloader..."));
    emitState(base().withStatus(LoaderStatus::enteringBootloader));
    log(QStringLiteral("Switching device to bootloader mode..."));
    try {
      // No other operation changes the unit while it switches.
      auto lease = UnitOperationGate::acquire(kOperation);
      // The lease lives to the end of this block, so it is held through the pause as well as the
      // reset.
      deviceRepository()->resetDeviceToBootloader();
      log(QStringLiteral("Device is now in bootloader mode."));
      auto pause = timing::sleep(kBootloaderPause);
      co_await std::move(pause);
    } catch (...) {
      if (!self || self->closed_) co_return;
      const QString text = failureText(std::current_exception());
      log(QStringLiteral("Failed to enter bootloader: ") + text);
      failed(text);
      co_return;
    }
    // A cancel during the switch abandons the upload without a failure state.
    if (!self || self->closed_ || cancels != self->cancelGeneration_) co_return;
  }
  try {
    auto server = repo();
    auto asking = server->uploadFirmwareFromServer(*version);
    const QString html = co_await std::move(asking);
    if (!self || self->closed_ || cancels != self->cancelGeneration_) co_return;
    // The dialog keeps the loaded state it covers, which the agreement answer restores.
    emitState(LoaderEulaDialog{html, base()});
  } catch (...) {
    if (!self || self->closed_ || cancels != self->cancelGeneration_) co_return;
    const QString text = failureText(std::current_exception());
    failed(text);
    log(QStringLiteral("Upload failed: ") + text);
  }
}

// Sends the answer, then leaves the dialog for the loaded state under it, with the given status
// and progress reset; a failed send leaves the dialog shown and yields false.
QCoro::Task<bool> LoaderBloc::answerAgreement(bool accepted, LoaderStatus status) {
  QPointer<LoaderBloc> self(this);
  try {
    auto server = repo();
    auto confirming = server->confirmEule(accepted);
    co_await std::move(confirming);
  } catch (const std::exception&) {
    co_return false;
  }
  if (!self || self->closed_) co_return false;
  // The dialog's loaded state, with every line logged meanwhile; this leaves the dialog.
  LoaderLoaded previous = currentLoaded().value_or(LoaderLoaded{});
  previous.status = status;
  previous.progress = 0.0;
  emitState(previous);
  co_return true;
}

QCoro::Task<> LoaderBloc::onAcceptEula() {
  if (!std::holds_alternative<LoaderEulaDialog>(state_)) co_return;
  log(QStringLiteral("EULA accepted. Starting firmware upload..."));
  auto answering = answerAgreement(true, LoaderStatus::waitingResponseFromServer);
  // The bloc listens for the server's upload request only after the acceptance reached the server.
  if (co_await std::move(answering)) bindFirmwareUploadStreams();
}

QCoro::Task<> LoaderBloc::onDeclineEula() {
  if (!std::holds_alternative<LoaderEulaDialog>(state_)) co_return;
  auto answering = answerAgreement(false, LoaderStatus::idle);
  if (co_await std::move(answering)) log(QStringLiteral("EULA declined. Upload cancelled."));
}

void LoaderBloc::cancelUploadSubscriptions() {
  QObject::disconnect(firmwareReceivedSubscription_);
  QObject::disconnect(commandResultSubscription_);
  // Resetting the handles makes a repeated call harmless.
  firmwareReceivedSubscription_ = {};
  commandResultSubscription_ = {};
}

void LoaderBloc::bindFirmwareUploadStreams() {
  // Cleared first, so a repeated acceptance leaves a single listener.
  cancelUploadSubscriptions();
  try {
    firmwareReceivedSubscription_ = connect(repo().get(), &LoaderRepository::firmwareReceived, this,
                                            [this](const DeviceFirmwareUpload& request) { onUploadRequest(request); });
  } catch (const std::exception&) {
    // No server link registered: nothing can arrive.
  }
}

void LoaderBloc::onUploadRequest(const DeviceFirmwareUpload& request) {
  // A second upload request while one runs is logged and ignored.
  if (activeUpload_ && activeUpload_->running()) {
    log(QStringLiteral("Firmware upload already running; ignoring duplicate start."));
    return;
  }
  const int steps = static_cast<int>(request.steps().size());
  // Example: three steps announced as four fail here, as does an empty step list.
  if (steps == 0 || steps != request.stepCount()) {
    // Played as it stands, it would report success with firmware unsent, or never end.
    failUpload(QStringLiteral("The server's upload request holds %1 step(s) but announces %2; nothing was sent "
                              "to the device.")
                   .arg(steps)
                   .arg(request.stepCount()));
    return;
  }
  // The lease is only tried, never waited for: a busy unit fails the upload with the name of the
  // operation holding it.
  auto lease = UnitOperationGate::tryAcquire(kOperation);
  if (!lease) {
    failUpload(UnitBusyError::textFor(UnitOperationGate::running().value_or(QString())));
    return;
  }
  std::shared_ptr<DeviceLoaderRepository> device;
  try {
    device = deviceRepository();
  } catch (...) {
    failUpload(failureText(std::current_exception()));
    return;
  }
  // The lease moves into the member so it lives as long as the upload; the reset releases any
  // earlier one first.
  uploadLease_.reset();
  uploadLease_.emplace(std::move(*lease));
  // Set before the steps start, which stops the relay in onConnectToServer from forwarding the
  // unit's messages.
  setFirmwareUploadRunning(true);
  QPointer<LoaderBloc> self(this);
  // The callbacks hold a QPointer, so one arriving after destruction does nothing; only error
  // texts reach failUpload.
  activeUpload_ = std::make_unique<DeviceFirmwareUpload>(
      request.steps(), request.stepCount(),
      [self](const QString& text, bool isError) {
        if (self && isError) self->failUpload(text);
      },
      [self](int sent, int total) {
        if (!self) return;
        // The share already sent: 30 of 120 sent gives 0.25 with 90 remaining.
        const double progress = total == 0 ? 0.0 : static_cast<double>(sent) / total;
        self->onUploadProgress(UploadProgress{progress, total - sent, total});
      },
      [self] {
        if (!self) return;
        setFirmwareUploadRunning(false);
        self->uploadLease_.reset();
        self->onUploadDone();
        try {
          deviceRepository()->resetDevice();
        } catch (const std::exception&) {
          // The completed state stays as it is.
        }
      },
      [device](const QByteArray& bytes) { device->sendPackageToDevice(bytes); });
  QObject::disconnect(commandResultSubscription_);
  // Unit acknowledgements go only to the upload currently active.
  commandResultSubscription_ = connect(device.get(), &DeviceLoaderRepository::packageReceived, this,
                                       [this](cmd::CommandResult result) {
                                         if (activeUpload_) activeUpload_->commandResult(result);
                                       });
  // Started without await; it begins the steps once the unit has no outstanding requests.
  startWhenUnitIsQuiet(activeUpload_.get());
}

QCoro::Task<> LoaderBloc::startWhenUnitIsQuiet(DeviceFirmwareUpload* upload) {
  // Requests of the application sent before the flag was set may still be answered; an answer
  // that is a bare result would pass for the first step's acknowledgement. The steps start
  // once none is outstanding (at most one request time limit later).
  QPointer<LoaderBloc> self(this);
  std::shared_ptr<SerialDeviceDataSource> source;
  try {
    source = locator().get<SerialDeviceDataSource>();
  } catch (const std::exception&) {
  }
  QElapsedTimer waited;
  waited.start();
  // Polls every kQuietStep until the data source has no request waiting, for at most one request
  // time limit plus one step; without a data source the steps start at once.
  while (source && source->waitingRequestCount() > 0 &&
         waited.elapsed() < timing::scaledMs(SerialDeviceDataSource::kRequestTimeout) + timing::scaledMs(kQuietStep)) {
    auto pause = timing::sleep(kQuietStep);
    co_await std::move(pause);
    // Stops when the bloc closed or a newer upload replaced this one.
    if (!self || self->closed_ || self->activeUpload_.get() != upload) co_return;
  }
  // Also skips the start when the flag was cleared meanwhile, as a cancel or failure does.
  if (!self || self->closed_ || self->activeUpload_.get() != upload || !isFirmwareUploadRunning()) co_return;
  upload->start();
}

void LoaderBloc::failUpload(const QString& message) {
  setFirmwareUploadRunning(false);
  uploadLease_.reset();
  cancelUploadSubscriptions();
  const QString line = QStringLiteral("Error: ") + message;
  log(line);
  // The line is logged now and also carried into the loaded state of the reconnect that the queued
  // cancel brings about.
  carriedFailure_ = line;
  add(CancelUpload{});
}

void LoaderBloc::onUploadProgress(const UploadProgress& event) {
  // Rounded half up to a whole percent: a progress of 0.125 logs 13%.
  const QString line =
      QStringLiteral("Upload progress %1%").arg(static_cast<qint64>(std::floor(event.progress * 100.0 + 0.5)));
  // In the loaded state the status becomes uploading and any shown error clears; under the dialog
  // only the numbers and the log change.
  if (const auto* loaded = std::get_if<LoaderLoaded>(&state_)) {
    LoaderLoaded next = loaded->withLog(line);
    next.status = LoaderStatus::startingUploading;
    next.progress = event.progress;
    next.total = event.total;
    next.remaining = event.remaining;
    next.errorMessage.reset();
    emitState(std::move(next));
  } else if (const auto* dialog = std::get_if<LoaderEulaDialog>(&state_)) {
    LoaderEulaDialog next{dialog->htmlText, dialog->previous.withLog(line)};
    next.previous.progress = event.progress;
    next.previous.total = event.total;
    next.previous.remaining = event.remaining;
    emitState(std::move(next));
  }
}

void LoaderBloc::onUploadDone() {
  const auto* loaded = std::get_if<LoaderLoaded>(&state_);
  // Ignored unless the loaded state is shown.
  if (!loaded) return;
  LoaderLoaded next = loaded->withLog(QStringLiteral("Firmware upload completed ✅"));
  next.status = LoaderStatus::idle;
  next.progress = 1.0;
  emitState(std::move(next));
}

QCoro::Task<> LoaderBloc::onCancelUpload() {
  QPointer<LoaderBloc> self(this);
  // Bumping the counter makes a suspended upload start end quietly. Everything tied to the upload
  // is released, the server link disposed, and a fresh connect queued that rebuilds the loaded
  // state with any carried failure.
  ++cancelGeneration_;
  setFirmwareUploadRunning(false);
  uploadLease_.reset();
  QObject::disconnect(deviceMessageSubscription_);
  deviceMessageSubscription_ = {};
  cancelUploadSubscriptions();
  if (activeUpload_) activeUpload_->stop();
  try {
    auto server = repo();
    auto disposing = server->dispose();
    co_await std::move(disposing);
  } catch (const std::exception&) {
  }
  if (!self || self->closed_) co_return;
  add(ConnectToServer{});
}

void LoaderBloc::onClearLogs() {
  if (const auto* loaded = std::get_if<LoaderLoaded>(&state_)) {
    LoaderLoaded next = *loaded;
    // Only the log lines are cleared; status, versions and progress stay.
    next.logs = LogLines();
    emitState(std::move(next));
  } else if (const auto* dialog = std::get_if<LoaderEulaDialog>(&state_)) {
    LoaderEulaDialog next = *dialog;
    next.previous.logs = LogLines();
    emitState(std::move(next));
  }
}

void LoaderBloc::onAppendLog(const QString& message) {
  if (const auto* loaded = std::get_if<LoaderLoaded>(&state_)) {
    emitState(loaded->withLog(message));
  } else if (const auto* dialog = std::get_if<LoaderEulaDialog>(&state_)) {
    emitState(LoaderEulaDialog{dialog->htmlText, dialog->previous.withLog(message)});
  }
}

QCoro::Task<> LoaderBloc::onSendPing(SendPing event) {
  QPointer<LoaderBloc> self(this);
  QElapsedTimer stopwatch;
  // The round trip is timed from before the request; a timeout or a superseding request adds
  // nothing to the log.
  stopwatch.start();
  log(QStringLiteral("Ping: %1").arg(event.seqNo));
  try {
    auto device = deviceRepository();
    auto pinging = device->ping(static_cast<quint32>(event.seqNo));
    const quint32 pong = co_await std::move(pinging);
    if (!self || self->closed_) co_return;
    log(QStringLiteral("Pong: %1 in %2ms").arg(pong).arg(stopwatch.elapsed()));
  } catch (const std::exception&) {
    // Nothing visible.
  }
}

QCoro::Task<> LoaderBloc::close() {
  setFirmwareUploadRunning(false);
  uploadLease_.reset();
  QObject::disconnect(deviceMessageSubscription_);
  cancelUploadSubscriptions();
  if (activeUpload_) activeUpload_->stop();
  // Set after the upload is torn down but before the dispose await, so any handler resuming later
  // stops at its closed_ check.
  closed_ = true;
  try {
    // The server link is disposed only when one is registered.
    if (!locator().isRegistered<LoaderRepository>()) co_return;
    auto server = repo();
    auto disposing = server->dispose();
    co_await std::move(disposing);
  } catch (const std::exception&) {
  }
}

}  // namespace oskro
