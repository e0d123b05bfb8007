#pragma once

#include <QString>

namespace oskro {

// Identity of the application as shown in the window title and stored folders.
struct AppInfo {
  static QString title() { return QStringLiteral("Zelvo Oskro"); }
  static QString version();
  static QString buildNumber();
};

}  // namespace oskro
