/*
 * Checks DeviceLiveDataBloc, which turns Start, Stop and RequestLogData events into repository
 * calls, published states, labelled packets, alert evaluation and a CSV-like log file. The
 * LiveDataAcquisition fixture roots the standard folders in a temporary directory, fixes the wall
 * clock so that log file names are predictable, and connects a simulated unit through the service
 * registration. It records every stateChanged and liveData emission so tests can wait on them with
 * waitUntil. Some tests register a ScriptedRepository in the locator to produce refusals and
 * failure texts the unit cannot give. Static helpers for normalisation, compatibility, response
 * mapping and the capture list are tested without a fixture.
 */
#include "features/live_data/domain/device_live_data_bloc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "shell/domain/service_registration.h"
#include "core/platform/standard_folders.h"
#include "core/utils/ticker.h"
#include "features/live_data/data/device_live_data_repository.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

using namespace oskro;
using test::runTask;
using test::SimulatedUnit;
using test::waitUntil;

namespace {

// Returns a visible marker instead of an empty array when the file cannot be opened, so a failed
// comparison shows why.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// An unlabelled value shows as -1, so missing labels can be compared alongside real ids.
std::vector<int> idsOf(const DataLoggerDataModel& p) {
  std::vector<int> out;
  for (const auto& v : p.data) out.push_back(v.id.value_or(-1));
  return out;
}

std::vector<int> valuesOf(const DataLoggerDataModel& p) {
  std::vector<int> out;
  for (const auto& v : p.data) out.push_back(v.value);
  return out;
}

// The holder on a simulated unit that is connected through the service registration, with
// the documents folder in a temporary place and a fixed wall clock.
class LiveDataAcquisition : public ::testing::Test {
 protected:
  // The folders and the clock are set before the unit connects, so any file the bloc creates uses
  // them. The bloc is a member built before SetUp, so only emissions after these connections are
  // recorded.
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
    timing::setWallClock([] { return QDateTime(QDate(2026, 12, 14), QTime(12, 24, 59)); });
    locator().reset();
    connectUnit();
    QObject::connect(&bloc, &DeviceLiveDataBloc::stateChanged, [this](const DeviceLiveDataState& s) {
      states.push_back(s);
    });
    QObject::connect(&bloc, &DeviceLiveDataBloc::liveData, [this](const DataLoggerPacket& p) { packets.push_back(p); });
  }
  // The bloc is closed first, and any poll still running is left to finish before the port is
  // deregistered. Only then are the locator and the global folder and clock settings reset.
  void TearDown() override {
    runTask(bloc.close());
    // A poll still on its way ends before the unit goes.
    QCoreApplication::processEvents();
    // An EXPECT rather than an ASSERT, so the remaining cleanup runs even if a poll never ends.
    EXPECT_TRUE(waitUntil([&] { return !bloc.pollInFlight(); }));
    runTask(configureSerialPort(nullptr));
    locator().reset();
    platform::setStandardFolders(nullptr);
    timing::setWallClock(nullptr);
  }

  void connectUnit() {
    auto port = std::make_shared<test::IdentifiedPort>(
        unit.makePort(), SerialPortInfo{unit.portName(), "", unit.identity().vendorId, unit.identity().productId,
                                        "ZOZ7", "", ""});
    // An assertion failure here returns only from this helper, not from the calling SetUp.
    ASSERT_TRUE(port->openReadWrite());
    runTask(configureSerialPort(port));
  }

  // Adds the start event and waits until it has been answered.
  void start(DeviceLiveDataChannels channels) {
    // Waits for the first new state that is not Loading, which is the start's outcome: Started,
    // Stopped or Error.
    const std::size_t before = states.size();
    bloc.add(DeviceLiveDataStart{std::move(channels), false});
    ASSERT_TRUE(waitUntil([&] {
      return states.size() > before && !std::holds_alternative<DeviceLiveDataLoading>(states.back());
    }));
  }
  // One poll, waited for until its packet has been published (or `limitMs` passed).
  bool pollOnce(int limitMs = 2000) {
    const std::size_t before = packets.size();
    bloc.add(DeviceLiveDataRequestLogData{});
    return waitUntil([&] { return packets.size() > before; }, limitMs);
  }
  // The logs of unit ZOZ7 lie under the rooted documents folder, in a fixed folder, then the
  // serial, then logs.
  QString logsFolder() const { return root.path() + "/documents/Tarnwick/ZOZ7/logs"; }

  QTemporaryDir root;
  timing::ScaleGuard fast{0.05};
  SimulatedUnit unit;
  LiveDataAlertCubit alerts;
  // The bloc holds a pointer to alerts. alerts is declared earlier, so it is destroyed after the
  // bloc.
  DeviceLiveDataBloc bloc{&alerts};
  std::vector<DeviceLiveDataState> states;
  std::vector<DataLoggerPacket> packets;
};

// The unit's default values for these channels are 7000, 9000 and 12000, which the tests below
// expect.
const DeviceLiveDataChannels kThreeChannels{{7, "OIL TEMP"}, {9, "ENGINE RPM"}, {12, "PEDAL"}};

}  // namespace

// A stop and a poll before any start produce no state and send nothing. The empty start then
// publishes only the error, with no Loading before it.
TEST_F(LiveDataAcquisition, NothingHappensBeforeAStartAndAnEmptyStartAsksNothing) {
  bloc.add(DeviceLiveDataStop{});
  bloc.add(DeviceLiveDataRequestLogData{});
  bloc.add(DeviceLiveDataStart{{}, false});
  ASSERT_TRUE(waitUntil([&] { return !states.empty(); }));
  // Lets any late emission arrive before the states are counted.
  QCoreApplication::processEvents();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(toString(states[0]), "DeviceLiveDataState.error(message: Please select log channels)");
  EXPECT_TRUE(unit.commands().empty());
  EXPECT_TRUE(std::holds_alternative<DeviceLiveDataError>(bloc.state()));
}

// With no port registered, the start publishes Loading and then Stopped. The requested channels
// are kept, but none become active.
TEST_F(LiveDataAcquisition, WithoutAUnitTheStartIsRefused) {
  runTask(configureSerialPort(nullptr));
  start(kThreeChannels);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0], DeviceLiveDataState(DeviceLiveDataLoading{}));
  EXPECT_EQ(states[1], DeviceLiveDataState(DeviceLiveDataStopped{}));
  EXPECT_TRUE(bloc.activeChannels().empty());
  EXPECT_EQ(bloc.requestedChannels().size(), 3u);
  // Polls on the stand-alone repository give no packet and no state.
  bloc.add(DeviceLiveDataRequestLogData{});
  QCoreApplication::processEvents();  // the event is handled
  // Waiting for the poll to end makes the empty packet list below meaningful, not just early.
  ASSERT_TRUE(waitUntil([&] { return !bloc.pollInFlight(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(states.size(), 2u);
  EXPECT_TRUE(packets.empty());
}

TEST_F(LiveDataAcquisition, StartPollStopLabelsValuesAndEvaluatesAlerts) {
  // r1 fires on channel 9 strictly above 9000; r2 fires on channel 7 strictly below 0.
  runTask(alerts.addRule(LiveDataAlertRule{"r1", 9, "ENGINE RPM", LiveDataAlertOperator::greaterThan, 9000, true}));
  runTask(alerts.addRule(LiveDataAlertRule{"r2", 7, "OIL TEMP", LiveDataAlertOperator::lessThan, 0, true}));
  start(kThreeChannels);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(toString(states[1]), "DeviceLiveDataState.started()");
  EXPECT_EQ(unit.loggerChannels(), (std::vector<std::uint32_t>{7, 9, 12}));

  ASSERT_TRUE(pollOnce());
  const DataLoggerPacket p = packets.back();
  EXPECT_EQ(idsOf(*p), (std::vector<int>{7, 9, 12}));
  // Channel 9 reads 9000, equal to r1's threshold, so the strict greater-than does not fire.
  EXPECT_EQ(valuesOf(*p), (std::vector<int>{7000, 9000, 12000}));
  ASSERT_TRUE(std::holds_alternative<DeviceLiveDataReceived>(bloc.state()));
  EXPECT_EQ(std::get<DeviceLiveDataReceived>(bloc.state()).data, p);  // the same packet as on the stream
  EXPECT_FALSE(alerts.state().hasActiveAlerts());                       // 9000 is not above 9000

  // Only channel 9 changes, and 9001 is above 9000, so exactly one alert becomes active.
  unit.setLoggerValue(9, 9001);
  ASSERT_TRUE(pollOnce());
  ASSERT_EQ(alerts.state().activeCount(), 1);
  EXPECT_EQ(alerts.state().activeAlerts[0].message(), "ENGINE RPM: 9001 > 9000");

  const std::size_t before = states.size();
  // A stop publishes Loading and then Stopped. It leaves the requested channels as they were and
  // empties the active ones.
  bloc.add(DeviceLiveDataStop{});
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<DeviceLiveDataStopped>(bloc.state()); }));
  ASSERT_EQ(states.size(), before + 2);
  EXPECT_EQ(states[before], DeviceLiveDataState(DeviceLiveDataLoading{}));
  EXPECT_FALSE(unit.loggerRunning());
  EXPECT_TRUE(bloc.activeChannels().empty());
  EXPECT_EQ(bloc.requestedChannels().size(), 3u);
  EXPECT_FALSE(alerts.state().hasActiveAlerts());  // a stop clears the alerts

  // Polls still run after a stop, in the order of the channels requested last.
  ASSERT_TRUE(pollOnce());
  EXPECT_EQ(idsOf(*packets.back()), (std::vector<int>{7, 9, 12}));
}

// The main window's ticker drives the polls; the unit answers at once or slowly.
class LiveDataPollingRate : public LiveDataAcquisition, public ::testing::WithParamInterface<std::tuple<int, int>> {};

// Runs with each pairing of poll rate and unit answer delay. The counts check that no packet is
// lost or duplicated and that polls never overlap.
TEST_P(LiveDataPollingRate, EveryPacketArrivesOnceAndNeverTwoPollsAtOnce) {
  const auto [hz, answerDelayMs] = GetParam();
  // This inner guard overrides the fixture's 0.05 scale for the test body, so the ticker intervals
  // and answer delays are real milliseconds.
  timing::ScaleGuard realTime(1.0);
  unit.setAnswerDelay(std::chrono::milliseconds(answerDelayMs));
  start(kThreeChannels);
  ASSERT_TRUE(std::holds_alternative<DeviceLiveDataStarted>(bloc.state()));

  // The interval is 1000/hz rounded: 33 ms at 30 Hz and 17 ms at 60 Hz.
  Ticker ticker([this](auto) { bloc.add(DeviceLiveDataRequestLogData{}); }, int(std::lround(1000.0 / hz)));
  int ticks = 0;
  // Runs at the same interval as the polling ticker and counts how many polls were offered.
  Ticker counter([&](auto) { ++ticks; }, int(std::lround(1000.0 / hz)));
  ticker.start();
  counter.start();
  const std::size_t wanted = 12;
  ASSERT_TRUE(waitUntil([&] { return packets.size() >= wanted; }, 10000)) << packets.size();
  ticker.stop();
  counter.stop();
  // Both the bloc and the unit must be idle before counting, so that no answer is still on its
  // way.
  ASSERT_TRUE(waitUntil([&] { return !bloc.pollInFlight() && unit.outstandingLoggerRequests() == 0; }));
  QCoreApplication::processEvents();

  // Never two logger requests at once; every answered request became exactly one packet.
  EXPECT_EQ(unit.maxOutstandingLoggerRequests(), 1);
  ASSERT_EQ(int(packets.size()), unit.loggerPacketsSent());
  for (std::size_t i = 0; i < packets.size(); ++i) {
    // The unit numbers its answers from 0, and each value is id times 1000 plus that number.
    // Packet i must therefore hold sequence i and 7000+i, 9000+i and 12000+i.
    EXPECT_EQ(packets[i]->seqNo, qint64(i));
    EXPECT_EQ(idsOf(*packets[i]), (std::vector<int>{7, 9, 12}));
    EXPECT_EQ(valuesOf(*packets[i]), (std::vector<int>{7000 + int(i), 9000 + int(i), 12000 + int(i)}));
  }
  // A slow unit makes the ticker's polls fall through while one is outstanding.
  if (answerDelayMs > 1000 / hz) {
    EXPECT_LT(int(packets.size()), ticks - 2) << "ticks " << ticks;
  }
}

// Four instances, named like "30Hz" or "60HzSlowUnit".
INSTANTIATE_TEST_SUITE_P(Rates, LiveDataPollingRate,
                         ::testing::Values(std::make_tuple(30, 0), std::make_tuple(60, 0), std::make_tuple(30, 70),
                                           std::make_tuple(60, 70)),
                         [](const auto& info) {
                           return std::to_string(std::get<0>(info.param)) + "Hz" +
                                  (std::get<1>(info.param) ? "SlowUnit" : "");
                         });

TEST_F(LiveDataAcquisition, PacketsWithTheWrongValueCountAreDropped) {
  start(kThreeChannels);
  // The unit sends one value too few, one too many, and three too few. Each packet is dropped and
  // the state stays Started.
  for (int delta : {-1, +1, -3}) {
    unit.setLoggerValueCountDelta(delta);
    const int sent = unit.loggerPacketsSent();
    bloc.add(DeviceLiveDataRequestLogData{});
    // No packet arrives to wait on, so the wait is for the unit to have answered and the bloc to
    // be idle.
    ASSERT_TRUE(waitUntil([&] { return unit.loggerPacketsSent() > sent && !bloc.pollInFlight(); })) << delta;
    QCoreApplication::processEvents();
    EXPECT_TRUE(packets.empty()) << delta;
    EXPECT_TRUE(std::holds_alternative<DeviceLiveDataStarted>(bloc.state())) << delta;
  }
  // The next poll with the right count goes through.
  unit.setLoggerValueCountDelta(0);
  ASSERT_TRUE(pollOnce());
  EXPECT_EQ(idsOf(*packets.back()), (std::vector<int>{7, 9, 12}));
}

TEST_F(LiveDataAcquisition, HangUpEndsTheAcquisitionWithAnErrorState) {
  // Logging is switched on before the start, so the start opens a log file.
  ASSERT_NO_FATAL_FAILURE(runTask(bloc.setFileLoggingEnabled(true)));
  start(kThreeChannels);
  ASSERT_TRUE(pollOnce());
  ASSERT_FALSE(bloc.logFilePath().isEmpty());
  const QString logPath = bloc.logFilePath();

  unit.hangUp();
  // Keeps polling every 33 ms after the hang-up.
  Ticker ticker([this](auto) { bloc.add(DeviceLiveDataRequestLogData{}); }, 33);
  ticker.start();
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<DeviceLiveDataError>(bloc.state()); }));
  // Further polls fail the same way: the equal state is not published again.
  const std::size_t errorsSoFar = std::count_if(states.begin(), states.end(), [](const auto& s) {
    return std::holds_alternative<DeviceLiveDataError>(s);
  });
  const auto sentBefore = unit.commands().size();
  // A predicate that is never true, used as a fixed 300 ms wait.
  waitUntil([] { return false; }, 300);
  ticker.stop();
  EXPECT_EQ(std::count_if(states.begin(), states.end(),
                          [](const auto& s) { return std::holds_alternative<DeviceLiveDataError>(s); }),
            std::ptrdiff_t(errorsSoFar));
  EXPECT_EQ(unit.commands().size(), sentBefore);
  EXPECT_EQ(packets.size(), 1u);
  EXPECT_FALSE(bloc.pollInFlight());
  const QString message = std::get<DeviceLiveDataError>(bloc.state()).message;
  // Which failure the bloc meets first decides the message. Only "Device disconnected" closes the
  // file and switches logging off.
  if (message == "Device disconnected") {
    EXPECT_TRUE(bloc.logFilePath().isEmpty());
    EXPECT_FALSE(bloc.fileLoggingEnabled());
  } else {
    EXPECT_EQ(message, "Serial port open failed");
  }
  // What was written before stays in the file.
  EXPECT_TRUE(readFile(logPath).startsWith("#;timestamp;OIL TEMP;ENGINE RPM;PEDAL;\n0;0;7000;9000;12000;\n"));
}

TEST_F(LiveDataAcquisition, DeviceLogFileFollowsStartsAndTheSwitch) {
  // Each answer's timestamp grows by 33 and the sequence starts at 41, so the value of channel 3
  // is 3041 on the first row.
  unit.setLoggerTimestampStep(33);
  unit.setLoggerSequence(41);
  runTask(bloc.setFileLoggingEnabled(true));
  EXPECT_TRUE(bloc.logFilePath().isEmpty());  // nothing requested yet: no file

  // The semicolon inside "GEAR;TARGET" is the column separator, so the header must write it as an
  // underscore.
  const DeviceLiveDataChannels channels{{3, "GEAR;TARGET"}, {4, "SPEED"}};
  start(channels);
  // The file is named from the fixed wall clock.
  const QString first = logsFolder() + "/2026.12.14-122459.log";
  EXPECT_EQ(bloc.logFilePath(), first);
  ASSERT_TRUE(pollOnce());
  ASSERT_TRUE(pollOnce());
  EXPECT_EQ(readFile(first), "#;timestamp;GEAR_TARGET;SPEED;\n"
                             "41;0;3041;4041;\n"
                             "42;33;3042;4042;\n");

  // A second start within the same second writes a file of its own.
  start({{4, "SPEED"}});
  // A start in the same clock second adds "-1" so the first file is not reused.
  const QString second = logsFolder() + "/2026.12.14-122459-1.log";
  EXPECT_EQ(bloc.logFilePath(), second);
  ASSERT_TRUE(pollOnce());
  EXPECT_EQ(readFile(second), "#;timestamp;SPEED;\n43;0;4043;\n");
  // The first file keeps only its header and two rows; nothing more is written to it after the
  // switch.
  EXPECT_EQ(readFile(first).count('\n'), 3);

  // Off closes the file; on again while stopped opens a header-only file.
  runTask(bloc.setFileLoggingEnabled(false));
  EXPECT_TRUE(bloc.logFilePath().isEmpty());
  bloc.add(DeviceLiveDataStop{});
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<DeviceLiveDataStopped>(bloc.state()); }));
  timing::setWallClock([] { return QDateTime(QDate(2026, 12, 14), QTime(12, 25, 3)); });
  // Switching on while stopped opens a file that holds only the header of the last requested
  // channels, named from the new clock time.
  runTask(bloc.setFileLoggingEnabled(true));
  const QString third = logsFolder() + "/2026.12.14-122503.log";
  EXPECT_EQ(bloc.logFilePath(), third);
  EXPECT_EQ(readFile(third), "#;timestamp;SPEED;\n");
  // A stop closes the file; logging stays on for the next start.
  bloc.add(DeviceLiveDataStop{});
  ASSERT_TRUE(waitUntil([&] { return bloc.logFilePath().isEmpty(); }));
  EXPECT_TRUE(bloc.fileLoggingEnabled());
  EXPECT_EQ(QDir(logsFolder()).entryList(QDir::Files).size(), 3);
}

// normalizePacket labels values by position in the channel order and keeps seqNo and timestamp.
// Applying it a second time must change nothing.
TEST(LiveDataNormalisation, ValuesAreLabelledAndLaidOutInChannelOrder) {
  struct Case {
    const char* name;
    std::vector<int> order;
    std::vector<int> values;
    std::vector<int> wantIds;
    std::vector<int> wantValues;
  };
  // In the repeated-id case, position 2 is id 7 again and takes the first value of id 7, which is
  // 1, not its own 3. Surplus values stay unlabelled, and missing ones are not made up.
  const Case cases[] = {
      {"by position", {7, 9}, {10, 20}, {7, 9}, {10, 20}},
      {"repeated id takes its first value", {7, 9, 7}, {1, 2, 3}, {7, 9, 7}, {1, 2, 1}},
      {"no order: unlabelled", {}, {1, 2}, {-1, -1}, {1, 2}},
      {"more values than channels keep theirs", {5}, {1, 2, 3}, {5, -1, -1}, {1, 2, 3}},
      {"fewer values than channels", {5, 6, 7}, {1}, {5}, {1}},
  };
  for (const Case& c : cases) {
    DeviceLiveDataChannels order;
    for (int id : c.order) order.push_back({id, QString::number(id)});
    auto packet = std::make_shared<DataLoggerDataModel>();
    packet->seqNo = 3;
    packet->timestamp = 99;
    for (int v : c.values) packet->data.push_back(LogValue{std::nullopt, v});
    const DataLoggerPacket result = DeviceLiveDataBloc::normalizePacket(packet, order);
    EXPECT_EQ(idsOf(*result), c.wantIds) << c.name;
    EXPECT_EQ(valuesOf(*result), c.wantValues) << c.name;
    EXPECT_EQ(result->seqNo, 3) << c.name;
    EXPECT_EQ(result->timestamp, 99) << c.name;
    // Normalising a normalised packet changes nothing.
    const DataLoggerPacket again = DeviceLiveDataBloc::normalizePacket(result, order);
    EXPECT_EQ(idsOf(*again), c.wantIds) << c.name;
    EXPECT_EQ(valuesOf(*again), c.wantValues) << c.name;
  }
  DataLoggerDataModel three;
  three.data.resize(3);
  // An empty channel list accepts any packet. Three values against three channels pass, and
  // against four channels fail.
  EXPECT_TRUE(DeviceLiveDataBloc::isPacketCompatible(three, {}));
  EXPECT_TRUE(DeviceLiveDataBloc::isPacketCompatible(three, {{1, "a"}, {2, "b"}, {3, "c"}}));
  EXPECT_FALSE(DeviceLiveDataBloc::isPacketCompatible(three, {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}));
}

// Fields are found by channel name in any case. "engine torque" (id 21) matches before "Engine
// torque" (id 24). No value carries id 21, so torque is read by position: channel index 1 gives
// 300. Pedal's id 20 appears twice, and the later 56 wins.
TEST(LiveDataResponseModel, FieldsComeFromChannelsMatchedByNameInAnyCase) {
  DeviceLiveDataChannels channels{{20, "PEDAL POSITION"}, {21, "engine torque"}, {22, "Brake"},
                                  {23, "Vechicle speed"}, {24, "Engine torque"}};
  DataLoggerDataModel packet;
  packet.data = {LogValue{20, 55}, LogValue{std::nullopt, 300}, LogValue{22, 0}, LogValue{23, 80}, LogValue{20, 56}};
  auto m = DeviceLiveDataResponseModel::fromPacket(packet, channels);
  EXPECT_EQ(m.pedal, 56);      // the later value of a repeated id wins
  EXPECT_EQ(m.torque, 300);    // first matching channel; no value with its id, so by position
  EXPECT_EQ(m.speed, 80);
  EXPECT_FALSE(m.brake);
  EXPECT_EQ(m.gear, 0);        // no such channel
  EXPECT_EQ(m.rpm, 0);

  packet.data[2].value = 1;
  EXPECT_TRUE(DeviceLiveDataResponseModel::fromPacket(packet, channels).brake);
  // A channel beyond the packet's values gives 0.
  EXPECT_EQ(DeviceLiveDataResponseModel::fromPacket(DataLoggerDataModel{}, channels).torque, 0);
}

TEST(LiveDataCaptures, FifteenCapturesInTheirOrder) {
  // The names are compared exactly as the list spells them.
  const std::vector<std::pair<QString, DeviceType>> expected{
      {"Engine torque", DeviceType::output},      {"Current gear", DeviceType::output},
      {"Gearbox mode", DeviceType::output},       {"Transmission temperature", DeviceType::output},
      {"Takeup status", DeviceType::output},      {"Adaptation status", DeviceType::output},
      {"Clutch pressure A", DeviceType::output},  {"Clutch pressure B", DeviceType::output},
      {"Vechicle speed", DeviceType::output},     {"Engine RPM", DeviceType::input},
      {"Brake", DeviceType::input},               {"Clutch by wire", DeviceType::input},
      {"Pedal position", DeviceType::input},      {"Adaptation Gear", DeviceType::output},
      {"No Intervertion", DeviceType::input}};
  const auto& list = DeviceLiveDataBloc::listOfRequiredCapture();
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].name, expected[i].first);
    EXPECT_EQ(list[i].deviceType, expected[i].second) << i;
  }
}

namespace {

// Answers that the unit's repository cannot give (a refused stop, failure texts of any
// spelling): scripted per operation.
class ScriptedRepository final : public DeviceLiveDataRepository {
 public:
  std::optional<std::string> startFailure, stopFailure, pollFailure;
  bool stopAnswer = true;

  // These are coroutines, so each throw is stored in the returned task and rethrown when the task
  // is awaited, just like a repository failure.
  QCoro::Task<bool> start(std::vector<int> ids, bool) override {
    if (startFailure) throw std::runtime_error(*startFailure);
    channels = std::move(ids);
    co_return true;
  }
  QCoro::Task<bool> stop() override {
    if (stopFailure) throw std::runtime_error(*stopFailure);
    co_return stopAnswer;
  }
  QCoro::Task<DataLoggerPacket> getLiveData() override {
    if (pollFailure) throw std::runtime_error(*pollFailure);
    auto p = std::make_shared<DataLoggerDataModel>();
    // Numbers each poll from 0. Each value is the channel id times 10 and carries no label, so the
    // bloc has to label it.
    p->seqNo = seq++;
    for (int id : channels) p->data.push_back(LogValue{std::nullopt, id * 10});
    co_return p;
  }
  std::vector<int> channels;
  int seq = 0;
};

}  // namespace

TEST_F(LiveDataAcquisition, FailuresBecomeErrorStatesAndADisconnectClearsAlertsAndTheFile) {
  struct Case {
    const char* name;
    std::optional<std::string> pollFailure;
    const char* wantMessage;
    bool disconnect;
  };
  // Failure texts containing "disconnected" or "Disconnected" count as a lost link. The longer
  // lost-link text is shortened to "Device disconnected", while the other texts pass through as
  // they are.
  const Case cases[] = {
      {"time-out", "Timeout for Command", "Timeout for Command", false},
      {"lost link", "Device disconnected during getLiveData operation", "Device disconnected", true},
      {"capital D only", "Link Disconnected", "Link Disconnected", true},
      {"open failure", "Serial port open failed", "Serial port open failed", false},
  };
  for (const Case& c : cases) {
    auto repository = std::make_shared<ScriptedRepository>();
    // Each case registers a new scripted repository. The bloc uses whatever repository the locator
    // holds when it makes a call.
    locator().registerSingleton<DeviceLiveDataRepository>(repository);
    // The scripted value for channel 1 is 10, which is above 0, so "hot" fires on the first poll.
    runTask(alerts.addRule(LiveDataAlertRule{"hot", 1, "ONE", LiveDataAlertOperator::greaterThan, 0, true}));
    runTask(bloc.setFileLoggingEnabled(true));
    start({{1, "ONE"}});
    ASSERT_TRUE(pollOnce()) << c.name;
    ASSERT_TRUE(alerts.state().hasActiveAlerts()) << c.name;
    ASSERT_FALSE(bloc.logFilePath().isEmpty()) << c.name;

    repository->pollFailure = c.pollFailure;
    bloc.add(DeviceLiveDataRequestLogData{});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<DeviceLiveDataError>(bloc.state()); })) << c.name;
    EXPECT_EQ(std::get<DeviceLiveDataError>(bloc.state()).message, c.wantMessage) << c.name;
    // A lost link clears the alerts, closes the file and switches logging off; the other failures
    // leave all three alone.
    EXPECT_EQ(alerts.state().hasActiveAlerts(), !c.disconnect) << c.name;
    EXPECT_EQ(bloc.logFilePath().isEmpty(), c.disconnect) << c.name;
    EXPECT_EQ(bloc.fileLoggingEnabled(), !c.disconnect) << c.name;
    EXPECT_FALSE(bloc.pollInFlight()) << c.name;

    // A later successful poll goes on (file logging stays as the failure left it).
    repository->pollFailure.reset();
    ASSERT_TRUE(pollOnce()) << c.name;
    runTask(bloc.setFileLoggingEnabled(false));
    runTask(alerts.removeRule("hot"));
  }
}

TEST_F(LiveDataAcquisition, RefusedOrFailedStartAndStop) {
  auto repository = std::make_shared<ScriptedRepository>();
  locator().registerSingleton<DeviceLiveDataRepository>(repository);
  runTask(bloc.setFileLoggingEnabled(true));
  start({{1, "ONE"}, {2, "TWO"}});
  ASSERT_FALSE(bloc.logFilePath().isEmpty());

  // A refused stop keeps the active channels; the file is closed all the same.
  repository->stopAnswer = false;
  std::size_t before = states.size();
  bloc.add(DeviceLiveDataStop{});
  ASSERT_TRUE(waitUntil([&] { return states.size() >= before + 2; }));
  EXPECT_EQ(toString(states[before]), "DeviceLiveDataState.loading()");
  // The refusal becomes an error state, but the active channels stay while the file is still
  // closed.
  EXPECT_EQ(toString(states[before + 1]), "DeviceLiveDataState.error(message: Couldn't stop logger.)");
  EXPECT_EQ(bloc.activeChannels().size(), 2u);
  EXPECT_TRUE(bloc.logFilePath().isEmpty());

  // A failed start: loading then the error; file logging stays on.
  repository->startFailure = "Device disconnected during start operation";
  before = states.size();
  bloc.add(DeviceLiveDataStart{{{3, "THREE"}}, false});
  ASSERT_TRUE(waitUntil([&] { return states.size() >= before + 2; }));
  EXPECT_EQ(toString(states[before]), "DeviceLiveDataState.loading()");
  EXPECT_EQ(toString(states[before + 1]), "DeviceLiveDataState.error(message: Device disconnected)");
  EXPECT_TRUE(bloc.fileLoggingEnabled());
  EXPECT_TRUE(bloc.logFilePath().isEmpty());
  EXPECT_EQ(bloc.requestedChannels().size(), 1u);  // set before the unit was asked
}
