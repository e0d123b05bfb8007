#include "core/utils/signal_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "core/utils/completer.h"
#include "support/await_sync.h"

using namespace std::chrono_literals;
using oskro::Completer;
using oskro::SignalWait;
using oskro::test::awaitSync;

namespace {

class Sender : public QObject {
  Q_OBJECT
 signals:
  void none();
  void one(int value);
  void two(int value, const QString& text);
};

template <typename Signal>
QCoro::Task<typename SignalWait<Sender, Signal>::Result> waitOn(Sender* sender, Signal signal,
                                                               std::chrono::milliseconds limit) {
  co_return co_await SignalWait(sender, signal, limit);
}

}  // namespace

TEST(SignalWait, GivesTheArgumentsOrNothingWhenTheLimitPassesFirst) {
  Sender sender;
  auto one = waitOn(&sender, &Sender::one, 5s);
  auto two = waitOn(&sender, &Sender::two, 5s);
  auto none = waitOn(&sender, &Sender::none, 5s);
  emit sender.one(7);
  emit sender.two(8, QStringLiteral("eight"));
  emit sender.none();
  EXPECT_EQ(awaitSync(std::move(one)), std::optional<int>(7));
  EXPECT_EQ(awaitSync(std::move(two)), std::make_optional(std::make_tuple(8, QStringLiteral("eight"))));
  EXPECT_TRUE(awaitSync(std::move(none)).has_value());

  EXPECT_FALSE(awaitSync(waitOn(&sender, &Sender::one, 1ms)).has_value());
}

// An emission queued just as the limit passes must not reach the coroutine, which has
// gone on (here: ended). Run many times so that either comes first; the sanitizers see
// any touch of an ended coroutine.
TEST(SignalWait, AnEmissionQueuedAsTheLimitPassesGoesWithTheWaiter) {
  for (int round = 0; round < 40; ++round) {
    Sender sender;
    auto waiting = waitOn(&sender, &Sender::one, 1ms);
    QThread::msleep(3);  // the limit is due before the emission is delivered
    emit sender.one(round);
    const auto result = awaitSync(std::move(waiting));
    if (result) EXPECT_EQ(*result, round);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // The same through a completer's limited wait, completed as its limit passes.
  for (int round = 0; round < 40; ++round) {
    Completer<void> done;
    auto waiting = done.waitFor(1ms);
    QThread::msleep(3);
    done.complete();
    EXPECT_TRUE(awaitSync(std::move(waiting)).has_value());  // completed before it was looked at
    QCoreApplication::processEvents();
  }
}

#include "signal_wait_test.moc"
