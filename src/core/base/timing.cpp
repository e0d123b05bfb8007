#include "core/base/timing.h"
#include "core/base/monotonic_us.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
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

QCoro::Task<> sleep(Millis duration) { co_await QCoro::sleepFor(scaled(duration)); }

QCoro::Task<> laterTurn() { co_await QCoro::sleepFor(Millis(0)); }

void start(QTimer& timer, Millis interval) { timer.start(scaled(interval)); }

qint64 monotonicMs() { return processClock().elapsed(); }

qint64 monotonicUs() { return processClock().nsecsElapsed() / 1000; }

void setWallClock(std::function<QDateTime()> clock) { wallClock() = std::move(clock); }

QDateTime now() { return wallClock() ? wallClock()() : QDateTime::currentDateTime(); }

}  // namespace oskro::timing
