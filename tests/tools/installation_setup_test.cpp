/*
 * Runs the built setup helper as a separate process with HOME pointed at a temporary folder,
 * answers its prompts through standard input and checks the settings file it leaves under that
 * home. The tests cover a first run and a rerun that must change nothing, recovery from a file
 * that does not parse, and refusal of incomplete answers without writing any file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include "oskro_test_paths.h"

namespace oskro {
namespace {

// The setup helper as the start script runs it, in a home folder of its own.
class InstallationSetupTool : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home.isValid()); }

  QString settingsPath() const { return home.filePath(".local/share/Zelvo Oskro/installation.json"); }

  // Runs the helper with the arguments and the given standard input; gives its exit code.
  int run(const QStringList& arguments, const QByteArray& input, QByteArray* output = nullptr) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    // Without XDG_DATA_HOME the helper falls back to HOME's .local/share, the folder
    // settingsPath() reads.
    env.remove("XDG_DATA_HOME");
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(OSKRO_BINARY_DIR "/src/app/zelvo-oskro-setup"), arguments);
    // -1 stands for a helper that did not start or did not finish within a minute.
    if (!tool.waitForStarted(10000)) return -1;
    tool.write(input);
    // Closing standard input gives the helper end of input, so a prompt with no answer left does
    // not wait.
    tool.closeWriteChannel();
    if (!tool.waitForFinished(60000)) return -1;
    // Both streams are joined so a test finds a message whichever stream carries it.
    if (output) *output = tool.readAllStandardOutput() + tool.readAllStandardError();
    return tool.exitCode();
  }

  QByteArray settingsFile() const {
    QFile file(settingsPath());
    // A missing or unreadable file reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  void writeSettingsFile(const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QTemporaryDir home;
};

TEST_F(InstallationSetupTool, FirstRunAsksAndLaterRunsKeepValidSettings) {
  // The user name's surrounding spaces must be trimmed, and the password must never be saved as
  // plain text.
  EXPECT_EQ(run({"--if-missing"}, "  engineer \ns3cret\ns3cret\nfw.example.net\nhttps://u.example.net\n"), 0);
  const QByteArray saved = settingsFile();
  ASSERT_FALSE(saved.isEmpty());
  EXPECT_TRUE(saved.contains("\"username\": \"engineer\"") || saved.contains("\"username\":\"engineer\"")) << saved.data();
  EXPECT_FALSE(saved.contains("s3cret"));
  EXPECT_TRUE(saved.contains("fw.example.net"));

  // Valid settings: nothing is asked and nothing changes.
  QByteArray output;
  // Valid settings with empty input must print nothing and leave the file byte for byte the same.
  EXPECT_EQ(run({"--if-missing"}, "", &output), 0);
  EXPECT_TRUE(output.isEmpty()) << output.data();
  EXPECT_EQ(settingsFile(), saved);
}

TEST_F(InstallationSetupTool, UnreadableSettingsAreAskedForAgain) {
  // A JSON object without its closing brace, so the file does not parse.
  writeSettingsFile("{\"version\": 1");
  QByteArray output;
  // The two empty lines leave the last two prompts blank, which still succeeds.
  EXPECT_EQ(run({"--if-missing"}, "engineer\ns3cret\ns3cret\n\n\n", &output), 0);
  EXPECT_TRUE(output.contains("are not valid")) << output.data();
  EXPECT_TRUE(settingsFile().contains("pbkdf2-sha256"));
}

TEST_F(InstallationSetupTool, RefusesIncompleteAnswers) {
  struct Case {
    const char* why;
    QStringList arguments;
    QByteArray input;
  };
  // Each case must fail and leave no settings file behind.
  for (const Case& c : {Case{"no user name", {}, "\ns3cret\ns3cret\n"},
                        Case{"passwords differ", {}, "engineer\none\ntwo\n"},
                        Case{"empty password", {"--username", "engineer", "--password-stdin"}, "\n"},
                        Case{"option without value", {"--username"}, ""}}) {
    EXPECT_NE(run(c.arguments, c.input), 0) << c.why;
    EXPECT_FALSE(QFile::exists(settingsPath())) << c.why;
  }
  // Options supply every answer except the password, which comes from standard input.
  EXPECT_EQ(run({"--username", "engineer", "--password-stdin", "--update-host", "https://u"}, "s3cret\n"), 0);
  EXPECT_TRUE(settingsFile().contains("https://u"));
}

}  // namespace
}  // namespace oskro
