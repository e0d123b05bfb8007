/*
 * Owns one serial port and the reader, write pump, frame extractor and health timer around it.
 * Received chunks pass through the extractor to handleMessage, which parses each payload and emits
 * it. A request subscribes its own context object to those signals before sending, so the request
 * is settled by a matching answer, a closed stream or its timer. Link loss is kept in
 * isDisconnected_, set by probes, write errors or reader errors whose text names the link, and
 * every send path checks it first.
 */
#include "link/serial_device_data_source.h"

#include <QDebug>
#include <QThread>
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "core/base/completion.h"
#include "core/base/firmware_upload_flag.h"
#include "core/base/timing.h"
#include "core/serial/serial_port_reader.h"
#include "link/serial_write_pump.h"

namespace oskro {

namespace {

// Errors whose lower-cased text holds one of these words mean the link is gone. The reader's
// error handler and request() use only the first three.
bool namesLostLink(std::string_view text, bool allFiveWords) {
  // Lower-casing lets "Serial Port Broken" match "serial". The test is a substring search, so any
  // text merely containing one of the words counts.
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  static constexpr std::string_view kWords[] = {"serial", "port", "device", "broken",
                                                "disconnected"};
  // With allFiveWords false, only "serial", "port" and "device" are searched, so a text naming
  // just "broken" or "disconnected" counts as another error.
  const std::size_t count = allFiveWords ? 5 : 3;
  for (std::size_t i = 0; i < count; ++i) {
    if (lower.find(kWords[i]) != std::string::npos) return true;
  }
  return false;
}

// Reads a base-128 varint, low group first, and moves pos past it. It fails when the bytes end
// first or when ten bytes all carry the continuation bit. Example: 0x96 0x01 gives 22 + 1·128 =
// 150.
bool readVarint(const QByteArray& bytes, qsizetype& pos, std::uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64 && pos < bytes.size(); shift += 7) {
    const auto b = std::uint8_t(bytes[pos++]);
    value |= std::uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

}  // namespace

const SerialLineSettings SerialDeviceDataSource::kLineSettings{
    921600, 8, SerialParity::None, 1, SerialFlowControl::None};

SerialDeviceDataSource::SerialDeviceDataSource(std::shared_ptr<SerialPort> port, bool useCobs,
                                               QObject* parent)
    : QObject(parent), port_(std::move(port)), useCobs_(useCobs), extractor_(useCobs) {
  connect(&healthTimer_, &QTimer::timeout, this, &SerialDeviceDataSource::onHealthTick);
  // A port that is still closed gets neither line settings nor health checks here.
  if (port_->isOpen()) {
    configure();
    // Stopping first makes the interval count from now.
    healthTimer_.stop();
    timing::start(healthTimer_, kHealthCheckInterval);
  }
}

SerialDeviceDataSource::~SerialDeviceDataSource() {
  healthTimer_.stop();
  isDisconnected_ = true;
  // Waiting requests fail instead of waiting for an answer that can no longer come.
  closeStreams();
  delete reader_;
  reader_ = nullptr;
  delete pump_;  // fails the frames not yet written
  pump_ = nullptr;
  // Disposes the port unless dispose() already did. released_ turns the second call into a no-op.
  releasePort(true);
}

int SerialDeviceDataSource::waitingRequestCount() const {
  // Each waiting request owns one child context object until it resumes, so the child count is the
  // number of requests in flight.
  return int(requestListeners_.children().size());
}

// ---- lifecycle ----

QCoro::Task<> SerialDeviceDataSource::startListening() {
  // Nothing is subscribed when the link is marked lost or the port will not open.
  if (!ensureOpen()) co_return;
  if (!reader_) {
    reader_ = new SerialPortReader(port_, this);
    connect(reader_, &SerialPortReader::chunkReceived, this, &SerialDeviceDataSource::onChunk);
    connect(reader_, &SerialPortReader::errorOccurred, this, &SerialDeviceDataSource::onReaderError);
  }
  // The reader is created once and reused. A second call while listening does nothing.
  if (subscribed_) co_return;
  subscribed_ = true;
  reader_->start();
}

void SerialDeviceDataSource::stopListening() {
  if (reader_) reader_->stop();
  subscribed_ = false;
  // Partial frames are discarded, so bytes received after a restart are not joined to old ones.
  extractor_.clear();
}

QCoro::Task<> SerialDeviceDataSource::dispose() {
  healthTimer_.stop();
  isDisconnected_ = true;
  // Unlike the destructor, this keeps the reader and pump objects and only stops the reader.
  stopListening();
  closeStreams();
  releasePort(true);
  co_return;
}

void SerialDeviceDataSource::closeStreams() {
  // Runs once, so repeated dispose or a later destruction emits the close signals only the first
  // time.
  if (streamsClosed_) return;
  streamsClosed_ = true;
  emit responseStreamClosed();
  emit rawPayloadStreamClosed();
}

// Only clears the flag; it neither reopens the port nor restarts the health check.
void SerialDeviceDataSource::resetConnectionState() { isDisconnected_ = false; }

void SerialDeviceDataSource::markDisconnected() {
  isDisconnected_ = true;
  releasePort(false);
}

void SerialDeviceDataSource::releasePort(bool dispose) {
  if (released_) return;
  // The reader's descriptor is about to close.
  if (reader_) reader_->stop();
  try {
    if (port_->isOpen()) port_->close();
  } catch (const std::exception&) {
  }
  // Without dispose the port is only closed and released_ stays false, so ensureOpen can reopen it
  // once the flag is reset. Disposing also frees the port and makes every later call return at
  // once.
  if (dispose) {
    try {
      port_->dispose();
    } catch (const std::exception&) {
    }
    released_ = true;
  }
}

// ---- port checks ----

bool SerialDeviceDataSource::ensureOpen() {
  // A link marked lost is never reopened here; resetConnectionState has to clear the flag first.
  if (isDisconnected_) return false;
  if (!port_->isOpen()) {
    if (!port_->openReadWrite()) return false;
    if (useCobs_) {
      // Zero bytes end whatever partial frame the unit may hold from before.
      static const char zeros[10] = {};
      port_->writeNonBlocking(zeros, sizeof zeros);
      // Polls every 0.5 ms, for at most the scaled kOpenDrainLimit, until the zeros have left the
      // output buffer.
      const qint64 until = timing::monotonicMs() + timing::scaled(kOpenDrainLimit).count();
      while (port_->outputWaiting() > 0 && timing::monotonicMs() < until) QThread::usleep(500);
    }
    // A reader stopped by releasePort resumes on the reopened port.
    if (subscribed_ && reader_) reader_->start();
    return true;
  }
  try {
    port_->probe();
    return true;
  } catch (const std::exception& e) {
    // Only failures that name the link count as a lost connection. Any other probe error
    // propagates to the caller.
    if (!namesLostLink(e.what(), true)) throw;
    try {
      port_->close();
    } catch (const std::exception&) {
    }
    isDisconnected_ = true;
    return false;
  }
}

void SerialDeviceDataSource::checkConnection() {
  // Unlike ensureOpen, this treats a closed port as a lost link instead of reopening it, and it
  // swallows probe errors that do not name the link.
  if (!port_->isOpen()) {
    markDisconnected();
    return;
  }
  try {
    port_->probe();
  } catch (const std::exception& e) {
    if (namesLostLink(e.what(), true)) markDisconnected();
  }
}

void SerialDeviceDataSource::configure() {
  checkConnection();
  if (isDisconnected_) return;
  if (!port_->isOpen()) return;
  try {
    // A settings failure that names the link marks it lost. Any other failure reaches the caller,
    // and from the constructor it makes construction throw.
    port_->applySettings(kLineSettings);
  } catch (const std::exception& e) {
    if (!namesLostLink(e.what(), true)) throw;
    isDisconnected_ = true;
  }
}

// ---- sending ----

SerialWritePump& SerialDeviceDataSource::pump() {
  // Created on first use as a child of this object, and deleted explicitly by the destructor.
  if (!pump_) pump_ = new SerialWritePump(port_, this);
  return *pump_;
}

void SerialDeviceDataSource::send(const cmd::Command& command) {
  checkConnection();
  if (isDisconnected_) return;
  if (!ensureOpen() || isDisconnected_) return;
  QByteArray payload(qsizetype(command.ByteSizeLong()), Qt::Uninitialized);
  command.SerializeToArray(payload.data(), int(payload.size()));
  // Checked before framing, so the length_error reaches send's caller, and from requestResponse it
  // propagates unchanged.
  if (useCobs_ && payload.size() > qsizetype(frames::kMaxCobsPayload)) {
    throw std::length_error("Command of " + std::to_string(payload.size()) +
                            " bytes is too long for one frame");
  }
  // Not awaited: the pump writes the frame later, and write failures are handled inside that
  // coroutine.
  sendAsBufferNonBlocking(std::move(payload));
}

QCoro::Task<> SerialDeviceDataSource::sendAsBufferNonBlocking(QByteArray payload) {
  checkConnection();
  if (!ensureOpen() || isDisconnected_) co_return;
  std::optional<QByteArray> frame = frames::buildFrame(payload, useCobs_);
  if (!frame) {
    throw std::length_error("Payload of " + std::to_string(payload.size()) +
                            " bytes is too long for one frame");
  }
  // The data source may be destroyed while the write is pending; the guard keeps the catch from
  // touching it then.
  QPointer<SerialDeviceDataSource> self(this);
  try {
    co_await pump().send(std::move(*frame));
  } catch (const std::exception& e) {
    // Write failures are logged and swallowed. Only those naming the link mark it lost.
    if (self && namesLostLink(e.what(), true)) self->isDisconnected_ = true;
    qDebug().noquote() << "serial frame not written:" << e.what();
  }
}

QCoro::Task<cmd::Response> SerialDeviceDataSource::requestResponse(cmd::Command command,
                                                                   Predicate accepts) {
  // Both checks come before any subscription, so a refused request leaves no listener behind.
  if (isDisconnected_) throw DeviceDisconnectedError();
  if (isFirmwareUploadRunning()) throw FirmwareUploadRunningError();

  // Subscribe before sending, so that no answer passes unseen. The context object carries every
  // connection of this request: deleting it unsubscribes, also after a timeout.
  Completion<cmd::Response> answer;
  QPointer<QObject> listener = new QObject(&requestListeners_);
  struct Unsubscribe {
    QPointer<QObject>& listener;
    ~Unsubscribe() { delete listener.data(); }
  } unsubscribe{listener};

  // Once the answer is settled the listener ignores everything; it is deleted when the request
  // resumes. So a late answer cannot complete a request that has timed out.
  connect(this, &SerialDeviceDataSource::responseReceived, listener,
          [answer, accepts = std::move(accepts)](const cmd::Response& response) {
            if (answer.isSettled()) return;
            try {
              // A throwing predicate fails this request with its own exception instead of letting
              // the exception escape the signal emission.
              if (accepts(response)) answer.resolve(response);
            } catch (...) {
              answer.reject(std::current_exception());
            }
          });
  // Emitted by closeStreams, so dispose or destruction fails every waiting request at once.
  connect(this, &SerialDeviceDataSource::responseStreamClosed, listener, [answer] {
    answer.reject(std::make_exception_ptr(DeviceDisconnectedError()));
  });
  // As a child of the listener, the timer is deleted with the request and never fires after it has
  // resumed.
  auto* timer = new QTimer(listener);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, listener,
          [answer] { answer.reject(std::make_exception_ptr(RequestTimeoutError())); });
  timing::start(*timer, kRequestTimeout);

  try {
    // If send returns without writing because the link is marked lost, the request ends through
    // the stream close or the 5 s timer.
    send(command);
  } catch (const std::exception& e) {
    // Exceptions whose text names serial, port or device become DeviceDisconnectedError. Either
    // way, unsubscribe deletes the listener on the way out.
    if (namesLostLink(e.what(), false)) throw DeviceDisconnectedError();
    throw;
  }
  co_return co_await answer;
}

// ---- receiving ----

void SerialDeviceDataSource::onChunk(const QByteArray& chunk) {
  // Chunks arriving after the link is marked lost are dropped without reaching the extractor.
  if (chunk.isEmpty() || isDisconnected_) return;
  extractor_.feed(chunk, [this](QByteArray payload) { handleMessage(std::move(payload)); });
}

void SerialDeviceDataSource::onReaderError(const QString& message) {
  // Reader errors only set the flag here; the port is closed by the next check or health tick.
  if (namesLostLink(message.toStdString(), false)) isDisconnected_ = true;
}

void SerialDeviceDataSource::handleMessage(QByteArray payload) {
  if (isDisconnected_) return;
  // Repaired before parsing so that an overlong candump length does not make the whole Response
  // fail. The raw signal then carries the repaired bytes as well.
  fixEmbeddedCandumpLength(payload);
  cmd::Response response;
  if (!response.ParseFromArray(payload.constData(), int(payload.size()))) {
    qDebug().noquote() << (useCobs_ ? "COBS" : "RAW") << "payload of" << payload.size()
                       << "bytes is no Response; dropped";
    return;
  }
  QPointer<SerialDeviceDataSource> self(this);
  emit responseReceived(response);
  // A responseReceived listener may delete this object, for example by tearing down the
  // connection; then the raw signal is skipped.
  if (!self) return;
  emit rawPayloadReceived(payload);
}

bool SerialDeviceDataSource::fixEmbeddedCandumpLength(QByteArray& payload) {
  constexpr std::uint64_t kCandumpField = 17;
  qsizetype pos = 0;
  const qsizetype n = payload.size();
  // Walks only top-level fields. The first key or length that cannot be read ends the walk with
  // false.
  while (pos < n) {
    std::uint64_t key = 0;
    if (!readVarint(payload, pos, key)) return false;
    const std::uint64_t field = key >> 3;
    switch (key & 7) {
      case 0: {
        std::uint64_t ignored = 0;
        if (!readVarint(payload, pos, ignored)) return false;
        break;
      }
      case 1:
        // Fixed 64- and 32-bit values are skipped by width; a value that runs past the end stops
        // the loop at its next test.
        pos += 8;
        break;
      case 5:
        pos += 4;
        break;
      case 2: {
        const qsizetype lengthAt = pos;
        std::uint64_t length = 0;
        if (!readVarint(payload, pos, length)) return false;
        const auto available = std::uint64_t(n - pos);
        if (field == kCandumpField) {
          // A declared length that fits in the remaining bytes needs no repair.
          if (length <= available) return false;
          // Rewrite with the same number of bytes, so that nothing after it moves.
          const qsizetype width = pos - lengthAt;
          // Example: a declared length of 300 (0xAC 0x02) with 200 bytes left becomes 0xC8 0x01,
          // which still reads as 200 in two bytes. The smaller value always fits the old width.
          for (qsizetype i = 0; i < width; ++i) {
            auto b = std::uint8_t((available >> (7 * i)) & 0x7F);
            if (i + 1 < width) b |= 0x80;
            payload[lengthAt + i] = char(b);
          }
          return true;
        }
        if (length > available) return false;
        pos += qsizetype(length);
        break;
      }
      default:
        return false;  // groups or an invalid wire type: not a message we can walk
    }
    // Field number 0 is invalid in any message, so such a key means the bytes are no Response.
    if (field == 0) return false;
  }
  return false;
}

// ---- health check ----

void SerialDeviceDataSource::onHealthTick() {
  if (isDisconnected_) {
    healthTimer_.stop();
    return;
  }
  try {
    if (port_->isOpen()) {
      port_->probe();
    } else {
      markDisconnected();
      healthTimer_.stop();
    }
  } catch (const std::exception&) {
    markDisconnected();
    healthTimer_.stop();
  }
}

}  // namespace oskro
