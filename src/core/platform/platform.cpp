/*
 * Picks a fixed lower-case name from Qt's compile-time platform macros; the tests run in order,
 * the first defined one wins, and any other build gets "unknown".
 */
#include "core/platform/platform.h"

#include <QtGlobal>

namespace oskro::platform {

QString operatingSystemName() {
#if defined(Q_OS_WIN)
  return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("macos");
#elif defined(Q_OS_ANDROID)
  return QStringLiteral("android");
#elif defined(Q_OS_IOS)
  return QStringLiteral("ios");
#elif defined(Q_OS_LINUX)
  return QStringLiteral("linux");
#else
  return QStringLiteral("unknown");
#endif
}

}  // namespace oskro::platform
