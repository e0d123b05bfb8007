/*
 * Splits OSKRO_VERSION at its first '+'. For example, "1.2.0+37" gives version "1.2.0" and build
 * "37"; without a '+', the version is the whole string and the build is "1".
 */
#include "core/base/app_info.h"

namespace oskro {

QString AppInfo::version() {
  const QString full = QStringLiteral(OSKRO_VERSION);
  const qsizetype plus = full.indexOf(u'+');
  return plus < 0 ? full : full.left(plus);
}

QString AppInfo::buildNumber() {
  const QString full = QStringLiteral(OSKRO_VERSION);
  const qsizetype plus = full.indexOf(u'+');
  return plus < 0 ? QStringLiteral("1") : full.mid(plus + 1);
}

}  // namespace oskro
