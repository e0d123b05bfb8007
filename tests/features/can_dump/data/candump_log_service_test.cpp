/*
 * Tests the capture writer: the exact text of one frame's line, files opened and closed by
 * sessions, the delay before buffered lines reach the disk, how failures end a session, and the
 * listing of capture files. The `CaptureFile` fixture gives each test its own temporary root for
 * the standard folders and a fixed wall clock, so file paths and names are known in advance. A
 * session is started with `beginSession`, fed with `writeFrame` and closed with `endSession`.
 * Writes outside a session are dropped.
 */
#include "features/can_dump/data/candump_log_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "support/task_result.h"
#include "support/wait_until.h"

using namespace oskro;
using test::runTask;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Returns "<missing>" when the file cannot be opened, so a file that does not exist never matches
// an expected text, not even the empty one.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class CaptureFile : public ::testing::Test {
 protected:
  // The fixed clock makes the start-time file name predictable; the rooted folders keep every file
  // inside the temporary directory.
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
    timing::setWallClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
  }
  // Both are process-wide settings, so they are reset to their defaults here for the tests that
  // run later.
  void TearDown() override {
    platform::setStandardFolders(nullptr);
    timing::setWallClock(nullptr);
  }
  QString folder() const { return root.path() + "/documents/Tarnwick/candump"; }

  QTemporaryDir root;
  timing::ScaleGuard fast{0.05};
};

}  // namespace

// Each line is the time with six decimals, the bus, the identifier in upper-case hex (padded to
// three digits, or eight when extended), then "#0" or "#1" for FD frames, a space, the data and a
// newline. For example, extended 0x1A gives "0000001A". Empty data still leaves the space.
TEST(CandumpLine, GoldenLinesOfEveryFrameKind) {
  const std::vector<std::pair<CanFrame, QByteArray>> cases{
      {CanFrame::make(0, 0x12A, false, 12.345, hex("A1B2")), "12.345000 0 12A A1B2\n"},
      {CanFrame::make(1, 0xABC, true, 7.1, hex("00FF"), true, true), "7.100000 1 00000ABC#1 00FF\n"},
      {CanFrame::make(0, 0x7FF, false, 0.5, {}), "0.500000 0 7FF \n"},
      {CanFrame::make(0, 0x1A, true, 0.0005, hex("01")), "0.000500 0 0000001A 01\n"},
      {CanFrame::make(2, 0x5, false, 3, hex("0a0b")), "3.000000 2 005 0A0B\n"},
      {CanFrame::make(0, 0x5, false, 3, {}, false, true), "3.000000 0 005#0 \n"},
      {CanFrame::make(0, 0x5, false, 3, hex("01"), true, false), "3.000000 0 005 01\n"},  // classic: BRS not written
      {CanFrame::make(0, 0x1FFF, false, 1, {}), "1.000000 0 1FFF \n"},                     // longer values stay whole
      {CanFrame::make(0, 0xFFFFFFFF, true, 4294967.295, {}), "4294967.295000 0 FFFFFFFF \n"},
  };
  for (const auto& [frame, line] : cases) EXPECT_EQ(CandumpLogService::formatLine(frame), line);
}

TEST_F(CaptureFile, SessionWritesTheFileNamedByTheStartTime) {
  CandumpLogService service;
  service.writeFrame(CanFrame::make(0, 1, false, 1, {}));  // no session: nothing
  ASSERT_TRUE(runTask(service.beginSession()).ok());
  const QString path = folder() + "/can-2026.03.04-050607.candump";
  EXPECT_EQ(service.filePath(), path);
  service.writeFrame(CanFrame::make(0, 0x12A, false, 12.345, hex("A1B2")));
  service.writeFrame(CanFrame::make(1, 0xABC, true, 7.1, hex("00FF"), true, true));
  ASSERT_TRUE(runTask(service.endSession()).ok());
  service.writeFrame(CanFrame::make(0, 1, false, 1, {}));  // ended: nothing
  EXPECT_EQ(readFile(path), "12.345000 0 12A A1B2\n7.100000 1 00000ABC#1 00FF\n");
  EXPECT_TRUE(service.isClosed());
}

// Each `beginSession` ends the running one. A name already taken in the same second gets "-1",
// "-2" and so on, and the last file exists even though it holds no frame.
TEST_F(CaptureFile, ASessionInTheSameSecondNeverEmptiesTheEarlierFile) {
  CandumpLogService service;
  ASSERT_TRUE(runTask(service.beginSession()).ok());
  service.writeFrame(CanFrame::make(0, 1, false, 1, hex("01")));
  ASSERT_TRUE(runTask(service.beginSession()).ok());  // ends the first
  service.writeFrame(CanFrame::make(0, 2, false, 2, hex("02")));
  ASSERT_TRUE(runTask(service.beginSession()).ok());
  ASSERT_TRUE(runTask(service.endSession()).ok());
  EXPECT_EQ(readFile(folder() + "/can-2026.03.04-050607.candump"), "1.000000 0 001 01\n");
  EXPECT_EQ(readFile(folder() + "/can-2026.03.04-050607-1.candump"), "2.000000 0 002 02\n");
  EXPECT_EQ(readFile(folder() + "/can-2026.03.04-050607-2.candump"), "");
}

TEST_F(CaptureFile, LinesReachTheDiskWithinASecond) {
  CandumpLogService service;
  ASSERT_TRUE(runTask(service.beginSession()).ok());
  service.writeFrame(CanFrame::make(0, 0x12A, false, 12.345, hex("A1B2")));
  const QString path = service.filePath();
  // The line is still in the buffer just after `writeFrame`; the wait below allows up to two
  // seconds for it to reach the file.
  EXPECT_EQ(readFile(path), "");  // buffered
  EXPECT_TRUE(test::waitUntil([&] { return readFile(path) == "12.345000 0 12A A1B2\n"; }, 2000));
}

TEST_F(CaptureFile, AFolderThatCannotBeMadeFailsTheSession) {
  QDir().mkpath(root.path() + "/documents/Tarnwick");
  // A plain file at the folder's path makes creating the folder fail.
  QFile blocker(folder());  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  CandumpLogService service;
  auto result = runTask(service.beginSession());
  ASSERT_TRUE(result.error.has_value());
  EXPECT_FALSE(service.isOpen());
}

TEST_F(CaptureFile, AFailedWriteEndsTheSessionWithItsReason) {
  CandumpLogService service;
  QStringList failures;
  QObject::connect(&service, &CandumpLogService::sessionFailed, [&](const QString& r) { failures << r; });
  ASSERT_TRUE(runTask(service.beginSession()).ok());
  // Files of this process may not grow beyond 1 KB for a moment: the next flush fails.
  struct rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process. One hundred lines of 24 bytes each come to 2,400 bytes, well over the 1,024 allowed.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  for (int i = 0; i < 100; ++i) service.writeFrame(CanFrame::make(0, 0x12A, false, i, hex("A1B2C3D4")));
  EXPECT_TRUE(test::waitUntil([&] { return !failures.isEmpty(); }, 3000));
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  // A failed flush reports once and closes the session, so later frames cause no further reports.
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].startsWith("Cannot write ")) << failures[0].toStdString();
  EXPECT_FALSE(service.isOpen());
  service.writeFrame(CanFrame::make(0, 1, false, 1, {}));  // nothing more is taken
  EXPECT_EQ(failures.size(), 1);
}

// Only files directly in the folder whose suffix is "candump", in any case, are listed.
// "c.candump.txt", "d.log", the directory "sub.candump.d" and files in the subfolder are all left
// out.
TEST_F(CaptureFile, ListingTakesCandumpEntriesOnly) {
  CandumpLogService service;
  EXPECT_TRUE(runTask(service.listCandumpFiles()).value->isEmpty());
  EXPECT_FALSE(QDir(folder()).exists());  // not made by listing
  QDir().mkpath(folder() + "/sub.candump.d");
  for (const char* name : {"a.candump", "B.CANDUMP", "c.candump.txt", "d.log"}) {
    QFile f(folder() + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QDir().mkpath(folder() + "/nested");
  QFile inner(folder() + "/nested/e.candump");
  ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
  QStringList names;
  const auto listed = runTask(service.listCandumpFiles());
  ASSERT_TRUE(listed.ok());
  for (const QFileInfo& e : *listed.value) names << e.fileName();
  names.sort();
  EXPECT_EQ(names, (QStringList{"B.CANDUMP", "a.candump"}));
}
