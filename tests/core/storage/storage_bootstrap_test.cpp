/*
 * Tests StorageBootstrap's start sequence and AppConfigStore's save, load and watch on top of it.
 * The fixture roots the standard folders in a temporary directory and resets every storage
 * singleton before and after each test, so static state from one test never reaches the next.
 * awaitSync blocks on an asynchronous result, and the tests rely on a failed operation surfacing
 * as a StorageError thrown from it. The tests cover the state before any start, several
 * overlapping initForDevice calls sharing one start, a failed start that every caller sees and the
 * next call retries, and the settings record's lifecycle.
 */
#include "core/storage/storage_bootstrap.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/storage/app_config_store.h"
#include "core/storage/kv_store.h"
#include "core/storage/perspective_store.h"
#include "core/storage/storage_error.h"
#include "core/platform/standard_folders.h"
#include "core/storage/storage_paths.h"
#include "support/await_sync.h"

namespace oskro {
namespace {

using test::awaitSync;

// Expected verbatim both from ensureReady and as the text of a watch's failed signal.
const char* const kNotStarted =
    "Storage not initialized yet. Call StorageBootstrap.initForDevice(...) after device connect.";

class StorageStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    reset();
  }
  // The teardown undoes the setup in reverse: stores are reset while the rooted folders are still
  // set, then the folders are cleared.
  void TearDown() override {
    reset();
    platform::setStandardFolders(nullptr);
  }
  // Also called mid-test to drop all in-memory state, so that the next start behaves like a fresh
  // launch reading from disk.
  static void reset() {
    StorageBootstrap::resetForTests();
    AppConfigStore::resetForTests();
    PerspectiveStore::resetForTests();
    KvStore::reset();
  }
  // Mirrors where getPersistentStoragePath puts named folders under the rooted support area.
  QString supportFolder(const QString& sub) const { return dir.filePath("support/Zelvo Oskro/" + sub); }

  QTemporaryDir dir;
};

TEST_F(StorageStartTest, BeforeTheStartSettingsFallBackAndReportNotStarted) {
  EXPECT_EQ(StorageBootstrap::phase(), StorageBootstrap::Phase::notStarted);
  try {
    awaitSync(StorageBootstrap::ensureReady());
    ADD_FAILURE() << "ensureReady passed before any start";
  } catch (const StorageError& e) {
    EXPECT_STREQ(e.what(), kNotStarted);
  }
  // Before a start, load falls back to default settings instead of throwing, while save does
  // throw.
  EXPECT_EQ(awaitSync(AppConfigStore::load()), AppConfig{});
  EXPECT_THROW(awaitSync(AppConfigStore::save(AppConfig{})), StorageError);
  auto watch = AppConfigStore::watch();
  QSignalSpy failed(watch.get(), &AppConfigWatch::failed);
  // The watch reports its failure through a signal after it is created, so the spy waits up to two
  // seconds for it.
  ASSERT_TRUE(failed.wait(2000));
  EXPECT_EQ(failed.at(0).at(0).toString(), kNotStarted);
}

TEST_F(StorageStartTest, OverlappingCallsShareOneStartRootedAtTheSettingsFolder) {
  // The shell roots the store at "hive_boot" first and opens its login box there.
  KvStore::setRoot(getPersistentStoragePath("hive_boot"));
  KvBox* auth = KvStore::openBox("auth_state_v1");

  // Both calls are made before either is awaited; startsBegun equal to 1 proves they joined one
  // start.
  auto first = StorageBootstrap::initForDevice();
  auto second = StorageBootstrap::initForDevice();
  awaitSync(std::move(first));
  awaitSync(std::move(second));
  EXPECT_EQ(StorageBootstrap::startsBegun(), 1);
  EXPECT_EQ(StorageBootstrap::phase(), StorageBootstrap::Phase::ready);
  awaitSync(StorageBootstrap::initForDevice());
  awaitSync(StorageBootstrap::ensureReady());
  EXPECT_EQ(StorageBootstrap::startsBegun(), 1) << "a later call starts nothing";

  // The start moves KvStore's root to hive_settings, while a box opened earlier keeps the folder
  // it was opened in.
  EXPECT_EQ(QDir(KvStore::root()), QDir(supportFolder("hive_settings")));
  ASSERT_TRUE(KvStore::isBoxOpen("dock_app_config_v1"));
  EXPECT_EQ(QDir(KvStore::box("dock_app_config_v1")->folder()), QDir(supportFolder("hive_settings")));
  EXPECT_EQ(KvStore::box("auth_state_v1"), auth) << "the login box stays open where it was opened";
  EXPECT_EQ(QDir(auth->folder()), QDir(supportFolder("hive_boot")));
}

TEST_F(StorageStartTest, AFailedStartIsReportedToEveryCallerAndRetriedByTheNext) {
  // The older layout folder cannot be created: the perspective store's start fails.
  QDir().mkpath(supportFolder(""));
  QFile blocker(supportFolder("hive_perspectives"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  EXPECT_THROW(awaitSync(StorageBootstrap::initForDevice()), StorageError);
  EXPECT_EQ(StorageBootstrap::startsBegun(), 1);
  // After a failure the phase returns to notStarted, so ensureReady reports the same message as
  // before any start.
  EXPECT_EQ(StorageBootstrap::phase(), StorageBootstrap::Phase::notStarted);
  try {
    awaitSync(StorageBootstrap::ensureReady());
    ADD_FAILURE() << "ensureReady passed after a failed start";
  } catch (const StorageError& e) {
    EXPECT_STREQ(e.what(), kNotStarted);
  }
  EXPECT_THROW(awaitSync(AppConfigStore::save(AppConfig{})), StorageError);
  // The count rising from 1 to 2 shows a failed start is not cached; each new call begins another.
  EXPECT_THROW(awaitSync(StorageBootstrap::initForDevice()), StorageError) << "each call tries again";
  EXPECT_EQ(StorageBootstrap::startsBegun(), 2);

  // With the blocker gone the third start succeeds, and both stores can then write.
  ASSERT_TRUE(QFile::remove(supportFolder("hive_perspectives")));
  awaitSync(StorageBootstrap::initForDevice());
  EXPECT_EQ(StorageBootstrap::startsBegun(), 3);
  EXPECT_EQ(StorageBootstrap::phase(), StorageBootstrap::Phase::ready);
  awaitSync(AppConfigStore::save(AppConfig{}));
  awaitSync(PerspectiveStore::save("dashboard", "A", "a"));
}

TEST_F(StorageStartTest, SettingsAreSavedLoadedAndWatched) {
  awaitSync(StorageBootstrap::initForDevice());
  EXPECT_EQ(awaitSync(AppConfigStore::load()), AppConfig{}) << "nothing stored yet";

  auto watch = AppConfigStore::watch();
  QSignalSpy changed(watch.get(), &AppConfigWatch::changed);
  // copyWith changes only the named fields and keeps every other field at its default.
  const AppConfig config = AppConfig{}.copyWith({.saveLogsToFile = true, .loggerRefreshRateHz = 60});
  awaitSync(AppConfigStore::save(config));
  awaitSync(AppConfigStore::save(config.copyWith({.themeModeIndex = 2})));
  while (changed.count() < 2) ASSERT_TRUE(changed.wait(2000));
  EXPECT_FALSE(changed.wait(50)) << "one event per save";
  const auto event = changed.at(0).at(0).value<KvEvent>();
  EXPECT_EQ(event.key, "app_config");
  ASSERT_TRUE(event.value.has_value());
  EXPECT_EQ(AppConfig::fromMap(*event.value), config);
  // The stored map carries a savedAt entry, yet fromMap of it still equals config, so savedAt does
  // not affect equality.
  EXPECT_TRUE(event.value->contains("savedAt"));
  EXPECT_EQ(awaitSync(AppConfigStore::load()), config.copyWith({.themeModeIndex = 2}));

  // Other keys of the box are not the record's events.
  KvStore::box("dock_app_config_v1")->put("other", 1);
  EXPECT_FALSE(changed.wait(50));

  // The whole record falls back when one stored value has the wrong type.
  auto stored = config.toMap();
  // A single field of the wrong type makes load return full defaults, not a record with only that
  // field reset.
  stored["themeModeIndex"] = "dark";
  KvStore::box("dock_app_config_v1")->put("app_config", stored);
  EXPECT_EQ(awaitSync(AppConfigStore::load()), AppConfig{});

  // The record is read back from the file at the next launch.
  awaitSync(AppConfigStore::save(config));
  // The reset drops cached state, so the load after the new start must read the record back from
  // the files under the temporary root.
  reset();
  awaitSync(StorageBootstrap::initForDevice());
  EXPECT_EQ(awaitSync(AppConfigStore::load()), config);
}

}  // namespace
}  // namespace oskro
