#include "core/base/timing.h"
#include "core/base/monotonic_us.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace oskro::timing {

namespace {
std::atomic<double> g_scale{1.0};
std::function<QDateTime()>& wallClock() {
  static std::function<QDateTime()> clock;
  return clock;
}
const QElapsedTimer& processClock() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer;
}
}  // namespace

void setScale(double factor) { g_scale = factor > 0 ? factor : 1.0; }

double scale() { return g_scale; }

Millis scaled(Millis duration) {
  if (duration.count() <= 0) return Millis(0);
  const double ms = std::round(static_cast<double>(duration.count()) * g_scale.load());
  return Millis(std::max<qint64>(1, static_cast<qint64>(ms)));
}

int scaledMs(Millis duration) { return static_cast<int>(scaled(duration).count()); }

QCoro::Task<> sleep(Millis duration) {
  // A default (coarse) timer may fire up to 5 % early, and the unit relies on these
  // pauses (settle after an erase, retry spacing): wait with a precise timer and wait
  // again for whatever is left should it still come back short.
  const qint64 wanted = scaled(duration).count() * 1'000'000;
  QElapsedTimer clock;
  clock.start();
  qint64 left = wanted;
  do {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(Millis((left + 999'999) / 1'000'000));
    co_await timer;
    left = wanted - clock.nsecsElapsed();
  } while (left > 0);
}

QCoro::Task<> laterTurn() { co_await QCoro::sleepFor(Millis(0)); }

void start(QTimer& timer, Millis interval) {
  // Periods that pace the unit (polls, health check) must not come early either.
  timer.setTimerType(Qt::PreciseTimer);
  timer.start(scaled(interval));
}

qint64 monotonicMs() { return processClock().elapsed(); }

qint64 monotonicUs() { return processClock().nsecsElapsed() / 1000; }

qint64 uniqueEpochMicros() {
  static std::atomic<qint64> last{0};
  const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  qint64 previous = last.load();
  qint64 next = 0;
  do {
    next = std::max(now, previous + 1);
  } while (!last.compare_exchange_weak(previous, next));
  return next;
}

void setWallClock(std::function<QDateTime()> clock) { wallClock() = std::move(clock); }

QDateTime now() { return wallClock() ? wallClock()() : QDateTime::currentDateTime(); }

}  // namespace oskro::timing
