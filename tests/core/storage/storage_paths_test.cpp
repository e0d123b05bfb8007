/*
 * Tests the storage path functions under a temporary root: the folder layout, turning serial
 * numbers into folder and file names, naming config backups and the size rule for keeping them,
 * error handling, and the permissions of the per-process instance folder. The fixture roots the
 * standard folders in a fresh directory, clears the device serial source and pins the wall clock,
 * so each expected path and backup name is fixed. Per-unit paths come from an explicit serial when
 * one is non-empty; otherwise they come from the registered serial source, and otherwise they fall
 * directly under the documents folder. Every getter creates its folder on first use and throws
 * StorageError when it cannot.
 */
#include "core/storage/storage_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <iostream>

#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/storage/storage_error.h"

using namespace oskro;

namespace {

class StoragePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root_.path()));
    setDeviceSerialSource(nullptr);
    // Backup names carry the time only to the second, so the milliseconds of this fixed clock
    // never appear in them.
    timing::setWallClock([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 456)); });
  }
  void TearDown() override {
    platform::setStandardFolders(nullptr);
    setDeviceSerialSource(nullptr);
    timing::setWallClock(nullptr);
  }
  // Registers a serial source returning the given text, which stands for a connected unit.
  void connectUnit(const QString& serial) {
    setDeviceSerialSource([serial] { return std::optional<QString>(serial); });
  }
  // Expected path under the documents folder, with an optional relative part.
  QString docs(const QString& rel = {}) const {
    return root_.path() + "/documents/Tarnwick" + (rel.isEmpty() ? QString() : "/" + rel);
  }
  // Walks all entries recursively, hidden ones included, as root-relative paths; sorting makes the
  // comparison independent of iteration order.
  QStringList tree() const {
    QStringList out;
    QDirIterator it(root_.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root_.path()).relativeFilePath(it.next());
    out.sort();
    return out;
  }
  static QByteArray bytes(int n, char fill = 'c') { return QByteArray(n, fill); }

  QTemporaryDir root_;
};

}  // namespace

TEST_F(StoragePaths, EveryFolderIsBuiltAndCreatedOnFirstUse) {
  connectUnit("ZOZ 0012");
  // Named support folders and the per-unit documents folders live under different roots of the
  // standard folders.
  EXPECT_EQ(getPersistentStoragePath("hive_boot"), root_.path() + "/support/Zelvo Oskro/hive_boot");
  EXPECT_EQ(getPersistentStoragePath("hive_settings"), root_.path() + "/support/Zelvo Oskro/hive_settings");
  EXPECT_EQ(getZelvoDocumentsDir(), docs("ZOZ 0012"));
  EXPECT_EQ(getDeviceLogPath(), docs("ZOZ 0012/logs"));
  EXPECT_EQ(getDeviceAlertsPath("ZOZ 0012"), docs("ZOZ 0012/alerts"));
  EXPECT_EQ(getConfigBackupPath("ZOZ 0012"), docs("ZOZ 0012/configBackup"));
  EXPECT_EQ(getDeviceBackupPath(), docs("ZOZ 0012/deviceBackup"));
  EXPECT_EQ(getCandumpPath(), docs("ZOZ 0012/candump"));
  // The process id in the folder name gives each running process its own instance folder.
  EXPECT_EQ(getInstanceStoragePath(),
            root_.path() + "/temp/zelvo_oskro_" + QString::number(platform::processId()) + "/sqlite");
  // A serial number given explicitly wins over the connected unit's.
  EXPECT_EQ(getDeviceAlertsPath("DAV-3"), docs("DAV-3/alerts"));

  const QString pid = QString::number(platform::processId());
  // Listing every parent too proves the getters create whole chains of folders and nothing beyond
  // the folders asked for.
  const QStringList expected = {
      "documents", "documents/Tarnwick", "documents/Tarnwick/DAV-3", "documents/Tarnwick/DAV-3/alerts",
      "documents/Tarnwick/ZOZ 0012", "documents/Tarnwick/ZOZ 0012/alerts",
      "documents/Tarnwick/ZOZ 0012/candump", "documents/Tarnwick/ZOZ 0012/configBackup",
      "documents/Tarnwick/ZOZ 0012/deviceBackup", "documents/Tarnwick/ZOZ 0012/logs", "support",
      "support/Zelvo Oskro", "support/Zelvo Oskro/hive_boot", "support/Zelvo Oskro/hive_settings", "temp",
      "temp/zelvo_oskro_" + pid, "temp/zelvo_oskro_" + pid + "/sqlite"};
  EXPECT_EQ(tree(), expected);
  // The printed tree only aids reading the test output; it asserts nothing.
  for (const auto& entry : tree()) std::cout << "  " << entry.toStdString() << "\n";

  // Calling again finds the folders and deletes nothing.
  QFile keep(docs("ZOZ 0012/logs/keep.log"));
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.close();
  // A repeated call must find the existing folder and keep the file placed in it.
  getDeviceLogPath();
  EXPECT_TRUE(keep.exists());
}

TEST_F(StoragePaths, WithoutAUnitThePerUnitFoldersLieUnderTarnwick) {
  EXPECT_EQ(getZelvoDocumentsDir(), docs());
  // An empty explicit serial is treated the same as passing none.
  EXPECT_EQ(getZelvoDocumentsDir(""), docs());  // empty counts as none
  EXPECT_EQ(getDeviceLogPath(), docs("logs"));
  EXPECT_EQ(getConfigBackupPath(""), docs("configBackup"));
  EXPECT_EQ(getCandumpPath(), docs("candump"));
  // A registered data source whose port has no serial number counts as none too.
  connectUnit("");
  EXPECT_EQ(getDeviceBackupPath(), docs("deviceBackup"));
  // An empty serial given explicitly falls back to the connected unit.
  connectUnit("ZOZ7");
  EXPECT_EQ(getDeviceAlertsPath(""), docs("ZOZ7/alerts"));
}

TEST_F(StoragePaths, SerialNumbersCannotLeaveTheDocumentsFolder) {
  // Path separators, the drive colon, reserved characters and control characters, DEL included,
  // each become "_". A name made only of dots has every dot replaced, and in "../../etc" the dots
  // may stay because no slash remains. Non-ASCII letters are kept.
  const std::vector<std::pair<QString, QString>> cases = {
      {"ZOZ 7", "ZOZ 7"},  // ordinary serial numbers stay unchanged
      {"ZOZ_0012-a.b", "ZOZ_0012-a.b"},
      {"..", "__"},
      {".", "_"},
      {"../../etc", ".._.._etc"},
      {"a/b\\c", "a_b_c"},
      {"C:evil", "C_evil"},
      {"x<>\"|?*y", "x______y"},
      {QString("tab\there\nnl") + QChar(0x7F), "tab_here_nl_"},
      {QString::fromUtf8("ZÖZ 7"), QString::fromUtf8("ZÖZ 7")},
  };
  for (const auto& [serial, folder] : cases) {
    EXPECT_EQ(safeFolderName(serial), folder) << serial.toStdString();
    const QString path = getConfigBackupPath(serial);
    EXPECT_EQ(path, docs(folder + "/configBackup")) << serial.toStdString();
    // Canonical paths resolve any ".." left in the result, so this checks that the folder ends up
    // strictly inside the documents folder.
    EXPECT_TRUE(QFileInfo(path).canonicalFilePath().startsWith(QFileInfo(docs()).canonicalFilePath() + "/"));
  }
}

TEST_F(StoragePaths, SafeFilePart) {
  // Control and reserved characters become "_" first, and then each run of blanks collapses to a
  // single "_". For example, " ZOZ\t 7 " becomes " ZOZ_ 7 " and then "_ZOZ__7_". Empty input gives
  // "device", and dots are kept.
  const std::vector<std::pair<QString, QString>> cases = {
      {"ZOZ 0012", "ZOZ_0012"},
      {"ZOZ   0012", "ZOZ_0012"},
      {" ZOZ\t 7 ", "_ZOZ__7_"},  // the tab is a control character first, then the blanks a run
      {"a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j"},
      {QString("x") + QChar(0) + QChar(0x1F) + "y", "x__y"},
      {"", "device"},
      {"???", "___"},
      {"   ", "_"},
      {"..", ".."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(_safeFilePart(in), out) << in.toStdString();
}

TEST_F(StoragePaths, ConfigBackupNamingAndSizeRule) {
  connectUnit("ZOZ 0012");
  const QString folder = docs("ZOZ 0012/configBackup");
  // At 15 bytes nothing is written, not even the folder; 16 bytes is the first size that is kept.
  saveDownloadedConfigBackup(bytes(15));
  EXPECT_FALSE(QFileInfo::exists(folder));  // nothing at all for 15 bytes
  saveDownloadedConfigBackup(bytes(16, 'a'));
  // The name is the file-part of the serial, then the clock to the second as date-time digits,
  // then ".conf".
  const QString file = folder + "/ZOZ_0012-20240305-070809.conf";
  ASSERT_TRUE(QFileInfo::exists(file));
  // A second download in the same second replaces the copy.
  saveDownloadedConfigBackup(bytes(20, 'b'));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"ZOZ_0012-20240305-070809.conf"});
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes(20, 'b'));
}

TEST_F(StoragePaths, ConfigBackupWithoutUsableSerialNumber) {
  const struct {
    std::optional<QString> serial;  // nothing: no data source registered
    QString folder;
    QString file;
  } cases[] = {
      {std::nullopt, "configBackup", "device-20240305-070809.conf"},
      {QString(""), "configBackup", "device-20240305-070809.conf"},
      {QString("? *"), "_ _/configBackup", "___-20240305-070809.conf"},
      {QString("../x"), ".._x/configBackup", ".._x-20240305-070809.conf"},
  };
  for (const auto& c : cases) {
    // Each case replaces the source, and a missing serial clears it so no earlier case's unit
    // carries over.
    if (c.serial) connectUnit(*c.serial);
    else setDeviceSerialSource(nullptr);
    saveDownloadedConfigBackup(bytes(32));
    EXPECT_TRUE(QFileInfo::exists(docs(c.folder + "/" + c.file))) << c.folder.toStdString();
  }
}

TEST_F(StoragePaths, FailuresOfFoldersThrowButTheBackupSwallowsThem) {
  // The documents folder is a file: nothing can be created below it.
  QDir().mkpath(root_.path() + "/documents");
  // A plain file where the documents folder should be makes creating anything below it fail.
  QFile blocker(docs());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_THROW(getDeviceLogPath(), StorageError);
  try {
    getZelvoDocumentsDir("ZOZ1");
  } catch (const StorageError& e) {
    EXPECT_TRUE(e.message().contains("Cannot create folder")) << e.what();
  }
  connectUnit("ZOZ1");
  // The backup catches folder errors itself, so a failed download copy never reaches the caller.
  EXPECT_NO_THROW(saveDownloadedConfigBackup(bytes(64)));
  // A failing serial-number source is swallowed as well.
  setDeviceSerialSource([]() -> std::optional<QString> { throw std::runtime_error("port gone"); });
  EXPECT_NO_THROW(saveDownloadedConfigBackup(bytes(64)));
}

TEST_F(StoragePaths, InstanceFolderIsPrivateToThisUser) {
  const QString instance = root_.path() + "/temp/zelvo_oskro_" + QString::number(platform::processId());
  // lstat reports a symlink itself rather than its target; the mask keeps only permission and
  // special bits.
  auto mode = [](const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
  };
  EXPECT_EQ(getInstanceStoragePath(), instance + "/sqlite");
  EXPECT_EQ(mode(instance), 0700u);
  EXPECT_EQ(mode(instance + "/sqlite"), 0700u);

  // Found open to others: narrowed to this user.
  ASSERT_EQ(::chmod(QFile::encodeName(instance).constData(), 0777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(instance + "/sqlite").constData(), 0775), 0);
  getInstanceStoragePath();
  EXPECT_EQ(mode(instance), 0700u);
  EXPECT_EQ(mode(instance + "/sqlite"), 0700u);

  // Something else planted in its place is refused, not followed.
  QDir(instance).removeRecursively();
  QDir().mkpath(root_.path() + "/elsewhere");
  // A symlink or a plain file where the instance folder belongs makes the getter throw rather than
  // use it.
  ASSERT_TRUE(QFile::link(root_.path() + "/elsewhere", instance));
  EXPECT_THROW(getInstanceStoragePath(), StorageError);
  QFile::remove(instance);
  QFile plain(instance);
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  EXPECT_THROW(getInstanceStoragePath(), StorageError);
  // Nothing is created inside the symlink's target, so the link was not followed.
  EXPECT_FALSE(QFileInfo::exists(root_.path() + "/elsewhere/sqlite"));
}
