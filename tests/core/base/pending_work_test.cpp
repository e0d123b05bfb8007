/*
 * Tests PendingWork, which counts live Tokens taken from begin() and whose settled() task finishes
 * once none is left, or at once when nothing is running. A Token ends through its destruction or
 * through release().
 */
#include "core/base/pending_work.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/task_result.h"

namespace oskro {
namespace {

using test::runTask;

TEST(PendingWork, SettlesWhenTheLastTokenGoes) {
  PendingWork work;
  EXPECT_TRUE(runTask(work.settled(), std::chrono::milliseconds(1)).finished) << "nothing running";

  auto first = std::make_unique<PendingWork::Token>(work.begin());
  PendingWork::Token second = work.begin();
  bool settled = false;
  auto waiter = [](PendingWork& w, bool& flag) -> QCoro::Task<> {
    co_await w.settled();
    flag = true;
  }(work, settled);
  EXPECT_TRUE(work.isRunning());
  first.reset();
  // Only the first token is gone and the second still holds the work, so the waiter stays
  // suspended through the 20 ms that runTask gives it.
  EXPECT_FALSE(runTask(std::move(waiter), std::chrono::milliseconds(20)).finished);
  EXPECT_FALSE(settled);

  second.release();
  second.release();  // a second release does nothing
  EXPECT_FALSE(work.isRunning());
  // The waiter left running above resumes now that the last token is gone.
  for (int i = 0; i < 200 && !settled; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(settled);
  // settled() asked after the work has gone idle finishes at once.
  auto later = runTask(work.settled(), std::chrono::milliseconds(1));
  EXPECT_TRUE(later.finished);
}

TEST(PendingWork, WaiterResumesAfterRelease) {
  PendingWork work;
  PendingWork::Token token = work.begin();
  bool settled = false;
  auto task = [](PendingWork& w, bool& flag) -> QCoro::Task<> {
    co_await w.settled();
    flag = true;
  }(work, settled);
  PendingWork::Token moved = std::move(token);
  // The release is queued, so it runs only inside the event loop that runTask spins while the task
  // waits on settled(); the token now in moved is the one still holding the work.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { moved.release(); }, Qt::QueuedConnection);
  EXPECT_TRUE(runTask(std::move(task)).finished);
  EXPECT_TRUE(settled);
}

}  // namespace
}  // namespace oskro
