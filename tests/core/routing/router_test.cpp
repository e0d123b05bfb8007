/*
 * Tests Router, which runs a redirect callback until it returns none and then matches the location
 * against its route list. Too long a redirect chain or an unknown path ends in an error instead of
 * a location. loginRedirect is the gate used with the app routes, and RouterLocation splits and
 * decodes paths and queries.
 */
#include "core/routing/router.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/routing/app_routes.h"

namespace oskro {
namespace {

struct GateCase {
  bool loggedIn;
  QString requested;
  QString expected;
};

// The login gate as the router applies it, from the requested location to the one shown.
TEST(LoginGate, RedirectsAsTheLoginStateRequires) {
  // Logged out, any other location, even an unknown one, goes to /login with the full original
  // location percent-encoded in from, while /login itself stays. Logged in, /login goes to the
  // decoded from, or to "/" when from is empty, missing or points back at /login.
  const std::vector<GateCase> cases = {
      {false, "/", "/login"},
      {false, "/device/io", "/login?from=%2Fdevice%2Fio"},
      {false, "/datalogger?file=a b&x=1", "/login?from=%2Fdatalogger%3Ffile%3Da%20b%26x%3D1"},
      {false, "/login", "/login"},
      {false, "/login?from=%2Fcandump", "/login?from=%2Fcandump"},
      {false, "/no/such/page", "/login?from=%2Fno%2Fsuch%2Fpage"},
      {true, "/login?from=%2Fdevice%2Fio", "/device/io"},
      {true, "/login?from=%2Fdatalogger%3Ffile%3Da%20b%26x%3D1", "/datalogger?file=a b&x=1"},
      {true, "/login?from=%2Flogin", "/"},
      {true, "/login?from=", "/"},
      {true, "/login", "/"},
      {true, "/settings", "/settings"},
  };
  for (const GateCase& c : cases) {
    // The flag is copied into a local that the gate lambda captures by reference, and a fresh
    // router is built for each case.
    bool loggedIn = c.loggedIn;
    Router router(QStringList{routes::login} + routes::mainWindowRoutes(),
                  [&](const RouterLocation& l) { return loginRedirect(loggedIn, l); });
    router.go(c.requested);
    EXPECT_EQ(router.location().full(), c.expected) << c.requested.toStdString() << " logged in " << c.loggedIn;
  }
}

TEST(LoginGate, FromSurvivesTheRoundTripThroughTheLoginScreen) {
  bool loggedIn = false;
  Router router(QStringList{routes::login} + routes::mainWindowRoutes(),
                [&](const RouterLocation& l) { return loginRedirect(loggedIn, l); });
  // The inner %26 stays encoded inside from. After the round trip, file therefore still reads as
  // x&y rather than splitting at the ampersand.
  router.go("/datalogger?file=x%26y&n=2");
  EXPECT_EQ(router.location().path, "/login");
  EXPECT_EQ(router.location().queryParameter("from"), QString("/datalogger?file=x%26y&n=2"));
  loggedIn = true;
  QSignalSpy changed(&router, &Router::locationChanged);
  // refresh reruns the gate on the current location. With the login flag now true, it leaves
  // /login and emits locationChanged once.
  router.refresh();
  EXPECT_EQ(router.location().full(), "/datalogger?file=x%26y&n=2");
  EXPECT_EQ(router.location().queryParameter("file"), QString("x&y"));
  EXPECT_EQ(changed.count(), 1);
  // A refresh that changes nothing leaves the location (and says nothing).
  router.refresh();
  EXPECT_EQ(router.location().full(), "/datalogger?file=x%26y&n=2");
  EXPECT_EQ(changed.count(), 1);
}

TEST(Router, UnknownLocationsAndRedirectLoopsEndOnTheError) {
  // With no redirect callback, go only matches. An unknown path sets an error naming that path and
  // clears matchedRoute.
  Router plain(QStringList{"/", "/a"}, nullptr);
  plain.go("/a");
  EXPECT_FALSE(plain.error());
  EXPECT_EQ(plain.matchedRoute(), "/a");
  plain.go("/missing");
  ASSERT_TRUE(plain.error());
  EXPECT_TRUE(plain.error()->contains("/missing"));
  EXPECT_TRUE(plain.matchedRoute().isEmpty());

  // A chain of six redirects is one too many; a chain of five is followed.
  auto chain = [](int length) {
    // chain(n) sends /rk to /r(k+1) while k < n, and "/r0".mid(2) gives 0. With n = 5 the chain
    // takes five hops and settles on /r5; with n = 6 the sixth hop exceeds the limit.
    return [length](const RouterLocation& l) -> std::optional<QString> {
      const int step = l.path.mid(2).toInt();
      if (step < length) return QStringLiteral("/r%1").arg(step + 1);
      return std::nullopt;
    };
  };
  QStringList many{"/r0", "/r1", "/r2", "/r3", "/r4", "/r5", "/r6"};
  Router five(many, chain(5));
  five.go("/r0");
  EXPECT_FALSE(five.error());
  EXPECT_EQ(five.location().path, "/r5");
  Router six(many, chain(6));
  six.go("/r0");
  ASSERT_TRUE(six.error());
  EXPECT_TRUE(six.error()->startsWith("redirect loop"));

  // /x and /y redirect to each other forever, so the limit ends the chain with the same error.
  Router cycle(QStringList{"/x", "/y"},
               [](const RouterLocation& l) { return std::optional<QString>(l.path == "/x" ? "/y" : "/x"); });
  cycle.go("/x");
  ASSERT_TRUE(cycle.error());
  EXPECT_TRUE(cycle.error()->startsWith("redirect loop"));
}

TEST(RouterLocation, ParsesPathAndQuery) {
  // queryParameter decodes "+" as a space and %2F as a slash, while query keeps the raw text.
  const auto l = RouterLocation::parse("/candump?a=1&b=two+words&c=%2Fx");
  EXPECT_EQ(l.path, "/candump");
  EXPECT_EQ(l.query, "a=1&b=two+words&c=%2Fx");
  EXPECT_EQ(l.queryParameter("a"), QString("1"));
  EXPECT_EQ(l.queryParameter("b"), QString("two words"));
  EXPECT_EQ(l.queryParameter("c"), QString("/x"));
  EXPECT_FALSE(l.queryParameter("d"));
  // An empty string parses as the root, and an empty query is dropped from full().
  EXPECT_EQ(RouterLocation::parse("").full(), "/");
  EXPECT_EQ(RouterLocation::parse("/x?").full(), "/x");
}

}  // namespace
}  // namespace oskro
