#include "core/utils/ticker.h"

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <memory>
#include <vector>

#include "core/base/timing.h"

using namespace std::chrono_literals;
using oskro::Ticker;
namespace timing = oskro::timing;

namespace {

// Records every call of the ticker under test with its elapsed time and the monotonic clock.
struct Calls {
  std::vector<std::chrono::microseconds> elapsed;
  std::vector<qint64> at;
  Ticker::Callback callback() {
    return [this](std::chrono::microseconds e) {
      elapsed.push_back(e);
      at.push_back(timing::monotonicMs());
    };
  }
  std::size_t count() const { return elapsed.size(); }
};

// Waits until a reference ticker with the given interval has ticked n more times: lets
// a ticker under test show that it did (or did not) call in that span.
void waitIntervals(int intervalMs, int n) {
  int ticks = 0;
  Ticker reference([&](std::chrono::microseconds) { ++ticks; }, intervalMs);
  reference.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > n; }, 5000));
}

bool waitCalls(const Calls& calls, std::size_t n, int timeoutMs = 5000) {
  return QTest::qWaitFor([&] { return calls.count() >= n; }, timeoutMs);
}

}  // namespace

TEST(Ticker, IdleAfterConstructionAndResumeCallsNothing) {
  timing::ScaleGuard fast(0.01);
  Calls calls;
  Ticker ticker(calls.callback(), 1000);
  EXPECT_FALSE(ticker.running());
  EXPECT_TRUE(ticker.paused());
  ticker.resume();
  EXPECT_FALSE(ticker.running());
  waitIntervals(1000, 3);
  EXPECT_EQ(calls.count(), 0u);
}

TEST(Ticker, FirstCallAtOnceThenOnePerInterval) {
  timing::ScaleGuard fast(0.01);  // 2000 ms -> 20 ms
  Calls calls;
  Ticker ticker(calls.callback(), 2000);
  ticker.start();
  EXPECT_TRUE(ticker.running());
  EXPECT_FALSE(ticker.paused());
  ASSERT_EQ(calls.count(), 1u);  // synchronously, inside start
  EXPECT_LT(calls.elapsed[0], 5ms);
  ASSERT_TRUE(waitCalls(calls, 4));
  for (std::size_t i = 1; i < calls.count(); ++i) {
    EXPECT_GE(calls.at[i] - calls.at[i - 1], 19) << i;
    EXPECT_GT(calls.elapsed[i], calls.elapsed[i - 1]);
  }
  ticker.stop();
}

TEST(Ticker, StartWhileRunningKeepsTheLoopAndStopwatch) {
  timing::ScaleGuard fast(0.01);
  Calls calls;
  Ticker ticker(calls.callback(), 2000);
  ticker.start();
  ASSERT_TRUE(waitCalls(calls, 2));
  const auto before = calls.count();
  ticker.start();
  EXPECT_EQ(calls.count(), before);  // no immediate call of a new loop
  ASSERT_TRUE(waitCalls(calls, before + 3));
  EXPECT_GE(calls.elapsed.back(), 60ms);  // still counting from the first start
  for (std::size_t i = 1; i < calls.count(); ++i) EXPECT_GE(calls.at[i] - calls.at[i - 1], 19) << i;
  ticker.stop();
}

TEST(Ticker, PauseSkipsCallsKeepsRhythmAndStopwatch) {
  timing::ScaleGuard fast(0.01);
  Calls calls;
  Ticker ticker(calls.callback(), 2000);
  ticker.start();
  ASSERT_TRUE(waitCalls(calls, 2));
  ticker.pause();
  EXPECT_TRUE(ticker.running());
  const auto before = calls.count();
  const auto pausedAt = calls.elapsed.back();
  waitIntervals(2000, 4);
  EXPECT_EQ(calls.count(), before);
  ticker.resume();
  ASSERT_TRUE(waitCalls(calls, before + 1));
  EXPECT_GE(calls.elapsed[before] - pausedAt, 70ms);  // the stopwatch ran on through the pause
  ticker.stop();
}

TEST(Ticker, PauseAndResumeInsideOneWaitSkipNothing) {
  timing::ScaleGuard fast(0.01);
  Calls calls;
  Ticker* self = nullptr;
  QObject guard;  // drops a resume still queued when the test ends
  Ticker ticker(
      [&](std::chrono::microseconds e) {
        calls.elapsed.push_back(e);
        calls.at.push_back(timing::monotonicMs());
        self->pause();
        QTimer::singleShot(0, &guard, [&] { self->resume(); });
      },
      2000);
  self = &ticker;
  ticker.start();
  ASSERT_TRUE(waitCalls(calls, 4));
  for (std::size_t i = 1; i < calls.count(); ++i) EXPECT_LT(calls.at[i] - calls.at[i - 1], 200) << i;
  ticker.stop();
}

TEST(Ticker, NewIntervalAppliesFromTheNextWait) {
  timing::ScaleGuard fast(0.01);
  Calls calls;
  Ticker ticker(calls.callback(), 2000);  // 20 ms
  ticker.start();
  ticker.setIntervalMs(30000);  // 300 ms, set during the first wait
  EXPECT_EQ(ticker.intervalMs(), 30000);
  ASSERT_TRUE(waitCalls(calls, 2));
  EXPECT_LT(calls.at[1] - calls.at[0], 200);  // the current wait kept its 20 ms
  ASSERT_TRUE(waitCalls(calls, 3));
  EXPECT_GE(calls.at[2] - calls.at[1], 295);  // the next one took the new value
  ticker.stop();
}

TEST(Ticker, StopEndsTheLoopEvenWhenItsWaitEndsLater) {
  timing::ScaleGuard fast(0.01);
  Calls calls;
  Ticker ticker(calls.callback(), 2000);
  ticker.start();
  ASSERT_TRUE(waitCalls(calls, 2));
  ticker.stop();
  EXPECT_FALSE(ticker.running());
  const auto stoppedAt = calls.count();
  waitIntervals(2000, 4);
  EXPECT_EQ(calls.count(), stoppedAt);
}

TEST(Ticker, QuickStopAndStartRunsExactlyOneFreshLoop) {
  timing::ScaleGuard fast(0.01);
  Calls calls;
  Ticker ticker(calls.callback(), 3000);  // 30 ms
  ticker.start();
  ASSERT_TRUE(waitCalls(calls, 3));
  ticker.stop();
  ticker.start();  // the stopped loop is still in its wait
  const auto restart = calls.count() - 1;
  EXPECT_LT(calls.elapsed[restart], 5ms);  // called at once, with a fresh stopwatch
  ASSERT_TRUE(waitCalls(calls, restart + 6));
  // One loop: never two calls within one interval (two loops would interleave).
  for (std::size_t i = restart + 1; i < calls.count(); ++i) {
    EXPECT_GE(calls.at[i] - calls.at[i - 1], 29) << i;
    EXPECT_GT(calls.elapsed[i], calls.elapsed[i - 1]) << i;
  }
  ticker.stop();
}

TEST(Ticker, StopAndStartFromInsideTheCallback) {
  timing::ScaleGuard fast(0.01);
  Calls calls;
  Ticker* self = nullptr;
  Ticker ticker(
      [&](std::chrono::microseconds e) {
        calls.elapsed.push_back(e);
        calls.at.push_back(timing::monotonicMs());
        if (calls.count() == 2) {
          self->stop();
          self->start();  // calls again at once, from inside this call
        }
      },
      2000);
  self = &ticker;
  ticker.start();
  ASSERT_TRUE(waitCalls(calls, 6));
  EXPECT_LT(calls.elapsed[2], 5ms);
  for (std::size_t i = 3; i < calls.count(); ++i) EXPECT_GE(calls.at[i] - calls.at[i - 1], 19) << i;
  ticker.stop();
}

TEST(Ticker, DestroyedWhileWaitingCallsNothingMore) {
  timing::ScaleGuard fast(0.01);
  Calls calls;
  auto ticker = std::make_unique<Ticker>(calls.callback(), 2000);
  ticker->start();
  ticker.reset();
  waitIntervals(2000, 3);
  EXPECT_EQ(calls.count(), 1u);
}
