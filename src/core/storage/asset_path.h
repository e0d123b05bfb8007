#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace oskro {

// Where a file shipped with the application lies. `relative` names it as shipped,
// e.g. "assets/config-oskro-jsons/data.db". The shipped folder "assets" is looked for
// beside the executable and up to four folders above it (the build tree), then in the
// source tree. Built files (data.db) exist only in the build tree, the hand-written
// descriptions in the source tree. A name that is absolute or climbs out with ".." gives
// an empty text: names read from shipped data cannot reach other files.
QString assetPath(const QString& relative);

// Whether `relative` is a name assetPath accepts (it then gives a path, found or not),
// decided from the name alone, without looking at the disk.
bool isAssetName(const QString& relative);

// The shipped file read whole; nothing when it is missing or unreadable.
std::optional<QByteArray> readAsset(const QString& relative);

}  // namespace oskro
