#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace oskro {

// A location of the router: a path with an optional query, as in a web address.
struct RouterLocation {
  QString path = QStringLiteral("/");
  QString query;  // without the "?"; empty when there is none

  // "/device/io" or "/datalogger?file=a.log".
  static RouterLocation parse(const QString& location);
  QString full() const { return query.isEmpty() ? path : path + QLatin1Char('?') + query; }
  // The decoded value of the named query parameter, or none when it is absent.
  std::optional<QString> queryParameter(const QString& name) const;

  bool operator==(const RouterLocation&) const = default;
  QString toString() const { return QStringLiteral("RouterLocation(") + full() + QLatin1Char(')'); }
};

// Decides where a location really goes: another location, or none to stay.
using RouterRedirect = std::function<std::optional<QString>(const RouterLocation& location)>;

// Keeps the current location of the application and applies the redirect rule before every
// navigation and on every refresh. A location that matches no route, or a navigation that
// redirects more often than the limit, ends on the router's error instead of a route.
class Router : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDefaultRedirectLimit = 5;

  Router(QStringList routes, RouterRedirect redirect, int redirectLimit = kDefaultRedirectLimit,
         QObject* parent = nullptr);

  // Replaces the current location (after the redirect rule).
  void go(const QString& location);
  // Runs the redirect rule again for the current location.
  void refresh();

  const RouterLocation& location() const { return location_; }
  // The route the current location shows; empty while the router shows its error.
  QString matchedRoute() const { return error_ ? QString() : location_.path; }
  // Why the current location shows no route.
  const std::optional<QString>& error() const { return error_; }
  const QStringList& routes() const { return routes_; }
  bool hasRoute(const QString& path) const { return routes_.contains(path); }

 signals:
  // A new location (or a new error) is shown.
  void locationChanged(const oskro::RouterLocation& location);

 private:
  void navigate(RouterLocation target);

  QStringList routes_;
  RouterRedirect redirect_;
  int redirectLimit_;
  RouterLocation location_;
  std::optional<QString> error_;
  bool started_ = false;
};

}  // namespace oskro
