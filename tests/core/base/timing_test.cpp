#include "core/base/timing.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <vector>

#include "support/task_result.h"

namespace oskro {
namespace {

using test::runTask;

// How much sooner than asked the earliest of many waits ended (negative: none was short).
struct Shortfall {
  qint64 sleepNs = std::numeric_limits<qint64>::min();
  qint64 timerNs = std::numeric_limits<qint64>::min();
};

QCoro::Task<Shortfall> measure(std::vector<int> durationsMs) {
  Shortfall worst;
  for (const int ms : durationsMs) {
    const qint64 wanted = qint64(ms) * 1'000'000;
    QElapsedTimer clock;
    clock.start();
    co_await timing::sleep(timing::Millis(ms));
    worst.sleepNs = std::max(worst.sleepNs, wanted - clock.nsecsElapsed());

    QTimer timer;
    timer.setSingleShot(true);
    clock.restart();
    timing::start(timer, timing::Millis(ms));
    co_await timer;
    worst.timerNs = std::max(worst.timerNs, wanted - clock.nsecsElapsed());
  }
  co_return worst;
}

// The pauses and periods that pace the unit (erase settle, retries, polls) may come late
// but never early, at the real time scale.
TEST(Timing, WaitsAndTimersAtFullScaleNeverEndShort) {
  timing::ScaleGuard real{1.0};
  std::vector<int> durations;
  for (int round = 0; round < 3; ++round)
    for (int ms : {20, 21, 23, 25, 27, 29, 31, 33, 37, 41, 43, 47, 50}) durations.push_back(ms);

  const auto result = runTask(measure(durations), std::chrono::seconds(30));
  ASSERT_TRUE(result.ok()) << result.error.value_or("timed out");
  EXPECT_LE(result.value->sleepNs, 0) << "a sleep ended " << result.value->sleepNs / 1000 << " us early";
  EXPECT_LE(result.value->timerNs, 0) << "a timer fired " << result.value->timerNs / 1000 << " us early";
}

TEST(Timing, AZeroWaitStillYieldsToTheEventLoop) {
  bool ranBefore = false;
  QTimer::singleShot(0, [&] { ranBefore = true; });
  auto waiter = [](bool& flag) -> QCoro::Task<bool> {
    co_await timing::sleep(timing::Millis(0));
    co_return flag;
  }(ranBefore);
  const auto result = runTask(std::move(waiter));
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(*result.value);
}

}  // namespace
}  // namespace oskro
