/*
 * Drives CandumpBloc against a simulated unit connected through configureSerialPort, with standard
 * folders under a temporary root, a frozen wall clock and reset storage. The fixture records every
 * stateChanged and frameCaptured emission in states and stream. Tests add events to the bloc and
 * wait on those vectors or on bloc.state() before checking the unit, the published table and any
 * recording file. A test must see a streaming state, through start(), before it uses current().
 * TearDown closes the bloc before dropping the port and undoing every global override, so no test
 * leaks settings into the next.
 */
#include "features/can_dump/domain/candump_bloc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/platform/standard_folders.h"
#include "core/storage/app_config_store.h"
#include "core/storage/kv_store.h"
#include "core/storage/storage_bootstrap.h"
#include "features/can_dump/data/can_repository.h"
#include "features/can_dump/data/candump_import_service.h"
#include "features/can_dump/data/candump_log_service.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_output.h"
#include "model/kinds/canbus_signal_input.h"
#include "shell/domain/service_registration.h"
#include "support/await_sync.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

using namespace oskro;
using test::runTask;
using test::SimulatedUnit;
using test::waitUntil;

namespace {

// Reads a whole file. When the file cannot be opened it returns the text "<missing>" instead, so
// callers always get bytes to parse.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Returns null for any other alternative, such as CandumpIdle, so it also works as a test inside
// waitUntil predicates.
const CandumpStreaming* streaming(const CandumpState& s) { return std::get_if<CandumpStreaming>(&s); }

// The holder on a simulated unit connected through the service registration, with storage and
// the documents folder in a temporary place and a fixed wall clock.
class CaptureOnUnit : public ::testing::Test {
 protected:
  // Each test starts from a fresh temporary root, a fixed wall clock and reset storage, config and
  // locator singletons, so a flag such as saveCandumpToFile saved by one test cannot carry over
  // into the next. The recorders are connected last and see every state and frame the test causes.
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    // Standard folders resolve under the temporary root, which is why captureFolder can build the
    // expected path from root.path() alone.
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
    // A frozen clock makes the recording file name predictable and puts every recording in the
    // same second, so a second recording gets the -1 suffix.
    timing::setWallClock([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 8, 7)); });
    StorageBootstrap::resetForTests();
    AppConfigStore::resetForTests();
    KvStore::reset();
    locator().reset();
    connectUnit();
    // The unit emits a frame every 20 ms. Tests that must not see a frame clear lastError raise
    // this period.
    unit.setCandumpRate(std::chrono::milliseconds(20), 1);
    QObject::connect(&bloc, &CandumpBloc::stateChanged, [this](const CandumpState& s) { states.push_back(s); });
    QObject::connect(&bloc, &CandumpBloc::frameCaptured, [this](const CanFrame& f) { stream.push_back(f); });
  }
  // Closes the bloc while the port is still configured, then drops the port, then undoes every
  // global override from SetUp so other suites see the defaults again.
  void TearDown() override {
    runTask(bloc.close());
    runTask(configureSerialPort(nullptr));
    locator().reset();
    StorageBootstrap::resetForTests();
    AppConfigStore::resetForTests();
    KvStore::reset();
    platform::setStandardFolders(nullptr);
    timing::setWallClock(nullptr);
  }
  // Wraps the unit's port with its vendor and product identity and a serial text that later
  // appears as a folder name in captureFolder. The open must succeed before the port is handed to
  // configureSerialPort.
  void connectUnit() {
    auto port = std::make_shared<test::IdentifiedPort>(
        unit.makePort(), SerialPortInfo{unit.portName(), "", unit.identity().vendorId, unit.identity().productId,
                                        "ZOZ7", "", ""});
    ASSERT_TRUE(port->openReadWrite());
    runTask(configureSerialPort(port));
  }
  // Storage for the device is initialised before the config is saved. The flag decides whether a
  // start opens a recording file.
  void saveToFile(bool on) {
    test::awaitSync(StorageBootstrap::initForDevice());
    test::awaitSync(AppConfigStore::save(AppConfig{}.copyWith({.saveCandumpToFile = on})));
  }
  // Adds the start and waits for the streaming state.
  void start() {
    // Counting from the current size means a streaming state left over from an earlier start
    // cannot satisfy the wait.
    const std::size_t before = states.size();
    bloc.add(CandumpStart{});
    ASSERT_TRUE(waitUntil([&] { return states.size() > before && streaming(states.back()); }));
  }
  // std::get throws std::bad_variant_access when the bloc is idle, so call this only after a
  // streaming state has been seen.
  const CandumpStreaming& current() { return std::get<CandumpStreaming>(bloc.state()); }
  QString captureFolder() const { return root.path() + "/documents/Tarnwick/ZOZ7/candump"; }

  // Members are destroyed in reverse order: the bloc goes before the unit, and the temporary root
  // is removed last, after anything that could still write into it.
  QTemporaryDir root;
  // Scales the code's timings by 0.05 for the life of the fixture.
  timing::ScaleGuard fast{0.05};
  SimulatedUnit unit;
  CandumpBloc bloc;
  // Every state published through stateChanged, in order. Frames update the streaming state too,
  // so this vector grows with each frame as well as with each start and stop.
  std::vector<CandumpState> states;
  // Every frame emitted through frameCaptured. It keeps growing while the table is paused.
  std::vector<CanFrame> stream;
};

}  // namespace

TEST_F(CaptureOnUnit, StartFillsTheTableAndTheStreamThenStopEndsIt) {
  start();
  EXPECT_EQ(current().lastError, std::nullopt);
  EXPECT_FALSE(current().recording);
  EXPECT_TRUE(unit.candumpRunning());
  // The unit cycles through six distinct frame kinds, so the wait ends once each kind has produced
  // its row.
  ASSERT_TRUE(waitUntil([&] { return current().latestByMsgId.size() >= 6; }));
  // Every frame kind of the unit's cycle has its row; the 2-byte frames cycle over 4 ids.
  const auto& rows = current().latestByMsgId;
  // Frame n comes on bus n % 3, so each kind keeps to one bus.
  for (auto [bus, id] : {std::pair{0, 0x123u}, {1, 0x18DAF110u}, {2, 0x7FFu}, {0, 0x1ABCDEu}, {1, 0x5u}, {2, 0x100u}})
    EXPECT_TRUE(rows.contains(frameKey(bus, id))) << id;
  // The 0x7FF frame carries 64 bytes and 0x5 carries none, so rows hold lengths anywhere from 0 to
  // 64.
  EXPECT_EQ(rows.find(frameKey(2, 0x7FF))->dlc, 64);
  EXPECT_EQ(rows.find(frameKey(1, 0x5))->dlc, 0);
  EXPECT_TRUE(rows.find(frameKey(1, 0x18DAF110))->isExtended);
  // There is one order entry per row, because the trims only begin far above this many
  // identifiers.
  EXPECT_EQ(current().order.size(), rows.size());
  // The stream has every frame in order, paused or not.
  for (std::size_t i = 0; i < stream.size(); ++i) {
    // Index i of the stream must equal the unit's i-th frame, so no frame was dropped, duplicated
    // or reordered from the first one on.
    EXPECT_EQ(stream[i], canFrameFromAnswer(SimulatedUnit::candumpFrame(i))) << i;
  }

  bloc.add(CandumpStop{});
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<CandumpIdle>(bloc.state()); }));
  EXPECT_FALSE(unit.candumpRunning());
  // Stopping also releases the repository and clears running, not only the published state.
  EXPECT_EQ(bloc.repository(), nullptr);
  EXPECT_FALSE(bloc.running());
  // Waiting 60 ms, three of the unit's 20 ms periods, with no growth shows that no frame is
  // delivered after the stop.
  const std::size_t seen = stream.size();
  QTest::qWait(60);
  EXPECT_EQ(stream.size(), seen);
}

TEST_F(CaptureOnUnit, PauseFreezesTheTableButNotTheStream) {
  start();
  ASSERT_TRUE(waitUntil([&] { return current().latestByMsgId.size() >= 3; }));
  bloc.add(CandumpTogglePause{});
  ASSERT_TRUE(waitUntil([&] { return current().paused; }));
  // Lets events already queued run before the table is copied, so the snapshot is the paused
  // table.
  QCoreApplication::processEvents();
  const FrameRowMap frozen = current().latestByMsgId;
  const std::size_t streamed = stream.size();
  // Five more streamed frames with the table unchanged show that pause freezes only the table.
  ASSERT_TRUE(waitUntil([&] { return stream.size() >= streamed + 5; }));
  EXPECT_EQ(current().latestByMsgId, frozen);
  bloc.add(CandumpTogglePause{});
  // After resuming, new frames must change the table again.
  ASSERT_TRUE(waitUntil([&] { return !current().paused && !(current().latestByMsgId == frozen); }));
}

TEST_F(CaptureOnUnit, RecordingWritesEveryCapturedFrameToTheFile) {
  saveToFile(true);
  start();
  // Recording follows the config flag that was saved before the start.
  EXPECT_TRUE(current().recording);
  ASSERT_TRUE(waitUntil([&] { return stream.size() >= 12; }));
  bloc.add(CandumpTogglePause{});  // paused frames are recorded too
  ASSERT_TRUE(waitUntil([&] { return stream.size() >= 20; }));
  // Stops recording while streaming goes on. recorded is read afterwards, so it bounds how many
  // frames the file can hold.
  runTask(bloc.stopRecording());
  EXPECT_FALSE(current().recording);
  const std::size_t recorded = stream.size();
  // The name is built from the fixed wall clock.
  const QString path = captureFolder() + "/can-2026.12.14-090807.candump";
  const auto read = CandumpImportService().loadFromTextWithProgress(readFile(path));
  // The file holds at least the 20 frames streamed before the stop and never more than were
  // streamed by the time the stop returned. Each frame read must match the stream at the same
  // index, so the file starts with the first captured frame.
  ASSERT_GE(read.size(), 20u);
  ASSERT_LE(read.size(), recorded);
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].msgId, stream[i].msgId) << i;
    EXPECT_EQ(read[i].data, stream[i].data) << i;
  }
  // Recording again in the same second opens a second file.
  runTask(bloc.toggleRecording());
  EXPECT_TRUE(current().recording);
  EXPECT_TRUE(QFile::exists(captureFolder() + "/can-2026.12.14-090807-1.candump"));
}

TEST_F(CaptureOnUnit, ACaptureFolderThatCannotBeMadeStartsUnrecorded) {
  saveToFile(true);
  QDir().mkpath(root.path() + "/documents/Tarnwick/ZOZ7");
  // A plain file sits where the candump folder must go, so the folder cannot be created.
  QFile blocker(captureFolder());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const std::size_t before = states.size();
  start();
  EXPECT_FALSE(current().recording);
  // The first streaming state carries the failure; a frame may already have followed it.
  const CandumpStreaming* first = nullptr;
  // Scans only the states published after this test's start.
  for (std::size_t i = before; i < states.size() && !first; ++i) first = std::get_if<CandumpStreaming>(&states[i]);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->lastError.has_value());
  EXPECT_TRUE(first->lastError->startsWith("Cannot create folder")) << first->lastError->toStdString();
  EXPECT_FALSE(first->recording);
  ASSERT_TRUE(waitUntil([&] { return !current().latestByMsgId.isEmpty(); }));
  // lastError lives only until the next state: the first frame's update clears it, as copyWith
  // does.
  EXPECT_EQ(current().lastError, std::nullopt);  // the next frame clears it
  // A second request to record meets the same blocked folder, and recording stays off.
  runTask(bloc.startRecording());
  EXPECT_FALSE(current().recording);
}

TEST_F(CaptureOnUnit, RefusedAndFailedStartsAreShown) {
  // The unit never answers the start command and sends no frame for a long time, so no frame
  // clears the timeout text before it is checked.
  unit.setCandumpStartAnswered(false);
  unit.setCandumpRate(std::chrono::milliseconds(1000000));
  start();
  EXPECT_EQ(current().lastError, QString("Failed to start CAN dump: Timeout for Command"));
  EXPECT_TRUE(bloc.running());  // set up: the next stop releases it
  bloc.add(CandumpStop{});
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<CandumpIdle>(bloc.state()); }));

  // Without a data source.
  runTask(configureSerialPort(nullptr));
  start();
  // Without a port the start fails for another reason, so only the common prefix of the message is
  // checked.
  ASSERT_TRUE(current().lastError.has_value());
  EXPECT_TRUE(current().lastError->startsWith("Failed to start CAN dump: ")) << current().lastError->toStdString();
}

TEST_F(CaptureOnUnit, ARefusingRepositoryGivesTheRefusalText) {
  // A bloc of its own, built on a factory that returns a CanRepositoryMock and on a null second
  // argument. The fixture's bloc stays idle.
  CandumpBloc refused([] { return std::make_shared<CanRepositoryMock>(); }, nullptr);
  std::vector<CandumpState> seen;
  QObject::connect(&refused, &CandumpBloc::stateChanged, [&](const CandumpState& s) { seen.push_back(s); });
  refused.add(CandumpStart{});
  ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
  // The text is the bare prefix, with no reason appended after a colon.
  EXPECT_EQ(std::get<CandumpStreaming>(seen.back()).lastError, QString("Failed to start CAN dump"));
  runTask(refused.close());
}

TEST_F(CaptureOnUnit, StartAndStopRunOneAtATimeInArrivalOrder) {
  // Each answer takes 400 ms, so all four events are queued before the first start has finished.
  unit.setAnswerDelay(std::chrono::milliseconds(400));
  bloc.add(CandumpStart{});
  bloc.add(CandumpStop{});
  bloc.add(CandumpStart{});
  bloc.add(CandumpStop{});
  ASSERT_TRUE(waitUntil([&] { return states.size() >= 4; }, 10000));
  QTest::qWait(100);
  ASSERT_EQ(states.size() >= 4, true);
  EXPECT_TRUE(streaming(states[0]));
  EXPECT_TRUE(std::holds_alternative<CandumpIdle>(states[states.size() - 1]));
  // A stop is never followed by a streaming state that its own start did not make.
  std::vector<std::string> kinds;
  for (const auto& s : states) {
    // A streaming state with an empty, unpaused table is the one a start publishes. Later frame
    // states have rows and are skipped, so the sequence shows only starts and stops.
    if (streaming(s) && streaming(s)->latestByMsgId.isEmpty() && !streaming(s)->paused) kinds.push_back("S");
    if (std::holds_alternative<CandumpIdle>(s)) kinds.push_back("I");
  }
  // Start, stop, start, stop, in the order the events were added, with none of them interleaved.
  EXPECT_EQ(kinds, (std::vector<std::string>{"S", "I", "S", "I"}));
  EXPECT_FALSE(unit.candumpRunning());
}

TEST_F(CaptureOnUnit, BusSetUpAndSendShowTheirResult) {
  // No frames arrive, so lastError changes only through the commands under test.
  unit.setCandumpRate(std::chrono::milliseconds(1000000));
  bloc.add(CandumpSetupBaudrate{0, 500, false, 0});  // idle: no repository, nothing sent
  QTest::qWait(30);
  EXPECT_TRUE(unit.commands().empty());
  start();
  unit.setCanAnswer(SimulatedUnit::CanAnswer::fault);
  bloc.add(CandumpSetupBaudrate{1, 250, true, 2000});
  // A fault answer puts the text Fault in lastError.
  ASSERT_TRUE(waitUntil([&] { return current().lastError == QString("Fault"); }));
  unit.setCanAnswer(SimulatedUnit::CanAnswer::ok);
  bloc.add(CandumpSendMessage{2, 0x1FFFFFFF, QByteArray::fromHex("0102"), true, true, true});
  // A successful answer clears the earlier fault.
  ASSERT_TRUE(waitUntil([&] { return current().lastError == std::nullopt; }));
  const auto& send = unit.commands().back().cansendmessage();
  // The command's canid field holds the bus, 2 here, not the 29-bit identifier.
  EXPECT_EQ(send.canid(), 2u);
  EXPECT_TRUE(send.isfd());
  EXPECT_TRUE(send.isbrs());
  unit.setCanAnswer(SimulatedUnit::CanAnswer::none);
  bloc.add(CandumpSetupTermination{0, true});
  // With no answer the command times out, and the timeout text is shown.
  ASSERT_TRUE(waitUntil([&] { return current().lastError == QString("Timeout for Command"); }));
}

TEST_F(CaptureOnUnit, ALostUnitLeavesTheTableAndTheNextStopEndsCleanly) {
  start();
  ASSERT_TRUE(waitUntil([&] { return current().latestByMsgId.size() >= 2; }));
  // The unit goes silent. The table must stay as it was, and a stop must still reach idle, with up
  // to 10 seconds allowed.
  unit.hangUp();
  QTest::qWait(100);
  const FrameRowMap left = current().latestByMsgId;
  QTest::qWait(100);
  EXPECT_EQ(current().latestByMsgId, left);  // silence changes nothing
  bloc.add(CandumpStop{});
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<CandumpIdle>(bloc.state()); }, 10000));
}

TEST_F(CaptureOnUnit, CustomInputsAndOutputsEditTheBoundModelInPlace) {
  IODeviceModel model;
  CanbusFactory factory(model);
  auto* kept = model.addDevice(factory.createCanbusInput());
  kept->id = 7;
  auto* replacedInput = model.addDevice(factory.createCanbusInput());
  replacedInput->id = 8;
  auto* output = model.addDevice(factory.createCanbusOutput());
  output->id = 8;  // same id, other class: never touched by input events

  bloc.add(CandumpRemoveCustomInput{8});  // nothing bound: nothing happens
  QTest::qWait(20);
  EXPECT_EQ(model.devices().size(), 3u);

  // From here on the custom device events act on this model.
  bloc.add(CandumpBindIoModel{&model});
  auto update = factory.createCanbusInput();
  update->id = 8;
  update->setItemName("Updated");
  bloc.add(CandumpUpdateCustomInput{DeviceHandoff<CanbusSignalInput>::of(std::move(update))});
  // The update replaces the input with id 8 at index 1. The devices before and after it keep their
  // places.
  ASSERT_TRUE(waitUntil([&] { return model.devices()[1]->itemName() == "Updated"; }));
  EXPECT_EQ(model.devices()[0].get(), kept);
  EXPECT_EQ(model.devices()[2].get(), output);
  // The replaced input is still alive for whatever points at it.
  EXPECT_EQ(replacedInput->id, 8);
  // The replaced object moves to retiredDevices instead of being destroyed, so the raw pointer
  // replacedInput can still be read.
  ASSERT_EQ(bloc.retiredDevices().size(), 1u);
  EXPECT_EQ(bloc.retiredDevices()[0].get(), replacedInput);

  auto added = factory.createCanbusInput();
  added->id = 7;
  added->newId = 7;  // the model applies the pending id to a new input
  bloc.add(CandumpAddCustomInput{DeviceHandoff<CanbusSignalInput>::of(std::move(added))});
  // The add is awaited through the retired list, which grows to two. The model still holds three
  // devices afterwards, and the last of them is the new input with id 7.
  ASSERT_TRUE(waitUntil([&] { return bloc.retiredDevices().size() == 2; }));
  EXPECT_EQ(dynamic_cast<CanbusSignalInput*>(model.devices().back().get())->id, 7);

  const std::size_t published = states.size();
  bloc.add(CandumpRemoveCustomInput{99});  // no such id: unchanged, published again
  ASSERT_TRUE(waitUntil([&] { return states.size() > published; }));
  EXPECT_EQ(model.devices().size(), 3u);

  bloc.add(CandumpRemoveCustomOutput{8});
  ASSERT_TRUE(waitUntil([&] { return model.devices().size() == 2; }));
  // Only the output with id 8 is removed. The input with the same id stays.
  for (const auto& d : model.devices()) EXPECT_EQ(dynamic_cast<CanbusOutput*>(d.get()), nullptr);
  // Delivers posted events before the local model and factory are destroyed.
  QCoreApplication::sendPostedEvents();
}
