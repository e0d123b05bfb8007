/*
 * Turns a shipped asset name into a file path and reads that file. innerName normalises the name
 * and rejects any that is empty, absolute, drive-like or climbing. assetPath searches upward from
 * the executable's folder, then falls back to the source assets folder, and readAsset reads the
 * result whole.
 */
#include "core/storage/asset_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "oskro_build_paths.h"

namespace oskro {

namespace {

// The name below "assets/", or an empty text when it is not a plain relative name.
QString innerName(QString relative) {
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Examples: "assets\\x\\y.db" gives "x/y.db", while "C:/x" and "a/../b" give empty text.
  if (relative.startsWith(QLatin1String("assets/"))) relative = relative.mid(7);
  if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains(QLatin1Char(':')))
    return {};
  for (const auto& part : relative.split(QLatin1Char('/'))) {
    if (part == QLatin1String("..")) return {};
  }
  return relative;
}

}  // namespace

QString assetPath(const QString& relative) {
  const QString name = innerName(relative);
  if (name.isEmpty()) return {};
  if (QCoreApplication::instance()) {
    QDir dir(QCoreApplication::applicationDirPath());
    // Levels 0 to 4 cover the executable's folder and four parents; the search stops early once
    // cdUp fails at the root.
    for (int level = 0; level <= 4; ++level) {
      const QString candidate = dir.filePath(QStringLiteral("assets/") + name);
      if (QFileInfo::exists(candidate)) return QDir::cleanPath(candidate);
      if (!dir.cdUp()) break;
    }
  }
  // This fallback is returned whether or not the file exists there.
  return QDir::cleanPath(QStringLiteral(OSKRO_SOURCE_ASSETS_DIR "/") + name);
}

bool isAssetName(const QString& relative) { return !innerName(relative).isEmpty(); }

std::optional<QByteArray> readAsset(const QString& relative) {
  const QString path = assetPath(relative);
  if (path.isEmpty()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  // A read error gives nothing rather than partial bytes.
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

}  // namespace oskro
