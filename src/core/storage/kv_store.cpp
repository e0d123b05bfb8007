/*
 * Keeps named boxes, each a JSON object mirrored in its own file. KvStore owns a static registry
 * that maps each open name to one heap-allocated KvBox in one absolute folder. openBox reads the
 * file once and hands out that same box until closeBox or reset. A box changes its in-memory
 * object only after writeFileAtomically has stored the whole new object; it then queues a KvEvent,
 * which KvKeyWatch objects filter by key.
 */
#include "core/storage/kv_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>

#include "core/storage/atomic_file.h"
#include "core/storage/storage_error.h"

namespace oskro {

namespace {

struct Registry {
  QString root;
  std::map<QString, KvBox*> boxes;
  // Boxes still open when the process ends are deleted along with the registry.
  ~Registry() {
    for (auto& [name, box] : boxes) delete box;
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

bool validBoxName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]+$"));
  // The pattern allows dots, so "." and ".." are refused separately; no accepted name can hold a
  // path separator.
  return name != QStringLiteral(".") && name != QStringLiteral("..") && pattern.match(name).hasMatch();
}

QString boxFile(const QString& folder, const QString& name) {
  return QDir(folder).filePath(name + QStringLiteral(".json"));
}

void ensureFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) throw StorageError(QStringLiteral("Cannot create the folder %1").arg(folder));
}

KvValue readBoxFile(const QString& path) {
  QFile file(path);
  if (!file.exists()) return KvValue::object();
  if (!file.open(QIODevice::ReadOnly)) {
    throw StorageError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  if (bytes.trimmed().isEmpty()) return KvValue::object();
  // Parsing without exceptions yields a discarded value on bad JSON. That value is not an object,
  // so it is reported as damaged like any other non-object top level.
  KvValue data = KvValue::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!data.is_object()) throw StorageError(QStringLiteral("The box file %1 is damaged").arg(path));
  return data;
}

}  // namespace

KvBox::KvBox(QString name, QString folder, KvValue data)
    : name_(std::move(name)), folder_(std::move(folder)), data_(std::move(data)) {}

QString KvBox::filePath() const { return boxFile(folder_, name_); }

std::optional<KvValue> KvBox::get(const QString& key) const {
  const auto it = data_.find(key.toStdString());
  if (it == data_.end()) return std::nullopt;
  return *it;
}

bool KvBox::containsKey(const QString& key) const { return data_.contains(key.toStdString()); }

QStringList KvBox::keys() const {
  QStringList result;
  for (const auto& [key, value] : data_.items()) result.append(QString::fromStdString(key));
  return result;
}

void KvBox::write(const KvValue& data) {
  if (!open_) throw StorageError(QStringLiteral("The box %1 is closed").arg(name_));
  ensureFolder(folder_);
  writeFileAtomically(filePath(), QByteArray::fromStdString(data.dump(2)));
}

void KvBox::put(const QString& key, const KvValue& value) {
  // The change is made on a copy and written first. data_ is replaced only after the write
  // succeeds, so a throwing write leaves the box as it was and sends no event.
  KvValue next = data_;
  next[key.toStdString()] = value;
  write(next);
  data_ = std::move(next);
  announce(KvEvent{key, value, false});
}

void KvBox::remove(const QString& key) {
  if (!containsKey(key)) return;
  KvValue next = data_;
  next.erase(key.toStdString());
  write(next);
  data_ = std::move(next);
  announce(KvEvent{key, std::nullopt, true});
}

void KvBox::announce(KvEvent event) {
  // The emit is queued on the box's own thread, so listeners see the event after put or remove
  // returns, never during it.
  QMetaObject::invokeMethod(
      this, [this, event = std::move(event)] { emit changed(event); }, Qt::QueuedConnection);
}

std::unique_ptr<KvKeyWatch> KvBox::watch(const QString& key) { return std::make_unique<KvKeyWatch>(this, key); }

KvKeyWatch::KvKeyWatch(KvBox* box, QString key) : key_(std::move(key)) {
  connect(box, &KvBox::changed, this, [this](const KvEvent& event) {
    // Every watch of a box receives each event and passes on only the ones for its own key.
    if (event.key == key_) emit changed(event);
  });
}

void KvStore::setRoot(const QString& folder) {
  ensureFolder(folder);
  registry().root = folder;
}

QString KvStore::root() { return registry().root; }

KvBox* KvStore::openBox(const QString& name, const QString& folder) {
  if (!validBoxName(name)) throw StorageError(QStringLiteral("Bad box name \"%1\"").arg(name));
  Registry& r = registry();
  const QString where = folder.isEmpty() ? r.root : folder;
  if (where.isEmpty()) throw StorageError(QStringLiteral("The key-value store has no root folder"));
  // Folders are compared in absolute form, so a relative and an absolute spelling of one folder
  // count as the same folder.
  const QString absolute = QFileInfo(where).absoluteFilePath();
  if (auto it = r.boxes.find(name); it != r.boxes.end()) {
    if (it->second->folder() != absolute) {
      throw StorageError(QStringLiteral("The box %1 is already open in %2").arg(name, it->second->folder()));
    }
    return it->second;
  }
  ensureFolder(absolute);
  // A box is registered only after its file has been read; a read failure leaves no entry.
  auto* box = new KvBox(name, absolute, readBoxFile(boxFile(absolute, name)));
  r.boxes.emplace(name, box);
  return box;
}

bool KvStore::isBoxOpen(const QString& name) { return registry().boxes.count(name) != 0; }

KvBox* KvStore::box(const QString& name) {
  auto& boxes = registry().boxes;
  const auto it = boxes.find(name);
  return it == boxes.end() ? nullptr : it->second;
}

void KvStore::closeBox(const QString& name) {
  auto& boxes = registry().boxes;
  const auto it = boxes.find(name);
  if (it == boxes.end()) return;
  KvBox* box = it->second;
  // The box leaves the registry at once, so the name can be reopened, even in another folder,
  // while the old object lives until the event loop deletes it. open_ set to false makes its
  // writes throw.
  boxes.erase(it);
  box->open_ = false;
  box->deleteLater();
}

void KvStore::reset() {
  Registry& r = registry();
  // Boxes are deleted immediately, unlike in closeBox, so no pointer to a box may be used
  // afterwards.
  for (auto& [name, box] : r.boxes) delete box;
  r.boxes.clear();
  r.root.clear();
}

}  // namespace oskro
