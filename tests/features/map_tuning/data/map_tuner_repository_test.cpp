/*
 * Tests MapTunerRepository against a simulated unit reached over a serial port, and also tests the
 * stand-alone mock. SetUp clears the service locator and gives the unit a configuration segment
 * with two maps. It then opens an identified port to the unit and passes it to
 * configureSerialPort, after which the locator hands out the repository. Each request runs to
 * completion with runTask. The unit records every command it receives, so tests can pin the
 * serialized bytes. Several tests hook the unit's commandReceived signal to send stray, malformed
 * or mismatched responses. The unit's timing is scaled by 0.02 so that waits on a silent unit end
 * quickly.
 */
#include "features/map_tuning/data/map_tuner_repository.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>

#include "config.pb.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "link/serial_device_data_source.h"
#include "shell/domain/service_registration.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

using namespace oskro;
using test::runTask;
using test::SimulatedUnit;

namespace {

// The size is cast because QByteArray takes a qsizetype length.
QByteArray bytesOf(const cmd::Command& command) {
  const std::string s = command.SerializeAsString();
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// A configuration segment with two maps: id 11 (3 x 2) and id 12 (2 x 2).
QByteArray configWithMaps() {
  // Each map's axes and values go into a Map3D, which is serialized into the config field of the
  // map entry.
  config::ConfigData data;
  auto addMap = [&](std::uint32_t id, std::vector<int> x, std::vector<int> y, std::vector<int> values) {
    config::Map3D cells;
    for (int v : x) cells.add_x(v);
    for (int v : y) cells.add_y(v);
    for (int v : values) cells.add_values(v);
    auto* map = data.add_maps();
    map->set_id(id);
    // The tuner id equals the map id for both maps.
    map->set_maptunerid(std::int32_t(id));
    map->set_config(cells.SerializeAsString());
  };
  addMap(11, {0, 100, 200}, {10, 20}, {1, 2, 3, 4, 5, 6});
  addMap(12, {0, 1}, {0, 1}, {7, 8, 9, 10});
  // Wrapped in the unit's segment image format before being stored as segment 0.
  return SimulatedUnit::segmentImage(QByteArray::fromStdString(data.SerializeAsString()));
}

class MapTunerRepositoryOnUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh locator, so nothing registered by an earlier test is handed out.
    locator().reset();
    unit.setSegment(0, configWithMaps());
    // The port is wrapped with the unit's port name and its vendor and product ids as its
    // identity.
    auto port = std::make_shared<test::IdentifiedPort>(
        unit.makePort(), SerialPortInfo{unit.portName(), "", unit.identity().vendorId, unit.identity().productId,
                                        "ZOZ7", "", ""});
    ASSERT_TRUE(port->openReadWrite());
    runTask(configureSerialPort(port));
    repository = locator().get<IMapTunerRepository>();
  }
  void TearDown() override {
    // The repository is released before the port is unregistered and the locator cleared.
    repository.reset();
    runTask(configureSerialPort(nullptr));
    locator().reset();
  }

  // Scales timing by 0.02 for the fixture's lifetime, so timeouts against a silent unit pass
  // quickly.
  timing::ScaleGuard fast{0.02};
  SimulatedUnit unit;
  std::shared_ptr<IMapTunerRepository> repository;
};

}  // namespace

TEST_F(MapTunerRepositoryOnUnit, RequestsGoOutByteForByteAndChangeTheUnitsMaps) {
  // The locator must hand out the real repository, not the mock.
  ASSERT_NE(std::dynamic_pointer_cast<MapTunerRepository>(repository), nullptr);
  ASSERT_EQ(unit.tunerMaps().size(), 2u);

  auto info = runTask(repository->getMap(12));
  ASSERT_TRUE(info.ok()) << info.error.value_or("");
  EXPECT_EQ(info.value->mapId, 12);

  // Cell x 2, y 1 of the 3 × 2 map 11 is index 1 × 3 + 2 = 5, the last of its six values.
  auto cell = runTask(repository->setMapValue({11, 2, 1, -25}));
  ASSERT_TRUE(cell.ok()) << cell.error.value_or("");
  EXPECT_TRUE(cell.value->isSuccess());
  EXPECT_EQ(unit.tunerMaps().at(11).values, (std::vector<std::int32_t>{1, 2, 3, 4, 5, -25}));

  // Breakpoint 1 on the vertical axis of map 11 changes y from {10, 20} to {10, 30}.
  auto label = runTask(repository->setMapHeader({11, 1, 30, MapAxis::vertical}));
  ASSERT_TRUE(label.ok()) << label.error.value_or("");
  EXPECT_TRUE(label.value->isSuccess());
  EXPECT_EQ(unit.tunerMaps().at(11).y, (std::vector<std::int32_t>{10, 30}));

  unit.setLastLookup(11, 150, 25);
  auto last = runTask(repository->getMapLastValue(11));
  ASSERT_TRUE(last.ok()) << last.error.value_or("");
  EXPECT_EQ(*last.value, (MapValueModel{11, 150, 25, 2}));

  // One command per request, in call order. The bytes are pinned, so any change to the request
  // encoding shows up here.
  ASSERT_EQ(unit.commands().size(), 4u);
  EXPECT_EQ(bytesOf(unit.commands()[0]).toHex(' ').toUpper(), "C2 08 02 08 0C");
  EXPECT_EQ(bytesOf(unit.commands()[1]).toHex(' ').toUpper(), "B2 08 08 08 0B 10 02 18 01 20 31");
  EXPECT_EQ(bytesOf(unit.commands()[2]).toHex(' ').toUpper(), "A2 08 08 08 0B 10 01 18 01 20 3C");
  EXPECT_EQ(bytesOf(unit.commands()[3]).toHex(' ').toUpper(), "CA 08 02 08 0B");
}

TEST_F(MapTunerRepositoryOnUnit, RefusalsCarryTheirTexts) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    MapValueModel cell;
    MapHeaderModel breakpoint;
    const char* cellText;
    const char* labelText;
  };
  // The cases are a map that does not exist, positions outside map 11 (x 3 of three columns, y
  // position 2 of two), and a refusal the unit sends on demand. Every cell refusal gives the same
  // fixed text, while a breakpoint refusal carries the result's enumerator name.
  const std::vector<Case> cases{
      {"unknown map", [] {}, {99, 0, 0, 1}, {99, 0, 1, MapAxis::horizontal},
       "Error occuried during set map value", "mapTunerMapNotFound"},
      {"outside the map", [] {}, {11, 3, 0, 1}, {11, 2, 1, MapAxis::vertical},
       "Error occuried during set map value", "mapTunerValidationError"},
      {"refused on demand", [this] { unit.refuseMapSets(2, cmd::mapTunerWrongValue); }, {11, 0, 0, 1},
       {11, 0, 1, MapAxis::horizontal}, "Error occuried during set map value", "mapTunerWrongValue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    auto cell = runTask(repository->setMapValue(c.cell));
    // A refusal still completes the request: ok() holds, and the text sits in the value's error.
    ASSERT_TRUE(cell.ok()) << cell.error.value_or("");
    EXPECT_EQ(cell.value->error.value_or("").toStdString(), c.cellText);
    auto label = runTask(repository->setMapHeader(c.breakpoint));
    ASSERT_TRUE(label.ok()) << label.error.value_or("");
    EXPECT_EQ(label.value->error.value_or("").toStdString(), c.labelText);
  }
  // No case changed any value of map 11.
  EXPECT_EQ(unit.tunerMaps().at(11).values, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(MapTunerRepositoryOnUnit, AResultTheEnumerationLacksIsARefusal) {
  unit.setFallback(nullptr);
  // With no fallback and the unit silent on maps, only the handler below answers.
  unit.setMapSilent(true);
  QObject::connect(&unit, &SimulatedUnit::commandReceived, &unit, [this](const cmd::Command& c) {
    if (!c.has_maptunersetmaplabel()) return;
    cmd::Response r;
    auto* answer = r.mutable_maptunersetmaplabel();
    // Field 4 is set as an unknown varint 9, a result the enumeration lacks, so the error text
    // becomes the bare number.
    answer->GetReflection()->MutableUnknownFields(answer)->AddVarint(4, 9);
    unit.sendResponse(r);
  });
  auto label = runTask(repository->setMapHeader({11, 0, 1, MapAxis::horizontal}));
  ASSERT_TRUE(label.ok()) << label.error.value_or("");
  EXPECT_EQ(label.value->error.value_or("").toStdString(), "9");
}

TEST_F(MapTunerRepositoryOnUnit, AStrayAnswerNeverCompletesTheNextRequest) {
  // The first set is never answered in time; its late refusal arrives while the next set waits,
  // ahead of that set's own answer. The echoed map id and cell tell them apart.
  unit.setMapSilent(true);
  // The unit is silent, so this set times out.
  auto first = runTask(repository->setMapValue({11, 0, 0, 50}));
  ASSERT_TRUE(first.finished);
  EXPECT_EQ(first.error.value_or(""), "Timeout for Command");

  QObject::connect(&unit, &SimulatedUnit::commandReceived, &unit, [this](const cmd::Command& c) {
    if (!c.has_maptunersetmapvalue()) return;
    cmd::Response stray;
    auto* a = stray.mutable_maptunersetmapvalue();
    a->set_mapid(11);
    a->set_x(0);
    a->set_y(0);
    a->set_result(cmd::mapTunerValidationError);
    unit.sendResponse(stray);
    cmd::Response own;
    auto* b = own.mutable_maptunersetmapvalue();
    // This answer echoes the waiting request's map id and cell. The stray one names map 11, cell
    // 0, 0, taken from the first request.
    b->set_mapid(c.maptunersetmapvalue().mapid());
    b->set_x(c.maptunersetmapvalue().x());
    b->set_y(c.maptunersetmapvalue().y());
    b->set_result(cmd::mapTunerOk);
    // Sent on a later event-loop turn, so the stray answer arrives first.
    QTimer::singleShot(0, &unit, [this, own] { unit.sendResponse(own); });
  });
  auto second = runTask(repository->setMapValue({12, 1, 1, 70}));
  ASSERT_TRUE(second.ok()) << second.error.value_or("");
  EXPECT_TRUE(second.value->isSuccess());

  // The same for a breakpoint: another axis or position is another request's answer.
  cmd::MapTunerSetMapLabelReq request;
  request.set_mapid(11);
  request.set_axis(cmd::yAxis);
  request.set_position(1);
  cmd::Response other;
  other.mutable_maptunersetmaplabel()->set_mapid(11);
  other.mutable_maptunersetmaplabel()->set_axis(cmd::xAxis);
  other.mutable_maptunersetmaplabel()->set_position(1);
  // An answer on another axis belongs to another request.
  EXPECT_FALSE(answersSetMapLabel(other, request));
  other.mutable_maptunersetmaplabel()->set_axis(cmd::yAxis);
  EXPECT_TRUE(answersSetMapLabel(other, request));
  other.mutable_maptunersetmaplabel()->set_position(0);
  EXPECT_FALSE(answersSetMapLabel(other, request));
  // An answer with no position is taken as matching. Likewise, a getMap answer without a map id
  // matches below.
  other.mutable_maptunersetmaplabel()->clear_position();
  EXPECT_TRUE(answersSetMapLabel(other, request));
  cmd::Response map;
  map.mutable_maptunergetmap()->set_mapid(4);
  EXPECT_FALSE(answersGetMap(map, 5));
  map.mutable_maptunergetmap()->clear_mapid();
  EXPECT_TRUE(answersGetMap(map, 5));
}

TEST_F(MapTunerRepositoryOnUnit, AnswersWithoutEchoOrTwiceAreTakenAsTheyCome) {
  // Without echoed ids, the answer is taken for whatever request is waiting.
  unit.setMapAnswersEcho(false);
  auto cell = runTask(repository->setMapValue({12, 1, 0, 5}));
  ASSERT_TRUE(cell.ok()) << cell.error.value_or("");
  EXPECT_TRUE(cell.value->isSuccess());
  auto info = runTask(repository->getMap(12));
  ASSERT_TRUE(info.ok()) << info.error.value_or("");
  EXPECT_EQ(info.value->mapId, 0);  // the answer named no map

  unit.setMapAnswersEcho(true);
  unit.setMapAnswerTwice(true);
  for (int i = 0; i < 3; ++i) {
    auto twice = runTask(repository->setMapValue({12, 0, std::int64_t(i % 2), i}));
    ASSERT_TRUE(twice.ok()) << twice.error.value_or("");
    EXPECT_TRUE(twice.value->isSuccess());
  }
  // With index y × 2 + x, the earlier set puts 5 at index 1. Then 0 and later 2 land at index 0,
  // and 1 at index 2, which gives {2, 5, 1, 10}.
  EXPECT_EQ(unit.tunerMaps().at(12).values, (std::vector<std::int32_t>{2, 5, 1, 10}));
}

TEST_F(MapTunerRepositoryOnUnit, LastValueOfAnotherMapTimesOut) {
  unit.setMapSilent(true);
  QObject::connect(&unit, &SimulatedUnit::commandReceived, &unit, [this](const cmd::Command& c) {
    if (!c.has_maptunergetlastgetvalue()) return;
    cmd::Response r;
    // The answer names the requested map id plus one, so it never matches and the request times
    // out.
    r.mutable_maptunergetlastgetvalue()->set_mapid(c.maptunergetlastgetvalue().mapid() + 1);
    unit.sendResponse(r);
  });
  auto last = runTask(repository->getMapLastValue(7));
  ASSERT_TRUE(last.finished);
  EXPECT_EQ(last.error.value_or(""), "Timeout for Command");
}

TEST_F(MapTunerRepositoryOnUnit, TheUnitTakesItsMapsAgainWhenItsConfigurationIsWritten) {
  config::ConfigData data;
  config::Map3D cells;
  cells.add_x(1);
  cells.add_y(2);
  cells.add_values(3);
  auto* map = data.add_maps();
  map->set_id(20);
  map->set_config(cells.SerializeAsString());
  // Writing a configuration with one 1 × 1 map, id 20, through the device repository makes the
  // unit replace both of its maps.
  auto written = runTask(locator().get<DeviceRepository>()->writeConfiguration(
      SimulatedUnit::segmentImage(QByteArray::fromStdString(data.SerializeAsString()))));
  ASSERT_TRUE(written.ok()) << written.error.value_or("");
  ASSERT_EQ(unit.tunerMaps().size(), 1u);
  EXPECT_EQ(unit.tunerMaps().at(20), (SimulatedUnit::TunerMap{{1}, {2}, {3}}));
}

TEST_F(MapTunerRepositoryOnUnit, AHangUpFailsTheWaitingRequest) {
  unit.setMapSilent(true);
  // The unit hangs up after a scaled 200 ms, while the set is still waiting for its answer.
  QTimer::singleShot(timing::scaled(std::chrono::milliseconds(200)), &unit, [this] { unit.hangUp(); });
  auto cell = runTask(repository->setMapValue({11, 0, 0, 1}));
  ASSERT_TRUE(cell.finished);
  EXPECT_FALSE(cell.ok());
  // The link's own failure reaches the caller unchanged.
  const std::string error = cell.error.value_or("");
  EXPECT_TRUE(error == "Device disconnected" || error == "Timeout for Command") << error;
}

TEST(MapTunerRepositoryStandAlone, AnswersOnALaterTurnWithoutTraffic) {
  MapTunerRepositoryMock mock;
  // The mock answers without a link, echoing the map id and filling the rest with zeros.
  auto task = mock.getMapLastValue(7);
  auto last = runTask(std::move(task));
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(*last.value, (MapValueModel{7, 0, 0, 0}));
  EXPECT_EQ(runTask(mock.getMap(3)).value->mapId, 3);
  EXPECT_TRUE(runTask(mock.setMapValue({1, 2, 3, 4})).value->isSuccess());
  EXPECT_TRUE(runTask(mock.setMapHeader({1, 2, 3, MapAxis::vertical})).value->isSuccess());

  // Not before the event loop turns.
  bool done = false;
  // A coroutine lambda invoked at once with the mock and the flag by reference. The flag stays
  // false until the mock completes on a later event-loop turn.
  auto pending = [](MapTunerRepositoryMock& m, bool& flag) -> QCoro::Task<> {
    co_await m.setMapValue({});
    flag = true;
  }(mock, done);
  EXPECT_FALSE(done);
  test::runTask(std::move(pending));
  EXPECT_TRUE(done);
}
