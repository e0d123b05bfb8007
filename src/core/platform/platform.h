#pragma once

#include <QString>

namespace oskro {

// True when the application runs on a desktop system (Windows, Linux or macOS).
constexpr bool isDesktop() {
#if defined(Q_OS_WIN) || defined(_WIN32) || (defined(__linux__) && !defined(__ANDROID__)) || defined(__APPLE__)
  return true;
#else
  return false;
#endif
}

namespace platform {

// Whether window backdrop effects are offered: the same test as isDesktop().
inline bool isWindowEffectsSupported() { return isDesktop(); }

// The operating system's name in lower case ("windows", "linux", "macos", ...).
QString operatingSystemName();

}  // namespace platform

}  // namespace oskro
