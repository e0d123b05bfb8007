/*
 * Drives the backup and restore screen against a simulated unit over a real serial data source. It
 * checks labels, buttons, info bar messages, the files written to the unit's backup folder and the
 * commands the unit receives. Each fixture test redirects the standard folders into a temporary
 * directory, registers the port's data source and repository in the locator, and opens the screen
 * through the configuration dialog; TearDown undoes those registrations. Timing is scaled for the
 * whole test, and the wall clock is pinned wherever file names or date groups depend on it. A
 * separate test covers the folder listing and date grouping across a daylight saving change, and a
 * parameterised suite saves screenshots in dark and light looks.
 */
#include "features/device_backup_restore/presentation/device_backup_restore_screen.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "components/controls/info_bar.h"
#include "support/info_bar_log.h"
#include "components/dialogs/content_dialog.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "core/storage/storage_paths.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/configuration/presentation/configuration_dialogs.h"
#include "link/serial_device_data_source.h"
#include "link/unit_operation_gate.h"
#include "support/app_test_support.h"
#include "support/screenshot.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::SimulatedUnit;
using test::waitUntil;
using Misbehaviour = SimulatedUnit::Misbehaviour;

// Segment number as the simulated unit addresses it in setSegment and segment.
std::uint32_t number(SegmentType s) { return static_cast<std::uint32_t>(segmentNumber(s)); }
// The image is built from a tag plus the segment's name, so the unit's own contents ("unit") and a
// planted file's contents ("file") differ for every segment and a restored segment can be told
// apart from an untouched one.
QByteArray image(SegmentType s, const QByteArray& tag = "unit") {
  return SimulatedUnit::segmentImage(tag + " " + segmentName(s).toUtf8());
}


using test::InfoBarLog;

// Members are destroyed in reverse order, so the timing scale declared first stays in force until
// every other member is gone.
class BackupRestoreScreenTest : public ::testing::Test {
 protected:
  // Order matters: the port is opened, the data source is built on it and starts listening, and
  // only then are the source and repository registered; every segment is then filled with its
  // "unit" image so backups have known contents.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    // The serial ZOZ7 here matches the serial source installed below and the folder backupFolder
    // expects.
    SerialPortInfo info{unit.portName(), "sim", 0x04D8, 0xE4C1, "ZOZ7", {}, "maker"};
    port = std::make_shared<test::IdentifiedPort>(unit.makePort(), info);
    ASSERT_TRUE(port->openReadWrite());
    source = std::make_shared<SerialDeviceDataSource>(port, unit.useCobs());
    source->resetConnectionState();
    test::runTask(source->startListening());
    locator().registerSingleton<SerialDeviceDataSource>(source);
    // As the link installs it for a connected port: the unit's folders carry its serial number.
    setDeviceSerialSource([] { return std::optional<QString>("ZOZ7"); });
    locator().registerSingleton<DeviceRepository>(std::make_shared<DeviceRepositoryImpl>(source));
    for (SegmentType s : allSegmentTypes()) unit.setSegment(number(s), image(s));
    test::installAppLook();
    window.resize(1000, 760);
    window.show();
  }
  void TearDown() override {
    // Dialogs still parented to the window are deleted before the locator entries and the data
    // source are removed.
    for (auto* dialog : window.findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) delete dialog;
    locator().unregister<DeviceRepository>();
    locator().unregister<SerialDeviceDataSource>();
    // The data source is disposed before the serial source, folders, clock and theme are reset.
    test::runTask(source->dispose());
    setDeviceSerialSource(nullptr);
    platform::setStandardFolders(nullptr);
    timing::setWallClock(nullptr);
    appTheme().applyDefaults();
  }

  // Polls until a visible ContentDialog with that object name exists. It returns the last visible
  // match in child order, or nullptr if waitUntil gives up.
  ContentDialog* dialog(const QString& name) {
    ContentDialog* found = nullptr;
    waitUntil([&] {
      for (auto* d : window.findChildren<ContentDialog*>(name))
        if (d->isVisible()) found = d;
      return found != nullptr;
    });
    return found;
  }
  // Opens the configuration screens' dialog with the screen in it.
  DeviceBackupRestoreScreen* openScreen() {
    // The dialog's task is kept in host for the fixture's lifetime.
    host = dialogFoBackupRestoreDevice(ConfigurationInitial{}, &window, &configCubit);
    auto* d = dialog("backupRestoreDialog");
    return d ? d->findChild<DeviceBackupRestoreScreen*>() : nullptr;
  }
  static QPushButton* button(QWidget* w, const QString& name) { return w->findChild<QPushButton*>(name); }
  // Returns an empty string when no label of that name is visible, so a missing label fails the
  // comparison instead of dereferencing null.
  static QString text(QWidget* w, const QString& name) {
    // The label of the visible tab.
    for (auto* l : w->findChildren<QLabel*>(name))
      if (l->isVisible()) return l->text();
    return {};
  }
  // Like text and check, this keeps only the visible widgets, so a hidden tab's rows are not
  // checked.
  static std::vector<SegmentRow*> visibleRows(QWidget* w) {
    std::vector<SegmentRow*> rows;
    for (auto* r : w->findChildren<SegmentRow*>())
      if (r->isVisible()) rows.push_back(r);
    return rows;
  }
  // Check boxes are looked up by "segmentCheck_" plus the segment name; the first visible one is
  // returned, or nullptr.
  static QCheckBox* check(QWidget* w, SegmentType s) {
    for (auto* c : w->findChildren<QCheckBox*>("segmentCheck_" + segmentName(s)))
      if (c->isVisible()) return c;
    return nullptr;
  }
  // The path is built from the temporary root, the serial ZOZ7 and deviceBackup; saved and planted
  // files are expected here.
  QString backupFolder() const { return dir.filePath("documents/Tarnwick/ZOZ7/deviceBackup"); }
  // Each received command adds the bool result of the comparison, 0 or 1, so n counts the commands
  // of that request case.
  int count(cmd::Command::ReqCase kind) const {
    int n = 0;
    for (const auto& c : unit.commands()) n += c.req_case() == kind;
    return n;
  }
  // A backup file in the unit's backup folder with that modification time.
  QString plantBackup(const QString& name, const QDateTime& modified, const QByteArray& tag = "file",
                      const QString& serial = "ZOZ7") {
    QDir().mkpath(backupFolder());
    SegmentMap map;
    // Every segment holds the image tagged with tag ("file" by default), so restored data can be
    // told apart from the unit's "unit" images.
    for (SegmentType s : allSegmentTypes()) map.insertOrAssign(s, image(s, tag));
    std::string bytes;
    mapToDeviceData(serial, map).SerializeToString(&bytes);
    QFile file(QDir(backupFolder()).filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(bytes));
    file.close();
    // setFileTime works on an open file, so the file is reopened after the data has been written
    // and closed.
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(modified, QFileDevice::FileModificationTime);
    return file.fileName();
  }

  // Timing scale of 0.05 for the whole test; as the first member it is destroyed last.
  timing::ScaleGuard fast{0.05};
  QTemporaryDir dir;
  SimulatedUnit unit;
  std::shared_ptr<test::IdentifiedPort> port;
  std::shared_ptr<SerialDeviceDataSource> source;
  QWidget window;
  DeviceConfigurationCubit configCubit;
  std::optional<QCoro::Task<>> host;
};

TEST_F(BackupRestoreScreenTest, BackUpAllSixFindTheFileAndRestoreAChosenSubset) {
  // Pinning the clock to 14:05:09 on 3 July 2026 gives the saved file name
  // ZOZ7-20260703-140509.gcub checked below.
  timing::setWallClock([] { return QDateTime(QDate(2026, 7, 3), QTime(14, 5, 9)); });
  auto* screen = openScreen();
  ASSERT_NE(screen, nullptr);
  InfoBarLog bars(screen->window());
  EXPECT_EQ(text(screen, "progressHeading"), "Segment status");
  // "0/6": no segment done yet out of the six.
  EXPECT_EQ(text(screen, "progressCounter"), "0/6");
  EXPECT_EQ(text(screen, "progressMessage"), "Ready");
  auto* d = dialog("backupRestoreDialog");
  button(screen, "backupButton")->click();
  // Waiting for the first read message catches the screen mid-backup, so the busy-state checks
  // below run while it works.
  ASSERT_TRUE(waitUntil([&] { return text(screen, "progressMessage") == "Reading staticAdaptation..."; }));
  EXPECT_EQ(text(screen, "progressHeading"), "Backup progress");
  EXPECT_FALSE(d->button("Close")->isEnabled()) << "the dialog waits for the backup";
  // Escape must not close the dialog while the backup runs, and the restore tab stays disabled.
  QTest::keyClick(d, Qt::Key_Escape);
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(button(screen, "restoreTab")->isEnabled());
  // The backup has ended once the screen is idle; the saved-file message may come afterwards, so
  // it is awaited separately.
  ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
  ASSERT_TRUE(waitUntil([&] { return bars.has("Backup saved to file"); }));
  EXPECT_TRUE(d->button("Close")->isEnabled());
  EXPECT_EQ(text(screen, "progressMessage"), "Ready");

  const QString saved = QDir(backupFolder()).filePath("ZOZ7-20260703-140509.gcub");
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << saved.toStdString();
  const DecodedBackup backup = decodeBackupBytes("x", file.readAll());
  file.close();
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // The file's time is set to the pinned clock so that the chooser, grouping by that clock, lists
  // it under Today.
  file.setFileTime(QDateTime(QDate(2026, 7, 3), QTime(14, 5, 9)), QFileDevice::FileModificationTime);
  file.close();
  for (SegmentType s : allSegmentTypes()) EXPECT_EQ(*backup.segments.find(s), image(s));
  EXPECT_EQ(backup.serialNumber, "ZOZ7");

  // The unit changes; restore two segments of the file.
  for (SegmentType s : allSegmentTypes()) unit.setSegment(number(s), "changed");
  button(screen, "restoreTab")->click();
  // With nothing selected the counter shows 0/0 and choosing a backup is disabled.
  button(screen, "toggleAllButton")->click();  // "Clear all"
  EXPECT_EQ(text(screen, "progressCounter"), "0/0");
  EXPECT_FALSE(button(screen, "chooseBackupButton")->isEnabled());
  // Two segments are selected again; selectedSegments must hold exactly these two.
  check(screen, SegmentType::valveAdaptation)->click();
  check(screen, SegmentType::config)->click();
  EXPECT_EQ(screen->selectedSegments(), (SegmentSet{SegmentType::valveAdaptation, SegmentType::config}));
  button(screen, "chooseBackupButton")->click();
  auto* chooser = dialog("chooseBackupDialog");
  ASSERT_NE(chooser, nullptr);
  auto headers = chooser->findChildren<BackupDateHeader*>();
  ASSERT_EQ(headers.size(), 1);
  EXPECT_EQ(headers[0]->title(), "Today");
  auto lines = chooser->findChildren<QPushButton*>("backupFileLine");
  ASSERT_EQ(lines.size(), 1);
  lines[0]->click();
  auto* confirm = dialog("confirmRestoreDialog");
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->findChild<QLabel*>("dialogMessage")->text(),
            "This will erase and overwrite the selected device segments using ZOZ7-20260703-140509.gcub.");
  // A matching serial and intact checksums add no restoreNote labels to the confirmation.
  EXPECT_TRUE(confirm->findChildren<QLabel*>("restoreNote").isEmpty());
  EXPECT_EQ(text(screen, "selectedFileName"), "ZOZ7-20260703-140509.gcub");
  confirm->button("Restore")->click();
  ASSERT_TRUE(waitUntil([&] { return bars.has("Loaded: ZOZ7-20260703-140509.gcub"); }, 10000));
  EXPECT_TRUE(bars.has("Restore completed successfully"));
  EXPECT_EQ(unit.segment(number(SegmentType::config)), image(SegmentType::config));
  EXPECT_EQ(unit.segment(number(SegmentType::valveAdaptation)), image(SegmentType::valveAdaptation));
  // An unselected segment keeps the value set on the unit.
  EXPECT_EQ(unit.segment(number(SegmentType::dynamicAdaptation)), "changed");
  // One erase for each of the two selected segments, and a single reset.
  EXPECT_EQ(count(cmd::Command::kEraseConfiguration), 2);
  EXPECT_EQ(count(cmd::Command::kReset), 1);
  d->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return !d || !d->isVisible(); }));
}

TEST_F(BackupRestoreScreenTest, WithoutAUnitBackupRunsButSavesNothingAndChooseIsOff) {
  auto* screen = openScreen();
  ASSERT_NE(screen, nullptr);
  // With no serial for the unit, the backup still runs but no file name or folder can be tied to a
  // unit.
  screen->setUnitSerialSource([] { return std::nullopt; });
  locator().unregister<DeviceRepository>();
  // The mock repository replaces the simulated unit's repository for the rest of this test.
  locator().registerSingleton<DeviceRepository>(std::make_shared<DeviceRepositoryMock>());
  InfoBarLog bars(screen->window());
  button(screen, "restoreTab")->click();
  EXPECT_FALSE(button(screen, "chooseBackupButton")->isEnabled());
  EXPECT_TRUE(button(screen, "backupButton")->isEnabled());
  button(screen, "backupButton")->click();
  // Waiting for busy and then idle proves the backup actually ran, rather than matching the idle
  // state seen before the click.
  ASSERT_TRUE(waitUntil([&] { return screen->isBusy(); }));
  ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
  // A short wait gives a late info bar time to appear before its absence is checked.
  QTest::qWait(50);
  EXPECT_FALSE(bars.has("Backup saved to file"));
  EXPECT_TRUE(QDir(backupFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(BackupRestoreScreenTest, SilentFailuresAreShown) {
  auto* screen = openScreen();
  ASSERT_NE(screen, nullptr);
  InfoBarLog bars(screen->window());
  // An empty folder.
  button(screen, "restoreTab")->click();
  button(screen, "chooseBackupButton")->click();
  ASSERT_TRUE(waitUntil([&] { return bars.has("No backup files found in the device backup folder."); }));
  // A folder with other files only, then a ".GCUB" that is no backup.
  QDir().mkpath(backupFolder());
  QFile other(QDir(backupFolder()).filePath("notes.txt"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  QFile bad(QDir(backupFolder()).filePath("BROKEN.GCUB"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // Content that cannot be read as a backup, under an upper-case extension.
  bad.write("\x52\x09short");
  bad.close();
  button(screen, "chooseBackupButton")->click();
  auto* chooser = dialog("chooseBackupDialog");
  ASSERT_NE(chooser, nullptr);
  auto lines = chooser->findChildren<QPushButton*>("backupFileLine");
  ASSERT_EQ(lines.size(), 1) << "only the backup, in any letter case";
  lines[0]->click();
  ASSERT_TRUE(waitUntil(
      [&] { return bars.has("The file BROKEN.GCUB is not a device backup: its content cannot be read."); }));
  // The unreadable file is refused before any command is sent to the unit.
  EXPECT_TRUE(unit.commands().empty());
  // A save that fails: the backup folder is a file.
  QFile::remove(bad.fileName());
  QFile::remove(other.fileName());
  QDir(backupFolder()).removeRecursively();
  // A regular file placed at the folder's path makes creating the folder fail; the message is
  // matched only by its start.
  QFile blocker(backupFolder());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  button(screen, "backupTab")->click();
  button(screen, "backupButton")->click();
  ASSERT_TRUE(waitUntil([&] {
    for (const QString& m : bars.messages)
      if (m.startsWith("The backup could not be saved: Cannot create folder")) return true;
    return false;
  }));
}

TEST_F(BackupRestoreScreenTest, ConfirmationNamesBadChecksumsAndAnotherUnitAndCutFilesAreRefused) {
  auto* screen = openScreen();
  ASSERT_NE(screen, nullptr);
  InfoBarLog bars(screen->window());
  SegmentMap map;
  QByteArray wrongCrc = image(SegmentType::config, "file");
  // XOR with 0x55 alters the last data byte but keeps its length, so the data no longer matches
  // its stored checksum, which the confirmation must name.
  wrongCrc[wrongCrc.size() - 1] = char(wrongCrc[wrongCrc.size() - 1] ^ 0x55);
  map.insertOrAssign(SegmentType::config, wrongCrc);
  std::string bytes;
  // Serial ZOZ9 differs from the connected ZOZ7, which gives the second note; only the config
  // segment is in the map.
  mapToDeviceData("ZOZ9", map).SerializeToString(&bytes);
  const QString path = dir.filePath("other.gcub");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray::fromStdString(bytes));
  f.close();
  QString startedIn;
  // The file browser is replaced by a coroutine that records its start folder and returns the
  // planted path, so no native dialog opens.
  screen->setBrowseForFile([&](QWidget*, QString start) -> QCoro::Task<std::optional<QString>> {
    startedIn = start;
    co_return path;
  });
  screen->browseAndRestoreBackup();
  auto* confirm = dialog("confirmRestoreDialog");
  ASSERT_NE(confirm, nullptr);
  // Browsing starts in the connected unit's backup folder.
  EXPECT_EQ(startedIn, backupFolder());
  QStringList notes;
  for (auto* l : confirm->findChildren<QLabel*>("restoreNote")) notes << l->text();
  EXPECT_EQ(notes, (QStringList{"The checksum stored with \"Configuration\" does not match its data.",
                                "This backup was taken from the device ZOZ9; the connected device is ZOZ7."}));
  confirm->button("Cancel")->click();
  ASSERT_TRUE(waitUntil([&] { return !confirm || !confirm->isVisible(); }));
  EXPECT_EQ(screen->selectedFileName(), "other.gcub") << "the picked file stays";
  EXPECT_TRUE(unit.commands().empty());

  // A cut segment never reaches the confirmation.
  map.insertOrAssign(SegmentType::config, QByteArray::fromHex("ff000000") + "abc");
  mapToDeviceData("ZOZ7", map).SerializeToString(&bytes);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray::fromStdString(bytes));
  f.close();
  screen->browseAndRestoreBackup();
  ASSERT_TRUE(waitUntil([&] {
    return bars.has("The backup's segment \"Configuration\" is cut short: its header claims 255 bytes, but it holds 3.");
  }));
  // Pending events are processed so that a confirmation, had one been opened, would be visible
  // before the check.
  QCoreApplication::processEvents();
  for (auto* d : window.findChildren<ContentDialog*>("confirmRestoreDialog")) EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(unit.commands().empty());
}

TEST_F(BackupRestoreScreenTest, FailedWritesEndWithTheWarningAndNoSuccess) {
  plantBackup("ZOZ7-20260703-100000.gcub", QDateTime::currentDateTime());
  auto* screen = openScreen();
  ASSERT_NE(screen, nullptr);
  InfoBarLog bars(screen->window());
  // Writes to segment 4 are refused; the expected messages and the empty dynamicAdaptation segment
  // tie that number to Dynamic adaptation.
  unit.setMisbehaviour([](const cmd::Command& c) {
    return c.has_writeconfiguration() && c.writeconfiguration().segment() == 4 ? Misbehaviour::refuse
                                                                                : Misbehaviour::answer;
  });
  button(screen, "restoreTab")->click();
  button(screen, "chooseBackupButton")->click();
  auto* chooser = dialog("chooseBackupDialog");
  ASSERT_NE(chooser, nullptr);
  chooser->findChildren<QPushButton*>("backupFileLine")[0]->click();
  dialog("confirmRestoreDialog")->button("Restore")->click();
  // The failed segment's row shows the ERROR chip before the restore finishes.
  ASSERT_TRUE(waitUntil([&] {
    for (auto* r : visibleRows(screen))
      if (r->chip() == "ERROR") return true;
    return false;
  }));
  ASSERT_TRUE(waitUntil([&] { return bars.has("Loaded: ZOZ7-20260703-100000.gcub"); }, 10000));
  EXPECT_TRUE(bars.has("Restore finished with 1 failed segment(s)."));
  EXPECT_TRUE(bars.has("These segments are left erased on the device: Dynamic adaptation."));
  EXPECT_FALSE(bars.has("Restore completed successfully"));
  // A segment whose write fails stays erased on the unit, while the other segments carry the
  // file's images.
  EXPECT_TRUE(unit.segment(number(SegmentType::dynamicAdaptation)).isEmpty());
  EXPECT_EQ(unit.segment(number(SegmentType::config)), image(SegmentType::config, "file"));
}

TEST_F(BackupRestoreScreenTest, ARestoreIsRefusedWhileAnotherOperationRuns) {
  plantBackup("a.gcub", QDateTime::currentDateTime());
  auto* screen = openScreen();
  ASSERT_NE(screen, nullptr);
  InfoBarLog bars(screen->window());
  // While this lease is held, the restore fails with the busy text naming "the configuration
  // write"; the lease lasts until the test ends.
  auto lease = UnitOperationGate::tryAcquire("the configuration write");
  button(screen, "restoreTab")->click();
  button(screen, "chooseBackupButton")->click();
  dialog("chooseBackupDialog")->findChildren<QPushButton*>("backupFileLine")[0]->click();
  dialog("confirmRestoreDialog")->button("Restore")->click();
  ASSERT_TRUE(waitUntil([&] { return bars.has(UnitBusyError::textFor("the configuration write")); }));
  // The restore is refused before any command reaches the unit and before the file is reported as
  // loaded.
  EXPECT_TRUE(unit.commands().empty());
  EXPECT_FALSE(bars.has("Loaded: a.gcub"));
}

TEST(BackupFolderTest, GroupsByCalendarDayAcrossADaylightSavingChange) {
  // TZ is set to Europe/Berlin and tzset is called so local times follow that zone; the old value
  // is put back at the end.
  const QByteArray oldTz = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  QTemporaryDir dir;
  const auto plant = [&](const QString& name, const QDateTime& t, int bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
    f.close();
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(t, QFileDevice::FileModificationTime);
  };
  // Summer time starts on 29 March 2026 at 02:00: that day has 23 hours.
  const QDateTime now(QDate(2026, 3, 30), QTime(0, 30));
  plant("late.gcub", QDateTime(QDate(2026, 3, 29), QTime(0, 45)), 512);
  plant("UPPER.GCUB", QDateTime(QDate(2026, 3, 30), QTime(0, 10)), 20 * 1024);
  plant("old.gcub", QDateTime(QDate(2026, 3, 3), QTime(9, 7)), 1536);
  plant("older.gcub", QDateTime(QDate(2026, 3, 3), QTime(8, 0)), 0);
  plant("notes.txt", now, 10);
  // Only .gcub files in any letter case are listed, newest first, and notes.txt is dropped: UPPER
  // (30 Mar 00:10), late (29 Mar), old (3 Mar 09:07), older (3 Mar 08:00).
  const QList<QFileInfo> files = recentBackupFiles(dir.path());
  QStringList names;
  for (const auto& f : files) names << f.fileName();
  EXPECT_EQ(names, (QStringList{"UPPER.GCUB", "late.gcub", "old.gcub", "older.gcub"}));
  const auto groups = groupBackupFilesByDate(files, now);
  // Three groups: Today holds UPPER.GCUB, Yesterday holds late.gcub, and 3 March holds both old
  // files.
  ASSERT_EQ(groups.size(), 3);
  EXPECT_EQ(groups[0].title, "Today");
  EXPECT_EQ(groups[1].title, "Yesterday");
  EXPECT_EQ(groups[2].title, "3/03/2026");
  EXPECT_EQ(groups[2].files.size(), 2);
  // Sizes are bytes divided by 1024, so 512 gives 0.5 KB, 20480 gives 20 KB and 1536 gives 1.5 KB;
  // the time is the local modification time.
  EXPECT_EQ(backupFileSubtitle(files[1]), "00:45  -  0.5 KB");
  EXPECT_EQ(backupFileSubtitle(files[0]), "00:10  -  20 KB");
  EXPECT_EQ(backupFileSubtitle(files[2]), "09:07  -  1.5 KB");
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(recentBackupFiles(dir.filePath("missing")).isEmpty());
  if (oldTz.isEmpty())
    qunsetenv("TZ");
  else
    qputenv("TZ", oldTz);
  tzset();
}

// Screenshots in both looks: a backup running, a restore with a picked file and an "ERROR"
// chip, and the chooser with its date groups.
class BackupRestoreScreenshots : public BackupRestoreScreenTest, public ::testing::WithParamInterface<ThemeMode> {};

// Shared by both looks: the fixture's unit and backups, with the clock pinned at 16:20 on 3 July
// 2026.
TEST_P(BackupRestoreScreenshots, Screens) {
  appTheme().setMode(GetParam());
  const QString look = GetParam() == ThemeMode::dark ? "dark" : "light";
  const QDateTime now(QDate(2026, 7, 3), QTime(16, 20));
  timing::setWallClock([now] { return now; });
  // Modification times six hours back, on the previous day, and twelve days back give one backup
  // per date group.
  plantBackup("ZOZ7-20260703-101500.gcub", now.addSecs(-6 * 3600));
  plantBackup("ZOZ7-20260702-183000.gcub", now.addDays(-1).addSecs(2 * 3600));
  plantBackup("ZOZ7-20260621-090000.gcub", now.addDays(-12));
  auto* screen = openScreen();
  ASSERT_NE(screen, nullptr);
  auto* d = dialog("backupRestoreDialog");
  unit.setAnswerDelay(std::chrono::milliseconds(2000));  // slow enough to be seen
  button(screen, "backupButton")->click();
  // Waiting for a later segment's read message captures the backup part-way through.
  ASSERT_TRUE(waitUntil([&] { return text(screen, "progressMessage") == "Reading dynamicAdaptation..."; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::saveScreenshot(d, "backup_restore_backup_running_" + look).isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }, 15000));
  unit.setAnswerDelay(std::chrono::milliseconds(0));
  {
    // The backup just saved is named after the pinned clock, and its modification time is set a
    // minute before now, which is still today.
    QFile saved(QDir(backupFolder()).filePath("ZOZ7-20260703-162000.gcub"));
    ASSERT_TRUE(saved.open(QIODevice::ReadWrite));
    saved.setFileTime(now.addSecs(-60), QFileDevice::FileModificationTime);
  }

  button(screen, "restoreTab")->click();
  button(screen, "chooseBackupButton")->click();
  auto* chooser = dialog("chooseBackupDialog");
  ASSERT_NE(chooser, nullptr);
  QStringList titles;
  for (auto* h : chooser->findChildren<BackupDateHeader*>()) titles << h->title();
  // Three date groups: the new backup and the 10:15 one under Today, then Yesterday, then 21 June.
  EXPECT_EQ(titles, (QStringList{"Today", "Yesterday", "21/06/2026"}));
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::saveScreenshot(chooser, "backup_restore_chooser_" + look).isEmpty());
  chooser->findChildren<QPushButton*>("backupFileLine")[1]->click();
  // Erasing segment 4 is refused, so that segment's row ends with the ERROR chip in the
  // screenshot.
  unit.setMisbehaviour([](const cmd::Command& c) {
    return c.has_eraseconfiguration() && c.eraseconfiguration().segment() == 4 ? Misbehaviour::refuse
                                                                                : Misbehaviour::answer;
  });
  dialog("confirmRestoreDialog")->button("Restore")->click();
  ASSERT_TRUE(waitUntil([&] {
    for (auto* r : visibleRows(screen))
      if (r->chip() == "ERROR") return true;
    return false;
  }));
  for (auto* area : screen->findChildren<QScrollArea*>("restoreTabBody"))
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());  // the rows in view
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::saveScreenshot(d, "backup_restore_restore_error_" + look).isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }, 10000));
}

// Runs Screens once per theme, and the look's name goes into each screenshot file name.
INSTANTIATE_TEST_SUITE_P(Looks, BackupRestoreScreenshots, ::testing::Values(ThemeMode::dark, ThemeMode::light));

}  // namespace
}  // namespace oskro
