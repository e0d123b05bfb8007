/*
 * Checks CompleterTimeout::withTimeout, which awaits a Completer and passes its value or its error
 * through unchanged, or throws TimeoutException if no answer comes within the limit its message
 * calls 10s. It also checks callerName, which turns a compiler's function signature into the short
 * caller name quoted in that message. Each timing test installs a timing::ScaleGuard, so delays
 * passed through timing::scaled shrink by that factor. awaitSync then drives each task to its end.
 */
#include "core/utils/completer_timeout.h"

#include <gtest/gtest.h>

#include <QList>
#include <QTimer>
#include <stdexcept>

#include "core/base/timing.h"
#include "support/await_sync.h"

using namespace std::chrono_literals;
using oskro::Completer;
using oskro::TimeoutException;
namespace CompleterTimeout = oskro::CompleterTimeout;
namespace timing = oskro::timing;
using oskro::test::awaitSync;

namespace {

// Wraps the call in a named coroutine, so the time-out message can name this function as its
// caller (see the expected text in the lost-answer test).
QCoro::Task<int> fetchVersionCount(Completer<int> answer) {
  co_return co_await CompleterTimeout::withTimeout(answer);
}

// The delay is scaled by the active ScaleGuard. Under the 0.01 guard, 9s becomes 90 ms, which
// stays below the time-out, since 10s scales to 100 ms.
void completeAfter(Completer<int> completer, std::chrono::milliseconds real, int value) {
  QTimer::singleShot(timing::scaled(real), [completer, value]() mutable { completer.complete(value); });
}

}  // namespace

TEST(CompleterTimeout, AnswerInTimePassesThrough) {
  timing::ScaleGuard fast(0.01);
  Completer<int> answer;
  completeAfter(answer, 9s, 42);
  EXPECT_EQ(awaitSync(fetchVersionCount(answer)), 42);

  // A completer that is already completed before withTimeout is called must also yield its value.
  Completer<int> early;
  early.complete(7);
  EXPECT_EQ(awaitSync(CompleterTimeout::withTimeout(early)), 7);
}

TEST(CompleterTimeout, FailureInTimePassesThroughUnchanged) {
  timing::ScaleGuard fast(0.01);
  Completer<QString> answer;
  QTimer::singleShot(timing::scaled(1s), [answer]() mutable {
    // The error is an exception_ptr and must come back as the same std::invalid_argument with its
    // text, not wrapped in TimeoutException.
    answer.completeError(std::make_exception_ptr(std::invalid_argument("server refused")));
  });
  try {
    awaitSync(CompleterTimeout::withTimeout(answer));
    FAIL() << "no failure";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "server refused");
  }
}

TEST(CompleterTimeout, LostAnswerTimesOutAndTheCompletionStaysPending) {
  // At 0.001 the 10s limit shrinks to about 10 ms, so the elapsed-time check below expects at
  // least 9 ms.
  timing::ScaleGuard fast(0.001);
  Completer<int> answer;
  const qint64 startedAt = timing::monotonicMs();
  try {
    awaitSync(fetchVersionCount(answer));
    FAIL() << "no time-out";
  } catch (const TimeoutException& e) {
    EXPECT_GE(timing::monotonicMs() - startedAt, 9);
    EXPECT_EQ(e.message().toStdString(), "Completer<int> timed out after 10s (called from fetchVersionCount)");
    EXPECT_EQ(e.toString(), "TimeoutException: " + e.message());
  }
  // The time-out only abandons the wait. The completer is left open and can still be completed
  // afterwards.
  EXPECT_FALSE(answer.isCompleted());
  EXPECT_TRUE(answer.complete(5));
  EXPECT_FALSE(answer.complete(6));  // the first completion wins
  EXPECT_EQ(awaitSync(answer.future()), 5);
}

TEST(CompleterTimeout, VoidAndCompoundResultTypes) {
  timing::ScaleGuard fast(0.001);
  Completer<void> done;
  // A zero delay completes the void completer on the next turn of the event loop, after
  // withTimeout has started waiting.
  QTimer::singleShot(0, [done]() mutable { done.complete(); });
  awaitSync(CompleterTimeout::withTimeout(done));

  Completer<void> never;
  try {
    awaitSync(CompleterTimeout::withTimeout(never));
    FAIL();
  } catch (const TimeoutException& e) {
    // Called straight from the test body, the caller's name depends on how the compiler spells
    // this test's signature, so only the frame of the message is checked.
    EXPECT_TRUE(e.message().startsWith("Completer<void> timed out after 10s (called from ")) << e.what();
    EXPECT_TRUE(e.message().endsWith(")"));
  }
  Completer<QList<QString>> list;
  try {
    awaitSync(CompleterTimeout::withTimeout(list));
    FAIL();
  } catch (const TimeoutException& e) {
    // The type in the message is printed with its template arguments, here nested, and with no
    // space between the closing angle brackets.
    EXPECT_TRUE(e.message().startsWith("Completer<QList<QString>> timed out after 10s")) << e.what();
  }
}

TEST(CompleterTimeout, CallerNameFromFunctionSignature) {
  const std::vector<std::pair<const char*, QString>> cases = {
      {"QCoro::Task<QList<oskro::FirmwareVersion> > oskro::LoaderRepositoryImpl::getVersions()",
       "LoaderRepositoryImpl.getVersions"},
      {"QCoro::Task<void> oskro::LoaderRepositoryImpl::upload(const QByteArray&, int)",
       "LoaderRepositoryImpl.upload"},
      {"int main(int, char**)", "main"},
      {"QCoro::Task<int> {anonymous}::fetch(oskro::Completer<int>)", "fetch"},
      {"void oskro::Foo::bar()::<lambda()>", "Foo.bar"},
      {"T oskro::wrap(T) [with T = int]", "wrap"},
      {"fetchVersionCount", "fetchVersionCount"},  // a bare name, as some compilers give it
      {"(", "unknown"},
      {"", "unknown"},
      {nullptr, "unknown"},
  };
  // Expected results: the return type, the arguments, a trailing lambda or "[with ...]" part, and
  // the oskro and {anonymous} qualifiers are removed, and "Class::method" becomes "Class.method".
  // Input that cannot be parsed, an empty string or null gives "unknown".
  for (const auto& [signature, name] : cases)
    EXPECT_EQ(CompleterTimeout::callerName(signature), name) << (signature ? signature : "null");
}
