/*
 * Tests SerialQueue, where acquire() hands out a turn that its holder keeps until the turn object
 * is destroyed. Each step takes a turn, logs "in", yields to the event loop a few times and logs
 * "out". overlapping creates every step before awaiting any, so all of them ask for turns while
 * earlier ones may still hold theirs, and the log must show strict in/out pairs in index order.
 * The second test checks that a step which throws while holding its turn still releases it to the
 * next waiter.
 */
#include "core/storage/async_gate.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>

#include "core/base/timing.h"
#include "support/task_result.h"

namespace oskro {
namespace {

using namespace std::chrono_literals;

// One step: takes its turn, notes its start, lets the event loop run (as real steps do
// while they wait for the unit or the disk), notes its end.
QCoro::Task<> step(SerialQueue& queue, QStringList& log, QString name, int pauses) {
  // The turn lives until the coroutine ends, whether it returns or throws, and its destruction
  // hands the queue to the next waiter.
  auto turn = co_await queue.acquire();
  log << name + QStringLiteral(" in");
  for (int i = 0; i < pauses; ++i) co_await timing::sleep(1ms);
  log << name + QStringLiteral(" out");
}

QCoro::Task<> overlapping(SerialQueue& queue, QStringList& log, int count) {
  std::vector<QCoro::Task<>> steps;
  // i % 3 gives pauses 0, 1, 2, 0, ..., so with count 8, step 3 would finish at once without
  // yielding, yet it must still wait until step 2 has logged "out".
  for (int i = 0; i < count; ++i) steps.push_back(step(queue, log, QString::number(i), i % 3));
  for (auto& s : steps) co_await s;
}

TEST(SerialQueue, ManyOverlappingStepsRunOneAtATimeInTheOrderTheyAsked) {
  for (const int count : {1, 2, 3, 8}) {
    SerialQueue queue;
    QStringList log;
    const auto result = test::runTask(overlapping(queue, log, count));
    ASSERT_TRUE(result.ok()) << count;
    QStringList expected;
    for (int i = 0; i < count; ++i) expected << QString::number(i) + " in" << QString::number(i) + " out";
    EXPECT_EQ(log, expected) << count;
  }
}

TEST(SerialQueue, AStepThatFailsStillHandsOnItsTurn) {
  SerialQueue queue;
  QStringList log;
  const auto failing = [&]() -> QCoro::Task<> {
    auto turn = co_await queue.acquire();
    log << "failing in";
    co_await timing::sleep(1ms);
    throw std::runtime_error("step failed");
  };
  const auto both = [&]() -> QCoro::Task<> {
    auto first = failing();
    // The second step is created while the failing step holds the turn, so "next in" can only be
    // logged after the failure has released it.
    auto second = step(queue, log, "next", 1);
    try {
      co_await first;
    } catch (const std::runtime_error&) {
      log << "failure seen";
    }
    co_await second;
  };
  ASSERT_TRUE(test::runTask(both()).ok());
  EXPECT_EQ(log, (QStringList{"failing in", "failure seen", "next in", "next out"}));
}

}  // namespace
}  // namespace oskro
