#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include "core/base/command_messages.h"
#include "features/can_dump/data/can_frame.h"
#include "link/device_repository.h"

namespace oskro {

class SerialDeviceDataSource;

// The unit's CAN capture and CAN bus commands. `frames` is a broadcast stream: the signal
// frameReceived, delivered to every listener in arrival order while it listens; framesClosed
// ends it. Set-up and send give a ResponseStatus whose error is the refusal's name ("Fault").
// Failures of the unit requests come as exceptions from the awaited task.
class CanRepository : public QObject {
  Q_OBJECT

 public:
  ~CanRepository() override = default;

  virtual QCoro::Task<bool> startCandump() = 0;
  virtual QCoro::Task<bool> stopCandump() = 0;
  virtual QCoro::Task<ResponseStatus> setupBaudrate(int canId, int baudrate, bool fdEnable, int fdBaudrate) = 0;
  virtual QCoro::Task<ResponseStatus> setupTermination(int canId, bool enableTermination) = 0;
  virtual QCoro::Task<ResponseStatus> sendMessage(int canId, std::uint32_t msgId, QByteArray data, bool isExtended,
                                                  bool isFd = false, bool isBrs = false) = 0;
  // Releases what the repository holds and ends `frames`; acts once.
  virtual QCoro::Task<> dispose() { co_return; }

  bool framesClosedAlready() const { return framesClosed_; }

 signals:
  void frameReceived(const oskro::CanFrame& frame);
  void framesClosed();

 protected:
  void closeFrames();

 private:
  bool framesClosed_ = false;
};

// The frame a `candump` answer carries: time stamp in milliseconds to seconds, the data
// copied, the length taken from it.
CanFrame canFrameFromAnswer(const cmd::CandumpResp& answer);

// The capture of the connected unit, through the data source that the service container holds
// (looked up on every use). The first start subscribes once to the data source's answers, so
// however often the repository is started each frame is delivered once.
//
// Repositories on one data source share the unit's one capture: each counts the starts it
// holds, and a stop asks the unit to stop only when no repository on that data source holds a
// start any more. Set-up and send answers are matched on their case and on the bus they echo.
class CanRepositoryImpl final : public CanRepository {
  Q_OBJECT

 public:
  CanRepositoryImpl() = default;
  ~CanRepositoryImpl() override;

  QCoro::Task<bool> startCandump() override;
  QCoro::Task<bool> stopCandump() override;
  QCoro::Task<ResponseStatus> setupBaudrate(int canId, int baudrate, bool fdEnable, int fdBaudrate) override;
  QCoro::Task<ResponseStatus> setupTermination(int canId, bool enableTermination) override;
  QCoro::Task<ResponseStatus> sendMessage(int canId, std::uint32_t msgId, QByteArray data, bool isExtended,
                                          bool isFd = false, bool isBrs = false) override;
  QCoro::Task<> dispose() override;

  bool isSubscribed() const { return bool(answerSubscription_); }
  // Starts this repository holds (made and not yet let go by a stop or dispose).
  int heldStarts() const { return held_; }
  // Starts held by every repository on that data source.
  static int heldStartsOn(const SerialDeviceDataSource* source);

 private:
  void onAnswer(const cmd::Response& response);
  void releaseHolds();

  QMetaObject::Connection answerSubscription_;
  QPointer<SerialDeviceDataSource> subscribedSource_;
  QPointer<SerialDeviceDataSource> holdSource_;
  int held_ = 0;
  bool disposed_ = false;
};

// Stands in while no unit is connected: never touches a device. Start is refused on a later
// turn of the event loop, stop succeeds, set-up and send are refused ("No device"), and
// `frames` ends at once for every listener.
class CanRepositoryMock final : public CanRepository {
  Q_OBJECT

 public:
  CanRepositoryMock();
  QCoro::Task<bool> startCandump() override;
  QCoro::Task<bool> stopCandump() override;
  QCoro::Task<ResponseStatus> setupBaudrate(int canId, int baudrate, bool fdEnable, int fdBaudrate) override;
  QCoro::Task<ResponseStatus> setupTermination(int canId, bool enableTermination) override;
  QCoro::Task<ResponseStatus> sendMessage(int canId, std::uint32_t msgId, QByteArray data, bool isExtended,
                                          bool isFd = false, bool isBrs = false) override;
};

}  // namespace oskro
