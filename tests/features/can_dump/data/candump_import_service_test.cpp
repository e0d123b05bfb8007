#include "features/can_dump/data/candump_import_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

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
};

}  // namespace

// The sample lines of the dump forms, one row each. "0.500000 0 123" is our own line of a frame
// without data and is read as one.
TEST(CandumpImport, SampleLinesOfEveryForm) {
  const std::vector<Row> rows{
      {"(12.345678) can0 123#DEADBEEF", true, 0, 0x123, false, false, hex("DEADBEEF"), 12.345678},
      {"(1.000000) can1 1234##1AABBCC", true, 1, 0x1234, true, true, hex("AABBCC"), 1.0},
      {"(2.5) vcan0 7FF#", true, 0, 0x7FF, false, false, {}, 2.5},
      {"0.250 can0 123 [3] 11 22 33", true, 0, 0x123, false, false, hex("112233"), 0.25},
      {"0.250 can0 123 [8] 11 22 33", true, 0, 0x123, false, false, hex("112233"), 0.25},
      {"12.000000 1 1ABCD#1 A1B2", true, 1, 0x1ABCD, true, false, hex("A1B2"), 12.0},
      {"0.500000 0 123 AABB", true, 0, 0x123, false, false, hex("AABB"), 0.5},
      {"0.500000 0 123", true, 0, 0x123, false, false, {}, 0.5},
      {"(3.0) can0 123##1 AA BB", true, 0, 0x123, false, true, hex("AABB"), 3.0},
      {"Time Bus ID Data", true, 0, 0xD, false, false, hex("DAA0"), 0.0},
      {"# a comment line", false, 0, 0, false, false, {}, 0},
      {"   ", false, 0, 0, false, false, {}, 0},
      {"", false, 0, 0, false, false, {}, 0},
      {"1.0 can0", false, 0, 0, false, false, {}, 0},
      {"(1.0) can0 XYZ#11", false, 0, 0, false, false, {}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const auto f = line(r.text);
    ASSERT_EQ(f.has_value(), r.accepted);
    if (!f) continue;
    EXPECT_EQ(f->canId, r.bus);
    EXPECT_EQ(f->msgId, r.id);
    EXPECT_EQ(f->isExtended, r.extended);
    EXPECT_EQ(f->isFd, r.fd);
    EXPECT_FALSE(f->isBrs);
    EXPECT_EQ(f->data.toByteArray(), r.data);
    EXPECT_EQ(f->dlc, r.data.size());
    EXPECT_DOUBLE_EQ(f->timestamp, r.time);
  }
}

// Lines as the usual Linux dump tool writes them: its log form ("-l"/"-L") and its screen form
// with absolute times ("-t a"). Hand-written, in exactly the shapes the forms describe.
TEST(CandumpImport, LogAndScreenFormsOfTheLinuxDumpTool) {
  const std::vector<Row> rows{
      // log form: classic, extended, no data, FD with its flags digit (1: bit-rate switch)
      {"(1702566000.123456) can0 123#11223344", true, 0, 0x123, false, false, hex("11223344"), 1702566000.123456},
      {"(1702566000.200000) can1 18DAF110#0211", true, 1, 0x18DAF110, true, false, hex("0211"), 1702566000.2},
      {"(1702566000.300000) vcan3 7DF#", true, 3, 0x7DF, false, false, {}, 1702566000.3},
      {"(1702566000.400000) can0 1F334455##1112233445566778899AABB", true, 0, 0x1F334455, true, true,
       hex("112233445566778899AABB"), 1702566000.4},
      {"(1702566000.500000) can0 123##0", true, 0, 0x123, false, true, {}, 1702566000.5},
      // screen form with absolute times, spaced bytes, several blanks
      {" (1702566000.600000)  can0  123   [4]  DE AD BE EF", true, 0, 0x123, false, false, hex("DEADBEEF"),
       1702566000.6},
      {"(1702566000.700000)  can1  18DAF110   [0] ", true, 1, 0x18DAF110, true, false, {}, 1702566000.7},
      {"(1702566000.800000)  vcan0  7FF   [2]  0102", true, 0, 0x7FF, false, false, hex("0102"), 1702566000.8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const auto f = line(r.text);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->canId, r.bus);
    EXPECT_EQ(f->msgId, r.id);
    EXPECT_EQ(f->isExtended, r.extended);
    EXPECT_EQ(f->isFd, r.fd);
    EXPECT_EQ(f->data.toByteArray(), r.data);
    EXPECT_DOUBLE_EQ(f->timestamp, r.time);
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
