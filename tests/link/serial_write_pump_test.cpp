#include <gtest/gtest.h>

#include <QThread>

#include <deque>
#include <functional>
#include <memory>

#include "core/base/timing.h"
#include "core/serial/serial_port.h"
#include "link/serial_write_pump.h"
#include "support/task_result.h"

namespace oskro {
namespace {

using test::runTask;

// A port whose write results follow a script (no real port can fail a write on demand).
// Without a script entry a write accepts everything offered.
class ScriptedPort final : public SerialPort {
 public:
  std::deque<qint64> writeResults;  // > 0: accept up to this many, 0: nothing, < 0: error
  std::deque<qint64> outputResults;
  std::function<qint64(qint64 size)> writeHook;  // replaces the script when set
  std::function<void()> beforeDrainCheck;
  std::vector<qint64> writes;       // sizes offered per write call that accepted bytes
  QByteArray written;
  int drainChecks = 0;
  int calls = 0;

  QString name() const override { return "/dev/scripted"; }
  QString description() const override { return {}; }
  std::optional<int> usbVendorId() const override { return {}; }
  std::optional<int> usbProductId() const override { return {}; }
  QString usbSerialNumber() const override { return {}; }
  QString usbProduct() const override { return {}; }
  QString usbManufacturer() const override { return {}; }
  bool isOpen() const override { return true; }
  bool openReadWrite() override { return true; }
  QString lastError() const override { return "Serial port /dev/scripted: write failed"; }
  void close() override {}
  void dispose() override {}
  bool isDisposed() const override { return false; }
  void probe() override {}
  void applySettings(const SerialLineSettings&) override {}
  int descriptor() const override { return -1; }
  qint64 readNonBlocking(char*, qint64) override { return 0; }
  qint64 writeNonBlocking(const char* data, qint64 size) override {
    ++calls;
    qint64 result = size;
    if (writeHook) {
      result = std::min(size, writeHook(size));
    } else if (!writeResults.empty()) {
      result = writeResults.front();
      writeResults.pop_front();
      if (result > size) result = size;
    }
    if (result > 0) {
      writes.push_back(result);
      written.append(data, result);
    }
    return result;
  }
  qint64 outputWaiting() override {
    ++drainChecks;
    if (beforeDrainCheck) beforeDrainCheck();
    if (outputResults.empty()) return 0;
    const qint64 r = outputResults.front();
    outputResults.pop_front();
    return r;
  }
};

QByteArray pattern(qsizetype size, char seed) {
  QByteArray out(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) out[i] = char(seed + i % 97);
  return out;
}

struct PumpTest : ::testing::Test {
  timing::ScaleGuard fast{0.2};  // stall limit 1 s: generous for a loaded machine
  std::shared_ptr<ScriptedPort> port = std::make_shared<ScriptedPort>();
  SerialWritePump pump{port};
};

TEST_F(PumpTest, WritesInChunksOf512AndDrainsOncePerFrame) {
  const QByteArray frame = pattern(1300, 'a');
  const auto result = runTask(pump.send(frame));
  ASSERT_TRUE(result.ok()) << result.error.value_or("");
  EXPECT_EQ(port->writes, (std::vector<qint64>{512, 512, 276}));
  EXPECT_EQ(port->written, frame);
  EXPECT_EQ(port->drainChecks, 1);
  EXPECT_FALSE(pump.isRunning());
}

TEST_F(PumpTest, PartialWritesContinueAtTheOffsetAndFramesNeverInterleave) {
  port->writeResults = {100, 0, 0, 412, 7};
  const QByteArray first = pattern(700, 'a');
  const QByteArray second = pattern(600, 'K');
  auto a = pump.send(first);
  auto b = pump.send(second);  // queued while the first is still being written
  EXPECT_TRUE(pump.isRunning());
  const auto rb = runTask(std::move(b));
  const auto ra = runTask(std::move(a));
  ASSERT_TRUE(ra.ok() && rb.ok());
  EXPECT_EQ(port->written, first + second);
  EXPECT_EQ(port->writes, (std::vector<qint64>{100, 412, 7, 181, 512, 88}));
  EXPECT_EQ(port->drainChecks, 2);
}

TEST_F(PumpTest, FifteenErrorsAreToleratedTheSixteenthFailsTheFrame) {
  port->writeResults = {512};
  for (int i = 0; i < 15; ++i) port->writeResults.push_back(-1);
  const auto ok = runTask(pump.send(pattern(1000, 'x')));
  EXPECT_TRUE(ok.ok()) << ok.error.value_or("");

  port->writeResults = {512};
  for (int i = 0; i < 16; ++i) port->writeResults.push_back(-1);
  const auto failed = runTask(pump.send(pattern(1000, 'y')));
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(*failed.error, "serial write error at offset 512");

  // The next frame is written normally.
  const auto next = runTask(pump.send(pattern(10, 'z')));
  EXPECT_TRUE(next.ok());
}

TEST_F(PumpTest, AStalledPortFailsTheFrameInsteadOfBlocking) {
  port->writeResults = {512};
  for (int i = 0; i < 100000; ++i) port->writeResults.push_back(0);
  const auto result = runTask(pump.send(pattern(1000, 's')));
  ASSERT_TRUE(result.error);
  EXPECT_EQ(*result.error, "serial write stalled at offset 512");
}

TEST_F(PumpTest, TheStallLimitRestartsWhenBytesGoOut) {
  // One byte goes out every 0.6 stall limits: the frame needs almost five limits in all, but it
  // never stands still for a whole one, so it is written.
  timing::ScaleGuard slower(0.1);  // stall limit 500 ms
  const qint64 limit = timing::scaled(SerialWritePump::kStallLimit).count();
  const qint64 started = timing::monotonicMs();
  int accepted = 0;
  port->writeHook = [&](qint64) -> qint64 {
    if (timing::monotonicMs() - started < (accepted + 1) * limit * 6 / 10) return 0;
    ++accepted;
    return 1;
  };
  const auto result = runTask(pump.send(pattern(8, 'q')));
  ASSERT_TRUE(result.ok()) << result.error.value_or("");
  EXPECT_EQ(port->written, pattern(8, 'q'));
  EXPECT_GT(timing::monotonicMs() - started, 4 * limit);
}

TEST(SerialWritePump, APauseOfTheProcessIsNotTakenForAStall) {
  // The thread is away for three stall limits between two looks at the port (a loaded machine
  // stops the process; a laptop sleeps). The port had no chance to move meanwhile, so the next
  // look decides, not the clock. A port that really stands still still fails (test above/below).
  timing::ScaleGuard fast(0.02);  // stall limit 100 ms
  const auto pause = [] { QThread::msleep(3 * timing::scaled(SerialWritePump::kStallLimit).count()); };
  struct Case {
    const char* name;
    bool whileDraining;
  };
  for (const Case c : {Case{"writing", false}, Case{"draining", true}}) {
    auto port = std::make_shared<ScriptedPort>();
    SerialWritePump pump{port};
    if (c.whileDraining) {
      port->outputResults = {40, 40, 0};
      port->beforeDrainCheck = [&] {
        if (port->drainChecks == 2) pause();
      };
    } else {
      port->writeHook = [&](qint64 size) -> qint64 {
        if (port->calls == 1) return 4;
        if (port->calls == 2) {
          pause();
          return 0;
        }
        return size;
      };
    }
    const auto result = runTask(pump.send(pattern(10, 'p')));
    EXPECT_TRUE(result.ok()) << c.name << ": " << result.error.value_or("");
    EXPECT_EQ(port->written, pattern(10, 'p')) << c.name;
  }
}

TEST_F(PumpTest, DrainWaitsForTheOutputAndFailsWhenItStandsStill) {
  port->outputResults = {300, 200, 200, 0};
  EXPECT_TRUE(runTask(pump.send(pattern(10, 'd'))).ok());
  EXPECT_EQ(port->drainChecks, 4);

  port->outputResults.assign(100000, 50);
  const auto stuck = runTask(pump.send(pattern(10, 'e')));
  ASSERT_TRUE(stuck.error);
  EXPECT_EQ(*stuck.error, "serial write stalled at offset 10");
}

TEST(SerialWritePump, DestroyingThePumpFailsTheFramesNotYetWritten) {
  timing::ScaleGuard fast(0.01);
  auto port = std::make_shared<ScriptedPort>();
  for (int i = 0; i < 100000; ++i) port->writeResults.push_back(0);
  auto pump = std::make_unique<SerialWritePump>(port);
  auto first = pump->send(pattern(10, 'a'));
  auto second = pump->send(pattern(10, 'b'));
  pump.reset();
  const auto r1 = runTask(std::move(first));
  const auto r2 = runTask(std::move(second));
  ASSERT_TRUE(r1.error && r2.error);
  EXPECT_NE(r1.error->find("serial"), std::string::npos);
  EXPECT_NE(r2.error->find("serial"), std::string::npos);
}

}  // namespace
}  // namespace oskro
