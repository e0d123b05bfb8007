/*
 * Runs the ticker's loop on a single-shot precise timer: start numbers a new loop and runs its
 * first cycle at once, and each timeout runs a cycle that calls onTick and arms the next wait.
 */
#include "core/utils/ticker.h"

#include "core/base/timing.h"

namespace oskro {

Ticker::Ticker(Callback onTick, int intervalMs) : onTick_(std::move(onTick)), intervalMs_(intervalMs) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { cycle(loop_); });
}

void Ticker::start() {
  if (running_) return;
  running_ = true;
  paused_ = false;
  // A new number makes a cycle of the old loop that is still inside its callback return instead of
  // arming the timer again.
  ++loop_;
  timer_.stop();
  stopwatch_.start();
  cycle(loop_);
}

void Ticker::stop() {
  running_ = false;
  timer_.stop();
}

void Ticker::cycle(quint64 loop) {
  if (!running_ || loop != loop_) return;
  // Nanoseconds are cut to whole microseconds, e.g. 2,500,900 ns reports 2,500 µs.
  if (!paused_ && onTick_) onTick_(std::chrono::microseconds(stopwatch_.nsecsElapsed() / 1000));
  // The callback may have stopped (and restarted) the ticker; a restarted loop schedules itself.
  if (!running_ || loop != loop_) return;
  // A negative interval is passed on as a 0 ms wait.
  timing::start(timer_, std::chrono::milliseconds(std::max(0, intervalMs_)));
}

}  // namespace oskro
