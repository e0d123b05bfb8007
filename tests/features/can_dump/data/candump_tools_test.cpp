// CAN logs written by other tools, imported and compared frame by frame with what the Python CAN
// library's own log reader reads from the same file: logs of the library's writer (each line
// ending in a direction word), the same lines in the compact form of `candump -l`, and the files
// the SocketCAN converters of can-utils make of them (`log2asc`, `asc2log`, `log2long`). Traces of
// other formats give no frame.
//
// The tools are test dependencies installed by scripts/deps.sh; a missing one fails the test.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <iostream>
#include <map>

#include "features/can_dump/data/candump_import_service.h"
#include "oskro_test_paths.h"

using namespace oskro;

namespace {

// Debian's interpreter: the one the python3-can package installs into, whatever else the PATH
// offers first.
QString python() { return QStringLiteral(OSKRO_PYTHON3); }

QString script() { return QStringLiteral(OSKRO_TEST_DATA_DIR "/candump/can_logs.py"); }

struct Ran {
  bool ok = false;
  QByteArray out;
  QString problem;
};

// Runs a program to its end; stdin and stdout may be files.
Ran run(const QString& program, const QStringList& args, const QString& inputFile = {},
        const QString& outputFile = {}) {
  Ran r;
  if (program.isEmpty()) {
    r.problem = "program not found";
    return r;
  }
  QProcess p;
  if (!inputFile.isEmpty()) p.setStandardInputFile(inputFile);
  if (!outputFile.isEmpty()) p.setStandardOutputFile(outputFile);
  p.start(program, args);
  if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
    r.problem = p.errorString();
    return r;
  }
  r.out = p.readAllStandardOutput();
  const QByteArray err = p.readAllStandardError();
  r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (!r.ok) r.problem = QString("exit %1: %2").arg(p.exitCode()).arg(QString::fromUtf8(err));
  return r;
}

QString tool(const char* name) {
  const QString path = QStandardPaths::findExecutable(name);
  EXPECT_FALSE(path.isEmpty()) << name << " not found: can-utils is a test dependency (scripts/deps.sh)";
  return path;
}

int lineCount(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return int(f.readAll().count('\n'));
}

std::vector<CanFrame> import(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return CandumpImportService().loadFromTextWithProgress(f.readAll());
}

// The bus numbers of the interface names the logs hold.
const std::map<QString, int> kBus{{"can0", 0}, {"can1", 1}, {"can2", 2}, {"vcan12", 12}};

struct Counted {
  std::size_t frames = 0, remote = 0, error = 0, fd = 0, brs = 0;
};

// Compares the imported frames with the library's messages, data frames only and in order. The
// long form does not carry the bit-rate switch, so it is expected off there.
Counted compare(const std::vector<CanFrame>& got, const QJsonArray& messages, bool formCarriesBrs) {
  Counted c;
  std::size_t at = 0;
  for (const QJsonValue& v : messages) {
    const QJsonObject m = v.toObject();
    if (m["remote"].toBool()) {
      ++c.remote;
      continue;
    }
    if (m["error"].toBool()) {
      ++c.error;
      continue;
    }
    ++c.frames;
    const auto bus = kBus.find(m["channel"].toString());
    if (bus == kBus.end()) {
      ADD_FAILURE() << "unexpected channel " << m["channel"].toString().toStdString();
      continue;
    }
    if (at >= got.size()) {
      ADD_FAILURE() << "frame " << at << " missing";
      continue;
    }
    const CanFrame& f = got[at++];
    const QByteArray data = QByteArray::fromHex(m["data"].toString().toLatin1());
    const bool brs = m["brs"].toBool() && formCarriesBrs;
    SCOPED_TRACE(testing::Message() << "frame " << at - 1 << ": " << f.toString().toStdString());
    EXPECT_DOUBLE_EQ(f.timestamp, m["time"].toDouble());
    EXPECT_EQ(f.canId, bus->second);
    EXPECT_EQ(f.msgId, std::uint32_t(m["id"].toInteger()));
    EXPECT_EQ(f.isExtended, m["extended"].toBool());
    EXPECT_EQ(f.isFd, m["fd"].toBool());
    EXPECT_EQ(f.isBrs, brs);
    EXPECT_EQ(f.dlc, data.size());
    EXPECT_EQ(f.data.toByteArray(), data);
    c.fd += m["fd"].toBool();
    c.brs += brs;
  }
  EXPECT_EQ(got.size(), at) << "frames beyond the library's data frames";
  return c;
}

}  // namespace

TEST(CandumpTools, LogsOfTheCanToolsImportFrameForFrame) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString py = python();
  ASSERT_FALSE(py.isEmpty()) << "python3 not found";
  const Ran probe = run(py, {"-c", "import can"});
  ASSERT_TRUE(probe.ok) << "the Python CAN library is a test dependency (python3-can, scripts/deps.sh): "
                        << probe.problem.toStdString();
  const QString log2asc = tool("log2asc"), asc2log = tool("asc2log"), log2long = tool("log2long");
  ASSERT_FALSE(log2asc.isEmpty() || asc2log.isEmpty() || log2long.isEmpty());

  constexpr int kMessages = 1000;
  const QString d = dir.path() + "/";
  Ran r = run(py, {script(), "write", dir.path(), QString::number(kMessages)});
  ASSERT_TRUE(r.ok) << r.problem.toStdString();
  r = run(log2asc, {"-I", d + "compact.log", "-O", d + "trace.asc", "can0", "can1", "vcan12"});
  ASSERT_TRUE(r.ok) << "log2asc: " << r.problem.toStdString();
  r = run(asc2log, {"-I", d + "trace.asc", "-O", d + "asc2log.log"});
  ASSERT_TRUE(r.ok) << "asc2log: " << r.problem.toStdString();
  r = run(log2long, {}, d + "compact.log", d + "long.txt");
  ASSERT_TRUE(r.ok) << "log2long: " << r.problem.toStdString();

  r = run(py, {script(), "read", d + "direction.log", d + "compact.log", d + "asc2log.log"});
  ASSERT_TRUE(r.ok) << r.problem.toStdString();
  const QJsonObject read = QJsonDocument::fromJson(r.out).object();

  // Each log form against the library's reading of that very file (the long form against the
  // log it was made from, line for line).
  struct Case {
    const char* form;
    QString file;
    QString readFrom;
    bool carriesBrs;
  };
  const Case cases[] = {
      {"direction word, Python CAN writer", d + "direction.log", d + "direction.log", true},
      {"compact (candump -l)", d + "compact.log", d + "compact.log", true},
      {"direction word, asc2log", d + "asc2log.log", d + "asc2log.log", true},
      {"long form, log2long", d + "long.txt", d + "compact.log", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const QJsonArray messages = read[c.readFrom].toArray();
    ASSERT_GT(messages.size(), kMessages * 9 / 10) << "the library read too little of " << c.readFrom.toStdString();
    ASSERT_EQ(lineCount(c.file), messages.size());
    const Counted n = compare(import(c.file), messages, c.carriesBrs);
    // The generated traffic holds every kind, so each comparison means something.
    EXPECT_GT(n.remote, 0u);
    EXPECT_GT(n.error, 0u);
    EXPECT_GT(n.fd, 0u);
    if (c.carriesBrs) EXPECT_GT(n.brs, 0u);
    std::cout << "[ compared ] " << c.form << ": " << lineCount(c.file) << " lines, " << n.frames
              << " data frames compared field by field (" << n.fd << " FD, " << n.brs << " with bit-rate switch), "
              << n.remote << " remote and " << n.error << " error frames left out\n";
  }

  // Traces of other formats: nothing.
  for (const char* name : {"trace.asc", "library.asc", "library.csv"}) {
    SCOPED_TRACE(name);
    ASSERT_GT(lineCount(d + name), 700);
    EXPECT_TRUE(import(d + name).empty());
    std::cout << "[ compared ] " << name << ": " << lineCount(d + name) << " lines, no frame\n";
  }
}
