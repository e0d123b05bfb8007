/*
 * Lists the routes shown in the main window and decides the login gate's redirect for any
 * location; the router calls this redirect rule before each navigation.
 */
#include "core/routing/app_routes.h"

#include <QUrl>

namespace oskro {

QStringList routes::mainWindowRoutes() {
  return {home,     advanced, controllers,        ioSettings,    mapTuning,     settings,     dataLogger,
          canDump,  firmwareLoader, pressureCalculator, segmentReader, configCompare, configuration};
}

std::optional<QString> loginRedirect(bool loggedIn, const RouterLocation& location) {
  const bool onLogin = location.path == routes::login;
  if (loggedIn) {
    if (!onLogin) return std::nullopt;
    const std::optional<QString> from = location.queryParameter(QStringLiteral("from"));
    // A "from" that names the login screen itself falls back to "/", so the login screen never
    // sends on to itself.
    if (from && !from->isEmpty() && *from != routes::login) return *from;
    return routes::home;
  }
  if (onLogin) return std::nullopt;
  const QString full = location.full();
  if (full == routes::home) return routes::login;
  // Example: when logged out, "/device/io?x=1" becomes "/login?from=%2Fdevice%2Fio%3Fx%3D1", and
  // queryParameter decodes it back on the login screen.
  return routes::login + QStringLiteral("?from=") + QString::fromLatin1(QUrl::toPercentEncoding(full));
}

}  // namespace oskro
