#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include "core/base/command_messages.h"
#include "core/serial/serial_port.h"
#include "link/serial_frames.h"

namespace oskro {

class SerialPortReader;
class SerialWritePump;

// A request could not reach the unit: the link is marked disconnected, or a send failed on the
// port. Text: "Device disconnected".
class DeviceDisconnectedError : public std::runtime_error {
 public:
  DeviceDisconnectedError() : std::runtime_error("Device disconnected") {}
};

// No answer within the request limit. Text: "Timeout for Command".
class RequestTimeoutError : public std::runtime_error {
 public:
  RequestTimeoutError() : std::runtime_error("Timeout for Command") {}
};

// A request of the application while the firmware loader plays an upload. The unit answers every
// command with a bare result then, which the upload would take for a step's acknowledgement, so
// nothing else may reach it. Text: "Firmware update in progress".
class FirmwareUploadRunningError : public std::runtime_error {
 public:
  FirmwareUploadRunningError() : std::runtime_error("Firmware update in progress") {}
};

// The one transport object of the connected unit's serial port: opens and configures the port,
// turns received bytes into Response messages, writes frames through its write pump and offers
// fire-and-forget sends and requests that wait for their answer. Everything runs on the event
// loop's thread.
//
// Broadcast streams are the signals responseReceived and rawPayloadReceived; their end is
// announced by responseStreamClosed and rawPayloadStreamClosed (on dispose). Connect to them
// directly: the Response is passed by reference to every listener without copying.
class SerialDeviceDataSource : public QObject {
  Q_OBJECT

 public:
  using Predicate = std::function<bool(const cmd::Response&)>;

  static constexpr std::chrono::milliseconds kRequestTimeout{5000};
  static constexpr std::chrono::milliseconds kHealthCheckInterval{2000};
  // How long opening a COBS port waits for its ten zero bytes to leave.
  static constexpr std::chrono::milliseconds kOpenDrainLimit{100};
  static const SerialLineSettings kLineSettings;

  // Takes over the port. When it is open, applies the line settings and starts the health check.
  SerialDeviceDataSource(std::shared_ptr<SerialPort> port, bool useCobs, QObject* parent = nullptr);
  ~SerialDeviceDataSource() override;

  const std::shared_ptr<SerialPort>& port() const { return port_; }
  bool useCobs() const { return useCobs_; }
  bool isDisconnected() const { return isDisconnected_; }
  bool isListening() const { return subscribed_; }
  bool isReleased() const { return released_; }
  bool isHealthCheckRunning() const { return healthTimer_.isActive(); }
  // Requests currently waiting for their answer.
  int waitingRequestCount() const;

  // Lifecycle.
  QCoro::Task<> startListening();
  void stopListening();
  QCoro::Task<> dispose();
  void resetConnectionState();
  void markDisconnected();

  // Port checks.
  bool ensureOpen();
  void checkConnection();
  void configure();

  // Sending. send() is fire and forget; sendAsBufferNonBlocking() frames an already serialized
  // payload and ends when it has been written (write failures are classified and swallowed).
  // A payload that no frame can carry (over 65,535 bytes in COBS framing) is refused with
  // std::length_error before anything is written.
  void send(const cmd::Command& command);
  QCoro::Task<> sendAsBufferNonBlocking(QByteArray payload);

  // Sends the command and completes with the first Response that `accepts` takes, within 5 s.
  // Throws DeviceDisconnectedError, RequestTimeoutError, or what the predicate or mapper throws;
  // FirmwareUploadRunningError, with nothing written, while a firmware upload runs.
  template <typename T>
  QCoro::Task<T> request(cmd::Command command, Predicate accepts,
                         std::function<T(const cmd::Response&)> map) {
    const cmd::Response answer = co_await requestResponse(std::move(command), std::move(accepts));
    co_return map(answer);
  }
  QCoro::Task<cmd::Response> requestResponse(cmd::Command command, Predicate accepts);

  // The unit may declare a longer candump field (Response field 17) than the payload holds.
  // Shortens the declared length of a top-level field 17 to the bytes present, keeping the width
  // of its length varint; bytes inside other fields are never touched. True when it changed.
  static bool fixEmbeddedCandumpLength(QByteArray& payload);

 signals:
  void responseReceived(const cmd::Response& response);
  void rawPayloadReceived(const QByteArray& payload);
  void responseStreamClosed();
  void rawPayloadStreamClosed();

 private:
  void onChunk(const QByteArray& chunk);
  void onReaderError(const QString& message);
  void handleMessage(QByteArray payload);
  void onHealthTick();
  void releasePort(bool dispose);
  void closeStreams();
  SerialWritePump& pump();

  std::shared_ptr<SerialPort> port_;
  bool useCobs_;
  frames::FrameExtractor extractor_;
  SerialPortReader* reader_ = nullptr;
  bool subscribed_ = false;
  SerialWritePump* pump_ = nullptr;
  bool isDisconnected_ = false;
  bool released_ = false;
  bool streamsClosed_ = false;
  QTimer healthTimer_;
  QObject requestListeners_;  // parent of one context object per waiting request
};

}  // namespace oskro
