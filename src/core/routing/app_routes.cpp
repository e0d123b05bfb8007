#include "core/routing/app_routes.h"

#include <QUrl>

#include "features/login/domain/auth_controller.h"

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
    if (from && !from->isEmpty() && *from != routes::login) return *from;
    return routes::home;
  }
  if (onLogin) return std::nullopt;
  const QString full = location.full();
  if (full == routes::home) return routes::login;
  return routes::login + QStringLiteral("?from=") + QString::fromLatin1(QUrl::toPercentEncoding(full));
}

Router* buildAppRouter(AuthController& auth, QObject* parent) {
  QStringList all{routes::login};
  all << routes::mainWindowRoutes();
  QPointer<AuthController> source(&auth);
  auto* router = new Router(
      all, [source](const RouterLocation& location) {
        return loginRedirect(source && source->isLoggedIn(), location);
      },
      Router::kDefaultRedirectLimit, parent);
  QObject::connect(&auth, &AuthController::changed, router, &Router::refresh);
  return router;
}

}  // namespace oskro
