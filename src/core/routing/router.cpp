/*
 * Parses location text into a path and a query, then runs each navigation through the redirect
 * rule until the rule settles. The router then stores the final location, or an error when the
 * redirects loop or no route matches, and signals the change. go starts from new text, while
 * refresh runs the rule again from the current location, so a rule whose answer has changed can
 * move it.
 */
#include "core/routing/router.h"

#include <QUrlQuery>

namespace oskro {

RouterLocation RouterLocation::parse(const QString& location) {
  RouterLocation result;
  const qsizetype mark = location.indexOf(QLatin1Char('?'));
  result.path = mark < 0 ? location : location.left(mark);
  result.query = mark < 0 ? QString() : location.mid(mark + 1);
  // Examples: "?a=1" gives path "/" with query "a=1", and "" gives "/".
  if (result.path.isEmpty()) result.path = QStringLiteral("/");
  return result;
}

std::optional<QString> RouterLocation::queryParameter(const QString& name) const {
  if (query.isEmpty()) return std::nullopt;
  // Query values written by browsers and by the login redirect may carry "+" for blanks.
  QString text = query;
  // QUrlQuery does not read "+" as a blank, so "+" is turned into "%20" before FullyDecoded
  // decoding; a literal plus must arrive as "%2B".
  text.replace(QLatin1Char('+'), QStringLiteral("%20"));
  const QUrlQuery parsed(text);
  if (!parsed.hasQueryItem(name)) return std::nullopt;
  return parsed.queryItemValue(name, QUrl::FullyDecoded);
}

Router::Router(QStringList routes, RouterRedirect redirect, int redirectLimit, QObject* parent)
    : QObject(parent), routes_(std::move(routes)), redirect_(std::move(redirect)), redirectLimit_(redirectLimit) {}

void Router::go(const QString& location) { navigate(RouterLocation::parse(location)); }

void Router::refresh() { navigate(location_); }

void Router::navigate(RouterLocation target) {
  std::optional<QString> error;
  QStringList seen{target.full()};
  // Follows redirects until the rule returns none or the same full location. Example: "/a" to "/b"
  // to "/a" stops on the repeat with "redirect loop detected /a => /b => /a". With a limit of 5,
  // the sixth redirect fails.
  for (int redirects = 0; redirect_;) {
    const std::optional<QString> next = redirect_(target);
    if (!next || *next == target.full()) break;
    target = RouterLocation::parse(*next);
    if (++redirects > redirectLimit_ || seen.contains(target.full())) {
      error = QStringLiteral("redirect loop detected ") + seen.join(QStringLiteral(" => ")) +
              QStringLiteral(" => ") + target.full();
      break;
    }
    seen << target.full();
  }
  // A loop error takes precedence over the missing-route error; in both cases the last target
  // becomes the location.
  if (!error && !hasRoute(target.path)) error = QStringLiteral("no routes for location: ") + target.full();
  // Skips the signal when nothing changed, but started_ makes the first navigation always emit,
  // even for the default "/".
  if (started_ && target == location_ && error == error_) return;
  started_ = true;
  location_ = std::move(target);
  error_ = std::move(error);
  emit locationChanged(location_);
}

}  // namespace oskro
