/*
 * Tests the data logger's export. buildExportBytes turns a SeriesMap into semicolon-separated
 * text: a header, one row per millisecond, and one column per channel in sorted order.
 * buildExportFileName proposes a file name from local time. exportLogs ties these to a
 * DataLoggerCubit and an ExportLogsDialogs object; ScriptedDialogs takes the place of the save
 * dialog and message box, records each call as a line of text, and answers with a scripted path,
 * nothing, or an exception. Written files are read back with parseSemicolonLogSync and, in one
 * test, with Python's csv module to check the cells a spreadsheet would see.
 */
#include "features/datalogger/domain/data_logger_export.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "core/base/timing.h"
#include "features/datalogger/data/semicolon_log_parser.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "oskro_test_paths.h"
#include "support/task_result.h"
#include "support/wait_until.h"

using namespace oskro;

namespace {

// The save dialog and message box, answered by the test.
class ScriptedDialogs : public ExportLogsDialogs {
 public:
  // The path saveFile hands back; left empty, the export ends as cancelled.
  std::optional<QString> path;
  // When true, saveFile throws, and exportLogs reports a failed export with the exception text as
  // the message body.
  bool dialogFails = false;
  // Each call as one line, in call order, "save title name extensions" or "message
  // title|body|button", so a test can compare the whole sequence.
  QStringList calls;
  QCoro::Task<std::optional<QString>> saveFile(QString title, QString name, QStringList extensions) override {
    calls << QStringLiteral("save %1 %2 %3").arg(title, name, extensions.join(','));
    if (dialogFails) throw std::runtime_error("The dialog could not open");
    const std::optional<QString> chosen = path;
    co_return chosen;
  }
  QCoro::Task<> showMessage(QString title, QString body, QString button) override {
    calls << QStringLiteral("message %1|%2|%3").arg(title, body, button);
    co_return;
  }
};

// Builds a series from microsecond times and values, with the second LogSample field false for
// every sample.
LogSeries samples(std::initializer_list<std::pair<qint64, std::variant<qint64, double>>> list) {
  LogSeries s;
  for (const auto& [us, v] : list) s.append(LogSample{us, false, v});
  return s;
}

}  // namespace

// Times go in as microseconds and come out as milliseconds, so 250000 becomes 250. Columns sort by
// name, so "A" (0x41) comes before "b" (0x62). A channel with no sample in a row leaves an empty
// cell, and every row starts with a 0 column.
TEST(DataLoggerExport, GoldenBytes) {
  SeriesMap m;
  m.insertOrAssign("b", samples({{250000, qint64{5}}, {260000, qint64{6}}}));
  m.insertOrAssign("A", samples({{260000, 2.5}}));
  EXPECT_EQ(*buildExportBytes(m), "#;timestamp;A;b\n0;250;;5\n0;260;2.5;6\n");
  // An empty map gives an empty optional, not a file holding only a header.
  EXPECT_FALSE(buildExportBytes(SeriesMap{}));
}

TEST(DataLoggerExport, RowsCellsAndNames) {
  SeriesMap m;
  m.insertOrAssign("alpha", samples({{1000, 3.0}, {1999, 0.0}, {-1, qint64{3}}}));
  m.insertOrAssign("Zeta", samples({{1500, qint64{-4}}}));
  m.insertOrAssign("empty", LogSeries{});
  m.insertOrAssign("a;b\nc", samples({{5000, 1e21}, {6000, std::nan("")}, {7000, 1e-7}}));
  // Zeta before alpha (UTF-16 code units), the later sample of a millisecond wins, a time one
  // microsecond before 1970 is -1, ";" and line breaks in a name become "_" and a space.
  EXPECT_EQ(*buildExportBytes(m),
            "#;timestamp;Zeta;a_b c;alpha;empty\n"
            "0;-1;;;3;\n"
            "0;1;-4;;0.0;\n"
            "0;5;;1e+21;;\n"
            "0;6;;NaN;;\n"
            "0;7;;1e-7;;\n");
}

TEST(DataLoggerExport, FileNameFromLocalTime) {
  // The year is not padded to four digits (987), while month, day, hour, minute and second are
  // always two digits.
  EXPECT_EQ(buildExportFileName(QDateTime(QDate(987, 3, 4), QTime(5, 6, 7))), "987-03-04_050607.log");
  EXPECT_EQ(buildExportFileName(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 1))), "2025-12-31_235901.log");
}

// The file is written where the dialog says, as chosen, and reads back through the importer.
TEST(DataLoggerExport, WrittenFileImportsAgain) {
  QTemporaryDir dir;
  // A fixed wall clock makes the proposed name predictable; it is reset right after the export so
  // later tests see the real clock.
  timing::setWallClock([] { return QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)); });
  DataLoggerCubit holder;
  SeriesMap m;
  // Names that no calculated channel takes as an input.
  m.insertOrAssign("Oil", samples({{100000, 10.5}, {133000, 12.25}}));
  m.insertOrAssign("Pedal", samples({{133000, qint64{2}}}));
  holder.setFileInputs(m);
  ScriptedDialogs dialogs;
  dialogs.path = dir.filePath("mylog");  // no ending added
  QObject screen;
  // runTask drives the coroutine to its end; &screen is the object any message is shown over, and
  // it is alive here.
  auto result = test::runTask(exportLogs(holder, dialogs, &screen));
  timing::setWallClock(nullptr);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result.value, ExportOutcome::written);
  // One save call with title, suggested name and the "log" extension, and no message, since
  // nothing was dropped.
  EXPECT_EQ(dialogs.calls, (QStringList{"save Export Logs 2025-01-02_030405.log log"}));
  QFile f(dir.filePath("mylog"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const SeriesMap back = parseSemicolonLogSync(f.readAll());
  ASSERT_EQ(back.keys(), (std::vector<QString>{"Oil", "Pedal"}));
  // Rows exported at 100 and 133 ms come back at 0 and 33000 µs, timed from the first row, and the
  // integer 2 comes back as the double 2.0.
  EXPECT_EQ(*back.find("Oil"), samples({{0, 10.5}, {33000, 12.25}}));
  EXPECT_EQ(*back.find("Pedal"), samples({{33000, 2.0}}));
}

// A name beginning with a quote (and one with ";" and a line break): a CSV reader (Python's
// csv, as spreadsheets read it) sees one header cell per channel and every row instead of one
// quoted cell up to the end of the file, and the importer reads the file back.
TEST(DataLoggerExport, NamesWithQuotesDoNotSwallowTheFileInACsvReader) {
  QTemporaryDir dir;
  DataLoggerCubit holder;
  SeriesMap m;
  m.insertOrAssign("\"Oil temp", samples({{100000, 10.5}, {133000, 12.25}}));
  m.insertOrAssign("Pedal %;x\ny", samples({{133000, qint64{2}}}));
  m.insertOrAssign("Speed", samples({{166000, qint64{7}}}));
  holder.setFileInputs(m);
  ScriptedDialogs dialogs;
  dialogs.path = dir.filePath("quoted.log");
  QObject screen;
  ASSERT_EQ(*test::runTask(exportLogs(holder, dialogs, &screen)).value, ExportOutcome::written);

  // The script prints, as JSON, every row the csv module reads with ";" as delimiter.
  const QString python = QStringLiteral(OSKRO_PYTHON3);
  QProcess reader;
  reader.start(python, {QStringLiteral("-c"),
                        QStringLiteral("import csv, json, sys\n"
                                       "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                       "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n"),
                        *dialogs.path});
  // Allows 30 s for the interpreter; on a non-zero exit its standard error is shown.
  ASSERT_TRUE(reader.waitForFinished(30000));
  ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
  // Samples at 100, 133 and 166 ms give three data rows.
  ASSERT_EQ(rows.size(), 4) << "a header and three rows";
  QStringList header;
  for (const auto& cell : rows[0].toArray()) header << cell.toString();
  // The leading quote and the ";" became "_", and the line break became a space.
  EXPECT_EQ(header, (QStringList{"#", "timestamp", "_Oil temp", "Pedal %_x y", "Speed"}));
  for (const auto& row : rows) EXPECT_EQ(row.toArray().size(), 5);
  // rows[2] is millisecond 133 and column 2 is "_Oil temp"; rows[3] is millisecond 166 and column
  // 4 is Speed.
  EXPECT_EQ(rows[2].toArray()[2].toString(), "12.25");
  EXPECT_EQ(rows[3].toArray()[4].toString(), "7");

  QFile f(*dialogs.path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const SeriesMap back = parseSemicolonLogSync(f.readAll());
  ASSERT_EQ(back.keys(), (std::vector<QString>{"_Oil temp", "Pedal %_x y", "Speed"}));
  EXPECT_EQ(*back.find("_Oil temp"), samples({{0, 10.5}, {33000, 12.25}}));
  // Speed's 166000 µs sample is read relative to the first row at 100000 µs, giving 66000.
  EXPECT_EQ(*back.find("Speed"), samples({{66000, 7.0}}));
}

TEST(DataLoggerExport, NothingCancelAndFailures) {
  DataLoggerCubit holder;
  ScriptedDialogs dialogs;
  QObject screen;
  // An empty holder returns before any dialog opens.
  EXPECT_EQ(*test::runTask(exportLogs(holder, dialogs, &screen)).value, ExportOutcome::nothingToExport);
  EXPECT_TRUE(dialogs.calls.isEmpty());
  SeriesMap m;
  m.insertOrAssign("A", samples({{0, 1.0}}));
  holder.setFileInputs(m);
  // dialogs.path is still empty, so the save dialog returns nothing and the export is cancelled
  // without a message.
  EXPECT_EQ(*test::runTask(exportLogs(holder, dialogs, &screen)).value, ExportOutcome::cancelled);
  EXPECT_EQ(dialogs.calls.size(), 1);
  dialogs.calls.clear();
  // The save dialog succeeds but the folder does not exist, so writing fails and a message titled
  // "Export failed" with an OK button follows.
  dialogs.path = QStringLiteral("/nonexistent-folder/x.log");
  EXPECT_EQ(*test::runTask(exportLogs(holder, dialogs, &screen)).value, ExportOutcome::failed);
  ASSERT_EQ(dialogs.calls.size(), 2);
  EXPECT_TRUE(dialogs.calls[1].startsWith("message Export failed|")) << dialogs.calls[1].toStdString();
  EXPECT_TRUE(dialogs.calls[1].endsWith("|OK"));
  dialogs.calls.clear();
  dialogs.dialogFails = true;
  EXPECT_EQ(*test::runTask(exportLogs(holder, dialogs, &screen)).value, ExportOutcome::failed);
  EXPECT_EQ(dialogs.calls.last(), "message Export failed|The dialog could not open|OK");
  dialogs.calls.clear();
  // dialogFails is still true, so this export fails too; with a null screen the failure message is
  // skipped and only the save call is recorded.
  EXPECT_EQ(*test::runTask(exportLogs(holder, dialogs, nullptr)).value, ExportOutcome::failed);
  EXPECT_EQ(dialogs.calls.size(), 1);  // the screen is gone: nothing shown
}

// A live store that dropped older samples still exports what it holds, and says so.
TEST(DataLoggerExport, LiveExportTellsAboutDroppedSamples) {
  timing::ScaleGuard fast(0.1);
  QTemporaryDir dir;
  DataLoggerCubit holder;
  // One channel, id 1 named "A", so each packet's LogValue with id 1 lands in column A.
  holder.setChannelCatalog({{1, "A", {}}});
  // 10001 packets with value i and timestamp 1000 + i, more than the live store keeps, so the
  // export must report dropped samples.
  for (int i = 0; i < 10001; ++i) {
    DataLoggerDataModel p;
    p.timestamp = 1000 + i;
    p.data.push_back(LogValue{1, i});
    holder.appendPacket(p);
  }
  // Waits until the live store has published data (liveRevision above 0) before exporting.
  ASSERT_TRUE(test::waitUntil([&] { return holder.liveRevision() > 0; }, 3000));
  ScriptedDialogs dialogs;
  dialogs.path = dir.filePath("live.log");
  QObject screen;
  EXPECT_EQ(*test::runTask(exportLogs(holder, dialogs, &screen)).value, ExportOutcome::written);
  ASSERT_EQ(dialogs.calls.size(), 2);
  // The second call is the dropped-samples notice; the file is still written.
  EXPECT_EQ(dialogs.calls[1], "message Export Logs|" + kDroppedSamplesNotice + "|OK");
  QFile f(dir.filePath("live.log"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // The first kept packet is i = 5001 (timestamp 6001, value 5001). 5001 line breaks mean a header
  // plus 5000 rows, i = 5001 to 10000.
  EXPECT_TRUE(bytes.startsWith("#;timestamp;A\n0;6001;5001\n"));
  EXPECT_EQ(bytes.count('\n'), 5001);
}
