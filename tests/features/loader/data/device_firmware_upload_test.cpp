/*
 * Tests a firmware sender that writes one step's bytes, waits for a command result, then writes
 * the next step. start writes the first step, and each ok result writes the following one. The
 * announced count, not the length of the step list, decides when "Upload done" is reported and the
 * done callback fires. A non-ok result or stop ends the run, and results that arrive before start
 * or after the end are ignored.
 */
#include "features/loader/data/device_firmware_upload.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace oskro {
namespace {

// Collects everything an upload reports, so a test can compare whole sequences of writes, progress
// pairs and messages in one check.
struct Recorder {
  QList<QByteArray> written;
  QList<std::pair<int, int>> progress;
  QStringList messages;  // "!" before an error
  int done = 0;

  // The lambdas capture this, so the Recorder must outlive the upload it builds. The callbacks are
  // passed in the order text, progress, done, write.
  DeviceFirmwareUpload make(std::vector<FirmwareUploadStepModel> steps, int count) {
    return DeviceFirmwareUpload(
        std::move(steps), count,
        [this](const QString& text, bool isError) { messages << (isError ? "!" + text : text); },
        [this](int sent, int total) { progress.append({sent, total}); }, [this] { ++done; },
        [this](const QByteArray& bytes) { written << bytes; });
  }
};

std::vector<FirmwareUploadStepModel> steps(int n, int firstNumber = 1) {
  std::vector<FirmwareUploadStepModel> out;
  // Step numbers count up from firstNumber and each payload is one letter starting at 'a', so the
  // written bytes show which step went out. The flag alternates true, false, true.
  for (int i = 0; i < n; ++i) out.push_back({firstNumber + i, QByteArray(1, char('a' + i)), i % 2 == 0});
  return out;
}

TEST(DeviceFirmwareUpload, PlaysEachStepAfterTheOkOfThePreviousAndEndsWithUploadDone) {
  Recorder r;
  auto upload = r.make(steps(3), 3);
  upload.commandResult(cmd::ok);  // before start: ignored
  EXPECT_TRUE(r.written.isEmpty());
  upload.start();
  upload.start();  // a second start while running does nothing
  EXPECT_EQ(r.written, QList<QByteArray>({"a"}));
  upload.commandResult(cmd::ok);
  upload.commandResult(cmd::ok);
  EXPECT_EQ(r.written, QList<QByteArray>({"a", "b", "c"}));
  EXPECT_TRUE(upload.running());
  upload.commandResult(cmd::ok);
  EXPECT_FALSE(upload.running());
  EXPECT_EQ(r.progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(r.messages, QStringList({"Sending command 1/3", "Sending command 2/3", "Sending command 3/3",
                                     "Upload done"}));
  EXPECT_EQ(r.done, 1);
  upload.commandResult(cmd::ok);  // finished: ignored
  EXPECT_EQ(r.done, 1);
}

TEST(DeviceFirmwareUpload, ARefusalEndsTheSequenceWithThePositionAndTheCodeName) {
  Recorder r;
  auto upload = r.make(steps(4, 40), 4);
  upload.start();
  upload.commandResult(cmd::ok);
  upload.commandResult(cmd::verifyError);
  EXPECT_FALSE(upload.running());
  EXPECT_EQ(r.messages.last(), "!Step 2 failed: verifyError");
  EXPECT_EQ(r.messages.first(), "Sending command 40/4") << "the server's step numbers, not positions";
  upload.commandResult(cmd::ok);
  EXPECT_EQ(r.written.size(), 2) << "nothing is sent again";
  EXPECT_EQ(r.done, 0);
}

// The step count as the server announces it decides the end, whatever the list holds.
TEST(DeviceFirmwareUpload, AnnouncedCountDecidesTheEnd) {
  struct Case {
    const char* name;
    int steps;
    int count;
    int oks;  // acknowledgements fed after start
    int written;
    bool running;
    int done;
  };
  // Start writes one step, and each ok writes the next until the acknowledgements reach the count.
  // With count 2 and five steps, start writes "a", the first ok writes "b" and the second ok ends
  // the run. With count 5 and two steps, the third ok finds nothing to write, yet the run does not
  // end.
  for (const Case& c : {Case{"count 0 with steps: the first step, then done", 2, 0, 1, 1, false, 1},
                        Case{"no steps: nothing written, stays running", 0, 3, 2, 0, true, 0},
                        Case{"five steps, count 2: two written, then done", 5, 2, 2, 2, false, 1},
                        Case{"count above the steps: runs on with nothing in flight", 2, 5, 3, 2, true, 0}}) {
    Recorder r;
    auto upload = r.make(steps(c.steps), c.count);
    upload.start();
    for (int i = 0; i < c.oks; ++i) upload.commandResult(cmd::ok);
    EXPECT_EQ(r.written.size(), c.written) << c.name;
    EXPECT_EQ(upload.running(), c.running) << c.name;
    EXPECT_EQ(r.done, c.done) << c.name;
  }
  // Even with a count of 0, the first step is still sent and reported as progress (1, 0).
  Recorder zero;
  auto upload = zero.make(steps(2), 0);
  upload.start();
  EXPECT_EQ(zero.progress, (QList<std::pair<int, int>>{{1, 0}}));
}

TEST(DeviceFirmwareUpload, StopEndsWithoutAWordAndIgnoresLaterAnswers) {
  Recorder r;
  auto upload = r.make(steps(3), 3);
  upload.start();
  upload.stop();
  // After stop, an error result adds no "!" message and an ok writes nothing further.
  upload.commandResult(cmd::flashWriteError);
  upload.commandResult(cmd::ok);
  EXPECT_FALSE(upload.running());
  EXPECT_EQ(r.written.size(), 1);
  EXPECT_EQ(r.messages, QStringList({"Sending command 1/3"}));
}

}  // namespace
}  // namespace oskro
