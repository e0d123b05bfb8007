#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace oskro {

// A value kept in a box: any JSON value, keys of objects in insertion order.
using KvValue = nlohmann::ordered_json;

// One change of one key of a box: the new value, or none with `deleted` set.
struct KvEvent {
  QString key;
  std::optional<KvValue> value;
  bool deleted = false;

  bool operator==(const KvEvent&) const = default;
};

class KvKeyWatch;

// A named box of the key-value store: one JSON object in the file "<name>.json" of
// its folder, read when the box is opened and replaced atomically on every change.
// Changes are announced by `changed`, delivered later on the event loop.
class KvBox : public QObject {
  Q_OBJECT

 public:
  const QString& name() const { return name_; }
  const QString& folder() const { return folder_; }
  QString filePath() const;
  bool isOpen() const { return open_; }

  std::optional<KvValue> get(const QString& key) const;
  bool containsKey(const QString& key) const;
  QStringList keys() const;

  // Stores the value under the key and writes the box. Throws StorageError when the
  // box is closed or the file cannot be written; the box is then unchanged.
  void put(const QString& key, const KvValue& value);
  // Removes the key (no change and no event when it is absent).
  void remove(const QString& key);

  // Change events of one key, for as long as the returned object lives.
  std::unique_ptr<KvKeyWatch> watch(const QString& key);

 signals:
  void changed(const oskro::KvEvent& event);

 private:
  friend class KvStore;
  KvBox(QString name, QString folder, KvValue data);
  void write(const KvValue& data);
  void announce(KvEvent event);

  QString name_;
  QString folder_;
  KvValue data_;
  bool open_ = true;
};

// Forwards the change events of one key of one box.
class KvKeyWatch : public QObject {
  Q_OBJECT

 public:
  KvKeyWatch(KvBox* box, QString key);
  const QString& key() const { return key_; }

 signals:
  void changed(const oskro::KvEvent& event);

 private:
  QString key_;
};

// The process-wide key-value store of named boxes. All calls run on the event loop's
// thread. A box name is made of letters, digits, "_", "-" and "." (not "." or "..").
class KvStore {
 public:
  // The folder in which boxes are opened when no folder is given. Created when missing.
  static void setRoot(const QString& folder);
  static QString root();

  // Opens the box, reading its file when there is one, or gives the box already open
  // under that name. Throws StorageError for a bad name, no root, a folder that cannot
  // be created, a file that cannot be read or holds no JSON object, or a box of that
  // name already open in another folder.
  static KvBox* openBox(const QString& name, const QString& folder = {});
  static bool isBoxOpen(const QString& name);
  // The open box of that name, or nullptr.
  static KvBox* box(const QString& name);
  // Closes the box; the object is deleted later and its handles read as closed.
  static void closeBox(const QString& name);
  // Closes and deletes every box at once and forgets the root (used by tests).
  static void reset();
};

}  // namespace oskro

Q_DECLARE_METATYPE(oskro::KvEvent)
