#include "features/can_dump/data/candump_import_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "core/platform/standard_folders.h"
#include "features/can_dump/data/candump_log_service.h"
#include "support/task_result.h"

using namespace oskro;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

std::optional<CanFrame> line(const char* text) { return CandumpImportService::_parseLine(QByteArrayView(text)); }

struct Row {
  const char* text;
  bool accepted;
  int bus;
  std::uint32_t id;
  bool extended;
  bool fd;
  QByteArray data;
  double time;
  bool brs = false;
};

void expectRows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const auto f = line(r.text);
    ASSERT_EQ(f.has_value(), r.accepted);
    if (!f) continue;
    EXPECT_EQ(f->canId, r.bus);
    EXPECT_EQ(f->msgId, r.id);
    EXPECT_EQ(f->isExtended, r.extended);
    EXPECT_EQ(f->isFd, r.fd);
    EXPECT_EQ(f->isBrs, r.brs);
    EXPECT_EQ(f->data.toByteArray(), r.data);
    EXPECT_EQ(f->dlc, r.data.size());
    EXPECT_DOUBLE_EQ(f->timestamp, r.time);
  }
}

constexpr bool kNone = false;

}  // namespace

// The sample lines of the dump forms, one row each. "0.500000 0 123" is our own line of a frame
// without data and is read as one.
TEST(CandumpImport, SampleLinesOfEveryForm) {
  expectRows({
      {"(12.345678) can0 123#DEADBEEF", true, 0, 0x123, false, false, hex("DEADBEEF"), 12.345678},
      {"(1.000000) can1 1234##1AABBCC", true, 1, 0x1234, true, true, hex("AABBCC"), 1.0, true},
      {"(2.5) vcan0 7FF#", true, 0, 0x7FF, false, false, {}, 2.5},
      {"0.250 can0 123 [3] 11 22 33", true, 0, 0x123, false, false, hex("112233"), 0.25},
      {"0.250 can0 123 [8] 11 22 33", true, 0, 0x123, false, false, hex("112233"), 0.25},
      {"12.000000 1 1ABCD#1 A1B2", true, 1, 0x1ABCD, true, false, hex("A1B2"), 12.0},
      {"0.500000 0 123 AABB", true, 0, 0x123, false, false, hex("AABB"), 0.5},
      {"0.500000 0 123", true, 0, 0x123, false, false, {}, 0.5},
      {"(3.0) can0 123##1 AA BB", true, 0, 0x123, false, true, hex("AABB"), 3.0, true},
      {"(3.0) can0 123##2 AA BB", true, 0, 0x123, false, true, hex("AABB"), 3.0},
      {"# a comment line", kNone, 0, 0, false, false, {}, 0},
      {"   ", kNone, 0, 0, false, false, {}, 0},
      {"", kNone, 0, 0, false, false, {}, 0},
      {"1.0 can0", kNone, 0, 0, false, false, {}, 0},
      {"(1.0) can0 XYZ#11", kNone, 0, 0, false, false, {}, 0},
  });
}

// Lines as the Linux CAN tools write them, one row each: the compact log form of `candump -l`,
// the same with the direction word that the Python CAN library's writer and `asc2log` add, remote
// and error frames, the FD flags digit, the length code of newer logs and the long form of
// `log2long` and `candump` with its ASCII column.
TEST(CandumpImport, LinesOfTheCanToolsReadAsTheirWritersMeanThem) {
  expectRows({
      // compact log form
      {"(1702566000.123456) can0 123#11223344", true, 0, 0x123, false, false, hex("11223344"), 1702566000.123456},
      {"(1702566000.200000) can1 18DAF110#0211", true, 1, 0x18DAF110, true, false, hex("0211"), 1702566000.2},
      {"(1702566000.300000) vcan3 7DF#", true, 3, 0x7DF, false, false, {}, 1702566000.3},
      {"(1702566000.400000) can0 1F334455##1112233445566778899AABB", true, 0, 0x1F334455, true, true,
       hex("112233445566778899AABB"), 1702566000.4, true},
      {"(1702566000.500000) can0 123##0", true, 0, 0x123, false, true, {}, 1702566000.5},
      {"(1.0) can0 123##3AA", true, 0, 0x123, false, true, hex("AA"), 1.0, true},
      {"(1.0) can0 123##2AA", true, 0, 0x123, false, true, hex("AA"), 1.0},
      // the direction word ends the line; it is never data
      {"(1.000000) can0 123#DEADBEEF R", true, 0, 0x123, false, false, hex("DEADBEEF"), 1.0},
      {"(1.000000) can1 0000ABCD#00 T", true, 1, 0xABCD, true, false, hex("00"), 1.0},
      {"(1.000000) can0 123# r", true, 0, 0x123, false, false, {}, 1.0},
      {"(1.000000) can0 123##1AABBCCDDEEFF0011223344 T", true, 0, 0x123, false, true, hex("AABBCCDDEEFF0011223344"),
       1.0, true},
      {"(1.000000) can0 123#DEADBEEF X", kNone, 0, 0, false, false, {}, 0},
      {"(1.000000) can0 123#DEAD BEEF", kNone, 0, 0, false, false, {}, 0},
      // remote frames are no data frames
      {"(1.0) can0 123#R", kNone, 0, 0, false, false, {}, 0},
      {"(1.0) can0 123#R4", kNone, 0, 0, false, false, {}, 0},
      {"(1.0) can0 123#r", kNone, 0, 0, false, false, {}, 0},
      {"(1.0) can0 123#R R", kNone, 0, 0, false, false, {}, 0},
      {"(1.0) can0 1ABCDEF0#R T", kNone, 0, 0, false, false, {}, 0},
      // error frames (the error flag above the 29 identifier bits) neither
      {"(1.0) can0 20000080#0000000000000000", kNone, 0, 0, false, false, {}, 0},
      {"(1.0) can0 20000080#", kNone, 0, 0, false, false, {}, 0},
      {"(1.0) can0 20000004#0004000000000000 R", kNone, 0, 0, false, false, {}, 0},
      {"(1.0) can0 1FFFFFFF#01", true, 0, 0x1FFFFFFF, true, false, hex("01"), 1.0},
      // the length code after eight bytes
      {"(1.0) can0 123#1122334455667788_E", true, 0, 0x123, false, false, hex("1122334455667788"), 1.0},
      {"(1.0) can0 123#1122334455667788_9 R", true, 0, 0x123, false, false, hex("1122334455667788"), 1.0},
      {"(1.0) can0 123#11223344_E", kNone, 0, 0, false, false, {}, 0},
      {"(1.0) can0 123#1122334455667788_", kNone, 0, 0, false, false, {}, 0},
      {"(1.0) can0 123#1122334455667788_EE", kNone, 0, 0, false, false, {}, 0},
      // the long form, with its ASCII column (FD frames: a two-digit length)
      {"(1.000000)  can0       123   [4]  DE AD BE EF               '....'", true, 0, 0x123, false, false,
       hex("DEADBEEF"), 1.0},
      {"(1.100000)  can1  12345678   [8]  00 11 22 33 44 55 66 77   '..\"3DUfw'", true, 1, 0x12345678, true, false,
       hex("0011223344556677"), 1.1},
      {"(1.300000)  can0       7FF   [0]                            ''", true, 0, 0x7FF, false, false, {}, 1.3},
      {"(2.000000)  vcan12       64C  [02]  B4 27                     '.''", true, 12, 0x64C, false, true, hex("B427"),
       2.0},
      {"(1.400000)  can0       123  [12]  DE AD BE EF 00 11 22 33 44 55 66 77", true, 0, 0x123, false, true,
       hex("DEADBEEF0011223344556677"), 1.4},
      {"(1.800000)  can0       321   [8]  41 42 43 44 45 46 47 48   'ABCDEFGH'", true, 0, 0x321, false, false,
       hex("4142434445464748"), 1.8},
      {"  can0  123   [4]  DE AD BE EF   '....'", true, 0, 0x123, false, false, hex("DEADBEEF"), 0.0},
      {"(1.200000)  can0       123   [0]  remote request", kNone, 0, 0, false, false, {}, 0},
      {"(1.700000)  can0  1ABCDEF0   [0]  remote request", kNone, 0, 0, false, false, {}, 0},
      {"(1.600000)  can0  20000080   [8]  00 00 00 00 00 00 00 00   ERRORFRAME", kNone, 0, 0, false, false, {}, 0},
      {"(1.0)  can0  123   [4]  DE AD BE EF   '...'", kNone, 0, 0, false, false, {}, 0},
      {"(1.0)  can0  123   [3]  DE AD BE EF   '....'", kNone, 0, 0, false, false, {}, 0},
      {"(1.0)  can0  123   [4]  DE AD BE   '....'", kNone, 0, 0, false, false, {}, 0},
      {"(1.0)  can0  123   [3]  DE AD BEEF", true, 0, 0x123, false, false, hex("DEADBEEF"), 1.0},
      {"(1.0)  can0  123   [2]  DE A", kNone, 0, 0, false, false, {}, 0},
  });
}

// Header and data lines of other formats give nothing: the ASC trace of `log2asc` and of the
// Python CAN library, its CSV, a table heading, and lines whose words are not hexadecimal.
TEST(CandumpImport, LinesOfOtherFormatsGiveNothing) {
  for (const char* text : {
           "date Thu Dec 14 15:00:00 2023",
           "base hex  timestamps absolute",
           "no internal events logged",
           "Begin Triggerblock Thu Dec 14 03:00:00.000 PM 2023",
           " 0.000000 Start of measurement",
           "   0.000000 1  123             Rx   d 4 DE AD BE EF",
           "   0.100000 2  12345678x       Rx   d 8 00 11 22 33 44 55 66 77",
           "   0.200000 1  123             Rx   r 0",
           "   0.400000 CANFD   1 Rx        123                                   1 0 9  9 DE AD BE EF 00 11 22 33 44",
           "   0.600000 1  ErrorFrame",
           "End TriggerBlock",
           "timestamp,arbitration_id,extended,remote,error,dlc,data",
           "1702566000.000125,0x6e7,0,0,0,24,rDv0v+Hu+LinNEZ8gySNkVXlgPG9cozJ",
           "Time Bus ID Data",
           "0.5 0 123 AA ZZ",
           "0.5 0 123: AA",
           "0.5 0 123# AA",
           "0.5 0 123#DEAD BEEF",
       }) {
    EXPECT_FALSE(line(text)) << text;
  }
}

TEST(CandumpImport, HelpersReadHexAndBusNumbers) {
  EXPECT_EQ(CandumpImportService::_hexToBytes(u"ABC"), hex("ABC0"));
  EXPECT_EQ(CandumpImportService::_hexToBytes(u"de:ad be-ef"), hex("DEADBEEF"));
  EXPECT_EQ(CandumpImportService::_hexToBytes(u""), QByteArray());
  for (const auto& [name, bus] : std::vector<std::pair<QString, int>>{
           {"can0", 0}, {"vcan12", 12}, {"1", 1}, {"vcan", 0}, {" can7 ", 7}, {"can99999999999999999999", 0}}) {
    EXPECT_EQ(CandumpImportService::_parseCanId(name), bus) << name.toStdString();
  }
  // The digit count decides the extended flag, not the value.
  EXPECT_TRUE(line("(1.0) can0 0123#")->isExtended);
  EXPECT_FALSE(line("(1.0) can0 7FF#")->isExtended);
}

// Every kind of frame our capture file holds comes back with its bus, identifier, extended flag,
// time and data; the FD mark is not read back.
TEST(CandumpImport, OwnCaptureLinesReadBackWhole) {
  const std::vector<CanFrame> written{
      CanFrame::make(0, 0x12A, false, 12.345, hex("A1B2")),
      CanFrame::make(1, 0xABC, true, 7.1, hex("00FF"), true, true),
      CanFrame::make(2, 0x1ABCDE, true, 8.25, hex("0102030405060708090A0B0C"), false, true),
      CanFrame::make(0, 0x7FF, false, 0.5, {}),
      CanFrame::make(3, 0x5, true, 1.000001, {}, true, true),
      CanFrame::make(0, 0x5, false, 0.0005, {}, false, true),
      CanFrame::make(1, 0x1FFFFFFF, true, 4000.75, QByteArray(64, char(0x5A)), true, true),
  };
  QByteArray text;
  for (const CanFrame& f : written) text += CandumpLogService::formatLine(f);
  const std::vector<CanFrame> read = CandumpImportService().loadFromTextWithProgress(text);
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(written[i].toString().toStdString());
    EXPECT_EQ(read[i].canId, written[i].canId);
    EXPECT_EQ(read[i].msgId, written[i].msgId);
    EXPECT_EQ(read[i].isExtended, written[i].isExtended);
    EXPECT_NEAR(read[i].timestamp, written[i].timestamp, 1e-9);
    EXPECT_EQ(read[i].data, written[i].data);
    EXPECT_FALSE(read[i].isFd);
  }
}

// A capture cut off while a line was written (the process killed between two writes of the
// file) ends in part of a line: whatever it seems to hold, it gives no frame, and every whole
// line before it reads as written. The file is made by the capture writer itself.
TEST(CandumpImport, CaptureCutInsideALineKeepsTheWholeLinesOnly) {
  const std::vector<CanFrame> written{
      CanFrame::make(0, 0x12A, false, 12.345, hex("A1B2C3D4E5F60718")),
      CanFrame::make(1, 0xABC, true, 12.5, hex("00FF")),
      CanFrame::make(1, 0x1ABCDE, true, 13.25, hex("0102030405060708090A0B0C"), true, true),
      CanFrame::make(0, 0x7FF, false, 14.0, {}),
      CanFrame::make(2, 0x18DAF110, true, 15.75, hex("0211")),
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
  QByteArray text;
  {
    CandumpLogService log;
    test::runTask(log.beginSession());
    for (const CanFrame& f : written) log.writeFrame(f);
    const QString path = log.filePath();
    test::runTask(log.endSession());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    text = file.readAll();
  }
  platform::setStandardFolders(nullptr);
  const std::vector<CanFrame> whole = CandumpImportService().loadFromTextWithProgress(text);
  ASSERT_EQ(whole.size(), written.size());
  for (qsizetype cut = 0; cut <= text.size(); ++cut) {
    const QByteArray left = text.left(cut);
    const auto read = CandumpImportService().loadFromTextWithProgress(left);
    ASSERT_EQ(read.size(), std::size_t(left.count('\n'))) << "cut after " << cut << " bytes: " << left.toStdString();
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], whole[i]) << "cut after " << cut << " bytes";
  }
}

TEST(CandumpImport, BadDumpsAreReadWithoutFailing) {
  CandumpImportService service;
  // Invalid byte sequences: the line with them is still examined, the others read.
  QByteArray bad = "(1.0) can0 123#11\n\xFF\xFE\xC0 garbage\n(2.0) can\xE2\x82 124#22\n(3.0) can1 125#33\n";
  auto frames = service.loadFromTextWithProgress(bad);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].msgId, 0x123u);
  EXPECT_EQ(frames[1].msgId, 0x124u);  // the bus reads as 0 from "can\uFFFD"
  EXPECT_EQ(frames[2].canId, 1);

  // A leading byte-order mark with CR LF line ends.
  frames = service.loadFromTextWithProgress("\xEF\xBB\xBF(1.5) can0 123#AA\r\n(2.5) can0 124#BB\r\n");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_DOUBLE_EQ(frames[0].timestamp, 1.5);

  // Times that are not finite numbers read as 0.
  for (const char* text : {"nan 0 123 AA", "(nan) 0 123 AA", "1e999 0 123 AA", "-inf 0 123 AA", "Infinity 0 123 AA"}) {
    const auto f = line(text);
    ASSERT_TRUE(f) << text;
    EXPECT_EQ(f->timestamp, 0.0) << text;
  }
  // A time of many digits in the log form is a number too big to matter: unreadable, 0.
  EXPECT_EQ(line(("(" + std::string(400, '9') + ") can0 123#11").c_str())->timestamp, 0.0);

  // Identifiers beyond 32 bits give no frame; leading zeros do not count.
  EXPECT_FALSE(line("(1.0) can0 1234567890123456789012345678901234567890#11"));
  EXPECT_FALSE(line("1.0 0 1234567890123456789012345678901234567890 11"));
  EXPECT_FALSE(line("(1.0) can0 100000000#11"));
  const auto padded = line("(1.0) can0 0000000000000000000000000000000000000001#11");
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->msgId, 1u);
  EXPECT_TRUE(padded->isExtended);

  // A 10 MB line: a frame with 5 MB of data, no limit on the byte count.
  QByteArray huge = "(1.0) can0 123#" + QByteArray(10 * 1024 * 1024, 'A') + "\n(2.0) can0 124#01\n";
  frames = service.loadFromTextWithProgress(huge);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].data.size(), 5 * 1024 * 1024);
  EXPECT_EQ(frames[0].data[0], 0xAA);

  // Empty text: no lines, no progress, no frames.
  int reports = 0;
  EXPECT_TRUE(service.loadFromTextWithProgress("", [&](double) { ++reports; }).empty());
  EXPECT_EQ(reports, 0);
}

TEST(CandumpImport, ProgressStepsFollowTheLineCount) {
  // 1,000 lines: after lines 1, 6, 11, ... and after line 1,000; blank and comment lines count.
  QByteArray text;
  for (int i = 0; i < 1000; ++i) text += i % 10 == 0 ? "# note\n" : i % 10 == 1 ? "\n" : "(1.0) can0 123#11\n";
  std::vector<double> fractions;
  const auto frames = CandumpImportService().loadFromTextWithProgress(text, [&](double f) { fractions.push_back(f); });
  EXPECT_EQ(frames.size(), 800u);
  ASSERT_EQ(fractions.size(), 201u);
  EXPECT_DOUBLE_EQ(fractions[0], 1.0 / 1000);
  EXPECT_DOUBLE_EQ(fractions[1], 6.0 / 1000);
  EXPECT_DOUBLE_EQ(fractions[199], 996.0 / 1000);
  EXPECT_EQ(fractions.back(), 1.0);

  // Fewer than 200 lines report after every line; a missing final line break adds no line.
  fractions.clear();
  CandumpImportService().loadFromTextWithProgress("a\r\nb\rc", [&](double f) { fractions.push_back(f); });
  EXPECT_EQ(fractions, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
}

TEST(CandumpImport, WorkerParsesOffTheCallersThreadAndReportsProgressOnIt) {
  QByteArray text;
  for (int i = 0; i < 5000; ++i) text += "(" + QByteArray::number(i) + ".5) can0 123#11\n";
  std::vector<double> fractions;
  bool onCallerThread = true;
  QThread* caller = QThread::currentThread();
  auto result = test::runTask(parseCandumpBytesWithProgress(text, [&](double f) {
    fractions.push_back(f);
    onCallerThread = onCallerThread && QThread::currentThread() == caller;
  }));
  ASSERT_TRUE(result.ok()) << result.error.value_or("");
  EXPECT_EQ(result.value->size(), 5000u);
  EXPECT_TRUE(onCallerThread);
  ASSERT_FALSE(fractions.empty());
  EXPECT_EQ(fractions.back(), 1.0);
  EXPECT_EQ(fractions.size(), 201u);  // every 25th line of 5,000, and the last
}
