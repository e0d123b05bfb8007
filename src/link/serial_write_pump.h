#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/base/completion.h"

namespace oskro {

class SerialPort;

// A frame that could not be written. The text always contains "serial".
class SerialWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes whole frames to the port one after the other, in the order they were queued, never
// interleaved. Each frame goes out in chunks of at most 512 bytes through non-blocking writes;
// between chunks the pump returns to the event loop, so received bytes are processed while a
// long frame is written. After each frame the pump waits until the system has transmitted the
// output (drain), also without blocking.
//
// Failure rules for one frame:
//  - 16 consecutive write errors: "serial write error at offset " and the offset;
//  - no byte accepted (or transmitted, while draining) for kStallLimit: "serial write stalled at
//    offset " and the offset. The limit restarts whenever bytes go out, so a unit that is busy
//    for a while is not cut off, but nothing blocks the event loop without limit. Only time the
//    pump watched counts: a gap between two looks at the port (a blocked thread, a stopped or
//    suspended process) counts for at most a tenth of the limit, so a port that had no chance
//    to move is not judged stalled on the first look after the pause.
// A failed frame does not stop the pump: the next queued frame is written.
class SerialWritePump : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kChunkSize = 512;
  static constexpr int kFailureLimit = 16;
  static constexpr std::chrono::milliseconds kStallLimit{5000};
  static constexpr std::chrono::milliseconds kBusyWait{1};
  static constexpr std::chrono::milliseconds kErrorWait{2};

  explicit SerialWritePump(std::shared_ptr<SerialPort> port, QObject* parent = nullptr);
  // Fails every frame not yet written ("serial port closed ...").
  ~SerialWritePump() override;

  // Queues a frame. The task ends when the frame has been written and drained; it throws
  // SerialWriteError when the frame could not be written.
  QCoro::Task<> send(QByteArray frame);

  bool isRunning() const { return running_; }

 private:
  struct Job {
    QByteArray frame;
    Completion<> done;
    qint64 offset = 0;
    bool draining = false;
    qint64 lastWaiting = -1;
  };

  void step();
  void writeStep(Job& job);
  void drainStep(Job& job);
  void finish(std::exception_ptr failure);
  void again(std::chrono::milliseconds wait);
  // Starts the stall clock afresh (bytes went out, or a frame starts).
  void progressed();
  // Adds the time since the last look, capped, and tells whether the stall limit is reached.
  bool stalled();

  std::shared_ptr<SerialPort> port_;
  std::deque<Job> queue_;  // the front one is being written while running_
  bool running_ = false;
  int failures_ = 0;
  qint64 lastLook_ = 0;   // when the port was last looked at
  qint64 stillFor_ = 0;   // watched time without progress since the last progress
  QTimer timer_;
};

}  // namespace oskro
