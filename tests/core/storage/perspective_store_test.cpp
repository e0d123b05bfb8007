/*
 * Tests PerspectiveStore, which keeps named layout records per category in one JSON file in a
 * perspectives folder under documents, keyed "category::name" inside a "records" object with
 * "version" 1, plus one last-state record per category. Each step runs in call order and takes a
 * lock file beside the store; writes read the file, change the records and replace the file
 * through a temporary file, so a failed step leaves the earlier file whole and a broken file is
 * never overwritten. init() merges records from older places once (an older file and layout boxes
 * in support and per-instance temp folders) and marks the merge in the records. The fixture roots
 * the standard folders in a temporary folder, fixes the wall clock at nowMs, and relaunch() clears
 * process-wide state to simulate a new start.
 */
#include "core/storage/perspective_store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <unistd.h>

#include "core/base/timing.h"
#include "core/storage/kv_store.h"
#include "core/platform/standard_folders.h"
#include "core/storage/storage_paths.h"
#include "support/await_sync.h"
#include "oskro_test_paths.h"

namespace oskro {
namespace {

using test::awaitSync;
using Json = nlohmann::ordered_json;

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders, so tests can plant files before the store has made its folder.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QStringList names(const QList<NamedPerspective>& list) {
  QStringList result;
  for (const auto& p : list) result.append(p.name);
  return result;
}

class PerspectiveStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    // Both stores keep process-wide state, which would otherwise carry over from an earlier test.
    PerspectiveStore::resetForTests();
    KvStore::reset();
    // Saves stamp records with this fake clock, so savedAt values are exact and nowMs += n moves
    // time between saves.
    timing::setWallClock([this] { return QDateTime::fromMSecsSinceEpoch(nowMs); });
  }
  void TearDown() override {
    timing::setWallClock(nullptr);
    PerspectiveStore::resetForTests();
    KvStore::reset();
    platform::setStandardFolders(nullptr);
  }

  // The locations the store and the merge are expected to use under the temporary root.
  QString storeFolder() const { return dir.filePath("documents/Tarnwick/perspectives"); }
  QString storeFile() const { return storeFolder() + "/perspectives.json"; }
  QString supportFolder(const QString& sub) const { return dir.filePath("support/Zelvo Oskro/" + sub); }
  QString tempFolder() const { return dir.filePath("temp"); }

  // A new launch of the application: the process-wide state starts over.
  void relaunch() {
    PerspectiveStore::resetForTests();
    KvStore::reset();
  }

  // Writes an older layout box with these records into the folder, modified at `mtime`.
  void writeOlderBox(const QString& folder, const Json& records, const QDateTime& mtime) {
    // A box file as KvStore writes it: a flat object of records; its modification time decides
    // which of several boxes is the newest.
    const QString path = folder + "/dock_perspectives_v1.json";
    writeFile(path, QByteArray::fromStdString(records.dump()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The modification time is set through an open file, which needs ReadWrite.
    ASSERT_TRUE(file.setFileTime(mtime, QFileDevice::FileModificationTime));
  }

  static Json record(const char* category, const char* json, qint64 savedAt) {
    return Json{{"category", category}, {"json", json}, {"savedAt", savedAt}};
  }

  QTemporaryDir dir;
  qint64 nowMs = 1'700'000'000'000;
};

TEST_F(PerspectiveStoreTest, StartsEmptyAndWritesTheFixedFileForm) {
  EXPECT_TRUE(awaitSync(PerspectiveStore::loadAll("dashboard")).isEmpty());
  EXPECT_EQ(awaitSync(PerspectiveStore::getLastStateJson("dashboard")), std::nullopt);
  // Reading an empty store must not create the file, so a first launch that only reads leaves
  // nothing behind.
  EXPECT_FALSE(QFile::exists(storeFile())) << "reading creates no store";

  awaitSync(PerspectiveStore::save("dashboard", "Wide", R"({"a":1})"));
  nowMs += 1000;
  awaitSync(PerspectiveStore::saveLastState("dashboard", "last"));
  awaitSync(PerspectiveStore::save("dashboard", "Narrow", "ünï"));
  awaitSync(PerspectiveStore::save("datalogger", "Other", ""));

  // Two-space indentation, with records in insertion order; the last-state key puts the reserved
  // prefix first and the category after "::".
  EXPECT_EQ(readFile(storeFile()),
            "{\n"
            "  \"version\": 1,\n"
            "  \"records\": {\n"
            "    \"dashboard::Wide\": {\n"
            "      \"category\": \"dashboard\",\n"
            "      \"json\": \"{\\\"a\\\":1}\",\n"
            "      \"savedAt\": 1700000000000\n"
            "    },\n"
            "    \"__last_state__::dashboard\": {\n"
            "      \"category\": \"dashboard\",\n"
            "      \"json\": \"last\",\n"
            "      \"savedAt\": 1700000001000\n"
            "    },\n"
            "    \"dashboard::Narrow\": {\n"
            "      \"category\": \"dashboard\",\n"
            "      \"json\": \"\xc3\xbcn\xc3\xaf\",\n"
            "      \"savedAt\": 1700000001000\n"
            "    },\n"
            "    \"datalogger::Other\": {\n"
            "      \"category\": \"datalogger\",\n"
            "      \"json\": \"\",\n"
            "      \"savedAt\": 1700000001000\n"
            "    }\n"
            "  }\n"
            "}");
  const auto listed = awaitSync(PerspectiveStore::loadAll("dashboard"));
  ASSERT_EQ(listed.size(), 2);
  // loadAll lists newest first, so Narrow (1700000001000) precedes Wide (1700000000000); the
  // last-state record is never listed.
  EXPECT_EQ(listed[0], (NamedPerspective{"Narrow", "ünï", QDateTime::fromMSecsSinceEpoch(1'700'000'001'000)}));
  EXPECT_EQ(listed[1].name, "Wide");
  // savedAt comes back in local time.
  EXPECT_EQ(listed[1].savedAt.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(awaitSync(PerspectiveStore::getNames("dashboard")), QStringList({"Narrow", "Wide"}));
  EXPECT_EQ(awaitSync(PerspectiveStore::getLastStateJson("dashboard")), QString("last"));
  EXPECT_EQ(awaitSync(PerspectiveStore::getLastStateJson("datalogger")), std::nullopt);
  // Apart from the store file only the lock file remains.
  EXPECT_EQ(QDir(storeFolder()).entryList(QDir::Files), QStringList({"perspectives.json", "perspectives.lock"}))
      << "no temporary file is left behind";
}

TEST_F(PerspectiveStoreTest, SaveRenameAndDeleteFollowTheirRules) {
  awaitSync(PerspectiveStore::save("mapTune", "A", "a1"));
  nowMs += 1000;
  awaitSync(PerspectiveStore::save("mapTune", "B", "b1"));
  nowMs += 1000;
  awaitSync(PerspectiveStore::save("mapTune", "A", "a2"));  // replaces, with a new time
  auto listed = awaitSync(PerspectiveStore::loadAll("mapTune"));
  // A, re-saved at +2000 ms, leads B at +1000 ms.
  EXPECT_EQ(names(listed), QStringList({"A", "B"}));
  EXPECT_EQ(listed[0].json, "a2");

  // Renaming onto an existing name replaces it; the moved record keeps its time.
  nowMs += 5000;
  // The arguments are new name, then old name: B's record moves to A, replacing A's, and keeps B's
  // time 1700000001000 even though the clock has advanced by 5000 ms.
  awaitSync(PerspectiveStore::rename("mapTune", "A", "B"));
  listed = awaitSync(PerspectiveStore::loadAll("mapTune"));
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed[0], (NamedPerspective{"A", "b1", QDateTime::fromMSecsSinceEpoch(1'700'000'001'000)}));

  // Equal names touch nothing, not even the lock.
  ASSERT_TRUE(QFile::remove(storeFolder() + "/perspectives.lock"));
  const QByteArray before = readFile(storeFile());
  awaitSync(PerspectiveStore::rename("mapTune", "A", "A"));
  // The lock is not recreated, showing that a rename between equal names returns before locking.
  EXPECT_FALSE(QFile::exists(storeFolder() + "/perspectives.lock"));
  // Renaming or deleting what is not there still writes the file back.
  writeFile(storeFile(), R"({"mapTune::A": {"category": "mapTune", "json": "x", "savedAt": 5}})");
  // Renaming the absent "missing" to "C" changes no record, yet the file is rewritten with the
  // version wrapper.
  awaitSync(PerspectiveStore::rename("mapTune", "C", "missing"));
  EXPECT_EQ(Json::parse(readFile(storeFile())).dump(),
            R"({"version":1,"records":{"mapTune::A":{"category":"mapTune","json":"x","savedAt":5}}})");
  writeFile(storeFile(), before);
  awaitSync(PerspectiveStore::remove("mapTune", "nothing"));
  // Removing an absent name writes back identical bytes.
  EXPECT_EQ(readFile(storeFile()), before);
  awaitSync(PerspectiveStore::remove("mapTune", "A"));
  EXPECT_TRUE(awaitSync(PerspectiveStore::loadAll("mapTune")).isEmpty());
}

TEST_F(PerspectiveStoreTest, KeysAreCutAtTheFirstSeparator) {
  // Only the first "::" separates the category, so the name keeps its later separators.
  awaitSync(PerspectiveStore::save("canDumpSignals", "a::b::c", "x"));
  EXPECT_EQ(awaitSync(PerspectiveStore::getNames("canDumpSignals")), QStringList({"a::b::c"}));

  const Json records = Json::parse(R"({
    "plain": {"json": "1", "savedAt": 3},
    "::lead": {"json": "2", "savedAt": 2},
    "x::": {"json": "3", "savedAt": 1},
    "__internal::y": {"json": "4"},
    "__last_state__::Default": {"json": "5"}
  })");
  // Keys with no separator or an empty category, here "plain" and "::lead", are listed under
  // Default by their whole key, newest first (3 before 2); "x::" gives an empty name, and
  // categories starting with two underscores are never listed, not even when asked for by name.
  EXPECT_EQ(names(PerspectiveStore::listRecords(records, "Default")), QStringList({"plain", "::lead"}));
  EXPECT_EQ(names(PerspectiveStore::listRecords(records, "x")), QStringList({""}));
  EXPECT_TRUE(PerspectiveStore::listRecords(records, "__internal").isEmpty());
}

TEST_F(PerspectiveStoreTest, ReadingToleratesOddRecordsAndRefusesWrongTypes) {
  // Records straight at the top level, without the wrapper.
  writeFile(storeFile(), R"({
    "dashboard::NoJson": {"savedAt": 7},
    "dashboard::NoTime": {"json": "t", "category": null},
    "dashboard::Number": 42,
    "version": 3
  })");
  // Without a wrapper the top level is read as the records; the non-object 42 is skipped, and a
  // record without the "dashboard" prefix such as "version" is not listed here.
  const auto listed = awaitSync(PerspectiveStore::loadAll("dashboard"));
  ASSERT_EQ(listed.size(), 2);
  // A missing json reads as an empty string, a missing savedAt as 0 and a null category is
  // accepted; ordering is newest first, 7 before 0.
  EXPECT_EQ(listed[0], (NamedPerspective{"NoJson", "", QDateTime::fromMSecsSinceEpoch(7)}));
  EXPECT_EQ(listed[1], (NamedPerspective{"NoTime", "t", QDateTime::fromMSecsSinceEpoch(0)}));

  // The next write adds the wrapper and keeps what it does not understand.
  awaitSync(PerspectiveStore::save("dashboard", "New", "n"));
  const Json written = Json::parse(readFile(storeFile()));
  // The rewrite wraps the records and keeps entries it cannot use, including the old top-level
  // "version" 3, now inside "records".
  EXPECT_EQ(written["version"], 1);
  EXPECT_EQ(written["records"]["dashboard::Number"], 42);
  EXPECT_EQ(written["records"]["version"], 3);

  // Values that are present but of the wrong type throw: json must be a string, savedAt an integer
  // (both 1.5 and "1" fail) and category a string.
  for (const char* wrong : {R"({"json": 5})", R"({"savedAt": 1.5})", R"({"savedAt": "1"})", R"({"category": 1})"}) {
    const Json records{{"dashboard::Bad", Json::parse(wrong)}};
    EXPECT_THROW(PerspectiveStore::listRecords(records, "dashboard"), StorageError) << wrong;
    EXPECT_TRUE(PerspectiveStore::listRecords(records, "other").isEmpty()) << "only listed records are checked";
  }

  for (const QByteArray& text : {QByteArray(""), QByteArray(" \n\t"), QByteArray("[1]"), QByteArray("\"x\"")}) {
    // Empty or whitespace-only text and a non-object top level all parse as no records rather than
    // an error.
    EXPECT_TRUE(PerspectiveStore::parseRecords(text).empty()) << text.toStdString();
  }
  EXPECT_TRUE(PerspectiveStore::parseRecords(R"({"records": []})").contains("records"))
      << "records that are not an object: the top level is taken whole";
  // Deeply nested input is refused with StorageError instead of being parsed.
  EXPECT_THROW(PerspectiveStore::parseRecords(QByteArray(1000, '[')), StorageError);
}

TEST_F(PerspectiveStoreTest, ABrokenFileFailsEveryStepAndIsNeverOverwritten) {
  // An unclosed object, which every step must refuse rather than treat as empty.
  writeFile(storeFile(), "{\"records\": {");
  EXPECT_THROW(awaitSync(PerspectiveStore::loadAll("dashboard")), StorageError);
  EXPECT_THROW(awaitSync(PerspectiveStore::save("dashboard", "A", "a")), StorageError);
  EXPECT_THROW(awaitSync(PerspectiveStore::getLastStateJson("dashboard")), StorageError);
  EXPECT_EQ(readFile(storeFile()), "{\"records\": {");
  // A failed step does not hold up the next one.
  writeFile(storeFile(), "");
  awaitSync(PerspectiveStore::save("dashboard", "A", "a"));
  EXPECT_EQ(awaitSync(PerspectiveStore::getNames("dashboard")), QStringList({"A"}));
}

TEST_F(PerspectiveStoreTest, AFailedReplacementLeavesTheEarlierFileWhole) {
  awaitSync(PerspectiveStore::save("dashboard", "Kept", "k"));
  const QByteArray before = readFile(storeFile());
  // Something in the way of the temporary file makes the write fail before the rename.
  const QString temp = storeFile() + ".tmp." + QString::number(platform::processId());
  ASSERT_TRUE(QDir().mkpath(temp));
  EXPECT_THROW(awaitSync(PerspectiveStore::save("dashboard", "Lost", "l")), StorageError);
  EXPECT_EQ(readFile(storeFile()), before);
  ASSERT_TRUE(QDir(temp).removeRecursively());
  nowMs += 1000;
  awaitSync(PerspectiveStore::save("dashboard", "Next", "n"));
  // Kept survives the failed save, and Next, saved later, lists first.
  EXPECT_EQ(awaitSync(PerspectiveStore::getNames("dashboard")), QStringList({"Next", "Kept"}));
}

TEST_F(PerspectiveStoreTest, ASaveFailsWhileAnotherProcessHoldsTheLock) {
  awaitSync(PerspectiveStore::save("dashboard", "Before", "b"));
  const QByteArray before = readFile(storeFile());

  QProcess holder;
  QSignalSpy ready(&holder, &QProcess::readyReadStandardOutput);
  // The helper program locks the given file and prints "locked" once it holds the lock; it keeps
  // it until its stdin is closed below.
  holder.start(OSKRO_FILE_LOCK_HOLDER, {storeFolder() + "/perspectives.lock"});
  ASSERT_TRUE(ready.wait(10000)) << holder.errorString().toStdString();
  ASSERT_EQ(holder.readAllStandardOutput(), "locked\n");

  try {
    awaitSync(PerspectiveStore::save("dashboard", "During", "d"));
    ADD_FAILURE() << "the save went through a held lock";
  } catch (const PerspectiveStoreBusy& e) {
    // A held lock raises PerspectiveStoreBusy with a message for the user rather than a plain
    // StorageError.
    EXPECT_TRUE(e.message().startsWith("Perspectives are in use by another running Zelvo Oskro.")) << e.what();
  }
  EXPECT_THROW(awaitSync(PerspectiveStore::loadAll("dashboard")), PerspectiveStoreBusy);
  EXPECT_EQ(readFile(storeFile()), before);

  QSignalSpy finished(&holder, &QProcess::finished);
  holder.closeWriteChannel();
  ASSERT_TRUE(finished.wait(10000));
  EXPECT_EQ(holder.exitCode(), 0);
  // Once the holder has exited and released the lock, the same save goes through.
  awaitSync(PerspectiveStore::save("dashboard", "During", "d"));
  EXPECT_EQ(awaitSync(PerspectiveStore::getNames("dashboard")).size(), 2);
}

TEST_F(PerspectiveStoreTest, StepsRunInCallOrder) {
  std::vector<QCoro::Task<>> steps;
  // All the tasks are created before any is awaited; the store runs them in creation order, so the
  // remove and the rename see every save.
  for (int i = 0; i < 5; ++i) steps.push_back(PerspectiveStore::save("datalogger", QString::number(i), "x"));
  steps.push_back(PerspectiveStore::remove("datalogger", "2"));
  steps.push_back(PerspectiveStore::rename("datalogger", "renamed", "4"));
  for (auto& step : steps) awaitSync(std::move(step));
  // Five saves, one remove and one rename leave four records; all share one clock value, so the
  // list keeps file order, with "renamed" where "4" was.
  EXPECT_EQ(Json::parse(readFile(storeFile()))["records"].size(), 4u);
  EXPECT_EQ(names(PerspectiveStore::listRecords(Json::parse(readFile(storeFile()))["records"], "datalogger")),
            QStringList({"0", "1", "3", "renamed"}));
}

// The records of the older places are merged in once; what the user deletes afterwards
// stays deleted at later launches.
TEST_F(PerspectiveStoreTest, OlderPlacesAreMergedOnceAndDeletionsStay) {
  // The current store: Same and Older, both saved at time 100.
  writeFile(storeFile(), QByteArray::fromStdString(Json{{"version", 1},
                                                        {"records",
                                                         {{"dashboard::Same", record("dashboard", "store", 100)},
                                                          {"dashboard::Older", record("dashboard", "store", 100)}}}}
                                                       .dump()));
  // The older file: Same at an equal time, Older later at 200, and FromFile, which the store
  // lacks.
  writeFile(supportFolder("perspectives") + "/perspectives.json",
            QByteArray::fromStdString(Json{{"records",
                                            {{"dashboard::Same", record("dashboard", "file", 100)},
                                             {"dashboard::Older", record("dashboard", "file", 200)},
                                             {"dashboard::FromFile", record("dashboard", "file", 50)}}}}
                                          .dump()));
  // One hour before now; the box written at t0 + 60 s is therefore the newer one.
  const QDateTime t0 = QDateTime::currentDateTime().addSecs(-3600);
  // Two boxes: the newer one, in a temporary instance folder, wins.
  writeOlderBox(supportFolder("hive_perspectives"), Json{{"dashboard::OldBox", record("dashboard", "b", 1)}}, t0);
  // The newer box sits in an instance folder of another process id, which the merge still reads.
  writeOlderBox(tempFolder() + "/zelvo_oskro_4242/hive_perspectives",
                Json{{"dashboard::NewBox", record("dashboard", "box", 10)},
                     {"dashboard::FromFile", record("dashboard", "box", 60)},
                     {"not a record", "text"}},
                t0.addSecs(60));

  awaitSync(PerspectiveStore::init());
  auto listed = awaitSync(PerspectiveStore::loadAll("dashboard"));
  // Newest first: Older (200), Same (100), FromFile (60 from the box), NewBox (10); OldBox is
  // absent because only the newer box is merged.
  EXPECT_EQ(names(listed), QStringList({"Older", "Same", "FromFile", "NewBox"}));
  EXPECT_EQ(listed[0].json, "file") << "a later older record replaces the stored one";
  EXPECT_EQ(listed[1].json, "store") << "an equal time keeps the stored one";
  EXPECT_EQ(listed[2].json, "box") << "the box replaces the older file under the same key";
  const Json written = Json::parse(readFile(storeFile()))["records"];
  // The merge marker in the records keeps later launches from merging again.
  EXPECT_TRUE(written.contains(PerspectiveStore::mergeDoneKey().toStdString()));
  // Box entries that are not objects are dropped in the merge, unlike in the store file itself,
  // where they are kept.
  EXPECT_FALSE(written.contains("not a record"));
  // The box is copied into a per-process scratch folder under temp before it is read.
  EXPECT_TRUE(QDir(tempFolder() + "/zelvo_perspective_migrate_" +
                   QString::number(platform::processId()))
                  .exists("dock_perspectives_v1.json"))
      << "the box is read from a scratch copy";

  awaitSync(PerspectiveStore::remove("dashboard", "FromFile"));
  awaitSync(PerspectiveStore::remove("dashboard", "Older"));
  relaunch();
  // After the relaunch the deleted records do not come back from the older places.
  EXPECT_EQ(awaitSync(PerspectiveStore::getNames("dashboard")), QStringList({"Same", "NewBox"}));
}

TEST_F(PerspectiveStoreTest, MergeReadsOnlyThisUsersOwnPlacesAndSwallowsUnreadableContent) {
  // An unparseable older file, which the merge must skip without failing.
  writeFile(supportFolder("perspectives") + "/perspectives.json", "{ not json");
  const QDateTime t0 = QDateTime::currentDateTime().addSecs(-3600);
  writeOlderBox(supportFolder("hive_perspectives"), Json{{"dashboard::Own", record("dashboard", "own", 1)}}, t0);
  // Newer boxes in a folder of another user and behind a link are never read.
  const QString foreign = tempFolder() + "/zelvo_oskro_777";
  writeOlderBox(foreign + "/hive_perspectives", Json{{"dashboard::Foreign", record("dashboard", "x", 1)}},
                t0.addSecs(60));
  const QByteArray foreignPath = QFile::encodeName(foreign);
  // Hands the folder to another owner; the merge must skip instance folders this user does not
  // own, even when their box is newer.
  ASSERT_EQ(::chown(foreignPath.constData(), 65534, 65534), 0);
  const QString linked = dir.filePath("elsewhere");
  writeOlderBox(linked + "/hive_perspectives", Json{{"dashboard::Linked", record("dashboard", "x", 1)}},
                t0.addSecs(120));
  // A symbolic link named like an instance folder, holding the newest box of all.
  ASSERT_TRUE(QFile::link(linked, tempFolder() + "/zelvo_oskro_888"));

  awaitSync(PerspectiveStore::init());
  // Only the own box is merged; the broken older file adds nothing.
  EXPECT_EQ(awaitSync(PerspectiveStore::getNames("dashboard")), QStringList({"Own"}));

  // A damaged box is skipped like the damaged file: nothing merged, nothing failed.
  relaunch();
  // An empty store file with no merge marker, so the next init merges again.
  writeFile(storeFile(), "");
  writeFile(supportFolder("hive_perspectives") + "/dock_perspectives_v1.json", "[broken");
  awaitSync(PerspectiveStore::init());
  EXPECT_TRUE(awaitSync(PerspectiveStore::getNames("dashboard")).isEmpty());
}

TEST_F(PerspectiveStoreTest, TheOwnOlderBoxIsReadAlsoWhenNoTemporaryFolderExistsYet) {
  writeOlderBox(supportFolder("hive_perspectives"), Json{{"datalogger::Own", record("datalogger", "own", 1)}},
                QDateTime::currentDateTime());
  // With no temp folder at all, the search for instance folders must not stop the support box from
  // being read.
  ASSERT_FALSE(QFileInfo::exists(tempFolder()));
  awaitSync(PerspectiveStore::init());
  EXPECT_EQ(awaitSync(PerspectiveStore::getNames("datalogger")), QStringList({"Own"}));
}

TEST_F(PerspectiveStoreTest, AnOlderFolderThatCannotBeCreatedFailsTheStartUntilItCan) {
  // init has to create this older folder and fails with StorageError while a file occupies its
  // path.
  writeFile(supportFolder("hive_perspectives"), "a file in the way");
  EXPECT_THROW(awaitSync(PerspectiveStore::init()), StorageError);
  // Since init failed, the save runs it again and fails the same way.
  EXPECT_THROW(awaitSync(PerspectiveStore::save("dashboard", "A", "a")), StorageError) << "each step tries again";
  ASSERT_TRUE(QFile::remove(supportFolder("hive_perspectives")));
  // With the file removed, the retried init succeeds and the save goes through.
  awaitSync(PerspectiveStore::save("dashboard", "A", "a"));
  EXPECT_EQ(awaitSync(PerspectiveStore::getNames("dashboard")), QStringList({"A"}));
}

}  // namespace
}  // namespace oskro
