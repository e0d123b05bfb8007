/*
 * Runs a CAN capture session and the custom CAN devices of an IO model as an event-driven state
 * holder. add queues each event on the Qt event loop. dispatch sends start and stop through a FIFO
 * that pumpLifecycle and runLifecycle run one at a time, and handles frames, bus set-up, pause and
 * device changes directly; each publishes a new CandumpState through emitState. The repository and
 * the running, paused and recording flags are shared between coroutines, so closed_ and a QPointer
 * guard are checked after the awaits. Captured frames go to the log service and to frameCaptured
 * at once, but reach the frame table only while not paused.
 */
#include "features/can_dump/domain/candump_bloc.h"

#include <QDebug>
#include <QPointer>
#include <exception>

#include "core/storage/app_config_store.h"
#include "features/can_dump/data/can_repository.h"
#include "features/can_dump/data/candump_log_service.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_output.h"
#include "model/kinds/canbus_signal_input.h"

namespace oskro {

template <typename T>
DeviceHandoff<T> DeviceHandoff<T>::of(std::unique_ptr<T> device) {
  DeviceHandoff<T> h;
  h.id = device ? device->id : 0;
  h.box = std::make_shared<std::unique_ptr<T>>(std::move(device));
  return h;
}
template <typename T>
DeviceHandoff<T> DeviceHandoff<T>::inPlace(T* device) {
  DeviceHandoff<T> h;
  h.id = device ? device->id : 0;
  h.existing = device;
  return h;
}
// Explicit instantiations for the two device kinds that dispatch hands to applyDevice.
template struct DeviceHandoff<CanbusSignalInput>;
template struct DeviceHandoff<CanbusOutput>;

CandumpBloc::CandumpBloc(QObject* parent)
    : CandumpBloc([] { return std::make_shared<CanRepositoryImpl>(); }, parent) {}

CandumpBloc::CandumpBloc(RepositoryFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)), logService_(std::make_unique<CandumpLogService>()) {
  // A failing log session clears the recording flag through onSessionFailed.
  connect(logService_.get(), &CandumpLogService::sessionFailed, this, &CandumpBloc::onSessionFailed);
}

CandumpBloc::~CandumpBloc() { QObject::disconnect(frameSubscription_); }

void CandumpBloc::add(CandumpEvent event) {
  if (closed_) return;
  // Queued even on the bloc's own thread, so events are handled in arrival order and never inside
  // the caller's stack. dispatch checks closed_ again because close may run before a queued event.
  QMetaObject::invokeMethod(
      this, [this, event = std::move(event)]() mutable { dispatch(std::move(event)); }, Qt::QueuedConnection);
}

void CandumpBloc::emitState(CandumpState state) {
  // state_ is stored before the signal is emitted, so handlers that read the bloc's state see the
  // new value.
  state_ = std::move(state);
  emit stateChanged(state_);
}

// A copy of the streaming state without error, or a fresh idle state, so that listeners redraw.
void CandumpBloc::republish() {
  if (const auto* s = std::get_if<CandumpStreaming>(&state_)) emitState(s->copyWith({}));
  else emitState(CandumpIdle{});
}

void CandumpBloc::dispatch(CandumpEvent event) {
  if (closed_) return;
  std::visit(
      [this, &event](auto& e) {
        using E = std::decay_t<decltype(e)>;
        // Only start and stop wait in the FIFO; every other event runs at once, even while a start
        // is still in progress.
        if constexpr (std::is_same_v<E, CandumpStart> || std::is_same_v<E, CandumpStop>) {
          lifecycle_.push_back(event);
          pumpLifecycle();
        } else if constexpr (std::is_same_v<E, CandumpBindIoModel>) {
          ioModel_ = e.model;
          republish();
        } else if constexpr (std::is_same_v<E, CandumpTogglePause>) {
          if (const auto* s = std::get_if<CandumpStreaming>(&state_)) {
            paused_ = !paused_;
            emitState(s->copyWith({.paused = paused_}));
          }
        } else if constexpr (std::is_same_v<E, CandumpFrameReceived>) {
          onFrame(e);
        } else if constexpr (std::is_same_v<E, CandumpSetupBaudrate> || std::is_same_v<E, CandumpSetupTermination> ||
                             std::is_same_v<E, CandumpSendMessage>) {
          // The returned task is not awaited: it runs until its first suspension and finishes on
          // its own.
          onSetup(event);
        } else if constexpr (std::is_same_v<E, CandumpAddCustomInput>) {
          applyDevice(e.input, false);
        } else if constexpr (std::is_same_v<E, CandumpUpdateCustomInput>) {
          applyDevice(e.input, true);
        } else if constexpr (std::is_same_v<E, CandumpRemoveCustomInput>) {
          removeDevices<CanbusSignalInput>(e.id, "input");
        } else if constexpr (std::is_same_v<E, CandumpAddCustomOutput>) {
          applyDevice(e.output, false);
        } else if constexpr (std::is_same_v<E, CandumpUpdateCustomOutput>) {
          applyDevice(e.output, true);
        } else if constexpr (std::is_same_v<E, CandumpRemoveCustomOutput>) {
          removeDevices<CanbusOutput>(e.id, "output");
        }
        // CandumpToggleRecording and CandumpSetBase: sent by nothing, ignored.
      },
      event);
}

// --- start and stop, one at a time ---------------------------------------------------------------

void CandumpBloc::pumpLifecycle() {
  // lifecycleBusy_ keeps a second start or stop from beginning while one is suspended.
  // runLifecycle clears the flag and pumps the next entry when it finishes.
  if (lifecycleBusy_ || lifecycle_.empty() || closed_) return;
  lifecycleBusy_ = true;
  CandumpEvent next = std::move(lifecycle_.front());
  lifecycle_.pop_front();
  runLifecycle(std::move(next));
}

QCoro::Task<> CandumpBloc::runLifecycle(CandumpEvent event) {
  QPointer<CandumpBloc> self(this);
  if (std::holds_alternative<CandumpStart>(event)) co_await onStart();
  else co_await onStop();
  // After destruction no member may be touched. After close, pumpLifecycle finds the queue
  // cleared.
  if (!self) co_return;
  lifecycleBusy_ = false;
  pumpLifecycle();
}

QCoro::Task<> CandumpBloc::releaseRepository(bool askStop) {
  // Disconnecting first keeps frames from a repository that is being torn down out of the bloc.
  // Moving the pointer into a local keeps the repository alive until dispose completes, even
  // though repository_ is already empty.
  QObject::disconnect(frameSubscription_);
  frameSubscription_ = {};
  std::shared_ptr<CanRepository> repository = std::move(repository_);
  repository_.reset();
  if (!repository) co_return;
  // Errors from stopCandump are swallowed, but errors from dispose reach the caller.
  if (askStop) {
    try {
      co_await repository->stopCandump();
    } catch (const std::exception&) {
      // A failed stop never keeps the session alive.
    }
  }
  co_await repository->dispose();
}

QCoro::Task<> CandumpBloc::onStart() {
  QPointer<CandumpBloc> self(this);
  // A start while running is a restart: the old repository is stopped and released before the
  // factory makes a new one.
  if (running_) {
    running_ = false;
    co_await releaseRepository(true);
    if (!self || closed_) co_return;
  }
  repository_ = factory_();
  running_ = true;
  paused_ = false;

  std::optional<QString> fileError;
  bool saveToFile = false;
  try {
    // If the configuration cannot be loaded, saving stays off and the error is kept to show in the
    // state.
    saveToFile = (co_await AppConfigStore::load()).saveCandumpToFile;
  } catch (const std::exception& e) {
    fileError = QString::fromUtf8(e.what());
  }
  if (!self || closed_) co_return;
  recording_ = false;
  if (saveToFile) {
    try {
      co_await logService_->beginSession();
      recording_ = true;
    } catch (const std::exception& e) {
      fileError = QString::fromUtf8(e.what());
    }
  } else {
    // Without saving, any session still open from an earlier recording is ended.
    co_await logService_->endSession();
  }
  if (!self || closed_) co_return;

  std::shared_ptr<CanRepository> repository = repository_;
  // The subscription exists before startCandump is awaited, so frames emitted during the start
  // call already reach onCapturedFrame.
  frameSubscription_ = connect(repository.get(), &CanRepository::frameReceived, this, &CandumpBloc::onCapturedFrame);

  std::optional<QString> startError;
  try {
    const bool started = co_await repository->startCandump();
    if (!started) startError = QString::fromLatin1(kStartRefused);
  } catch (const std::exception& e) {
    startError = QString::fromLatin1(kStartRefused) + QStringLiteral(": ") + QString::fromUtf8(e.what());
  }
  // A different repository_ means that a later start or stop replaced this one while the start was
  // awaited, so this older start publishes nothing.
  if (!self || closed_ || repository_ != repository) co_return;
  CandumpStreaming streaming;
  streaming.paused = false;
  streaming.recording = recording_;
  // When both errors exist, only the start error is shown.
  streaming.lastError = startError ? startError : fileError;
  emitState(std::move(streaming));
}

QCoro::Task<> CandumpBloc::onStop() {
  QPointer<CandumpBloc> self(this);
  running_ = false;
  recording_ = false;
  co_await releaseRepository(true);
  // Only destruction stops here: the log session is still ended after close, but the idle state is
  // not published then.
  if (!self) co_return;
  co_await logService_->endSession();
  if (!self || closed_) co_return;
  emitState(CandumpIdle{});
}

// --- frames ----------------------------------------------------------------------------------

void CandumpBloc::onCapturedFrame(const CanFrame& frame) {
  // Frames are logged and emitted even while paused. Only the table update is skipped, and it goes
  // through add so that it is ordered with the other events.
  logService_->writeFrame(frame);
  emit frameCaptured(frame);
  if (!paused_) {
    add(CandumpFrameReceived{frame.canId, frame.msgId, frame.isExtended, frame.dlc, frame.timestamp, frame.data});
  }
}

void CandumpBloc::onFrame(const CandumpFrameReceived& e) {
  const auto* s = std::get_if<CandumpStreaming>(&state_);
  // Frames that arrive outside the streaming state, for example before onStart publishes it, are
  // dropped.
  if (!s) return;
  FrameTableUpdate update = applyFrame(s->latestByMsgId, s->order, e.canId, e.msgId, e.isExtended, e.dlc,
                                       e.timestamp, e.data);
  emitState(s->copyWith({.latestByMsgId = std::move(update.rows), .order = std::move(update.order)}));
}

// --- bus set-up and test frames ----------------------------------------------------------------

QCoro::Task<> CandumpBloc::onSetup(CandumpEvent event) {
  QPointer<CandumpBloc> self(this);
  std::shared_ptr<CanRepository> repository = repository_;
  // Without a repository, set-up and send requests are dropped without an error.
  if (!repository) co_return;
  std::optional<QString> error;
  try {
    ResponseStatus status;
    if (auto* e = std::get_if<CandumpSetupBaudrate>(&event)) {
      status = co_await repository->setupBaudrate(e->canId, e->baudrate, e->fdEnable, e->fdBaudrate);
    } else if (auto* t = std::get_if<CandumpSetupTermination>(&event)) {
      status = co_await repository->setupTermination(t->canId, t->enableTermination);
    } else if (auto* m = std::get_if<CandumpSendMessage>(&event)) {
      status = co_await repository->sendMessage(m->canId, m->msgId, m->data, m->isExtended, m->isFd, m->isBrs);
    }
    error = status.error;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!self || closed_) co_return;
  // The reply's error replaces lastError, so a reply without an error clears an older message.
  if (const auto* s = std::get_if<CandumpStreaming>(&state_)) emitState(s->copyWith({.lastError = error}));
}

// --- recording -------------------------------------------------------------------------------

QCoro::Task<> CandumpBloc::toggleRecording() {
  // Recording can be toggled only while a session runs.
  if (!running_) co_return;
  if (recording_) co_await stopRecording();
  else co_await startRecording();
}

QCoro::Task<> CandumpBloc::startRecording() {
  if (!running_) co_return;
  QPointer<CandumpBloc> self(this);
  std::optional<QString> error;
  try {
    co_await logService_->beginSession();
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!self || closed_) co_return;
  // A failed begin leaves recording off and shows the reason in lastError.
  if (error) {
    recording_ = false;
    if (const auto* s = std::get_if<CandumpStreaming>(&state_))
      emitState(s->copyWith({.recording = false, .lastError = error}));
    co_return;
  }
  recording_ = true;
  if (const auto* s = std::get_if<CandumpStreaming>(&state_)) emitState(s->copyWith({.recording = true}));
}

QCoro::Task<> CandumpBloc::stopRecording() {
  // When no session runs, only the flag is cleared; there is no log session to end.
  if (!running_) {
    recording_ = false;
    co_return;
  }
  QPointer<CandumpBloc> self(this);
  co_await logService_->endSession();
  if (!self || closed_) co_return;
  recording_ = false;
  if (const auto* s = std::get_if<CandumpStreaming>(&state_)) emitState(s->copyWith({.recording = false}));
}

void CandumpBloc::onSessionFailed(const QString& reason) {
  // Nothing is stored any more: the state must not claim a recording.
  recording_ = false;
  // Outside the streaming state only the flag changes.
  if (const auto* s = std::get_if<CandumpStreaming>(&state_))
    emitState(s->copyWith({.recording = false, .lastError = reason}));
}

QCoro::Task<> CandumpBloc::close() {
  if (closed_) co_return;
  QPointer<CandumpBloc> self(this);
  // closed_ is set first, so queued events and suspended lifecycle tasks stop at their next check.
  // The repository is asked to stop only if a session was running, and errors from releasing it
  // are swallowed.
  closed_ = true;
  lifecycle_.clear();
  const bool wasRunning = running_;
  running_ = false;
  recording_ = false;
  try {
    co_await releaseRepository(wasRunning);
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  co_await logService_->endSession();
  if (!self) co_return;
  // Emitted last, after the repository is disposed and the log session ended.
  emit frameStreamClosed();
}

// --- custom inputs and outputs -----------------------------------------------------------------

template <typename Device>
void CandumpBloc::applyDevice(DeviceHandoff<Device> handoff, bool replaceInPlace) {
  // Without a bound model the event is dropped, and the boxed device is destroyed together with
  // the handoff.
  if (!ioModel_) return;
  std::unique_ptr<Device> device = handoff.take();
  // An empty box with an existing pointer means the device was edited in place, so redrawing is
  // all that is needed.
  if (!device) {
    if (handoff.existing) republish();
    return;
  }
  const qint64 id = device->id;
  std::vector<IODevice*> same;
  for (const auto& d : ioModel_->devices())
    if (auto* typed = dynamic_cast<Device*>(d.get()); typed && typed->id == id) same.push_back(typed);
  // An update replaces only the first device with the id. An add removes every device with that id
  // first, so adding an id that is already present replaces it.
  if (replaceInPlace && !same.empty()) {
    // Devices taken out of the model go into retired_ instead of being destroyed here.
    if (auto old = ioModel_->replaceDevice(same.front(), std::move(device))) retired_.push_back(std::move(old));
  } else {
    for (IODevice* d : same)
      if (auto old = ioModel_->removeDevice(d)) retired_.push_back(std::move(old));
    ioModel_->addDevice(std::unique_ptr<IODevice>(std::move(device)));
  }
  republish();
}

template <typename Device>
void CandumpBloc::removeDevices(qint64 id, const char* what) {
  // Only a missing model on input removal is reported.
  if (!ioModel_) {
    if (std::string_view(what) == "input")
      qWarning().noquote() << "[CandumpBloc._onRemoveCustomInput] ERROR: _ioModel is null, cannot remove input ID" << id;
    return;
  }
  auto list = [this]() {
    QStringList names;
    for (const auto& d : ioModel_->devices())
      if (auto* typed = dynamic_cast<Device*>(d.get()))
        names << QStringLiteral("%1 (%2)").arg(typed->itemName()).arg(typed->id);
    return names.join(QStringLiteral(", "));
  };
  qDebug().noquote() << "[CandumpBloc] custom" << what << "before removal:" << list();
  // Matches are collected first and removed afterwards, so the model's device list is not changed
  // while it is being walked.
  std::vector<IODevice*> same;
  for (const auto& d : ioModel_->devices())
    if (auto* typed = dynamic_cast<Device*>(d.get()); typed && typed->id == id) same.push_back(typed);
  for (IODevice* d : same)
    if (auto old = ioModel_->removeDevice(d)) retired_.push_back(std::move(old));
  qDebug().noquote() << "[CandumpBloc] custom" << what << "after removal:" << list();
  republish();
}

}  // namespace oskro
