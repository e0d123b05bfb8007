/*
 * Checks that a DeviceData backup writes exactly the segments that were set and reads back the
 * same way. A backup is built, serialized and compared byte for byte with a hex reference. It is
 * then parsed again and serialized once more. The first test looks at field presence and the round
 * trip, the second pins the field numbers through the descriptor, and the third writes the message
 * to a file and reads it back.
 */
#include "core/utils/message_builders.h"
#include "core/utils/proto_encoding.h"
#include "device_backup.pb.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace oskro::config {
namespace {

// Hex with a space between bytes, so a failed comparison shows which byte differs.
std::string spaced(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

TEST(DeviceBackup, WritesOnlyTheSegmentsThatWereRead) {
  // Static adaptation failed to read: no field 17. The unit returned an empty
  // configuration image: field 10 present with length 0.
  const DeviceData backup = proto::makeDeviceData({
      .version = 1,
      .zozSerialNo = QStringLiteral("Z7"),
      .config = QByteArray(),
      .dynamicAdaptationBackup = QByteArray("\x01", 1),
      .dynamicAdaptation = QByteArray("\x02", 1),
      .valveAdaptation = QByteArray("\x03", 1),
      .transmissionConfig = QByteArray("\x04\x05", 2),
  });
  // The expected bytes hold no entry for the static adaptation segment, because a segment that was
  // never set is not written.
  const QByteArray bytes = proto::serialize(backup);
  EXPECT_EQ(spaced(bytes),
            spaced(QByteArray::fromHex("08 01 12 02 5a 37 52 00 6a 01 01 72 01 02 7a 01 03"
                                       "82 01 02 04 05")));

  const auto reread = proto::parseAs<DeviceData>(bytes);
  ASSERT_TRUE(reread.has_value());
  // The config field keeps its presence after parsing even though it is empty, so "read but empty"
  // stays apart from "never read".
  EXPECT_TRUE(reread->has_config());
  EXPECT_TRUE(reread->config().empty());
  // An absent segment reports no presence and still returns the empty default string.
  EXPECT_FALSE(reread->has_staticadaptation());
  EXPECT_EQ(reread->staticadaptation(), "");
  EXPECT_EQ(reread->transmissionconfig(), std::string("\x04\x05", 2));
  // Serializing the parsed copy must give the same bytes, so a backup that is loaded and saved
  // again does not change.
  EXPECT_EQ(spaced(proto::serialize(*reread)), spaced(bytes));
}

TEST(DeviceBackup, SegmentFieldNumbers) {
  // The numbers are checked through the generated descriptor, so renumbering a segment in the
  // schema fails here before existing backup files become unreadable.
  const auto* descriptor = DeviceData::descriptor();
  const std::vector<std::pair<const char*, int>> fields = {
      {"version", 1},           {"zozSerialNo", 2},        {"config", 10},
      {"dynamicAdaptationBackup", 13}, {"dynamicAdaptation", 14}, {"valveAdaptation", 15},
      {"transmissionConfig", 16},      {"staticAdaptation", 17}};
  for (const auto& [name, number] : fields) {
    const auto* field = descriptor->FindFieldByName(name);
    ASSERT_NE(field, nullptr) << name;
    EXPECT_EQ(field->number(), number) << name;
  }
  // The count stops a new field from being added without being listed above.
  EXPECT_EQ(descriptor->field_count(), 8);
}

TEST(DeviceBackup, FileHoldsExactlyTheMessage) {
  const DeviceData backup = proto::makeDeviceData({
      .version = 1,
      .zozSerialNo = QStringLiteral("0123"),
      .config = QByteArray::fromHex("04 00 00 00 40 01 aa bb cc dd"),
  });
  // The temporary directory and the file in it are removed when the test ends.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("0123-20240102-030405.gcub"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(proto::serialize(backup));
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The whole file must equal the serialized message, with no header or padding around it.
  EXPECT_EQ(spaced(bytes), spaced(QByteArray::fromHex(
                               "08 01 12 04 30 31 32 33 52 0a 04 00 00 00 40 01 aa bb cc dd")));
  const auto reread = proto::parseAs<DeviceData>(bytes);
  ASSERT_TRUE(reread.has_value());
  EXPECT_EQ(reread->zozserialno(), "0123");
}

}  // namespace
}  // namespace oskro::config
