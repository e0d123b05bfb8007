/*
 * Serialises frame writes onto one serial port: send queues a job and awaits its promise, and a
 * single run loop writes queued jobs one after another. Each frame is written in chunks with
 * non-blocking writes, then waited on until the port's output count reaches zero. A frame fails on
 * a stall of kStallLimit without progress, on kFailureLimit write errors in a row, or when the
 * pump is destroyed. The destructor rejects the current job and every queued one.
 */
#include "features/home/data/serial_write_pump.h"

#include <QPointer>

#include "core/base/timing.h"
#include "core/serial/serial_port.h"

namespace oskro {

namespace {

std::exception_ptr closedError() {
  return std::make_exception_ptr(SerialWriteError("serial port closed before the frame was written"));
}

[[noreturn]] void stalled(qint64 offset) {
  throw SerialWriteError("serial write stalled at offset " + std::to_string(offset));
}

[[noreturn]] void writeError(qint64 offset) {
  throw SerialWriteError("serial write error at offset " + std::to_string(offset));
}

// Writes one frame; throws SerialWriteError. Stops quietly (with an error) when the pump is gone.
QCoro::Task<> writeFrame(QPointer<SerialWritePump> pump, std::shared_ptr<SerialPort> port,
                         QByteArray frame) {
  using namespace std::chrono_literals;
  // The stall limit counts from the last progress, not from the start of the frame.
  const qint64 stallLimitMs = timing::scaled(SerialWritePump::kStallLimit).count();
  qint64 offset = 0;
  int failures = 0;
  qint64 lastProgress = timing::monotonicMs();
  const qint64 size = frame.size();

  while (offset < size) {
    // Writes kChunkSize or what remains: a 10-byte frame with a chunk size of 4 is written as 4, 4
    // and 2.
    const qint64 length = std::min(SerialWritePump::kChunkSize, size - offset);
    const qint64 n = port->writeNonBlocking(frame.constData() + offset, length);
    // Progress resets both the error run and the stall clock.
    if (n > 0) {
      offset += n;
      failures = 0;
      lastProgress = timing::monotonicMs();
      co_await timing::sleep(0ms);  // let received chunks through between chunks
    } else if (n == 0) {
      if (timing::monotonicMs() - lastProgress >= stallLimitMs) stalled(offset);
      co_await timing::sleep(SerialWritePump::kBusyWait);
    } else {
      if (++failures >= SerialWritePump::kFailureLimit) writeError(offset);
      co_await timing::sleep(SerialWritePump::kErrorWait);
    }
    // Checked after each await, since the pump may be destroyed while this coroutine is suspended.
    if (!pump) throw SerialWriteError("serial port closed before the frame was written");
  }

  // Drain: wait until the system has transmitted what was written, without blocking the loop.
  qint64 waiting = port->outputWaiting();
  lastProgress = timing::monotonicMs();
  // Progress while draining means the waiting count dropped; a steady or rising count moves toward
  // the stall limit, and a negative count is an error.
  while (waiting != 0) {
    if (waiting < 0) writeError(offset);
    if (timing::monotonicMs() - lastProgress >= stallLimitMs) stalled(offset);
    co_await timing::sleep(SerialWritePump::kBusyWait);
    if (!pump) throw SerialWriteError("serial port closed before the frame was written");
    const qint64 now = port->outputWaiting();
    if (now >= 0 && now < waiting) lastProgress = timing::monotonicMs();
    waiting = now;
  }
}

}  // namespace

SerialWritePump::SerialWritePump(std::shared_ptr<SerialPort> port, QObject* parent)
    : QObject(parent), port_(std::move(port)) {}

SerialWritePump::~SerialWritePump() {
  // Wakes each awaiting sender with an error, both the job being written and those still queued.
  if (current_) current_->done.reject(closedError());
  for (auto& job : queue_) job->done.reject(closedError());
}

QCoro::Task<> SerialWritePump::send(QByteArray frame) {
  auto job = std::make_shared<Job>();
  job->frame = std::move(frame);
  auto done = job->done;
  queue_.push_back(std::move(job));
  // Starts the loop only when idle; a running loop takes the new job from the queue.
  if (!running_) run();
  co_await done;
}

QCoro::Task<> SerialWritePump::run() {
  QPointer<SerialWritePump> self(this);
  running_ = true;
  while (!queue_.empty()) {
    // current_ holds the job being written, so the destructor can reject it.
    current_ = std::move(queue_.front());
    queue_.pop_front();
    auto job = current_;
    std::exception_ptr failure;
    try {
      co_await writeFrame(self, port_, job->frame);
    } catch (...) {
      failure = std::current_exception();
    }
    // After destruction the members are gone and this job is already rejected, so nothing more is
    // touched.
    if (!self) co_return;  // the destructor has failed every job
    current_.reset();
    if (failure) {
      job->done.reject(failure);
    } else {
      job->done.resolve();
    }
  }
  running_ = false;
}

}  // namespace oskro
