#pragma once

namespace oskro {

// True when the application runs on a desktop system (Windows, Linux or macOS).
constexpr bool isDesktop() {
#if defined(Q_OS_WIN) || defined(_WIN32) || defined(__linux__) || defined(__APPLE__)
  return true;
#else
  return false;
#endif
}

}  // namespace oskro
