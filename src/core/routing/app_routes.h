#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/routing/router.h"

namespace oskro {

// The application's locations.
namespace routes {
inline const QString login = QStringLiteral("/login");
inline const QString home = QStringLiteral("/");
inline const QString advanced = QStringLiteral("/advanced");
inline const QString controllers = QStringLiteral("/device/controllers");
inline const QString ioSettings = QStringLiteral("/device/io");
inline const QString mapTuning = QStringLiteral("/device/map");
inline const QString settings = QStringLiteral("/settings");
inline const QString dataLogger = QStringLiteral("/datalogger");
inline const QString canDump = QStringLiteral("/candump");
inline const QString firmwareLoader = QStringLiteral("/firmware-loader");
inline const QString pressureCalculator = QStringLiteral("/expert-mode/pressure-calculator");
inline const QString segmentReader = QStringLiteral("/expert-mode/segment-reader");
inline const QString configCompare = QStringLiteral("/expert-mode/config-compare");
inline const QString configuration = QStringLiteral("/device/configuration");

// The routes shown inside the main window, in the order they are declared.
QStringList mainWindowRoutes();
}  // namespace routes

// The login gate: until a login is reported every location but the login screen goes to the
// login screen, carrying the requested location in "from" (not for "/"); once logged in, the
// login screen sends on to "from" or "/".
std::optional<QString> loginRedirect(bool loggedIn, const RouterLocation& location);

}  // namespace oskro
