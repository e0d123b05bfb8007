// The plain updater of this machine against a loopback update host.

#include <gtest/gtest.h>

#include "core/network/update_feed.h"
#include "core/platform/app_updater.h"
#include "support/task_result.h"
#include "support/update_feed_peer.h"

namespace oskro {
namespace {

// Builds a bare feed, with no XML declaration, holding one item whose enclosure carries the given
// version and download address.
QByteArray offering(const char* version, const char* url) {
  return QByteArray("<rss><channel><item><title>T</title><enclosure sparkle:version=\"") + version + "\" url=\"" + url +
         "\"/></item></channel></rss>";
}

class PlainUpdater : public ::testing::Test {
 protected:
  // The callbacks are replaced with recorders, so each test sees which versions were offered and
  // which addresses were opened, and nothing is shown or launched.
  void SetUp() override {
    updater.setFeedUrl(appUpdateFeedUrl(peer.host()));
    updater.offer = [this](const AppUpdateInfo& info) { offered << info.version; };
    updater.openUrl = [this](const QUrl& url) { opened << url; };
  }
  test::UpdateFeedPeer peer;
  platform::PlainAppUpdater updater{"1.4.2", "36"};
  QStringList offered;
  QList<QUrl> opened;
};

// Trace: 1.4.2+36 is the installed version and offers nothing. 1.4.3 is offered on the first check
// and not again on the second. 1.5 was marked as offered beforehand and is skipped. 1.6 is new and
// offered, which gives exactly 1.4.3 and 1.6.
TEST_F(PlainUpdater, TheScheduleOffersEachNewVersionOnce) {
  updater.setScheduledCheckInterval(std::chrono::seconds(3600));
  EXPECT_TRUE(updater.scheduleRunning());
  EXPECT_EQ(updater.scheduledInterval(), std::chrono::seconds(3600));
  peer.serve(200, offering("1.4.2+36", "https://h/a.zip"));
  ASSERT_TRUE(test::runTask(updater.scheduledCheck()).ok());
  EXPECT_TRUE(offered.isEmpty()) << "the installed version is no update";
  peer.serve(200, offering("1.4.3", "https://h/a.zip"));
  ASSERT_TRUE(test::runTask(updater.scheduledCheck()).ok());
  ASSERT_TRUE(test::runTask(updater.scheduledCheck()).ok());
  updater.markOffered("1.5");  // offered by the window already
  peer.serve(200, offering("1.5", "https://h/b.zip"));
  ASSERT_TRUE(test::runTask(updater.scheduledCheck()).ok());
  peer.serve(200, offering("1.6", "https://h/c.zip"));
  ASSERT_TRUE(test::runTask(updater.scheduledCheck()).ok());
  EXPECT_EQ(offered, (QStringList{"1.4.3", "1.6"}));
  EXPECT_TRUE(opened.isEmpty()) << "the schedule only offers";
}

// Only the first two cases open anything: a newer version with an http or https address and status
// 200. A file address, an empty address, an older version or a 404 open nothing, yet the task
// still succeeds each time.
TEST_F(PlainUpdater, CheckingNowOpensOnlyAWebDownloadAddress) {
  const struct {
    QByteArray body;
    int status;
    const char* expected;  // empty: nothing opened
  } cases[] = {
      {offering("2.0", "https://h/oskro-2.0.zip"), 200, "https://h/oskro-2.0.zip"},
      {offering("2.0", "http://h/oskro-2.0.zip"), 200, "http://h/oskro-2.0.zip"},
      {offering("2.0", "file:///usr/bin/sh"), 200, ""},
      {offering("2.0", ""), 200, ""},
      {offering("1.0", "https://h/old.zip"), 200, ""},
      {offering("2.0", "https://h/oskro-2.0.zip"), 404, ""},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so every expectation sees only the opening done by that case.
    opened.clear();
    peer.serve(c.status, c.body);
    ASSERT_TRUE(test::runTask(updater.checkForUpdates()).ok());
    if (QByteArray(c.expected).isEmpty())
      EXPECT_TRUE(opened.isEmpty()) << c.body.toStdString();
    else
      EXPECT_EQ(opened, (QList<QUrl>{QUrl(c.expected)})) << c.body.toStdString();
  }
}

}  // namespace
}  // namespace oskro
