#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/storage/storage_error.h"

namespace oskro {

// The categories of saved layouts offered by the perspective dialogs.
enum class PerspectiveEnum { dashboard, datalogger, mapTune, canDumpSignals };

// The category text ("dashboard", ...).
QString perspectiveCategory(PerspectiveEnum category);
// "PerspectiveEnum." followed by the member name.
QString toString(PerspectiveEnum category);

// One saved layout of a category.
struct NamedPerspective {
  QString name;
  QString json;
  QDateTime savedAt;  // local time

  bool operator==(const NamedPerspective&) const = default;
  QString toString() const;
};

// A step refused because another running instance holds the perspectives lock.
class PerspectiveStoreBusy : public StorageError {
 public:
  using StorageError::StorageError;
};

// All saved layouts ("perspectives") and last view states of every screen, in the file
// documents / "Tarnwick" / "perspectives" / "perspectives.json". Within the process the
// steps run one at a time in call order; between processes each step holds an exclusive
// lock on "perspectives.lock" and fails at once (PerspectiveStoreBusy) when another
// instance holds it. The file is replaced atomically. All calls run on the event loop's
// thread; failures are StorageError.
class PerspectiveStore {
 public:
  using Records = nlohmann::ordered_json;

  // Merges the records of the older layout places into the store, once: the merge is
  // recorded in the store, so that layouts deleted afterwards do not come back.
  static QCoro::Task<> init();

  // The named layouts of the category, newest first.
  static QCoro::Task<QList<NamedPerspective>> loadAll(QString category);
  static QCoro::Task<QStringList> getNames(QString category);
  static QCoro::Task<> save(QString category, QString name, QString json);
  // Deletes a named layout (the file is written even when there was none).
  static QCoro::Task<> remove(QString category, QString name);
  static QCoro::Task<> rename(QString category, QString newName, QString oldName);
  static QCoro::Task<> saveLastState(QString category, QString json);
  static QCoro::Task<std::optional<QString>> getLastStateJson(QString category);

  // The records of a store file's text (blank text gives none). Throws StorageError on
  // text that is not JSON.
  static Records parseRecords(const QByteArray& text);
  // The named layouts of the category among the records, newest first. Throws
  // StorageError on a listed record with a field of the wrong type.
  static QList<NamedPerspective> listRecords(const Records& records, const QString& category);
  // The file text of the records: {"version": 1, "records": ...}, indented by two spaces.
  static QByteArray serializeRecords(const Records& records);

  // The key of the internal record that marks the merge of the older places as done.
  static QString mergeDoneKey() { return QStringLiteral("__legacy_merge_done__"); }

  // Forgets that the merge ran in this process (tests).
  static void resetForTests();
};

}  // namespace oskro
