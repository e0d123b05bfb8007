/*
 * Stores named perspectives, JSON text per category, as records in one file in the user's
 * documents folder. Records are keyed "category::name", and reserved keys begin with "__". Each
 * public operation first awaits init, which once per process merges records from older storage
 * places, then runs one step through withStore. The process-wide SerialQueue orders steps inside
 * this process, and an exclusive lock file orders them across processes. A step reads the whole
 * file and lets a lambda inspect or change the records object; when the lambda returns true, the
 * whole object is written back atomically.
 */
#include "core/storage/perspective_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "core/base/timing.h"
#include "core/platform/file_lock.h"
#include "core/platform/standard_folders.h"
#include "core/storage/async_gate.h"
#include "core/storage/atomic_file.h"
#include "core/storage/kv_store.h"
#include "core/storage/storage_paths.h"

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace oskro {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const QString kStoreFile = QStringLiteral("perspectives.json");
const QString kLockFile = QStringLiteral("perspectives.lock");
// Starts with "__", so isInternalKey hides last-state records from listings.
const QString kLastStatePrefix = QStringLiteral("__last_state__::");
const QString kOlderBox = QStringLiteral("dock_perspectives_v1");
constexpr int kMaxDepth = 256;

// One queue and one merge flag for the whole process, shared by every PerspectiveStore call.
struct ProcessState {
  SerialQueue queue;
  bool migrated = false;
};

ProcessState& process() {
  static ProcessState s;
  return s;
}

// Added to temporary names so that processes with different ids get different names.
QString pid() { return QString::number(platform::processId()); }

// ---- Folders -------------------------------------------------------------------------

QString storeFolder() {
  const QString folder = QDir(platform::standardFolders().documents()).filePath(QStringLiteral("Tarnwick/perspectives"));
  // Created on every call; a folder that cannot be made fails the step before any lock is taken.
  if (!QDir().mkpath(folder)) throw StorageError(QStringLiteral("Cannot create the folder %1").arg(folder));
  return folder;
}

QString storePath() { return QDir(storeFolder()).filePath(kStoreFile); }

// Converted through UTF-16 so that non-ASCII characters in paths are kept.
fs::path toPath(const QString& s) { return fs::path(s.toStdU16String()); }
QString fromPath(const fs::path& p) { return QString::fromStdU16String(p.u16string()); }

[[noreturn]] void fsFailure(const char* what, const fs::path& p, const std::error_code& ec) {
  throw StorageError(QStringLiteral("Cannot %1 %2: %3")
                         .arg(QString::fromLatin1(what), fromPath(p), QString::fromLocal8Bit(ec.message().c_str())));
}

// Whether the entry is this user's own (and not a link). Older places in the shared
// temporary folder that belong to someone else are never read.
bool ownedByUs(const fs::path& p) {
#ifdef Q_OS_WIN
  // Ownership is not checked on Windows, so every entry counts as this user's.
  Q_UNUSED(p);
  return true;
#else
  struct stat st {};
  // lstat looks at a link itself, so a link is judged as a link and rejected rather than followed
  // to its target.
  if (::lstat(p.c_str(), &st) != 0) return false;
  return st.st_uid == ::geteuid() && !S_ISLNK(st.st_mode);
#endif
}

bool startsWith(const fs::path& name, const QString& prefix) { return fromPath(name).startsWith(prefix); }

// ---- Keys ----------------------------------------------------------------------------

QString makeKey(const QString& category, const QString& name) { return category + QStringLiteral("::") + name; }
QString makeLastStateKey(const QString& category) { return kLastStatePrefix + category; }
bool isInternalKey(const QString& key) { return key.startsWith(QStringLiteral("__")); }

// Splits at the first "::": "dashboard::a::b" gives ("dashboard", "a::b"). A key with no "::", or
// one starting with it such as "::x", falls whole into "Default".
std::pair<QString, QString> splitKey(const QString& key) {
  const qsizetype at = key.indexOf(QStringLiteral("::"));
  if (at > 0) return {key.left(at), key.mid(at + 2)};
  return {QStringLiteral("Default"), key};
}

std::string utf8(const QString& s) { return s.toStdString(); }

// Example: an unsigned 2^64-1 gives the int64 maximum, 3.9 gives 3, -3.9 gives -3 and NaN gives 0.
// A double at or beyond ±9.2e18 saturates, because the cast is done only inside that range.
qint64 clampToInt64(const Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                              : static_cast<qint64>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  const double d = std::trunc(v.get<double>());
  if (!(d > -9.2e18)) return d != d ? 0 : std::numeric_limits<qint64>::min();
  if (!(d < 9.2e18)) return std::numeric_limits<qint64>::max();
  return static_cast<qint64>(d);
}

// A record's time for the merge: integer "savedAt", the whole part of another number, else 0.
qint64 savedAtMillis(const Json& record) {
  if (!record.is_object()) return 0;
  const auto it = record.find("savedAt");
  // A savedAt that is absent or not a number counts as 0. In the merge, an older record with a
  // positive time therefore replaces a stored one that has no usable time.
  if (it == record.end() || !it->is_number()) return 0;
  return clampToInt64(*it);
}

Json makeRecord(const QString& category, const QString& json) {
  Json record = Json::object();
  record["category"] = utf8(category);
  record["json"] = utf8(json);
  record["savedAt"] = timing::now().toMSecsSinceEpoch();
  return record;
}

// ---- Reading and writing the store -----------------------------------------------------

Json readRecordsFile(const QString& path) {
  QFile file(path);
  // A missing file reads as an empty set of records, so the first saving step creates the file.
  if (!file.exists()) return Json::object();
  if (!file.open(QIODevice::ReadOnly)) {
    throw StorageError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  }
  return PerspectiveStore::parseRecords(file.readAll());
}

void writeRecordsFile(const Json& records) {
  const QString path = storePath();
  // The temporary file name carries the process id, so it differs between processes.
  writeFileAtomically(path, PerspectiveStore::serializeRecords(records), path + QStringLiteral(".tmp.") + pid());
}

// One locked step: lock, read, act, write when the action says so, unlock. Runs on the
// calling stack; the queue around it keeps steps of this process apart.
void runLocked(const std::function<bool(Json&)>& action) {
  const QString folder = storeFolder();
  ExclusiveFileLock::Result result{};
  QString error;
  // A busy lock becomes PerspectiveStoreBusy, so the caller can tell another instance's hold apart
  // from a real failure.
  auto lock = ExclusiveFileLock::tryAcquire(QDir(folder).filePath(kLockFile), &result, &error);
  if (!lock) {
    if (result == ExclusiveFileLock::Result::busy) {
      throw PerspectiveStoreBusy(
          QStringLiteral("Perspectives are in use by another running Zelvo Oskro. Try again in a moment. (%1)")
              .arg(error));
    }
    throw StorageError(QStringLiteral("Cannot lock %1: %2").arg(QDir(folder).filePath(kLockFile), error));
  }
  // The action's failure is held back so that the lock is released on every path before anything
  // is thrown.
  std::exception_ptr failure;
  try {
    Json records = readRecordsFile(QDir(folder).filePath(kStoreFile));
    if (action(records)) writeRecordsFile(records);
  } catch (...) {
    failure = std::current_exception();
  }
  QString releaseError;
  const bool released = lock->release(&releaseError);
  // When both fail, the action's error is reported and the release error is dropped.
  if (failure) std::rethrow_exception(failure);
  if (!released) throw StorageError(QStringLiteral("Cannot unlock the perspectives: %1").arg(releaseError));
}

QCoro::Task<> withStore(std::function<bool(Json&)> action) {
  // The turn lives until this coroutine ends, so the queue passes to the next step only after
  // runLocked has returned or thrown.
  const auto turn = co_await process().queue.acquire();
  runLocked(action);
}

// ---- The older places --------------------------------------------------------------------

// The latest modification time of this user's files directly in the folder whose names
// begin with the older box's name; none when the folder is missing or holds none.
std::optional<fs::file_time_type> candidateTime(const fs::path& folder) {
  std::error_code ec;
  const auto status = fs::symlink_status(folder, ec);
  // The folder itself must be a real directory belonging to this user; a link to one is not
  // followed.
  if (ec || !fs::is_directory(status) || !ownedByUs(folder)) return std::nullopt;
  std::optional<fs::file_time_type> latest;
  fs::directory_iterator it(folder, ec);
  if (ec) fsFailure("list", folder, ec);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    if (!startsWith(entry.path().filename(), kOlderBox)) continue;
    // An entry that vanished since the listing (another instance replacing its box)
    // is passed over; any other failure to read its time fails.
    std::error_code entryError;
    const auto entryStatus = entry.symlink_status(entryError);
    if (entryError || !fs::is_regular_file(entryStatus) || !ownedByUs(entry.path())) continue;
    const auto time = fs::last_write_time(entry.path(), entryError);
    if (entryError == std::errc::no_such_file_or_directory) continue;
    if (entryError) fsFailure("read the time of", entry.path(), entryError);
    if (!latest || time > *latest) latest = time;
  }
  // increment reports its errors through ec and ends the loop, so a listing that broke partway is
  // caught here.
  if (ec) fsFailure("list", folder, ec);
  return latest;
}

// Copies the older box out of `winner` into a scratch folder and reads its map values.
// Errors on the way give no records; failing to prepare the scratch folder fails.
Json readOlderBox(const fs::path& winner) {
  // The scratch folder is per process and emptied first, so files from an earlier run do not mix
  // with this copy.
  const fs::path scratch =
      toPath(QDir(platform::standardFolders().temporary()).filePath(QStringLiteral("zelvo_perspective_migrate_") + pid()));
  std::error_code ec;
  fs::remove_all(scratch, ec);  // a link is removed itself, never followed
  if (ec) fsFailure("remove", scratch, ec);
  fs::create_directories(scratch, ec);
  if (ec) fsFailure("create", scratch, ec);
  fs::permissions(scratch, fs::perms::owner_all, ec);

  Json records = Json::object();
  const QString scratchFolder = fromPath(scratch);
  bool opened = false;
  try {
    fs::directory_iterator it(winner, ec);
    // Thrown inside the try, so it lands in the catch below and gives no records.
    if (ec) throw StorageError(QStringLiteral("cannot list the older box folder"));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      const fs::path& p = it->path();
      if (!startsWith(p.filename(), kOlderBox)) continue;
      if (!fs::is_regular_file(fs::symlink_status(p)) || !ownedByUs(p)) continue;
      // The throwing overload of copy_file; a failed copy also ends in the catch and gives no
      // records.
      fs::copy_file(p, scratch / p.filename(), fs::copy_options::overwrite_existing);
    }
    if (ec) throw StorageError(QStringLiteral("cannot list the older box folder"));
    // The box is opened from the copies, so the older folder is only read. If a box of this name
    // is already open in another folder, openBox throws, which also gives no records.
    KvBox* box = KvStore::openBox(kOlderBox, scratchFolder);
    opened = true;
    for (const QString& key : box->keys()) {
      const auto value = box->get(key);
      // Only object values are taken as records; anything else is dropped.
      if (value && value->is_object()) records[utf8(key)] = *value;
    }
  } catch (const std::exception& e) {
    qDebug() << "[PerspectiveStore.init] older layout box not read:" << e.what();
    // Records read before a failure are discarded, so the result is either all of the box or
    // nothing.
    records = Json::object();
  }
  // Closed outside the try, on success and failure alike, so the name is free for the next read.
  if (opened) KvStore::closeBox(kOlderBox);
  return records;
}

QCoro::Task<Json> newestOlderBoxRecords() {
  const QString ownFolder = getPersistentStoragePath(QStringLiteral("hive_perspectives"));
  std::vector<fs::path> candidates;
  candidates.push_back(toPath(ownFolder));
  const fs::path temp = toPath(platform::standardFolders().temporary());
  std::error_code ec;
  if (fs::is_directory(temp, ec)) {
    fs::directory_iterator it(temp, ec);
    if (ec) fsFailure("list", temp, ec);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      // Only this user's real directories whose names carry the prefix are considered; their
      // hive_perspectives subfolder becomes the candidate.
      if (!startsWith(it->path().filename(), QStringLiteral("zelvo_oskro_"))) continue;
      std::error_code entryError;
      const auto status = fs::symlink_status(it->path(), entryError);
      if (entryError || !fs::is_directory(status) || !ownedByUs(it->path())) continue;
      candidates.push_back(it->path() / "hive_perspectives");
    }
    if (ec) fsFailure("list", temp, ec);
  }
  std::optional<fs::path> winner;
  std::optional<fs::file_time_type> best;
  for (const fs::path& candidate : candidates) {
    const auto time = candidateTime(candidate);
    // The strict comparison keeps the earlier candidate on equal times, so the own folder, listed
    // first, wins ties.
    if (time && (!best || *time > *best)) {
      best = time;
      winner = candidate;
    }
  }
  if (!winner) co_return Json::object();
  co_return readOlderBox(*winner);
}

// The records of the older places: the older file first, then the newest older box.
QCoro::Task<Json> gatherOlderRecords() {
  const QString olderFolder = getPersistentStoragePath(QStringLiteral("perspectives"));
  Json records = Json::object();
  try {
    // An older file that is damaged or unreadable is logged and skipped; the box can still
    // contribute records.
    records = readRecordsFile(QDir(olderFolder).filePath(kStoreFile));
  } catch (const std::exception& e) {
    qDebug() << "[PerspectiveStore.init] older perspectives file not read:" << e.what();
  }
  const Json boxRecords = co_await newestOlderBoxRecords();
  // Box records replace file records of the same key regardless of their savedAt.
  for (const auto& [key, value] : boxRecords.items()) records[key] = value;
  co_return records;
}

// True means an earlier merge wrote the marker; false also covers a file that cannot be read.
bool storeRecordsMerge() {
  // Outside the lock: the file is only ever replaced whole, so a plain read sees a
  // complete file. Any failure here leaves the decision to the locked merge.
  try {
    return readRecordsFile(storePath()).contains(utf8(PerspectiveStore::mergeDoneKey()));
  } catch (...) {
    return false;
  }
}

}  // namespace

QString perspectiveCategory(PerspectiveEnum category) {
  switch (category) {
    case PerspectiveEnum::dashboard:
      return QStringLiteral("dashboard");
    case PerspectiveEnum::datalogger:
      return QStringLiteral("datalogger");
    case PerspectiveEnum::mapTune:
      return QStringLiteral("mapTune");
    case PerspectiveEnum::canDumpSignals:
      return QStringLiteral("canDumpSignals");
  }
  // Reached only for a value outside the enum's named members.
  return QStringLiteral("dashboard");
}

QString toString(PerspectiveEnum category) { return QStringLiteral("PerspectiveEnum.") + perspectiveCategory(category); }

QString NamedPerspective::toString() const {
  return QStringLiteral("NamedPerspective(name: %1, savedAt: %2, json: %3)")
      .arg(name, savedAt.toString(Qt::ISODateWithMs), json);
}

// Accepts the wrapped form {"version":1,"records":{...}} as well as a bare object of records.
// Example: "[1,2]" gives no records. {"records":5} is returned whole as a bare object, because its
// records member is not an object.
PerspectiveStore::Records PerspectiveStore::parseRecords(const QByteArray& text) {
  if (text.trimmed().isEmpty()) return Json::object();
  Json top;
  try {
    // Nesting is bounded: nothing the store writes goes deeper than three levels.
    top = Json::parse(text.begin(), text.end(), [](int depth, Json::parse_event_t, Json&) {
      // The callback's StorageError is caught below and reworded the same way as a JSON syntax
      // error.
      if (depth > kMaxDepth) throw StorageError(QStringLiteral("perspectives file nested too deeply"));
      return true;
    });
  } catch (const Json::exception& e) {
    throw StorageError(QStringLiteral("The perspectives file is not valid JSON: %1").arg(QString::fromUtf8(e.what())));
  } catch (const StorageError& e) {
    throw StorageError(QStringLiteral("The perspectives file is not valid JSON: %1").arg(e.message()));
  }
  if (!top.is_object()) return Json::object();
  const auto records = top.find("records");
  if (records != top.end() && records->is_object()) return *records;
  return top;
}

QByteArray PerspectiveStore::serializeRecords(const Records& records) {
  Json top = Json::object();
  top["version"] = 1;
  top["records"] = records;
  // Invalid UTF-8 in a string is replaced rather than making dump throw.
  return QByteArray::fromStdString(top.dump(2, ' ', false, Json::error_handler_t::replace));
}

// Lists one category's records, newest first; a record without savedAt counts as time 0.
QList<NamedPerspective> PerspectiveStore::listRecords(const Records& records, const QString& category) {
  struct Listed {
    NamedPerspective perspective;
    qint64 millis;
  };
  std::vector<Listed> listed;
  if (!records.is_object()) return {};
  for (const auto& item : records.items()) {
    const QString key = QString::fromStdString(item.key());
    const Json& record = item.value();
    if (isInternalKey(key)) continue;
    const auto [recordCategory, name] = splitKey(key);
    if (recordCategory != category || !record.is_object()) continue;
    // Returns null for a missing or null field and throws for a field of another type, so a single
    // bad record fails the whole listing.
    auto field = [&](const char* field, bool (Json::*isType)() const noexcept, const char* type) -> const Json* {
      const auto it = record.find(field);
      if (it == record.end() || it->is_null()) return nullptr;
      if (!((*it).*isType)()) {
        throw StorageError(QStringLiteral("The perspective \"%1\" has a \"%2\" that is not %3")
                               .arg(key, QString::fromLatin1(field), QString::fromLatin1(type)));
      }
      return &*it;
    };
    const Json* json = field("json", &Json::is_string, "text");
    const Json* savedAt = field("savedAt", &Json::is_number_integer, "an integer");
    // category is only checked for its type; the key decides the category.
    field("category", &Json::is_string, "text");
    const qint64 millis = savedAt ? clampToInt64(*savedAt) : 0;
    listed.push_back({NamedPerspective{name, json ? QString::fromStdString(json->get<std::string>()) : QString(),
                                       QDateTime::fromMSecsSinceEpoch(millis)},
                      millis});
  }
  // stable_sort keeps file order among records saved in the same millisecond.
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.millis > b.millis; });
  QList<NamedPerspective> result;
  result.reserve(static_cast<qsizetype>(listed.size()));
  for (auto& l : listed) result.append(std::move(l.perspective));
  return result;
}

QCoro::Task<> PerspectiveStore::init() {
  if (process().migrated) co_return;
  // A marker already in the store ends init without reading any older place.
  if (storeRecordsMerge()) {
    process().migrated = true;
    co_return;
  }
  const Json older = co_await gatherOlderRecords();
  // With nothing to merge, no marker is written and only this process remembers the merge as done,
  // so the next process gathers the older places again.
  if (!older.empty()) {
    co_await withStore([&older](Json& records) {
      const std::string done = utf8(mergeDoneKey());
      if (records.contains(done)) return false;  // another instance merged meanwhile
      for (const auto& [key, record] : older.items()) {
        const auto stored = records.find(key);
        // An older record replaces a stored one only when it is strictly newer: a stored savedAt
        // of 200 against an older 150 or 200 keeps the stored record.
        if (stored != records.end() && savedAtMillis(*stored) >= savedAtMillis(record)) continue;
        records[key] = record;
      }
      records[done] = makeRecord(mergeDoneKey(), QString());
      return true;
    });
  }
  // If gathering or the merge throws, this line is skipped, so the next call runs init again.
  process().migrated = true;
}

QCoro::Task<QList<NamedPerspective>> PerspectiveStore::loadAll(QString category) {
  co_await init();
  QList<NamedPerspective> result;
  // The lambda captures locals by reference, and the co_await finishes before they go out of
  // scope. Returning false skips the write.
  co_await withStore([&](Json& records) {
    result = listRecords(records, category);
    return false;
  });
  co_return result;
}

QCoro::Task<QStringList> PerspectiveStore::getNames(QString category) {
  QStringList names;
  for (const auto& perspective : co_await loadAll(category)) names.append(perspective.name);
  co_return names;
}

QCoro::Task<> PerspectiveStore::save(QString category, QString name, QString json) {
  co_await init();
  co_await withStore([&](Json& records) {
    // Replaces any record of the same name and stamps it with the current time.
    records[utf8(makeKey(category, name))] = makeRecord(category, json);
    return true;
  });
}

QCoro::Task<> PerspectiveStore::remove(QString category, QString name) {
  co_await init();
  co_await withStore([&](Json& records) {
    // Returns true even when the key is absent, so the file is rewritten either way.
    records.erase(utf8(makeKey(category, name)));
    return true;
  });
}

QCoro::Task<> PerspectiveStore::rename(QString category, QString newName, QString oldName) {
  // Equal names return before init, with no read or write.
  if (newName == oldName) co_return;
  co_await init();
  co_await withStore([&](Json& records) {
    const std::string oldKey = utf8(makeKey(category, oldName));
    const auto it = records.find(oldKey);
    if (it != records.end()) {
      // The moved record keeps its savedAt, and any record already under the new name is
      // overwritten. An absent old name changes nothing, but the file is still rewritten.
      Json moved = *it;
      records.erase(oldKey);
      records[utf8(makeKey(category, newName))] = std::move(moved);
    }
    return true;
  });
}

QCoro::Task<> PerspectiveStore::saveLastState(QString category, QString json) {
  co_await init();
  co_await withStore([&](Json& records) {
    records[utf8(makeLastStateKey(category))] = makeRecord(category, json);
    return true;
  });
}

QCoro::Task<std::optional<QString>> PerspectiveStore::getLastStateJson(QString category) {
  co_await init();
  std::optional<QString> result;
  co_await withStore([&](Json& records) {
    const auto it = records.find(utf8(makeLastStateKey(category)));
    // A last-state record that is not an object, or lacks a text json, gives no value rather than
    // an error.
    if (it != records.end() && it->is_object()) {
      const auto json = it->find("json");
      if (json != it->end() && json->is_string()) result = QString::fromStdString(json->get<std::string>());
    }
    return false;
  });
  co_return result;
}

// Only the merge flag is cleared; the queue and the files are left as they are.
void PerspectiveStore::resetForTests() { process().migrated = false; }

}  // namespace oskro
