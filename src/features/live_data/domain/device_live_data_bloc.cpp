/*
 * Drives the unit's logger from queued events and publishes the results as states. Each event is
 * dispatched on a later turn to a handler, and the coroutine handlers re-check after every await
 * that the holder is still alive and open. A polled packet comes back as a new event. It is
 * labelled with the channel ids, written to the log file, then sent to the packet stream, the
 * alert cubit and the state. Every failure ends in applyFailure, where a text mentioning a
 * disconnect also clears the alerts and closes the file.
 */
#include "features/live_data/domain/device_live_data_bloc.h"

#include <QDir>
#include <QFile>
#include <unordered_map>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/storage/storage_paths.h"
#include "features/live_data/data/device_live_data_repository.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "model/log/log_file_text.h"

namespace oskro {

DeviceLiveDataBloc::DeviceLiveDataBloc(LiveDataAlertCubit* alertCubit, QObject* parent)
    : QObject(parent), alertCubit_(alertCubit) {}

DeviceLiveDataBloc::~DeviceLiveDataBloc() { closeLogFile(); }

QString DeviceLiveDataBloc::logFilePath() const { return logFile_ ? logFile_->fileName() : QString(); }

void DeviceLiveDataBloc::add(DeviceLiveDataEvent event) {
  if (closed_) return;
  // The lambda owns a copy of the event; dispatch checks closed_ again because close() may run
  // before delivery.
  QMetaObject::invokeMethod(
      this, [this, event = std::move(event)] { dispatch(event); }, Qt::QueuedConnection);
}

void DeviceLiveDataBloc::dispatch(const DeviceLiveDataEvent& event) {
  if (closed_) return;
  // The handlers' tasks are not awaited: each runs to its first suspension and resumes on its own,
  // so the next event is not held back.
  if (const auto* start = std::get_if<DeviceLiveDataStart>(&event)) {
    onStart(start->channels);
  } else if (std::holds_alternative<DeviceLiveDataStop>(event)) {
    onStop();
  } else if (std::holds_alternative<DeviceLiveDataRequestLogData>(event)) {
    onRequestLogData();
  } else if (const auto* received = std::get_if<DeviceLiveDataReceivedLogData>(&event)) {
    onReceivedLogData(received->data);
  }
}

void DeviceLiveDataBloc::emitState(DeviceLiveDataState state) {
  if (state == state_) return;
  state_ = std::move(state);
  emit stateChanged(state_);
}

void DeviceLiveDataBloc::clearAlerts() {
  if (alertCubit_) alertCubit_->clearActiveAlerts();
}

const DeviceLiveDataChannels& DeviceLiveDataBloc::currentChannelOrder() const {
  // Until a start succeeds, and again after a stop, packets are laid out by the channels last
  // requested.
  return activeChannels_.empty() ? requestedChannels_ : activeChannels_;
}

void DeviceLiveDataBloc::applyFailure(const std::exception& failure, bool fileLoggingOffOnDisconnect) {
  const QString text = QString::fromUtf8(failure.what());
  // The repository's "Device disconnected during stop operation" passes both tests: alerts are
  // cleared, the file is closed, and the user sees kDisconnected instead of the operation text.
  if (text.toLower().contains(QStringLiteral("disconnected"))) {
    clearAlerts();
    closeLogFile();
    if (fileLoggingOffOnDisconnect) fileLoggingEnabled_ = false;
  }
  emitState(DeviceLiveDataError{text.contains(QStringLiteral("disconnected")) ? QString::fromLatin1(kDisconnected)
                                                                               : text});
}

void DeviceLiveDataBloc::applyFailure(std::exception_ptr failure, bool fileLoggingOffOnDisconnect) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    applyFailure(e, fileLoggingOffOnDisconnect);
  } catch (...) {
    applyFailure(std::runtime_error("Unknown failure"), fileLoggingOffOnDisconnect);
  }
}

// --- events ----------------------------------------------------------------------------------

QCoro::Task<> DeviceLiveDataBloc::onStart(DeviceLiveDataChannels channels) {
  // Rejected before any device work, so no Loading state is published.
  if (channels.empty()) {
    emitState(DeviceLiveDataError{QString::fromLatin1(kNoChannels)});
    co_return;
  }
  emitState(DeviceLiveDataLoading{});
  QPointer<DeviceLiveDataBloc> self(this);
  std::exception_ptr failure;
  try {
    // Fetched at each start, so a repository registered since then is used; stop and polls reuse
    // the one stored here.
    repository_ = locator().get<DeviceLiveDataRepository>();
    requestedChannels_ = channels;
    std::vector<int> ids;
    ids.reserve(channels.size());
    for (const auto& c : channels) ids.push_back(c.channelId);
    auto repository = repository_;
    const bool started = co_await repository->start(std::move(ids), false);
    if (!self || closed_) co_return;
    if (!started) {
      activeChannels_.clear();
      closeLogFile();
      clearAlerts();
      emitState(DeviceLiveDataStopped{});
      co_return;
    }
    firstLogTimestamp_.reset();
    activeChannels_ = channels;
    if (fileLoggingEnabled_) openLogFileAndWriteHeader(channels);
    emitState(DeviceLiveDataStarted{});
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || !self || closed_) co_return;
  closeLogFile();
  applyFailure(failure, false);
}

QCoro::Task<> DeviceLiveDataBloc::onStop() {
  // With no start attempt there is no repository, so the stop does nothing and publishes nothing.
  if (!repository_) co_return;
  emitState(DeviceLiveDataLoading{});
  QPointer<DeviceLiveDataBloc> self(this);
  std::exception_ptr failure;
  try {
    auto repository = repository_;
    const bool stopped = co_await repository->stop();
    if (!self || closed_) co_return;
    closeLogFile();
    if (stopped) {
      activeChannels_.clear();
      clearAlerts();
      emitState(DeviceLiveDataStopped{});
    } else {
      emitState(DeviceLiveDataError{QString::fromLatin1(kStopRefused)});
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || !self || closed_) co_return;
  closeLogFile();
  applyFailure(failure, false);
}

QCoro::Task<> DeviceLiveDataBloc::onRequestLogData() {
  // A request that comes while a poll is waiting is dropped, not queued, so only one poll runs at
  // a time.
  if (!repository_ || pollInFlight_) co_return;
  pollInFlight_ = true;
  QPointer<DeviceLiveDataBloc> self(this);
  std::exception_ptr failure;
  try {
    auto repository = repository_;
    DataLoggerPacket packet = co_await repository->getLiveData();
    if (!self) co_return;
    // A packet whose value count differs from the channel count is dropped without a state; an
    // accepted one is handled as a new event.
    if (packet && !closed_ && isPacketCompatible(*packet, currentChannelOrder())) {
      add(DeviceLiveDataReceivedLogData{normalizePacket(packet, currentChannelOrder())});
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  pollInFlight_ = false;
  if (!failure || closed_) co_return;
  // Unlike a failed start or stop, a poll that loses the unit also turns file logging off.
  applyFailure(failure, true);
}

void DeviceLiveDataBloc::onReceivedLogData(const DataLoggerPacket& data) {
  if (!data) return;
  try {
    DataLoggerPacket packet = normalizePacket(data, currentChannelOrder());
    // The line is written before anyone sees the packet; a write failure skips the stream, the
    // alerts and the state, and the failure is published instead.
    if (fileLoggingEnabled_) appendLogLine(*packet);
    QPointer<DeviceLiveDataBloc> self(this);
    // A slot of liveData or of the alert cubit may destroy the holder; the guard stops the handler
    // there.
    if (!streamClosed_) emit liveData(packet);
    if (!self) return;
    if (alertCubit_) alertCubit_->evaluate(*packet);
    if (!self) return;
    emitState(DeviceLiveDataReceived{std::move(packet)});
  } catch (const std::exception& e) {
    applyFailure(e, true);
  }
}

QCoro::Task<> DeviceLiveDataBloc::setFileLoggingEnabled(bool enabled) {
  if (enabled == fileLoggingEnabled_) co_return;
  fileLoggingEnabled_ = enabled;
  if (!enabled) {
    closeLogFile();
    co_return;
  }
  // Turned on while a file is open or before any start, only the flag changes; the next successful
  // start opens the file.
  if (logFile_ || requestedChannels_.empty()) co_return;
  try {
    openLogFileAndWriteHeader(requestedChannels_);
  } catch (const std::exception& e) {
    closeLogFile();
    applyFailure(e, false);
  }
}

QCoro::Task<> DeviceLiveDataBloc::close() {
  closeLogFile();
  if (!streamClosed_) {
    streamClosed_ = true;
    emit liveDataStreamClosed();
  }
  // Set after the signal, so its slots still find the holder open; a repeated close only closes
  // the file again.
  closed_ = true;
  co_return;
}

// --- packets ---------------------------------------------------------------------------------

bool DeviceLiveDataBloc::isPacketCompatible(const DataLoggerDataModel& packet, const DeviceLiveDataChannels& order) {
  return order.empty() || packet.data.size() == order.size();
}

DataLoggerPacket DeviceLiveDataBloc::normalizePacket(const DataLoggerPacket& packet,
                                                     const DeviceLiveDataChannels& order) {
  // Label by position; this changes the packet's own values.
  const std::size_t labelled = std::min(packet->data.size(), order.size());
  for (std::size_t i = 0; i < labelled; ++i) packet->data[i].id = order[i].channelId;
  if (order.empty()) return packet;

  // Channel id -> value of its first occurrence.
  std::unordered_map<int, int> byId;
  byId.reserve(packet->data.size());
  for (const LogValue& v : packet->data) {
    // try_emplace keeps the first value of a repeated id: order [4, 4] with values [1, 2] gives
    // 4:1 twice.
    if (v.id) byId.try_emplace(*v.id, v.value);
  }

  auto result = std::make_shared<DataLoggerDataModel>();
  result->seqNo = packet->seqNo;
  result->timestamp = packet->timestamp;
  result->data.reserve(std::max(order.size(), packet->data.size()));
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int id = order[i].channelId;
    if (auto it = byId.find(id); it != byId.end()) {
      result->data.push_back(LogValue{id, it->second});
    } else if (i < packet->data.size()) {
      result->data.push_back(LogValue{id, packet->data[i].value});
    }
  }
  // Values past the order's length are kept after the laid-out ones, unlabelled.
  for (std::size_t i = result->data.size(); i < packet->data.size(); ++i) result->data.push_back(packet->data[i]);
  return result;
}

// --- device log file -------------------------------------------------------------------------

void DeviceLiveDataBloc::openLogFileAndWriteHeader(const DeviceLiveDataChannels& channels) {
  closeLogFile();
  const QDir folder(getDeviceLogPath());
  const QString stem = timing::now().toString(QStringLiteral("yyyy.MM.dd-HHmmss"));
  // A file started within the same second as an earlier one gets its own name.
  auto file = std::make_unique<QFile>();
  for (int n = 0;; ++n) {
    const QString name = n == 0 ? stem + QStringLiteral(".log") : QStringLiteral("%1-%2.log").arg(stem).arg(n);
    file->setFileName(folder.filePath(name));
    // NewOnly refuses an existing name, so a clash moves on to the next suffix; a failure with no
    // such file present, or after suffix 999, throws.
    if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
    if (!file->exists() || n >= 999) {
      throw std::runtime_error("Cannot create log file " + file->fileName().toStdString() + ": " +
                               file->errorString().toStdString());
    }
  }
  QByteArray header("#;timestamp;");
  for (const auto& c : channels) header += logHeaderColumn(c.name) + ';';
  header += '\n';
  // Flushed at once so the header reaches the disk even if no packet follows; logFile_ is set only
  // after a full header.
  if (file->write(header) != header.size() || !file->flush()) {
    throw std::runtime_error("Cannot write log file " + file->fileName().toStdString() + ": " +
                             file->errorString().toStdString());
  }
  logFile_ = std::move(file);
}

void DeviceLiveDataBloc::appendLogLine(const DataLoggerDataModel& packet) {
  if (!logFile_) return;
  if (!firstLogTimestamp_) firstLogTimestamp_ = packet.timestamp;
  QByteArray& line = lineBuffer_;
  line.clear();
  line += QByteArray::number(packet.seqNo);
  line += ';';
  // Times count from the file's first line: unit timestamps 5000 and 5250 are written as 0 and
  // 250.
  line += QByteArray::number(packet.timestamp - *firstLogTimestamp_);
  line += ';';
  for (const LogValue& v : packet.data) {
    line += QByteArray::number(v.value);
    line += ';';
  }
  line += '\n';
  // Each line is flushed so the file is complete up to the latest packet; a short write throws
  // back to onReceivedLogData.
  if (logFile_->write(line) != line.size() || !logFile_->flush()) {
    throw std::runtime_error("Cannot write log file " + logFile_->fileName().toStdString() + ": " +
                             logFile_->errorString().toStdString());
  }
}

void DeviceLiveDataBloc::closeLogFile() {
  if (logFile_) {
    logFile_->flush();
    logFile_->close();
  }
  logFile_.reset();
  firstLogTimestamp_.reset();
}

}  // namespace oskro
