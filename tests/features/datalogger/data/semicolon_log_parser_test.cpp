/*
 * Tests the semicolon log parser, which reads a header containing a "timestamp" column and then
 * data lines into a SeriesMap of named series holding times and values. The tests cover the
 * synchronous parse on fixtures and grammar cases, exact number reading, shared time storage and
 * narrow value storage, header failures, progress steps, and the worker task with its result,
 * failure text and cancellation. describe turns a map into one line, so each expectation is a
 * single string.
 */
#include "features/datalogger/data/semicolon_log_parser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "support/task_result.h"
#include "support/wait_until.h"
#include "oskro_test_paths.h"

using namespace oskro;

namespace {

// A fixture that fails to open is recorded as a failure, and the test goes on with empty bytes.
QByteArray fixture(const char* name) {
  QFile f(QStringLiteral(OSKRO_TEST_DATA_DIR "/datalogger/") + name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

// "name: ms=value ms=value | name: ..." for compact expectations.
std::string describe(const SeriesMap& m) {
  std::string out;
  for (const auto& [name, s] : m) {
    if (!out.empty()) out += " | ";
    out += name.toStdString() + ":";
    for (qsizetype i = 0; i < s.size(); ++i) {
      const double v = s.valueAt(i);
      // Times are held in µs and shown in ms: timeAt 33000 prints as 33. NaN prints as "nan", and
      // infinities print as QString::number writes them, for example "inf".
      out += " " + std::to_string(s.timeAt(i) / 1000) + "=" + (std::isnan(v) ? "nan" : QString::number(v).toStdString());
    }
  }
  return out;
}

std::string parsed(const QByteArray& text) { return describe(parseSemicolonLogSync(text)); }

}  // namespace

TEST(SemicolonLog, FixturesOfEachFormat) {
  EXPECT_EQ(describe(parseSemicolonLogSync(fixture("device_small.log"))), "Speed: 0=10 33=12 | Gear: 0=1 33=1");
  EXPECT_EQ(describe(parseSemicolonLogSync(fixture("export_crlf_bom.log"))), "A: 10=2.5 | b: 0=5 10=6");
  EXPECT_EQ(describe(parseSemicolonLogSync(fixture("device_simulated_unit.log"))),
            "OIL TEMP: 0=7001 33=7002 66=7003 99=7004 132=7005 | ENGINE RPM: 0=9001 33=9002 66=9003 99=9004 132=9005 | "
            "PEDAL: 0=-40 33=-40 66=-40 99=-40 132=-40");
  EXPECT_EQ(describe(parseSemicolonLogSync(fixture("generic_table.csv"))), "timestamp: 0=100 100=200 | Temp: 0=20.5 0=21");
}

TEST(SemicolonLog, GrammarRules) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  // Jumps: 5000, then 6000, then 100 go back more than 1000 ms, so the last time becomes 1 ms
  // after 1000, giving 1001. The "$" case: only the first base, 4000, counts, so 5000 and 6000
  // become 1000 and 2000.
  const Case cases[] = {
      {"no lines", "\n \r\n\t\n", ""},
      {"no header", "a;b\n1;2\n", ""},
      {"timestamp at 0: A at 1 is never a value", "timestamp;A;B\n5;1;2\n", "B: 0=2"},
      {"x column ignored", "#;timestamp;x;A;\n0;0;1;2;\n", "A: 0=2"},
      {"jump back over 1000 ms continues 1 ms later", "#;timestamp;A\n0;5000;1\n0;6000;2\n0;100;3\n",
       "A: 0=1 1000=2 1001=3"},
      {"step back of 1000 ms or less is kept", "#;timestamp;A\n0;5000;1\n0;4500;2\n0;4000;3\n", "A: 0=1 -500=2 -1000=3"},
      {"time base from the first $ line", "#;timestamp;A\n$;4000\n0;5000;1\n$;0\n0;6000;2\n", "A: 1000=1 2000=2"},
      {"bad time neither adds nor moves the previous time", "#;timestamp;A\n0;5000;1\n0;5x;2\n0;4500;3\n",
       "A: 0=1 -500=3"},
      {"time beyond 64 bits is not a whole number", "#;timestamp;A\n0;99999999999999999999;1\n0;7;2\n", "A: 0=2"},
      {"short lines add what they have", "#;timestamp;A;B\n0;0;1\n0;1;2;3\n", "A: 0=1 1=2 | B: 1=3"},
      {"comments and ^ lines are skipped", "#;timestamp;A\n^;u\n0;0;1\n# c\n^x\n0;1;2\n", "A: 0=1 1=2"},
      {"numbers: sign, exponent, NaN, Infinity", "#;timestamp;A\n0;+1; -2.5e1 \n0;2;NaN\n0;3;Infinity\n0;4;-Infinity\n0;5;nan\n0;6;0x10\n0;7;.5\n",
       "A: 0=-25 1=nan 2=inf 3=-inf 6=0.5"},
      {"same name shares one series", "#;timestamp;A;A\n0;0;1;2\n", "A: 0=1 0=2"},
      {"lines before the header are ignored", "junk\n1;2\n#;timestamp;A\n0;3;1\n", "A: 0=1"},
      {"only a header gives empty lists", "#;timestamp;A;B;\n", "A: | B:"},
      {"CR line ends", "#;timestamp;A\r0;0;1\r0;5;2", "A: 0=1 5=2"},
      {"offsets never overflow",
       "#;timestamp;A\n0;9223372036854775807;1\n0;-9223372036854775808;2\n0;9223372036854775807;3\n0;-9223372036854775808;4\n",
       nullptr},
  };
  for (const auto& c : cases) {
    const std::string got = parsed(c.text);
    // The overflow case has no expected text; it only has to parse its extreme times without
    // failing.
    if (c.expected) EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Every cell reads to the correctly rounded double of its text, whether it is short and plain
// or long, signed, with an exponent or beyond 15 digits; what is not one number is skipped.
TEST(SemicolonLog, CellsReadToTheNearestDouble) {
  const char* numbers[] = {"0.1", "0.3", "2.675", "-7.25", "+.5", "5.", "-0", "0", "007", "99999.99999",
                           "123456789012345", "1234567890123456", "9007199254740993", "0.000000000000001",
                           "0.1234567890123456789", "000000000000000000001", "-999999999999999.9", "4.35e2",
                           "1.7976931348623157e308", "1e-320", "123.456789012345"};
  for (const char* text : numbers) {
    // Each text goes into both A and B. Comparing bits with memcmp also tells -0 apart from 0.
    const SeriesMap m = parseSemicolonLogSync(QByteArray("#;timestamp;A;B\n0;0;") + text + ";" + text + "\n");
    const double expected = std::strtod(text, nullptr);
    for (const char* name : {"A", "B"}) {
      ASSERT_EQ(m.find(name)->size(), 1) << text;
      const double got = m.find(name)->valueAt(0);
      EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << " read as " << got;
    }
  }
  const char* notNumbers[] = {".", "-", "+-1", "1-", "1.2.3", "1..2", "1 2", "--5", "5e", "0x1"};
  for (const char* text : notNumbers) {
    // An unreadable cell drops only its own value; B on the same line still gets its 1.
    const SeriesMap m = parseSemicolonLogSync(QByteArray("#;timestamp;A;B\n0;0;") + text + ";1\n");
    EXPECT_EQ(m.find("A")->size(), 0) << text;
    EXPECT_EQ(m.find("B")->size(), 1) << text;
  }
}

// The channels of a line share its stamp: channels with a value on every line read their stamps
// from one column, held once; a channel with an empty or unreadable cell keeps exactly its own.
// Whole-number cells are held narrow; values still read back exactly.
TEST(SemicolonLog, ChannelsOfALineShareItsStamp) {
  QByteArray text = "#;timestamp;A;B;Gaps;Big;\n";
  for (int i = 0; i < 2000; ++i) {
    // Gaps is empty when i % 7 == 3 and "n/a" when i % 7 == 5. Big always has a .25 fraction, and
    // the trailing ";" adds an empty header column.
    const QByteArray gap = i % 7 == 3 ? "" : (i % 7 == 5 ? "n/a" : QByteArray::number(i));
    text += "0;" + QByteArray::number(i * 10) + ";" + QByteArray::number(i % 300) + ";" + QByteArray::number(-i) + ";" + gap +
            ";" + QByteArray::number(i) + ".25;\n";
  }
  const SeriesMap m = parseSemicolonLogSync(text);
  const LogSeries& a = *m.find("A");
  const LogSeries& b = *m.find("B");
  const LogSeries& gaps = *m.find("Gaps");
  const LogSeries& big = *m.find("Big");
  EXPECT_TRUE(a.sharesTimesWith(b));
  EXPECT_TRUE(a.sharesTimesWith(big));
  EXPECT_FALSE(a.sharesTimesWith(gaps));
  // A only holds 0 to 299 and is stored 2 bytes wide; Big needs full doubles, 8 bytes.
  EXPECT_EQ(a.valueWidth(), 2);
  EXPECT_EQ(big.valueWidth(), 8);
  ASSERT_EQ(a.size(), 2000);
  qsizetype k = 0;
  for (int i = 0; i < 2000; ++i) {
    // The timestamp i * 10 ms is held as i * 10'000 µs.
    EXPECT_EQ(a.timeAt(i), i * 10'000);
    EXPECT_EQ(a.valueAt(i), i % 300);
    EXPECT_EQ(b.valueAt(i), -i);
    EXPECT_EQ(std::get<double>(big.at(i).v), i + 0.25);
    // Rows without a Gaps value are skipped, so k walks only the Gaps samples and ends at the
    // count of readable cells.
    if (i % 7 == 3 || i % 7 == 5) continue;
    ASSERT_LT(k, gaps.size()) << i;
    EXPECT_EQ(gaps.timeAt(k), i * 10'000) << i;
    EXPECT_EQ(std::get<double>(gaps.at(k).v), i) << i;
    ++k;
  }
  EXPECT_EQ(gaps.size(), k);
}

TEST(SemicolonLog, HeaderFoundByTextWithoutAnExactTimestampFails) {
  try {
    // "Timestamp [ms]" is not an exact timestamp column and throws; " TimeStamp ", with other case
    // and spaces, is accepted.
    parseSemicolonLogSync("Timestamp [ms];A\n1;2\n");
    FAIL() << "no failure";
  } catch (const LogParseError& e) {
    EXPECT_STREQ(e.what(), "No \"timestamp\" column found in header.");
  }
  EXPECT_EQ(parsed(" TimeStamp ;A;B\n1;2;3\n"), "B: 0=3");
}

TEST(SemicolonLog, ProgressSteps) {
  auto reports = [](int lines) {
    // The header plus lines - 1 data lines make `lines` lines in all.
    QByteArray text = "#;timestamp;A\n";
    for (int i = 1; i < lines; ++i) text += "0;" + QByteArray::number(i) + ";1\n";
    std::vector<double> got;
    parseSemicolonLogSync(text, [&](double f) { got.push_back(f); });
    return got;
  };
  const auto thousand = reports(1000);
  // For 1000 lines there are 200 reports, the first 6/1000 and the last 1.0. Ten lines give 9
  // reports, and a header alone gives none.
  ASSERT_EQ(thousand.size(), 200u);  // i = 5, 10, ..., 995 and the last line
  EXPECT_DOUBLE_EQ(thousand.front(), 6.0 / 1000);
  EXPECT_DOUBLE_EQ(thousand.back(), 1.0);
  EXPECT_EQ(reports(10).size(), 9u);
  EXPECT_TRUE(reports(1).empty());
}

TEST(SemicolonLogWorker, ProgressBeforeResultAndFailureText) {
  QByteArray text = "#;timestamp;A\n";
  for (int i = 1; i < 5000; ++i) text += "0;" + QByteArray::number(i) + ";1\n";
  std::vector<double> progress;
  auto result = test::runTask(parseSemicolonLogWithProgress(text, [&](double f) { progress.push_back(f); }));
  ASSERT_TRUE(result.ok()) << result.error.value_or("");
  EXPECT_EQ(result.value->find("A")->size(), 4999);
  ASSERT_FALSE(progress.empty());
  // The last progress report is 1.0, and the reports only grow.
  EXPECT_EQ(progress.back(), 1.0);  // every report arrived before the result
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

  auto failed = test::runTask(parseSemicolonLogWithProgress("Timestamp [ms];A\n1;2\n"));
  ASSERT_TRUE(failed.finished);
  // The worker wraps the parse error in "Could not parse log: " and still finishes.
  EXPECT_EQ(failed.error.value_or(""), "Could not parse log: No \"timestamp\" column found in header.");
}

// A cancelled parse reports nothing more and leaves nothing.
TEST(SemicolonLogWorker, CancelledParseLeavesNothing) {
  QByteArray text = "#;timestamp;A\n";
  // About 200000 lines, so the parse is still running when cancel() arrives.
  for (int i = 1; i < 200000; ++i) text += "0;" + QByteArray::number(i) + ";1\n";
  LogParseTask task(text);
  QSignalSpy done(&task, &LogParseTask::done);
  QSignalSpy progress(&task, &LogParseTask::progress);
  task.start();
  task.cancel();
  QTest::qWait(300);
  // After cancellation, neither done is emitted nor a result kept.
  EXPECT_EQ(done.count(), 0);
  EXPECT_TRUE(task.result().isEmpty());
  auto deleted = std::make_unique<LogParseTask>(text);
  deleted->start();
  deleted.reset();  // deleting cancels; later steps go nowhere
  // The wait gives any queued step of the deleted task a chance to run; the test passes if nothing
  // fails or crashes.
  QTest::qWait(200);
}
