/*
 * Tests KvStore, a process-wide registry of named boxes, each backed by a JSON object file in a
 * root folder or in a given folder, and KvBox, which keeps its keys in insertion order and writes
 * its file on each put or remove. Changes are announced later on the event loop, both through the
 * box's changed signal and through per-key watches. The fixture roots the store in a temporary
 * folder, and reset() drops all store state after each test. The tests cover reopening, watches, a
 * failed write that must leave memory and file untouched, and refusal of bad names, damaged files,
 * closed boxes and a missing root.
 */
#include "core/storage/kv_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/storage/storage_error.h"

namespace oskro {
namespace {

// A missing or unreadable file reads as an empty array.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class KvStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The root folder is not created here; the tests expect the store to create it when it first
    // writes.
    KvStore::setRoot(dir.filePath("root"));
  }
  void TearDown() override { KvStore::reset(); }

  QTemporaryDir dir;
};

TEST_F(KvStoreTest, ValuesSurviveClosingAndReopeningInInsertionOrder) {
  KvBox* box = KvStore::openBox("settings_v1");
  EXPECT_TRUE(KvStore::isBoxOpen("settings_v1"));
  EXPECT_EQ(KvStore::openBox("settings_v1"), box) << "opening an open box gives the same box";
  box->put("zeta", 1);
  box->put("alpha", KvValue{{"b", true}, {"a", "text"}});
  box->put("mid", "x");
  box->put("zeta", 2);  // replacing keeps the position
  EXPECT_EQ(box->keys(), QStringList({"zeta", "alpha", "mid"}));
  EXPECT_EQ(box->filePath(), QDir(dir.filePath("root")).filePath("settings_v1.json"));

  KvStore::closeBox("settings_v1");
  EXPECT_FALSE(KvStore::isBoxOpen("settings_v1"));
  box = KvStore::openBox("settings_v1");
  EXPECT_EQ(box->keys(), QStringList({"zeta", "alpha", "mid"}));
  EXPECT_EQ(box->get("zeta"), KvValue(2));
  // The nested object dumps with b before a, so insertion order is kept inside values too, not
  // only among top-level keys.
  EXPECT_EQ(box->get("alpha")->dump(), R"({"b":true,"a":"text"})");
  EXPECT_FALSE(box->get("missing").has_value());

  box->remove("alpha");
  KvStore::closeBox("settings_v1");
  EXPECT_EQ(KvStore::openBox("settings_v1")->keys(), QStringList({"zeta", "mid"}));
}

TEST_F(KvStoreTest, OpensABoxInAGivenFolderBesideTheRoot) {
  const QString other = dir.filePath("elsewhere/deep");
  KvBox* box = KvStore::openBox("boot_v1", other);
  box->put("k", 1);
  EXPECT_TRUE(QFile::exists(other + "/boot_v1.json"));
  EXPECT_FALSE(QFile::exists(dir.filePath("root/boot_v1.json")));
  // Box names are unique across folders: opening the same name in the root throws while the box in
  // the other folder is open.
  EXPECT_THROW(KvStore::openBox("boot_v1"), StorageError) << "same name, other folder";

  // Re-rooting leaves boxes already open where they are.
  KvStore::setRoot(dir.filePath("root2"));
  EXPECT_EQ(KvStore::openBox("boot_v1", other), box);
  // folder() reports the absolute path; only boxes opened after setRoot use the new root.
  EXPECT_EQ(KvStore::openBox("new_v1")->folder(), QDir(dir.filePath("root2")).absolutePath());
}

TEST_F(KvStoreTest, WatchDeliversOnlyItsKeyLaterOnTheEventLoop) {
  KvBox* box = KvStore::openBox("watched");
  auto watch = box->watch("a");
  QSignalSpy spy(watch.get(), &KvKeyWatch::changed);
  box->put("b", 1);
  box->put("a", KvValue{{"x", 1}});
  box->remove("a");
  box->remove("a");  // absent: nothing happens
  EXPECT_EQ(spy.count(), 0) << "events are delivered later, not inside put";
  // Exactly two events are expected: the put on "a" and the first remove. The put on "b" is for
  // another key, and the second remove changes nothing.
  ASSERT_TRUE(spy.wait(2000));
  while (spy.count() < 2) ASSERT_TRUE(spy.wait(2000));
  EXPECT_EQ(spy.at(0).at(0).value<KvEvent>(), (KvEvent{"a", KvValue{{"x", 1}}, false}));
  EXPECT_EQ(spy.at(1).at(0).value<KvEvent>(), (KvEvent{"a", std::nullopt, true}));
  // A further 50 ms with no signal confirms there is no third event.
  EXPECT_FALSE(spy.wait(50));

  watch.reset();  // cancelling: no delivery to a destroyed watch
  box->put("a", 2);
  QSignalSpy boxSpy(box, &KvBox::changed);
  // boxSpy is created after the put and still catches its event, since delivery happens later on
  // the event loop; the destroyed watch must not disturb that delivery.
  ASSERT_TRUE(boxSpy.wait(2000));
}

TEST_F(KvStoreTest, FailedWriteLeavesBoxAndFileAsTheyWere) {
  KvBox* box = KvStore::openBox("atomic");
  QSignalSpy spy(box, &KvBox::changed);
  box->put("kept", "old");
  ASSERT_TRUE(spy.wait(2000));
  const QByteArray before = readAll(box->filePath());
  // A folder where the temporary file would go makes the write fail.
  ASSERT_TRUE(QDir().mkpath(box->filePath() + ".tmp"));
  // Both replacing an existing key and adding a new one throw, so no write path skips the
  // temporary file.
  EXPECT_THROW(box->put("kept", "new"), StorageError);
  EXPECT_THROW(box->put("other", 1), StorageError);
  // The in-memory box still holds the old value and only the old key, matching the untouched file.
  EXPECT_EQ(box->get("kept"), KvValue("old"));
  EXPECT_EQ(box->keys(), QStringList({"kept"}));
  EXPECT_EQ(readAll(box->filePath()), before);
  EXPECT_FALSE(spy.wait(50)) << "no event for a failed write";

  ASSERT_TRUE(QDir(box->filePath() + ".tmp").removeRecursively());
  box->put("kept", "new");
  KvStore::closeBox("atomic");
  EXPECT_EQ(KvStore::openBox("atomic")->get("kept"), KvValue("new"));
  // The successful write renamed the temporary file into place, so only the box file remains in
  // the root.
  EXPECT_EQ(QDir(dir.filePath("root")).entryList(QDir::Files), QStringList({"atomic.json"}))
      << "no temporary file is left behind";
}

TEST_F(KvStoreTest, RefusesBadNamesDamagedFilesClosedBoxesAndAMissingRoot) {
  // Each name is empty, a dot name, contains a path separator of either kind, a control character
  // or a space.
  for (const QString name : {"", ".", "..", "../up", "a/b", "a\\b", "x\ny", "sp ace"}) {
    EXPECT_THROW(KvStore::openBox(name), StorageError) << name.toStdString();
  }
  const QString damaged = dir.filePath("root/damaged.json");
  // Unparseable text, an array and a bare string are all refused: only a JSON object is a valid
  // box file.
  for (const QByteArray& content : {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray("\"text\"")}) {
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    EXPECT_THROW(KvStore::openBox("damaged"), StorageError) << content.toStdString();
    EXPECT_EQ(readAll(damaged), content) << "a damaged file is never overwritten";
  }
  QFile blank(dir.filePath("root/blank.json"));
  ASSERT_TRUE(blank.open(QIODevice::WriteOnly));
  blank.write(" \n");
  blank.close();
  // A file holding only whitespace opens as an empty box rather than a damaged one.
  EXPECT_TRUE(KvStore::openBox("blank")->keys().isEmpty());

  KvBox* box = KvStore::openBox("closing");
  // The box object outlives closeBox, so the guarded handle stays valid; it reports closed and
  // refuses writes.
  QPointer<KvBox> handle(box);
  KvStore::closeBox("closing");
  EXPECT_FALSE(handle->isOpen());
  EXPECT_THROW(handle->put("k", 1), StorageError);

  KvStore::reset();
  // After reset no root is set, so even a valid name cannot be opened.
  EXPECT_THROW(KvStore::openBox("anything"), StorageError);
}

}  // namespace
}  // namespace oskro
