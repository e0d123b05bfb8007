/*
 * Covers the backup file layer: a segment map becomes a DeviceData message with exact serialized
 * bytes, and those bytes decode back, including empty and unreadable input. Other tests check file
 * names built from a serial and a time, and saving under a rooted standard folder with a fixed
 * wall clock. The last test covers the restore check of segment images. The le32 and withCrc
 * helpers build images in the layout that check reads: a little-endian size header, the payload,
 * and an optional CRC trailer.
 */
#include "features/device_backup_restore/data/backup_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/storage/storage_error.h"
#include "core/storage/storage_paths.h"
#include "core/utils/crc32.h"

namespace oskro {
namespace {

using S = SegmentType;

// Four bytes, low byte first: le32(7) gives 07 00 00 00.
QByteArray le32(std::uint32_t v) {
  QByteArray out;
  for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
  return out;
}
// The CRC covers the size header and the payload together and is appended after them, so
// withCrc("payload") is 4 + 7 + 4 = 15 bytes.
QByteArray withCrc(const QByteArray& payload) {
  QByteArray image = le32(std::uint32_t(payload.size())) + payload;
  return image + le32(Crc32::compute(image));
}

TEST(BackupFileTest, TheFileIsExactlyTheSerializedMessageInTagOrder) {
  SegmentMap map;
  map.insertOrAssign(S::staticAdaptation, "S");  // reading order does not change the file
  map.insertOrAssign(S::config, "C");
  map.insertOrAssign(S::valveAdaptation, QByteArray());  // an empty read is a present empty field
  std::string bytes;
  mapToDeviceData("ZOZ7", map).SerializeToString(&bytes);
  // version 1, serial "ZOZ7", config (10), valveAdaptation (15) empty, staticAdaptation (17).
  const QByteArray expected = QByteArray::fromHex("0801" "12045a4f5a37" "520143" "7a00" "8a010153");
  // Comparing hex text keeps a mismatch readable in the failure output.
  EXPECT_EQ(QByteArray::fromStdString(bytes).toHex(), expected.toHex());
  const DecodedBackup back = decodeBackupBytes("a.gcub", QByteArray::fromStdString(bytes));
  EXPECT_EQ(back.fileName, "a.gcub");
  EXPECT_EQ(back.serialNumber, "ZOZ7");
  // Decoding fills the map in decodedSegmentOrder whatever order the writer used. A segment
  // missing from the message still appears, as an empty entry.
  EXPECT_EQ(back.segments.keys(), decodedSegmentOrder());
  EXPECT_EQ(*back.segments.find(S::config), "C");
  EXPECT_EQ(*back.segments.find(S::staticAdaptation), "S");
  EXPECT_TRUE(back.segments.find(S::valveAdaptation)->isEmpty());
  EXPECT_TRUE(back.segments.find(S::dynamicAdaptation)->isEmpty());
}

TEST(BackupFileTest, DecodingEdgeCases) {
  // Zero bytes parse as a message with every field at its default, so all six segments come back
  // present and empty rather than as an error.
  const DecodedBackup empty = decodeBackupBytes("zero.gcub", QByteArray());
  EXPECT_EQ(empty.segments.size(), 6u);
  for (const auto& [segment, bytes] : empty.segments) EXPECT_TRUE(bytes.isEmpty());
  // Not one DeviceData message: a truncated field, a wrong wire type, plain text.
  for (const QByteArray& bad : {QByteArray::fromHex("5205414243"), QByteArray::fromHex("0a"),
                                QByteArray("this is not a backup\xff\xff")}) {
    // Reaching ADD_FAILURE means nothing was thrown, and the bad input is printed in hex. The
    // error text must name the file that was passed in.
    try {
      decodeBackupBytes("bad.gcub", bad);
      ADD_FAILURE() << bad.toHex().toStdString();
    } catch (const BackupFileError& e) {
      EXPECT_EQ(e.text(), "The file bad.gcub is not a device backup: its content cannot be read.");
    }
  }
}

TEST(BackupFileTest, FileNamesKeepOrdinarySerialsAndNeutraliseTheRest) {
  const QDateTime t(QDate(2026, 7, 3), QTime(9, 5, 7));
  EXPECT_EQ(backupFileName("ZOZ7", t), "ZOZ7-20260703-090507.gcub");
  EXPECT_EQ(backupFileName("Unknown", t), "Unknown-20260703-090507.gcub");
  // Slashes, backslashes, colons and newlines each become an underscore while dots stay; an empty
  // serial falls back to "Unknown".
  EXPECT_EQ(backupFileName("../../etc/x", t), ".._.._etc_x-20260703-090507.gcub");
  EXPECT_EQ(backupFileName("a\\b:c\n", t), "a_b_c_-20260703-090507.gcub");
  EXPECT_EQ(backupFileName("", t), "Unknown-20260703-090507.gcub");
}

TEST(BackupFileTest, SavingWritesIntoTheBackupFolderAndReplacesASameSecondFile) {
  QTemporaryDir dir;
  // Every standard folder is rooted in the temporary directory and the clock is fixed, so the
  // saved path is known in advance.
  platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
  timing::setWallClock([] { return QDateTime(QDate(2026, 1, 2), QTime(23, 59, 58)); });
  SegmentMap map;
  map.insertOrAssign(S::config, "first");
  const QString first = saveBackup(mapToDeviceData("ZOZ7", map));
  EXPECT_EQ(first, dir.filePath("documents/Tarnwick/deviceBackup/ZOZ7-20260102-235958.gcub"));
  map.insertOrAssign(S::config, "second");
  // The same serial in the same second gives the same name. The second save overwrites the first,
  // and the folder, hidden files included, holds just one file.
  const QString second = saveBackup(mapToDeviceData("ZOZ7", map));
  EXPECT_EQ(second, first);
  QFile file(second);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(*decodeBackupBytes("x", file.readAll()).segments.find(S::config), "second");
  EXPECT_EQ(QDir(dir.filePath("documents/Tarnwick/deviceBackup")).entryList(QDir::Files | QDir::Hidden).size(), 1);
  // A folder that cannot be made fails with the reason.
  QFile blocker(dir.filePath("documents/Tarnwick/deviceBackup"));
  QDir(dir.filePath("documents/Tarnwick/deviceBackup")).removeRecursively();
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_THROW(saveBackup(mapToDeviceData("ZOZ7", map)), StorageError);
  // Both overrides are process-wide, so they are cleared for later tests.
  timing::setWallClock(nullptr);
  platform::setStandardFolders(nullptr);
}

// Valve adaptation carries the case bytes next to a valid config image. A case with an error text
// must throw exactly that text. A case without one must not throw, and its flag says whether valve
// adaptation lands in checksumMismatches. A missing trailer passes, while a wrong or partial one
// is reported rather than thrown. A size header above the bytes held, even 0xFFFFFFFE, is refused,
// with the claimed size printed unsigned.
TEST(BackupFileTest, RestoreChecksRejectCutSegmentsAndNameBadTrailers) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QString error;  // empty: accepted
    bool mismatch;
  } cases[] = {
      {"empty segment (skipped)", QByteArray(), {}, false},
      {"image with its trailer", withCrc("payload"), {}, false},
      {"image without trailer", le32(7) + "payload", {}, false},
      {"erased segment", QByteArray(64, '\xff'), {}, false},
      {"trailer that does not match", le32(7) + "payload" + le32(0x12345678), {}, true},
      {"half a trailer", le32(7) + "payload" + "ab", {}, true},
      {"shorter than its header", QByteArray("\x01\x02", 2),
       "The backup's segment \"Valve adaptation\" is damaged: it holds 2 byte(s), too few for its size header.", false},
      {"cut file", le32(100) + "only this",
       "The backup's segment \"Valve adaptation\" is cut short: its header claims 100 bytes, but it holds 9.", false},
      {"huge size", le32(0xFFFFFFFE), "The backup's segment \"Valve adaptation\" is cut short: its header claims "
                                      "4294967294 bytes, but it holds 0.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SegmentMap map;
    map.insertOrAssign(S::config, withCrc("cfg"));
    map.insertOrAssign(S::valveAdaptation, c.bytes);
    try {
      // std::nullopt as the filter means every segment is examined.
      const RestoreCheck check = checkSegmentsForRestore(map, std::nullopt);
      EXPECT_TRUE(c.error.isEmpty());
      EXPECT_EQ(check.checksumMismatches, c.mismatch ? std::vector<S>{S::valveAdaptation} : std::vector<S>{});
    } catch (const BackupFileError& e) {
      EXPECT_EQ(e.text(), c.error);
    }
    // A segment left out by the filter is not examined.
    EXPECT_NO_THROW(checkSegmentsForRestore(map, std::vector<S>{S::config}));
  }
}

}  // namespace
}  // namespace oskro
