#include "core/storage/json_asset.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include "core/storage/asset_path.h"

namespace oskro {

namespace {

struct Cache {
  QMutex mutex;
  QHash<QString, std::shared_ptr<const nlohmann::ordered_json>> parsed;  // by resolved path
  // The same parses by the name asked for: a later call for a name already read skips
  // finding the file again (a look at the disk for each folder tried).
  QHash<QString, std::shared_ptr<const nlohmann::ordered_json>> byName;
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

std::shared_ptr<const nlohmann::ordered_json> readJsonAsset(const QString& relative) {
  Cache& c = cache();
  {
    QMutexLocker lock(&c.mutex);
    if (const auto it = c.byName.constFind(relative); it != c.byName.constEnd()) return *it;
  }
  const QString path = assetPath(relative);
  if (path.isEmpty()) return nullptr;
  {
    QMutexLocker lock(&c.mutex);
    if (const auto it = c.parsed.constFind(path); it != c.parsed.constEnd()) {
      c.byName.insert(relative, *it);
      return *it;
    }
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray text = file.readAll();
  if (file.error() != QFileDevice::NoError) return nullptr;
  auto json = std::make_shared<const nlohmann::ordered_json>(
      nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size()));
  QMutexLocker lock(&c.mutex);
  // Two threads may have parsed the same file at once: the first one kept is shared.
  const auto it = c.parsed.constFind(path);
  if (it != c.parsed.constEnd()) {
    c.byName.insert(relative, *it);
    return *it;
  }
  c.parsed.insert(path, json);
  c.byName.insert(relative, json);
  return json;
}

}  // namespace oskro
