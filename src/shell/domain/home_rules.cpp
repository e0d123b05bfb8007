#include "shell/domain/home_rules.h"

#include <QStringList>

namespace oskro {

std::optional<QString> deviceTypeAssetPath(const ConfigDeviceType& type) {
  const QString text = (type.deviceName + QLatin1Char(' ') + type.pattern).toLower();
  if (text.contains(QLatin1String("zoz"))) return QStringLiteral("assets/images/devices/zoz.png");
  static const QStringList duvWords = {QStringLiteral("iocan"), QStringLiteral("io can"),
                                       QStringLiteral("canbus gateway"), QStringLiteral("can bus gateway"),
                                       QStringLiteral("duv")};
  for (const QString& word : duvWords)
    if (text.contains(word)) return QStringLiteral("assets/images/devices/duv.png");
  return std::nullopt;
}

}  // namespace oskro

namespace oskro {

bool isSupportedGlobalDropName(const QString& name) {
  const QString lower = name.toLower();
  static const QStringList suffixes = {QStringLiteral(".conf"), QStringLiteral(".zoz"), QStringLiteral(".gcub"),
                                       QStringLiteral(".candump"), QStringLiteral(".log")};
  for (const QString& suffix : suffixes)
    if (lower.endsWith(suffix)) return true;
  return false;
}

QString droppedFileExtension(const QString& name) { return name.toLower().split(QLatin1Char('.')).last(); }

}  // namespace oskro
