/*
 * Tests the pressure calculator feature: decoding torque ranges and estimation data from
 * serialized config messages, the calculator state variant with its texts, equality and dispatch,
 * loading through PressureCalculatorCubit, and the pure calculation and pressure map helpers. The
 * cubit gets its DeviceRepository from the service locator, so each fixture registers one in SetUp
 * and unregisters it in TearDown. The offline fixture pairs a mock repository with a filled
 * segment cache, while the unit fixture wires a real repository over a simulated serial port.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "config_maps.pb.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "features/expert_mode/domain/offline_segment_cache.h"
#include "features/expert_mode/domain/pressure_calculation.h"
#include "features/expert_mode/domain/pressure_calculator_cubit.h"
#include "features/expert_mode/domain/segment_codecs/segment_text_formatters.h"
#include "link/serial_device_data_source.h"
#include "model/controllers/map_data_table_model.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"

namespace oskro {
namespace {

using test::SimulatedUnit;

// Builds a map whose config field holds a serialized Map3D grid with the given axes and values; id
// 5 is the map the torque range is read from, as the cases below show.
config::Map torqueMap(std::vector<int> x, std::vector<int> y, std::vector<int> values, unsigned id = 5) {
  config::Map3D grid;
  for (int v : x) grid.add_x(v);
  for (int v : y) grid.add_y(v);
  for (int v : values) grid.add_values(v);
  config::Map m;
  m.set_id(id);
  m.set_config(grid.SerializeAsString());
  return m;
}

// Builds a config with a single estimation whose size equals the number of theta values.
config::ConfigData withEstimation(int id, std::vector<double> theta) {
  config::ConfigData c;
  auto* e = c.add_estimationdata();
  e->set_id(id);
  e->set_size(static_cast<int>(theta.size()));
  for (double t : theta) e->add_thetavalues(t);
  return c;
}

// Raw protobuf bytes without the size header and CRC trailer that serializeSegment adds, for the
// unframed decoding path.
QByteArray payloadOf(const config::ConfigData& c) { return QByteArray::fromStdString(c.SerializeAsString()); }

TEST(PressureDecoding, TorqueRange) {
  config::ConfigData c;
  *c.add_maps() = torqueMap({1, 2, 3}, {1, 2, 3}, {0, 1, 2, 50, 4, 5, 850, 7, 8});
  *c.add_maps() = torqueMap({1}, {1, 2, 3}, {0, 1, 2});  // a second map 5 does not count
  // The expected range is the cells at index n and 2n doubled, where n is the x count: 50 gives
  // 100 and 850 gives 1700; the second map with id 5 is ignored.
  const auto [lo, hi] = PressureCalculatorDecoding::readTorqueRange(c);
  EXPECT_EQ(lo, 100.0);
  EXPECT_EQ(hi, 1700.0);
  const auto none = [](config::Map m) {
    config::ConfigData d;
    *d.add_maps() = m;
    return !PressureCalculatorDecoding::readTorqueRange(d).first.has_value();
  };
  // Each rejected shape yields an empty minimum: fewer than three y values, a cell count other
  // than three times the x count, a minimum above the maximum, or a map id other than 5.
  EXPECT_TRUE(none(torqueMap({1, 2}, {1, 2}, {0, 1, 2, 3, 4})));           // two y values
  EXPECT_TRUE(none(torqueMap({1, 2}, {1, 2, 3}, {0, 1, 2, 3})));           // 2n cells
  EXPECT_TRUE(none(torqueMap({1}, {1, 2, 3}, {0, 9, 3})));                 // min above max
  EXPECT_TRUE(none(torqueMap({1}, {1, 2, 3}, {0, 1, 2}, 6)));              // not map 5
  config::Map broken;
  broken.set_id(5);
  broken.set_config("\xff");
  config::ConfigData d;
  *d.add_maps() = broken;
  // A grid that fails to parse throws rather than reporting no range.
  EXPECT_THROW(PressureCalculatorDecoding::readTorqueRange(d), std::exception);
}

TEST(PressureDecoding, FramedAndWholeBytes) {
  const auto est = withEstimation(85, {1, 2, 3});
  // A segment framed by serializeSegment decodes to its single estimation.
  EXPECT_EQ(PressureCalculatorDecoding::deserializeData(serializeSegment(est)).estimations.size(), 1);
  // Unframed cases are read as one whole message.
  EXPECT_EQ(PressureCalculatorDecoding::deserializeData(payloadOf(est)).estimations.size(), 1);
  // Empty input gives no estimations instead of throwing, while the four 0xff bytes throw.
  EXPECT_TRUE(PressureCalculatorDecoding::deserializeData({}).estimations.isEmpty());
  EXPECT_THROW(PressureCalculatorDecoding::deserializeData(QByteArray::fromHex("ffffffff")), std::exception);
  // A framed message without estimations keeps its own torque range and gives no estimations.
  config::ConfigData ranged;
  *ranged.add_maps() = torqueMap({1}, {1, 2, 3}, {0, 50, 60});
  const auto framed = PressureCalculatorDecoding::deserializeData(serializeSegment(ranged));
  EXPECT_TRUE(framed.estimations.isEmpty());
  // The single column {0, 50, 60} gives 100 and 120 by the same doubling as above.
  EXPECT_EQ(framed.minTorque, 100.0);
  EXPECT_EQ(framed.maxTorque, 120.0);
}

TEST(PressureStates, TextsAndEquality) {
  // State texts name the kind and list its fields in parentheses; an absent optional prints as
  // null.
  EXPECT_EQ(toString(PressureCalculatorState{PressureCalculatorInitial{}}), "PressureCalculatorState.initial()");
  EXPECT_EQ(toString(PressureCalculatorState{PressureCalculatorError{"x"}}), "PressureCalculatorState.error(message: x)");
  const auto models = EstimationsPbListMapper::toModels(withEstimation(84, {0.5}).estimationdata());
  const PressureCalculatorLoaded a{models, 1.0, std::nullopt};
  const PressureCalculatorLoaded b{EstimationsPbListMapper::toModels(withEstimation(84, {0.5}).estimationdata()), 1.0,
                                   std::nullopt};
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.toString(),
            "PressureCalculatorState.loaded(estimations: [EstimationsModel(id: 84, size: 1, thetaValues: [0.5], "
            "pValues: [], initialized: false, yMinSaturation: 0.0, yMaxSaturation: 0.0, enableSaturation: false, "
            "dynamicSaturation: false)], minTorque: 1.0, maxTorque: null)");
  // A NaN theta value makes a model unequal to itself, so equality compares the stored doubles
  // directly.
  EstimationsModel nan;
  nan.thetaValues = {std::nan("")};
  EXPECT_FALSE(nan == nan);
  // toJson keeps the same field order as the text form and writes zero doubles as 0.0.
  EXPECT_EQ(models[0].toJson().dump(), R"({"id":84,"size":1,"thetaValues":[0.5],"pValues":[],"initialized":false,"yMinSaturation":0.0,"yMaxSaturation":0.0,"enableSaturation":false,"dynamicSaturation":false})");
}

// Each kind reaches its own handler with its fields; a kind left without one, and the initial
// state, reach the fallback.
TEST(PressureStates, MaybeWhenPicksTheHandlerOfTheKind) {
  const auto models = EstimationsPbListMapper::toModels(withEstimation(84, {0.5}).estimationdata());
  const PressureCalculatorHandlers<QString> all{
      .loading = [] { return QStringLiteral("loading"); },
      .loaded = [](const QList<EstimationsModel>& e, std::optional<double> lo, std::optional<double> hi) {
        return QStringLiteral("loaded %1 %2 %3").arg(e.size()).arg(lo.value_or(-1)).arg(hi ? QString::number(*hi) : "none");
      },
      .error = [](const QString& message) { return QStringLiteral("error ") + message; }};
  // All handlers are left empty here, so every state, including loaded and error, goes to orElse.
  const PressureCalculatorHandlers<QString> none{};
  const std::function<QString()> orElse = [] { return QStringLiteral("else"); };
  struct Case {
    PressureCalculatorState state;
    const char* withAll;
  } cases[] = {
      {PressureCalculatorInitial{}, "else"},
      {PressureCalculatorLoading{}, "loading"},
      {PressureCalculatorLoaded{models, 12.0, std::nullopt}, "loaded 1 12 none"},
      {PressureCalculatorError{"no unit"}, "error no unit"},
  };
  for (const auto& c : cases) {
    // The state's text is streamed on failure so the failing case can be identified.
    EXPECT_EQ(maybeWhen(c.state, all, orElse), c.withAll) << toString(c.state).toStdString();
    EXPECT_EQ(maybeWhen(c.state, none, orElse), "else") << toString(c.state).toStdString();
  }
}

class PressureOffline : public ::testing::Test {
 protected:
  // With the mock registered, loading depends on the offline cache, as the error after clear
  // shows.
  void SetUp() override { locator().registerSingleton<DeviceRepository>(std::make_shared<DeviceRepositoryMock>()); }
  void TearDown() override {
    OfflineSegmentCache::clear();
    locator().unregister<DeviceRepository>();
  }
  // Replaces the whole cache with only the listed segments, so any type not listed is absent.
  static void hold(std::initializer_list<std::pair<SegmentType, QByteArray>> segments) {
    SegmentMap m;
    for (auto& [t, b] : segments) m.insertOrAssign(t, b);
    OfflineSegmentCache::replace(m);
  }
  PressureCalculatorState loadNow() {
    PressureCalculatorCubit cubit;
    QSignalSpy spy(&cubit, &PressureCalculatorCubit::stateChanged);
    test::runTask(cubit.load());
    // One load is expected to emit stateChanged exactly twice.
    EXPECT_EQ(spy.size(), 2);
    return cubit.state();
  }
};

TEST_F(PressureOffline, EstimationsAndRangeFromDifferentSegments) {
  config::ConfigData ranged;
  *ranged.add_maps() = torqueMap({1}, {1, 2, 3}, {0, 50, 850});
  // Estimations come from the dynamic adaptation segment and the torque range from the static one;
  // the undecodable valve segment does not stop the load.
  hold({{SegmentType::dynamicAdaptation, serializeSegment(withEstimation(85, {1, 2, 3}))},
        {SegmentType::staticAdaptation, serializeSegment(ranged)},
        {SegmentType::valveAdaptation, "junk"}});
  const auto state = loadNow();
  const auto* loaded = std::get_if<PressureCalculatorLoaded>(&state);
  ASSERT_TRUE(loaded) << toString(state).toStdString();
  EXPECT_EQ(loaded->estimations.size(), 1);
  EXPECT_EQ(loaded->minTorque, 100.0);
  EXPECT_EQ(loaded->maxTorque, 1700.0);
}

TEST_F(PressureOffline, ConfigSegmentLastAndFailures) {
  hold({{SegmentType::dynamicAdaptation, QByteArray::fromHex("ffffffff")},  // undecodable: skipped
        {SegmentType::config, serializeSegment(withEstimation(84, {1, 2, 3}))}});
  // The undecodable dynamic segment is skipped and the estimation is taken from the config segment
  // instead.
  EXPECT_TRUE(std::holds_alternative<PressureCalculatorLoaded>(loadNow()));
  // A decodable dynamic segment without estimations is an error, not an empty loaded state.
  hold({{SegmentType::dynamicAdaptation, serializeSegment(config::ConfigData())}});
  EXPECT_EQ(loadNow(), PressureCalculatorState(PressureCalculatorError{
                           "Exception: Restored backup has adaptation segments, but no estimation data was found."}));
  OfflineSegmentCache::clear();
  // With nothing cached and no device, the error asks for one or the other.
  EXPECT_EQ(loadNow(), PressureCalculatorState(PressureCalculatorError{
                           "Exception: Connect a device or restore a backup with dynamic adaptation."}));
}

class PressureOnUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    SerialPortInfo info{unit.portName(), "sim", 0x04D8, 0xE4C1, "ZOZ7", {}, "maker"};
    port = std::make_shared<test::IdentifiedPort>(unit.makePort(), info);
    ASSERT_TRUE(port->openReadWrite());
    // The source uses the framing reported by the simulated unit's useCobs, so both ends agree on
    // it, and it starts listening before the repository is registered.
    source = std::make_shared<SerialDeviceDataSource>(port, unit.useCobs());
    source->resetConnectionState();
    test::runTask(source->startListening());
    locator().registerSingleton<DeviceRepository>(std::make_shared<DeviceRepositoryImpl>(source));
  }
  void TearDown() override {
    locator().unregister<DeviceRepository>();
    test::runTask(source->dispose());
  }
  PressureCalculatorState loadNow() {
    PressureCalculatorCubit cubit;
    test::runTask(cubit.load());
    return cubit.state();
  }
  // Declared first, so it is constructed before, and destroyed after, the unit, port and source.
  timing::ScaleGuard fast{0.01};
  SimulatedUnit unit;
  std::shared_ptr<test::IdentifiedPort> port;
  std::shared_ptr<SerialDeviceDataSource> source;
};

TEST_F(PressureOnUnit, ReadsTheDynamicAdaptationSegment) {
  auto c = withEstimation(85, {0.001, 0.5, 10.24});
  *c.add_maps() = torqueMap({1}, {1, 2, 3}, {0, 50, 850});
  // Segment 4 holds the message the cubit reads from a unit; estimation and torque map share one
  // message here.
  unit.setSegment(4, serializeSegment(c));
  const auto state = loadNow();
  const auto* loaded = std::get_if<PressureCalculatorLoaded>(&state);
  ASSERT_TRUE(loaded) << toString(state).toStdString();
  EXPECT_EQ(loaded->estimations[0].thetaValues, (QList<double>{0.001, 0.5, 10.24}));
  EXPECT_EQ(loaded->maxTorque, 1700.0);
  // An empty segment loads nothing; a malformed one and a silent unit end in an error.
  unit.setSegment(4, {});
  // An empty segment gives a loaded state with no estimations and no range, equal to a default
  // PressureCalculatorLoaded.
  EXPECT_EQ(loadNow(), PressureCalculatorState(PressureCalculatorLoaded{}));
  unit.setSegment(4, QByteArray::fromHex("020000000a05"));
  EXPECT_TRUE(std::holds_alternative<PressureCalculatorError>(loadNow()));
  // A read the unit refuses is an error with the repository's text, not an empty segment.
  unit.setSegment(4, serializeSegment(c));
  // The unit refuses only read-configuration commands and answers everything else, so the failure
  // comes from the read itself.
  unit.setMisbehaviour([](const cmd::Command& command) {
    return command.has_readconfiguration() ? SimulatedUnit::Misbehaviour::refuse : SimulatedUnit::Misbehaviour::answer;
  });
  EXPECT_EQ(loadNow(), PressureCalculatorState(PressureCalculatorError{"Error occurred during read configuration"}));
  unit.setMisbehaviour({});
  // A silent unit never answers, so loading ends in an error whose text starts with the timeout
  // prefix.
  unit.setSilent(true);
  const auto silent = loadNow();
  ASSERT_TRUE(std::holds_alternative<PressureCalculatorError>(silent));
  EXPECT_TRUE(std::get<PressureCalculatorError>(silent).message.startsWith("Timeout for ")) << toString(silent).toStdString();
}

TEST(PressureCalculation, FormatsAndTorqueRows) {
  // Coefficients show five decimals in fixed form, but zero, small values such as -0.0005 and
  // large ones such as 12345.678 switch to exponent form with five mantissa decimals; NaN prints
  // as NaN.
  EXPECT_EQ(formatCoeff(0.123456), "0.12346");
  EXPECT_EQ(formatCoeff(0.5), "0.50000");
  EXPECT_EQ(formatCoeff(0), "0.00000e+0");
  EXPECT_EQ(formatCoeff(-0.0005), "-5.00000e-4");
  EXPECT_EQ(formatCoeff(20000), "2.00000e+4");
  EXPECT_EQ(formatCoeff(12345.678), "1.23457e+4");
  EXPECT_EQ(formatCoeff(std::nan("")), "NaN");
  // Torque text drops trailing zeros: 1700 shows no decimals and 150.5 keeps one.
  EXPECT_EQ(formatTorque(1700.0), "1700");
  EXPECT_EQ(formatTorque(150.5), "150.5");

  struct Case {
    QString min, max, step;
    QList<double> torques;
    std::optional<QString> newMax;
    std::optional<PressureInputError> error;
  };
  // Torques run from min in steps of step until max is reached. When the last step overshoots, as
  // 100 + 100 = 200 past 150, the row stays and newMax reports the raised maximum. Min equal to
  // max after trimming gives one row and no new maximum. A reversed range, a zero step or an
  // unparsable number is invalidRange. 0 to 100000 in steps of 1 is tooManyRows, while 0 to 9999
  // gives 10000 rows and is accepted.
  const std::vector<Case> cases = {
      {"100", "150", "100", {100, 200}, "200", {}},
      {"0", "1000", "300", {0, 300, 600, 900, 1200}, "1200", {}},
      {" 500 ", "500", "100", {500}, {}, {}},
      {"1700", "100", "100", {}, {}, PressureInputError::invalidRange},
      {"0", "100", "0", {}, {}, PressureInputError::invalidRange},
      {"0", "x", "1", {}, {}, PressureInputError::invalidRange},
      {"0", "100000", "1", {}, {}, PressureInputError::tooManyRows},
      {"0", "9999", "1", QList<double>(), {}, {}},
  };
  for (const auto& c : cases) {
    // Only the torque inputs vary; the coefficient strings stay fixed, so the pressure checks
    // below hold for every case.
    PressureInputs in{{"0", "0", "10.24"}, {"0", "0", "1"}, c.min, c.max, c.step};
    const auto r = calculatePressures(in);
    EXPECT_EQ(r.error, c.error) << c.max.toStdString();
    if (c.error) continue;
    ASSERT_TRUE(r.results);
    if (!c.torques.isEmpty()) EXPECT_EQ(r.results->torques, c.torques);
    else EXPECT_EQ(r.results->torques.size(), 10000);
    EXPECT_EQ(r.results->adjustedMaxText, c.newMax);
    for (double p : r.results->convertedA) EXPECT_DOUBLE_EQ(p, 100.0);
    EXPECT_EQ(r.results->pointsA.first().y(), 1024.0);
  }
  // A coefficient that is not a number gets its own error, separate from the range errors.
  PressureInputs bad{{"0", "zero", "1"}, {"0", "0", "1"}, "0", "100", "100"};
  EXPECT_EQ(calculatePressures(bad).error, PressureInputError::invalidCoefficient);
}

TEST(PressureCalculation, ApplyCapsAndStopsWhenBothReachTheCap) {
  // Pressures are capped at 100. Rows are kept up to the first one where both A and B reach the
  // cap, as 101 and 110 do in the third row, and the fourth row is dropped. yValues are the
  // torques of the kept rows, and xValues default to 0 and 1 when none are given.
  const auto v = buildPressureMap({100, 200, 300, 400}, {50, 90, 101, 120}, {60, 100, 110, 130}, {});
  EXPECT_EQ(v.rows, (QList<QList<double>>{{50, 60}, {90, 100}, {100, 100}}));
  EXPECT_EQ(v.yValues, (QList<double>{100, 200, 300}));
  EXPECT_EQ(v.xValues, (QList<double>{0.0, 1.0}));
  // Only A reaches the cap here, so both rows stay, and the given x list supplies its first two
  // values.
  const auto one = buildPressureMap({1, 2}, {120, 130}, {10, 20}, {4, 5, 6, 7});
  EXPECT_EQ(one.rows, (QList<QList<double>>{{100, 10}, {100, 20}}));
  EXPECT_EQ(one.xValues, (QList<double>{4, 5}));

  MapDataTableModel table;
  MapMetaData meta;
  meta.name = "Torque-Clutch Pressure";
  meta.minRows = 5;
  meta.maxRows = 6;
  meta.minColumns = 3;
  meta.maxColumns = 4;
  table.setMapMetaData(meta);
  table.setMapId(12);
  // applyPressureMap returns the row count. It lowers the table's minimum rows and columns to fit
  // the 3 by 2 map, keeps the maxima and the map id, and takes the y range from yValues.
  EXPECT_EQ(applyPressureMap(table, v), 3);
  EXPECT_EQ(table.meta().minRows, 3);
  EXPECT_EQ(table.meta().maxRows, 6);
  EXPECT_EQ(table.meta().minColumns, 2);
  EXPECT_EQ(table.meta().maxColumns, 4);
  EXPECT_EQ(table.meta().yMin, 100);
  EXPECT_EQ(table.meta().yMax, 300);
  EXPECT_EQ(table.data().mapId, 12);
  EXPECT_EQ(table.data().rows, v.rows);
}

}  // namespace
}  // namespace oskro
