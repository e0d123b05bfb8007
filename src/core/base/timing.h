#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <chrono>
#include <functional>

class QTimer;

namespace oskro::timing {

// Every wait, period and timeout of the application goes through here. The code
// names the real durations; tests shrink them all at once with setScale, so that a
// 3-second retry takes milliseconds, and may replace the wall clock.

using Millis = std::chrono::milliseconds;

// Factor applied to every duration (1.0 in the application).
void setScale(double factor);
double scale();

// The duration as it is really waited: at least 1 ms for any positive duration.
Millis scaled(Millis duration);
int scaledMs(Millis duration);

// Waits the (scaled) duration on the event loop; never returns before it has passed.
QCoro::Task<> sleep(Millis duration);

// Resumes on a later turn of the event loop, after the events already queued.
QCoro::Task<> laterTurn();

// Starts a timer with the (scaled) interval, made precise (a coarse timer fires early).
void start(QTimer& timer, Millis interval);

// Monotonic milliseconds since the process started; not scaled.
qint64 monotonicMs();

// The real wall clock in microseconds since the Unix epoch, never the same number twice in
// this process: a call within the microsecond of the previous one gets the next number. For
// ids made from the time.
qint64 uniqueEpochMicros();

// The wall clock (local date and time). Tests may replace it; pass nullptr to restore.
void setWallClock(std::function<QDateTime()> clock);
QDateTime now();

// Restores scale 1 and the real clock when it goes out of scope (tests).
class ScaleGuard {
 public:
  explicit ScaleGuard(double factor) : previous_(scale()) { setScale(factor); }
  ~ScaleGuard() { setScale(previous_); }
  ScaleGuard(const ScaleGuard&) = delete;
  ScaleGuard& operator=(const ScaleGuard&) = delete;

 private:
  double previous_;
};

}  // namespace oskro::timing
