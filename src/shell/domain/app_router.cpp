#include "shell/domain/app_router.h"

#include <QPointer>

#include "core/routing/app_routes.h"
#include "features/login/domain/auth_controller.h"

namespace oskro {

// The route list is the login route followed by the main window's routes.
Router* buildAppRouter(AuthController& auth, QObject* parent) {
  QStringList all{routes::login};
  all << routes::mainWindowRoutes();
  // Holding the controller through a QPointer means that once it is destroyed, the redirect treats
  // the user as logged out instead of touching a dangling pointer.
  QPointer<AuthController> source(&auth);
  auto* router = new Router(
      all, [source](const RouterLocation& location) {
        return loginRedirect(source && source->isLoggedIn(), location);
      },
      Router::kDefaultRedirectLimit, parent);
  // Each login change makes the router run the redirect again against its current location.
  QObject::connect(&auth, &AuthController::changed, router, &Router::refresh);
  return router;
}

}  // namespace oskro
