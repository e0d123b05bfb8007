// The update feed: version rules, the appcast's reading, and the query against a loopback
// update host that answers, refuses, stalls or hangs up.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>

#include "core/base/timing.h"
#include "core/network/update_feed.h"
#include "support/task_result.h"
#include "support/update_feed_peer.h"

namespace oskro {
namespace {

// Wraps the given item elements in an RSS channel that declares the sparkle namespace, so each
// case writes only its items; an empty argument yields a channel with no item at all.
QByteArray feed(const QByteArray& item) {
  return R"x(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Feed</title>)x" + item + "</channel></rss>";
}

TEST(UpdateVersion, FourNumbersComparedFromTheFirst) {
  const struct {
    const char* candidate;
    const char* current;
    bool newer;
  } cases[] = {
      {"1.4.2+37", "1.4.2+36", true},   {"1.4.2+36", "1.4.2+36", false}, {"1.4.2", "1.4.2+36", false},
      {"1.4.1+99", "1.4.2+36", false},  {"1.5", "1.4.9+200", true},      {"1.4.2.0+40", "1.4.2+36", false},
      {"2", "1.99.99+999", true},       {"v1.4.3-beta", "1.4.2+36", true}, {"", "0", false},
      {"99999999999999999999999", "1", false},  // too large to read: no update
  };
  for (const auto& c : cases) EXPECT_EQ(isVersionNewer(c.candidate, c.current), c.newer) << c.candidate;
  EXPECT_EQ(parseVersion("1.2.3.4+5"), (std::array<quint64, 4>{1, 2, 3, 4}));
  EXPECT_EQ(parseVersion("2.0"), (std::array<quint64, 4>{2, 0, 0, 0}));
  EXPECT_EQ(parseVersion("1.4.2+37"), (std::array<quint64, 4>{1, 4, 2, 37}));
}

// Only the first item is read: the second one offers 9.9, yet the result is 1.5.0+40. The title is
// trimmed, and its CDATA text joins the text around it.
TEST(UpdateFeedReading, TitleVersionAndDownloadAddressOfTheFirstItem) {
  const QString current = "1.4.2+36";
  const auto read = [&](const QByteArray& body) { return parseAppUpdateFeed(body, current); };

  auto info = read(feed(R"x(<item><title>  Zelvo Oskro 1.5 <![CDATA[(spring)]]> </title>
      <enclosure url="https://updates.example.net/oskro-1.5.zip" sparkle:version="1.5.0+40" length="1"/></item>
      <item><title>Older</title><enclosure sparkle:version="9.9"/></item>)x"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->version, "1.5.0+40");
  EXPECT_EQ(info->title, "Zelvo Oskro 1.5 (spring)");
  EXPECT_EQ(info->downloadUrl, QUrl("https://updates.example.net/oskro-1.5.zip"));

  // No title, an empty one, a version without prefix; a download address that is not web is dropped.
  info = read(feed(R"x(<item><enclosure version="1.4.2+37" url="file:///etc/passwd"/></item>)x"));
  ASSERT_TRUE(info);
  // With no usable title, the result falls back to a fixed prefix followed by the version string
  // as stored. A version attribute without the sparkle prefix is read as well.
  EXPECT_EQ(info->title, "Zelvo Oskro 1.4.2+37");
  EXPECT_TRUE(info->downloadUrl.isEmpty());
  // A title of blanks counts as empty. A javascript address is dropped like a file address, which
  // leaves downloadUrl empty while the offer itself still stands.
  info = read(feed(R"x(<item><title>   </title><enclosure sparkle:version="1.4.3" url="javascript:alert(1)"/></item>)x"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "Zelvo Oskro 1.4.3");
  EXPECT_TRUE(info->downloadUrl.isEmpty());

  // Markup in the title stays text.
  info = read(feed(R"x(<item><title>&lt;b&gt;Big&lt;/b&gt;</title><enclosure sparkle:version="2.0"/></item>)x"));
  ASSERT_TRUE(info);
  // Escaped markup is decoded once to literal characters and returned as plain text.
  EXPECT_EQ(info->title, "<b>Big</b>");

  // Everything that is no offer.
  const QByteArray none[] = {
      feed(R"x(<item><title>Same</title><enclosure sparkle:version="1.4.2+36"/></item>)x"),
      feed(R"x(<item><title>No enclosure</title></item><item><enclosure sparkle:version="3.0"/></item>)x"),
      feed(R"x(<item><enclosure url="https://x/y"/></item>)x"),
      feed(""),
      "<rss><item><enclosure version=\"3.0\"/></item>",  // not closed
      "not xml at all",
      QByteArray(),
      feed("<item><title>\xff\xfe</title><enclosure version=\"3.0\"/></item>"),  // broken UTF-8
      feed(R"x(<item><enclosure sparkle:version="99999999999999999999999"/></item>)x"),
  };
  // Each body yields no offer. The list covers the installed version itself, a first item without
  // an enclosure even though a later item is newer, and an enclosure without a version. It also
  // covers a channel without items, unclosed, non-XML or empty input, invalid UTF-8 in the title,
  // and a version too large to read.
  for (const auto& body : none) EXPECT_FALSE(read(body)) << body.toStdString();
}

// fetch runs the query task to its end with the installed version given as "1.4.2" plus build
// "36", which together match the 1.4.2+36 used in the reading tests.
class UpdateFeedQuery : public ::testing::Test {
 protected:
  std::optional<AppUpdateInfo> fetch(const QUrl& url) {
    const auto result = test::runTask(fetchAvailableAppUpdate(url, "1.4.2", "36"));
    EXPECT_TRUE(result.ok()) << "every failure ends the query, with none";
    // A failed task still yields none here, so later assertions report "no update" instead of
    // dereferencing an empty result.
    return result.ok() ? *result.value : std::nullopt;
  }
  QUrl feedUrl() const { return appUpdateFeedUrl(peer.host()); }
  test::UpdateFeedPeer peer;
};

TEST_F(UpdateFeedQuery, AnswersTheFeedPathAndFindsTheUpdate) {
  peer.serve(200, feed(R"x(<item><title>New</title><enclosure sparkle:version="1.4.2+37" url="https://h/a.zip"/></item>)x"));
  // A host given with a trailing slash still produces a single request on the fixed feed path,
  // with no doubled slash.
  const auto info = fetch(appUpdateFeedUrl(peer.host() + "/"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "New");
  ASSERT_EQ(peer.requests().size(), 1);
  EXPECT_EQ(peer.requests()[0], "/oskro/installer/appcast.xml");
}

TEST_F(UpdateFeedQuery, EveryFailureGivesNone) {
  const QByteArray good = feed(R"x(<item><enclosure sparkle:version="9.0"/></item>)x");
  peer.serve(404, good);
  EXPECT_FALSE(fetch(feedUrl())) << "a status other than 200";
  peer.serve(500, good);
  EXPECT_FALSE(fetch(feedUrl()));
  peer.serve(200, QByteArray(kMaxFeedBytes + 10, ' ') + good);
  EXPECT_FALSE(fetch(feedUrl())) << "a body past the cap";
  peer.setMode(test::UpdateFeedPeer::Mode::close);
  EXPECT_FALSE(fetch(feedUrl())) << "the host hangs up";
  {
    // The guard scales every time limit by 0.01 while it is in scope, so the 150 ms here stands
    // for a limit of 15,000 ms at normal scale.
    timing::ScaleGuard fast(0.01);  // the time limit shrinks to 150 ms
    peer.setMode(test::UpdateFeedPeer::Mode::stall);
    EXPECT_FALSE(fetch(feedUrl())) << "the host never answers";
  }
  // No host, a host that is not a web address, and a port nobody listens on.
  EXPECT_FALSE(fetch(appUpdateFeedUrl("")));
  EXPECT_FALSE(fetch(appUpdateFeedUrl("updates.example.net")));
  EXPECT_FALSE(fetch(appUpdateFeedUrl("ftp://127.0.0.1")));
  // Listening on port 0 lets the system pick a free port. Closing the server then leaves that port
  // with no listener, so the connection attempt is refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();
  EXPECT_FALSE(fetch(appUpdateFeedUrl(QString("http://127.0.0.1:%1").arg(port)))) << "refused";
}

}  // namespace
}  // namespace oskro
