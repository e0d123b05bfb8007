/*
 * Drives queued frames through a single-shot precise timer. send() appends a job and, when the
 * pump is idle, resets the failure count and stall clock and runs step() at once; every later step
 * comes from the timer through again(). step() hands the front job to writeStep() until all its
 * bytes are accepted, then to drainStep() until the port reports nothing waiting. finish() settles
 * the job's completion, resets the shared counters and either schedules the next job or marks the
 * pump idle. failures_, lastLook_ and stillFor_ are shared by all jobs and restarted between
 * frames.
 */
#include "link/serial_write_pump.h"

#include <algorithm>
#include <string>

#include "core/base/timing.h"
#include "core/serial/serial_port.h"

namespace oskro {

namespace {

// The offset is appended in decimal, e.g. "serial write stalled at offset " with offset 1024 gives
// "serial write stalled at offset 1024".
std::exception_ptr failure(const char* what, qint64 offset) {
  return std::make_exception_ptr(SerialWriteError(what + std::to_string(offset)));
}

}  // namespace

SerialWritePump::SerialWritePump(std::shared_ptr<SerialPort> port, QObject* parent)
    : QObject(parent), port_(std::move(port)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &SerialWritePump::step);
}

// The timer is stopped first so no step runs during destruction, and the queue is moved out so
// queue_ is already empty while each waiting frame's completion is rejected.
SerialWritePump::~SerialWritePump() {
  timer_.stop();
  auto jobs = std::move(queue_);
  for (auto& job : jobs) {
    job.done.rejectNow(std::make_exception_ptr(
        SerialWriteError("serial port closed before the frame was written")));
  }
}

QCoro::Task<> SerialWritePump::send(QByteArray frame) {
  Job job;
  job.frame = std::move(frame);
  Completion<> done = job.done;
  queue_.push_back(std::move(job));
  // Only an idle pump starts a run; otherwise the job just waits in the deque. A short frame can
  // be written and drained inside this call, so done may already be settled when it is awaited.
  if (!running_) {
    running_ = true;
    failures_ = 0;
    progressed();
    step();
  }
  co_await done;
}

// A wait of zero or less still goes through the timer with 0 ms, which returns to the event loop
// before the next step; positive waits go through timing::scaledMs.
void SerialWritePump::again(std::chrono::milliseconds wait) {
  timer_.start(wait.count() <= 0 ? 0 : timing::scaledMs(wait));
}

void SerialWritePump::progressed() {
  lastLook_ = timing::monotonicMs();
  stillFor_ = 0;
}

// Each look adds the real time since the previous look, but at most a tenth of the limit (at least
// 1 ms). With a 5000 ms limit, a 3000 ms pause adds only 500 ms, so at least ten looks are needed
// before a stall is reported.
bool SerialWritePump::stalled() {
  const qint64 limit = timing::scaled(kStallLimit).count();
  const qint64 now = timing::monotonicMs();
  stillFor_ += std::min(now - lastLook_, std::max<qint64>(limit / 10, 1));
  lastLook_ = now;
  return stillFor_ >= limit;
}

// Called only while the front job is the one in progress; it leaves the deque before its
// completion is settled, and a failure does not stop the following jobs.
void SerialWritePump::finish(std::exception_ptr error) {
  Job job = std::move(queue_.front());
  queue_.pop_front();
  failures_ = 0;
  progressed();
  if (error) {
    job.done.reject(error);
  } else {
    job.done.resolve();
  }
  if (queue_.empty()) {
    running_ = false;
  } else {
    again(std::chrono::milliseconds(0));
  }
}

void SerialWritePump::step() {
  if (queue_.empty()) {
    running_ = false;
    return;
  }
  Job& job = queue_.front();
  if (job.draining) {
    drainStep(job);
  } else {
    writeStep(job);
  }
}

// A 1300-byte frame goes out as 512, 512 and 276 bytes; when the port takes fewer bytes than
// offered, the offset moves by only what it took. n == 0 counts toward the stall limit, n < 0
// toward the 16 consecutive errors, which any accepted byte resets.
void SerialWritePump::writeStep(Job& job) {
  const qint64 size = job.frame.size();
  const qint64 length = std::min(kChunkSize, size - job.offset);
  const qint64 n = port_->writeNonBlocking(job.frame.constData() + job.offset, length);
  if (n > 0) {
    job.offset += n;
    failures_ = 0;
    progressed();
    // With the last byte accepted, the first drain check runs in the same step.
    if (job.offset >= size) {
      job.draining = true;
      drainStep(job);
      return;
    }
    again(std::chrono::milliseconds(0));  // let received chunks through between chunks
  } else if (n == 0) {
    if (stalled()) {
      finish(failure("serial write stalled at offset ", job.offset));
      return;
    }
    again(kBusyWait);
  } else {
    if (++failures_ >= kFailureLimit) {
      finish(failure("serial write error at offset ", job.offset));
      return;
    }
    again(kErrorWait);
  }
}

// A negative count ends the frame as a write error at its final offset; zero waiting is success.
void SerialWritePump::drainStep(Job& job) {
  const qint64 waiting = port_->outputWaiting();
  if (waiting == 0) {
    finish(nullptr);
    return;
  }
  if (waiting < 0) {
    finish(failure("serial write error at offset ", job.offset));
    return;
  }
  // The first look, where lastWaiting is still -1, or a smaller count than last time counts as
  // progress; the same or a larger count lets stall time build up, e.g. 300 then 300.
  const bool moved = job.lastWaiting < 0 || waiting < job.lastWaiting;
  job.lastWaiting = waiting;
  if (moved) {
    progressed();
  } else if (stalled()) {
    finish(failure("serial write stalled at offset ", job.offset));
    return;
  }
  again(kBusyWait);
}

}  // namespace oskro
