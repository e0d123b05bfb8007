#pragma once

#include <QObject>

#include "core/routing/router.h"

namespace oskro {

class AuthController;

// The application's router: the login screen and the main window's routes behind the login
// gate, evaluated again on every change of the login state.
Router* buildAppRouter(AuthController& auth, QObject* parent = nullptr);

}  // namespace oskro
