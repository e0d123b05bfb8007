/*
 * Exercises ImportedPlayback, which holds imported frames sorted by time and derives the table
 * rows as of currentIndex, optionally limited to one bus. Tests set frames, then move the index
 * directly, by scrubbing or by timed playback through togglePlayback. They compare rows, indices,
 * delays and time texts with hand-worked values. Seeks are checked against a brute-force replay
 * over more frames than three checkpoint spans. The last test covers sortedCandumpFiles.
 */
#include "features/can_dump/domain/imported_playback.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <map>

#include "core/base/timing.h"
#include "support/wait_until.h"

using namespace oskro;
using test::waitUntil;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Frame i gets identifier 0x100 + i and one data byte equal to i, so each frame makes its own row
// and its position can be read back from its byte.
std::vector<CanFrame> framesAt(std::vector<double> times, int bus = 0) {
  std::vector<CanFrame> out;
  for (std::size_t i = 0; i < times.size(); ++i)
    out.push_back(CanFrame::make(bus, std::uint32_t(0x100 + i), false, times[i], QByteArray(1, char(i))));
  return out;
}

}  // namespace

TEST(ImportedPlaybackModel, FramesSortByTimeAndRowsFollowTheIndexAndFilter) {
  ImportedPlayback p;
  // The times are 2, 1, 1 and NaN. After sorting, the two frames at time 1 keep their given order,
  // then comes the frame at 2, then the NaN one.
  std::vector<CanFrame> frames{CanFrame::make(1, 0x100, false, 2.0, hex("0202")),
                               CanFrame::make(0, 0x100, false, 1.0, hex("0101")),
                               CanFrame::make(0, 0x050, false, 1.0, hex("112233445566778899AABBCC")),
                               CanFrame::make(2, 0x200, true, std::nan(""), {})};
  p.setFrames(frames);
  ASSERT_EQ(p.frames().size(), 4u);
  EXPECT_EQ(p.frames()[0].msgId, 0x100u);  // stable among equal times
  EXPECT_EQ(p.frames()[1].msgId, 0x050u);
  EXPECT_EQ(p.frames()[3].msgId, 0x200u);  // not a number: last
  // Rows show the table as of currentIndex: at index 0 only the first sorted frame has been seen.
  ASSERT_EQ(p.rows().size(), 1u);
  p.setCurrentIndex(2);
  ASSERT_EQ(p.rows().size(), 3u);
  EXPECT_EQ(p.rows()[0].msgId, 0x050u);  // ordered by identifier, then bus
  EXPECT_EQ(p.rows()[0].dlc, 12);
  EXPECT_EQ(p.rows()[0].cells.size(), 12u);
  // One identifier on two buses: a row each, neither takes the other over.
  EXPECT_EQ(p.rows()[1].msgId, 0x100u);
  EXPECT_EQ(p.rows()[1].canId, 0);
  EXPECT_EQ(p.rows()[1].cells[0].value, 1);
  const FrameRow& later = p.rows()[2];
  EXPECT_EQ(later.msgId, 0x100u);
  EXPECT_EQ(later.canId, 1);
  EXPECT_EQ(later.dlc, 2);
  // The 2-byte row still has 8 cells, and the cells past its data hold no value.
  ASSERT_EQ(later.cells.size(), 8u);
  EXPECT_EQ(later.cells[1].value, 2);
  EXPECT_EQ(later.cells[2].value, std::nullopt);
  // Filtering to bus 0 drops the bus 1 row. Bus 5 has no frames and gives an empty table.
  p.setCanFilter(0);
  ASSERT_EQ(p.rows().size(), 2u);
  EXPECT_EQ(p.rows()[1].canId, 0);
  EXPECT_EQ(p.rows()[1].cells[0].value, 1);
  p.setCanFilter(5);
  EXPECT_TRUE(p.rows().empty());
  // The offered buses come from every frame, including the NaN one on bus 2 that lies past the
  // current index.
  EXPECT_EQ(p._availableCanIds(), (std::vector<int>{0, 1, 2}));
  p.setCurrentIndex(99);
  // An index past the end is clamped to the last frame, 3.
  EXPECT_EQ(p.currentIndex(), 3u);
}

TEST(ImportedPlaybackModel, ScrubResetAndTimeTexts) {
  ImportedPlayback p;
  p.scrubToPosition(10, 100);  // no frames: nothing
  EXPECT_EQ(p._fmtShortTime(std::nullopt), "--:--");
  EXPECT_EQ(p._fmtShortTime(75.4), "01:15");  // no frames: not re-based
  EXPECT_EQ(p._fmtTime(75.4), "75.400");
  // The first frame, at 10 s, becomes time zero for the texts below.
  p.setFrames(framesAt({10.0, 11.0, 85.4}));
  // Position 50 of 100 is half way over indices 0 to 2, giving 1. Positions outside 0 to the width
  // clamp, and a zero width gives 0.
  p.scrubToPosition(50, 100);
  EXPECT_EQ(p.currentIndex(), 1u);
  p.scrubToPosition(1000, 100);
  EXPECT_EQ(p.currentIndex(), 2u);
  p.scrubToPosition(-5, 100);
  EXPECT_EQ(p.currentIndex(), 0u);
  p.scrubToPosition(50, 0);
  EXPECT_EQ(p.currentIndex(), 0u);
  p.setCurrentIndex(2);
  EXPECT_DOUBLE_EQ(p.positionFraction(), 1.0);
  p.reset();
  EXPECT_EQ(p.currentIndex(), 0u);
  // 85.4 - 10 = 75.4 s, which shows as 01:15 and 01:15.400.
  EXPECT_EQ(p._fmtShortTime(85.4), "01:15");
  EXPECT_EQ(p._fmtTime(85.4), "01:15.400");
  EXPECT_EQ(p._fmtTime(5.0), "00:00.000");  // before the first frame: 0
  // 4502 s is 75 min 2 s: minutes are not folded into hours.
  EXPECT_EQ(p._fmtShortTime(10.0 + 4502), "75:02");
  EXPECT_EQ(toString(ImportedPlaybackMode::frameStep), "ImportedPlaybackMode.frameStep");
  EXPECT_EQ(toString(ImportedPlaybackMode::timeBased), "ImportedPlaybackMode.timeBased");
}

TEST(ImportedPlaybackModel, StepDelays) {
  ImportedPlayback p;
  // In time mode nextDelay is the gap to the next frame in whole milliseconds, never below 1 ms.
  // Frame-step mode uses a fixed 120 ms.
  p.setFrames(framesAt({1.0, 1.0, 1.0004, 1.0015, 3.5015}));
  EXPECT_EQ(p.nextDelay().count(), 1);  // equal times: at least 1 ms
  p.setCurrentIndex(1);
  EXPECT_EQ(p.nextDelay().count(), 1);  // 0.4 ms rounds to 0
  p.setCurrentIndex(2);
  EXPECT_EQ(p.nextDelay().count(), 1);  // 1.1 ms
  p.setCurrentIndex(3);
  // 3.5015 - 1.0015 = 2.5 s.
  EXPECT_EQ(p.nextDelay().count(), 2500);
  p.setMode(ImportedPlaybackMode::frameStep);
  EXPECT_EQ(p.nextDelay().count(), 120);
}

TEST(ImportedPlaybackModel, PlaysOneFramePerTickToTheEndAndStartsOver) {
  timing::ScaleGuard fast{0.05};  // 120 ms steps take 6 ms
  ImportedPlayback p;
  std::vector<double> times;
  for (int i = 0; i < 11; ++i) times.push_back(i);
  p.setFrames(framesAt(times));
  p.setMode(ImportedPlaybackMode::frameStep);
  std::vector<std::size_t> seen;
  // Repeated indices are collapsed below, so the check does not depend on how often changed fires
  // for each frame.
  QObject::connect(&p, &ImportedPlayback::changed, [&] { seen.push_back(p.currentIndex()); });
  p.togglePlayback();
  EXPECT_TRUE(p.playing());
  // Playback stops on its own at the last frame.
  ASSERT_TRUE(waitUntil([&] { return !p.playing(); }, 3000));
  EXPECT_EQ(p.currentIndex(), 10u);
  std::vector<std::size_t> steps;
  for (std::size_t s : seen)
    if (steps.empty() || steps.back() != s) steps.push_back(s);
  EXPECT_EQ(steps, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  p.togglePlayback();  // from the end: starts over
  EXPECT_EQ(p.currentIndex(), 0u);
  EXPECT_TRUE(p.playing());
  // A mode change while playing goes on from the current frame.
  ASSERT_TRUE(waitUntil([&] { return p.currentIndex() >= 2; }));
  p.setMode(ImportedPlaybackMode::timeBased);
  EXPECT_TRUE(p.playing());
  EXPECT_EQ(p.mode(), ImportedPlaybackMode::timeBased);
  const std::size_t at = p.currentIndex();
  p.stopPlayback();
  EXPECT_FALSE(p.playing());
  QTest::qWait(30);
  EXPECT_EQ(p.currentIndex(), at);
}

TEST(ImportedPlaybackModel, SeeksMatchAFullReplayAcrossCheckpoints) {
  std::vector<CanFrame> frames;
  // Frame i is on bus i % 3 with identifier (i * 7) % 50 at time i. Identifier and bus pairs
  // therefore repeat, and a row's timestamp names the frame it came from.
  for (std::size_t i = 0; i < 3 * ImportedPlayback::kCheckpointEvery + 17; ++i)
    frames.push_back(CanFrame::make(int(i % 3), std::uint32_t((i * 7) % 50), false, double(i), QByteArray(1, char(i))));
  ImportedPlayback p;
  p.setFrames(frames);
  // The rows a full replay gives: the latest frame of every identifier and bus.
  auto replay = [&](std::size_t index, std::optional<int> bus) {
    // std::map orders by identifier, then bus, which is the order rows() uses.
    std::map<std::pair<std::uint32_t, int>, std::size_t> latest;
    for (std::size_t i = 0; i <= index; ++i)
      if (!bus || frames[i].canId == *bus) latest[{frames[i].msgId, frames[i].canId}] = i;
    return latest;
  };
  for (std::optional<int> bus : {std::optional<int>(1), std::optional<int>()}) {
    p.setCanFilter(bus);
    // The indices come out of order, so seeks run both backward and forward across checkpoint
    // boundaries, up to the last frame.
    for (std::size_t index : {std::size_t(12000), std::size_t(5), std::size_t(4095), std::size_t(4096),
                              std::size_t(12304), std::size_t(8191), std::size_t(8192), std::size_t(0)}) {
      SCOPED_TRACE(testing::Message() << "index " << index << (bus ? " bus 1" : " all buses"));
      p.setCurrentIndex(index);
      const auto expected = replay(index, bus);
      ASSERT_EQ(p.rows().size(), expected.size());
      std::size_t k = 0;
      for (const auto& [key, at] : expected) {
        EXPECT_EQ(p.rows()[k].msgId, key.first);
        EXPECT_EQ(p.rows()[k].canId, key.second);
        EXPECT_EQ(p.rows()[k].timestamp, double(at));
        ++k;
      }
    }
  }
}

// Directories are dropped even when they carry the .candump ending. Names sort by path, with upper
// case before lower case.
TEST(ImportDialogList, FilesOnlyByPath) {
  QTemporaryDir dir;
  for (const char* name : {"b.candump", "A.candump", "a.candump"}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QDir().mkpath(dir.filePath("c.candump"));
  QList<QFileInfo> entries;
  for (const char* name : {"b.candump", "c.candump", "a.candump", "A.candump"}) entries << QFileInfo(dir.filePath(name));
  QStringList names;
  for (const auto& e : sortedCandumpFiles(entries)) names << e.fileName();
  EXPECT_EQ(names, (QStringList{"A.candump", "a.candump", "b.candump"}));
}
