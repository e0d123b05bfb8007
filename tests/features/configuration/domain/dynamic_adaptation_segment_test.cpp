// The dynamic adaptation segment: its codec on hand-made bytes, and the three segment tools of
// DeviceConfigurationCubit against the simulated unit's segment 4.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QtEndian>
#include <functional>
#include <memory>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/utils/crc32.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/configuration/domain/dynamic_adaptation_segment.h"
#include "link/device_repository.h"
#include "link/serial_device_data_source.h"
#include "link/unit_operation_gate.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

using namespace oskro;
using test::runTask;
using test::SimulatedUnit;

namespace {

// Segment number of the simulated unit that holds the dynamic adaptation image; every tool test
// seeds and inspects the unit through this number.
constexpr std::uint32_t kSegment = 4;

// Writes v as four little-endian bytes, so le32(1) gives 01 00 00 00; the length prefix and the
// CRC trailer of a segment both use this form.
QByteArray le32(std::uint32_t v) {
  char b[4];
  qToLittleEndian<quint32>(v, b);
  return QByteArray(b, 4);
}

// Copies the protobuf wire bytes into a QByteArray with an explicit size, so zero bytes inside the
// encoding are kept rather than ending the string.
QByteArray bytesOf(const google::protobuf::MessageLite& message) {
  std::string out;
  message.SerializeToString(&out);
  return QByteArray(out.data(), qsizetype(out.size()));
}

// A Map3D of `columns` x `rows` with values 1, 2, 3, ... (row by row), or the given values.
config::Map3D table(int columns, int rows, std::vector<int> values = {}) {
  // The axes get 0, 10, 20, … and 0, 100, 200, …, so a 6 x 5 table has six x entries and five y
  // entries; only the axis counts matter to the codec's row checks.
  config::Map3D m;
  for (int c = 0; c < columns; ++c) m.add_x(c * 10);
  for (int r = 0; r < rows; ++r) m.add_y(r * 100);
  // With no values given, the cells are 1..columns*rows, so every cell of a 6 x 5 table (1..30) is
  // non-zero.
  if (values.empty())
    for (int i = 0; i < columns * rows; ++i) values.push_back(i + 1);
  // Given values are stored as they are and are not checked against columns*rows; the "incomplete
  // values" cases depend on this to build 29 or 12 values for 30 cells.
  for (int v : values) m.add_values(v);
  return m;
}

// One map entry per pair, in the given order; repeated ids are kept as separate entries, which
// lets the tests check that only the first map 5 is read or changed.
config::ConfigData withMaps(std::vector<std::pair<std::uint32_t, QByteArray>> maps) {
  config::ConfigData data;
  for (const auto& [id, bytes] : maps) {
    auto* map = data.add_maps();
    map->set_id(id);
    map->set_alias("map");
    // An empty QByteArray leaves the map's config empty, as in the "map 5 with empty config" case.
    map->set_config(bytes.toStdString());
  }
  return data;
}

QByteArray payloadOf(const config::ConfigData& data) { return bytesOf(data); }
// Length, payload, CRC over both.
QByteArray sealed(const QByteArray& payload) {
  // The image is the payload size as le32 followed by the payload; a 10-byte payload gives 14
  // bytes here.
  QByteArray image = le32(std::uint32_t(payload.size())) + payload;
  // The CRC covers the length and the payload, and is appended as le32; the 14 bytes above become
  // 18, so an image is always payload + 8.
  return image + le32(Crc32::compute(image));
}

// decode throws on an invalid segment, so this helper passes that exception on to the test instead
// of returning a state.
DynamicAdaptationLearningState stateOf(const QByteArray& segment) {
  return DynamicAdaptationSegment::learningState(DynamicAdaptationSegment::decode(segment));
}

// Turns a thrown std::exception into its message and a normal return into "(no error)", so
// refusals can be compared as plain strings.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

using LS = DynamicAdaptationLearningState;

// The cases pin the rule that the learning state follows the first map with id 5 and the last four
// rows of its values; the first row, other map ids and a missing CRC trailer do not affect the
// result.
TEST(DynamicAdaptationSegmentCodec, LearningStateFollowsTheTouchpointRows) {
  const QByteArray sixByFive = bytesOf(table(6, 5));
  // Thirty cells of 7 fit a 6 x 5 table; index 5 is the last cell of row 0, which lies outside the
  // last four rows.
  std::vector<int> zeroEarly(30, 7);
  zeroEarly[5] = 0;  // first row: does not count
  std::vector<int> zeroLate(30, 7);
  // Index 29 is the very last cell, the end of the last four rows.
  zeroLate[29] = 0;
  std::vector<int> zeroFirstOfRange(30, 7);
  // With six columns, row 1 starts at index 6, the first cell of the last four rows (indices
  // 6..29).
  zeroFirstOfRange[6] = 0;
  config::ConfigData onlyInputs;
  onlyInputs.add_inputs()->set_id(1);
  config::ConfigData versionOnly;
  versionOnly.set_version(3);

  struct Case {
    const char* what;
    QByteArray segment;
    LS expected;
  };
  // Erased, empty or too-short images count as not learnt and do not throw. A payload with no map
  // or input entry is also not learnt. Inputs or maps without a usable first map 5 count as
  // partially learnt. So do fewer than four rows, zero columns, too few values, an unparsable
  // config, or a zero inside the last four rows. Map 7 full of zeros does not count, and a learnt
  // map without a CRC trailer still counts as learnt.
  const std::vector<Case> cases{
      {"erased", le32(0xFFFFFFFF) + QByteArray(20, char(0xFF)), LS::notLearnt},
      {"length zero", le32(0), LS::notLearnt},
      {"three bytes", QByteArray("\x05\x00\x00", 3), LS::notLearnt},
      {"empty", QByteArray(), LS::notLearnt},
      {"no repeated field", sealed(payloadOf(versionOnly)), LS::notLearnt},
      {"inputs but no map", sealed(payloadOf(onlyInputs)), LS::partiallyLearntTouchpointMissing},
      {"only map 7", sealed(payloadOf(withMaps({{7, sixByFive}}))), LS::partiallyLearntTouchpointMissing},
      {"map 5 with empty config, later map 5 full", sealed(payloadOf(withMaps({{5, {}}, {5, sixByFive}}))),
       LS::partiallyLearntTouchpointMissing},
      {"6 x 5 all non-zero", sealed(payloadOf(withMaps({{7, bytesOf(table(2, 4, {0, 0, 0, 0, 0, 0, 0, 0}))}, {5, sixByFive}}))),
       LS::learnt},
      {"exactly four rows", sealed(payloadOf(withMaps({{5, bytesOf(table(3, 4))}}))), LS::learnt},
      {"zero in an earlier row", sealed(payloadOf(withMaps({{5, bytesOf(table(6, 5, zeroEarly))}}))), LS::learnt},
      {"zero in the last cell", sealed(payloadOf(withMaps({{5, bytesOf(table(6, 5, zeroLate))}}))),
       LS::partiallyLearntTouchpointMissing},
      {"zero at the range start", sealed(payloadOf(withMaps({{5, bytesOf(table(6, 5, zeroFirstOfRange))}}))),
       LS::partiallyLearntTouchpointMissing},
      {"three rows", sealed(payloadOf(withMaps({{5, bytesOf(table(6, 3))}}))), LS::partiallyLearntTouchpointMissing},
      {"no columns", sealed(payloadOf(withMaps({{5, bytesOf(table(0, 5))}}))), LS::partiallyLearntTouchpointMissing},
      {"incomplete values", sealed(payloadOf(withMaps({{5, bytesOf(table(6, 5, std::vector<int>(29, 1)))}}))),
       LS::partiallyLearntTouchpointMissing},
      {"config that does not parse", sealed(payloadOf(withMaps({{5, QByteArray("\x0a\x05\x01", 3)}}))),
       LS::partiallyLearntTouchpointMissing},
      {"no CRC trailer", le32(std::uint32_t(payloadOf(withMaps({{5, sixByFive}})).size())) +
                             payloadOf(withMaps({{5, sixByFive}})),
       LS::learnt},
  };
  // Each failure is tagged with the case name, because the cases share one loop.
  for (const auto& c : cases) EXPECT_EQ(stateOf(c.segment), c.expected) << c.what;
}

// A length one past the payload, a huge length over 8 bytes, and three bytes that are no valid
// message each make decode throw one shared message.
TEST(DynamicAdaptationSegmentCodec, RefusesLengthsBeyondTheBytesAndPayloadsThatAreNoMessage) {
  const QByteArray payload = payloadOf(withMaps({{5, bytesOf(table(6, 5))}}));
  for (const QByteArray& bad : {le32(std::uint32_t(payload.size() + 1)) + payload, le32(0x7FFFFFFF) + QByteArray(8, 'x'),
                                le32(3) + QByteArray("\xff\xff\xff", 3)}) {
    EXPECT_EQ(errorOf([&] { DynamicAdaptationSegment::decode(bad); }), "Dynamic adaptation segment is invalid.")
        << bad.toHex().toStdString();
  }
}

TEST(DynamicAdaptationSegmentCodec, ChecksumIsAbsentMatchingOrMismatched) {
  const QByteArray payload = payloadOf(withMaps({{5, bytesOf(table(6, 5))}}));
  const QByteArray good = sealed(payload);
  QByteArray corrupt = good;
  // Flipping the lowest bit of the last CRC byte keeps the size but breaks the checksum.
  corrupt[corrupt.size() - 1] = char(corrupt.at(corrupt.size() - 1) ^ 0x01);
  using C = DynamicAdaptationSegment::Checksum;
  EXPECT_EQ(DynamicAdaptationSegment::decode(good)->checksum, C::matches);
  EXPECT_EQ(DynamicAdaptationSegment::decode(corrupt)->checksum, C::mismatch);
  // Without any of the four trailer bytes the image ends exactly at the payload, which decode
  // reports as an absent checksum, not a mismatch.
  EXPECT_EQ(DynamicAdaptationSegment::decode(good.left(good.size() - 4))->checksum, C::absent);
  // Two leftover trailer bytes are neither a full CRC nor its absence, and they are reported as a
  // mismatch.
  EXPECT_EQ(DynamicAdaptationSegment::decode(good.left(good.size() - 2))->checksum, C::mismatch) << "a cut trailer";
}

TEST(DynamicAdaptationSegmentCodec, TouchpointResetClearsTheLastFourRowsAndKeepsEverythingElse) {
  // Two identical map 5 entries show that only the first is rewritten; map 7 sits in front to
  // prove that position does not matter.
  config::ConfigData data = withMaps({{7, bytesOf(table(2, 4))}, {5, bytesOf(table(6, 5))}, {5, bytesOf(table(6, 5))}});
  data.add_inputs()->set_id(9);
  // An ordinary field outside the maps, set so the test can check it survives the rewrite.
  data.set_zozno("ZOZ123");
  std::string payload;
  data.SerializeToString(&payload);
  // A field this application does not know (number 99, a varint) travels along.
  payload += std::string("\x98\x06\x2a", 3);
  // The unknown bytes are sealed with the rest, so the reset must carry them through decode and
  // re-encode.
  const QByteArray original = sealed(QByteArray::fromStdString(payload));

  const DynamicAdaptationSegment reset =
      DynamicAdaptationSegment::withTouchpointReset(DynamicAdaptationSegment::decode(original));
  const QByteArray image = reset.image();

  // The image: length, payload, CRC over both, all little-endian.
  const std::uint32_t length = qFromLittleEndian<quint32>(image.constData());
  // Length prefix plus payload plus CRC: the image holds exactly length + 8 bytes.
  ASSERT_EQ(qsizetype(length) + 8, image.size());
  // The rewritten image is sealed again: its trailer must match a CRC over the new length and
  // payload.
  EXPECT_EQ(qFromLittleEndian<quint32>(image.constData() + 4 + length), Crc32::compute(image.left(4 + length)));
  config::ConfigData back;
  ASSERT_TRUE(back.ParseFromArray(image.constData() + 4, int(length)));
  EXPECT_EQ(back.unknown_fields().field_count(), 1) << "the unknown field is written back";
  // Besides being counted as unknown, the field must reappear with its exact original bytes.
  EXPECT_NE(image.indexOf(QByteArray("\x98\x06\x2a", 3)), -1);
  EXPECT_EQ(back.zozno(), "ZOZ123");
  EXPECT_EQ(back.inputs_size(), 1);
  ASSERT_EQ(back.maps_size(), 3);
  EXPECT_EQ(back.maps(0).config(), data.maps(0).config()) << "map 7 unchanged";
  EXPECT_EQ(back.maps(2).config(), data.maps(2).config()) << "only the first map 5 changes";
  config::Map3D touched;
  ASSERT_TRUE(touched.ParseFromString(back.maps(1).config()));
  EXPECT_EQ(touched.x_size(), 6);
  EXPECT_EQ(touched.y_size(), 5);
  // Row 0 keeps its values 1..6; indices 6..29, the last four rows, become 0 while the axes keep
  // six and five entries.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(touched.values(i), i < 6 ? i + 1 : 0) << i;
  EXPECT_EQ(stateOf(image), LS::partiallyLearntTouchpointMissing);
  // The row range 6 to 30 brackets exactly the cells the reset zeroed.
  EXPECT_EQ(touchpointRows(touched), (TouchpointRows{6, 30}));
}

TEST(DynamicAdaptationSegmentCodec, TouchpointResetGoldenBytes) {
  // Map 5: x 0..5, y 0..4, values 100..129; after the reset values 6..29 are 0 and the image
  // is sealed again.
  const QByteArray before = QByteArray::fromHex(
      "530000002a5108053a4d0a0600020406080a120500020406081a3cc801ca01cc01ce01d001d201d401d601d801da01dc01de01e001e2"
      "01e401e601e801ea01ec01ee01f001f201f401f601f801fa01fc01fe0180028202294bb04c");
  const QByteArray after = QByteArray::fromHex(
      "3b0000002a3908053a350a0600020406080a120500020406081a24c801ca01cc01ce01d001d201000000000000000000000000000000"
      "000000000000000000f0a06ae5");
  // The golden input must decode with a matching checksum before its reset output can be compared.
  const auto decoded = DynamicAdaptationSegment::decode(before);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->checksum, DynamicAdaptationSegment::Checksum::matches);
  EXPECT_EQ(DynamicAdaptationSegment::learningState(decoded), LS::learnt);
  // Comparing hex strings makes any difference readable in the failure output.
  EXPECT_EQ(DynamicAdaptationSegment::withTouchpointReset(decoded).image().toHex().toStdString(), after.toHex().toStdString());
}

// The reset refuses each unusable image with its own message, even where learningState only
// reports not learnt or partially learnt.
TEST(DynamicAdaptationSegmentCodec, TouchpointResetNamesWhatIsMissing) {
  struct Case {
    const char* what;
    QByteArray segment;
    std::string error;
  };
  const std::vector<Case> cases{
      {"erased", le32(0xFFFFFFFF), "Dynamic adaptation segment is empty."},
      {"three bytes", QByteArray(3, '\0'), "Dynamic adaptation segment is empty."},
      {"no map 5", sealed(payloadOf(withMaps({{7, bytesOf(table(6, 5))}}))), "Touchpoint adaptation map 5 was not found."},
      {"three rows", sealed(payloadOf(withMaps({{5, bytesOf(table(6, 3))}}))),
       "Touchpoint adaptation map has an invalid size."},
      {"incomplete", sealed(payloadOf(withMaps({{5, bytesOf(table(6, 5, std::vector<int>(12, 1)))}}))),
       "Touchpoint adaptation map values are incomplete."},
      {"not a map", sealed(payloadOf(withMaps({{5, QByteArray("\x0a\x05\x01", 3)}}))),
       "Touchpoint adaptation map could not be read."},
  };
  for (const auto& c : cases) {
    // withTouchpointReset receives decode's result directly, so these cases also show that decode
    // itself accepts each of these images.
    EXPECT_EQ(errorOf([&] { DynamicAdaptationSegment::withTouchpointReset(DynamicAdaptationSegment::decode(c.segment)); }),
              c.error)
        << c.what;
  }
}

// --- the tools against the simulated unit -------------------------------------------------

class DynamicAdaptationTools : public ::testing::Test {
 protected:
  // The port gets a fixed identity and is opened before the data source is built on it with the
  // unit's framing choice. The source listens before the repository is registered, and the cubit
  // then finds that repository through the locator.
  void SetUp() override {
    SerialPortInfo info{unit.portName(), "sim", 0x04D8, 0xE4C1, "ZOZ7", {}, "maker"};
    port = std::make_shared<test::IdentifiedPort>(unit.makePort(), info);
    ASSERT_TRUE(port->openReadWrite());
    source = std::make_shared<SerialDeviceDataSource>(port, unit.useCobs());
    source->resetConnectionState();
    runTask(source->startListening());
    locator().registerSingleton<DeviceRepository>(std::make_shared<DeviceRepositoryImpl>(source));
  }
  // The registration is removed only if present, because a test may swap it for a mock; the source
  // is disposed after that.
  void TearDown() override {
    if (locator().isRegistered<DeviceRepository>()) locator().unregister<DeviceRepository>();
    runTask(source->dispose());
  }
  // Counts the commands of one kind that the simulated unit has received since the test began.
  int count(cmd::Command::ReqCase kind) const {
    int n = 0;
    for (const auto& c : unit.commands()) n += c.req_case() == kind;
    return n;
  }
  // Runs the tool to completion and returns its error text, or "(no error)" when it succeeded; the
  // second overload serves tools without a result.
  std::string failureOf(QCoro::Task<bool> task) {
    auto result = runTask(std::move(task));
    return result.error.value_or("(no error)");
  }
  std::string failureOf(QCoro::Task<> task) {
    auto result = runTask(std::move(task));
    return result.error.value_or("(no error)");
  }

  // Runs the fixture at 2 % of real timing; as the first member it is built before the unit, port
  // and cubit and destroyed after them.
  timing::ScaleGuard fast{0.02};
  SimulatedUnit unit;
  std::shared_ptr<test::IdentifiedPort> port;
  std::shared_ptr<SerialDeviceDataSource> source;
  DeviceConfigurationCubit cubit;
  // A sealed, fully learnt image with one 6 x 5 map 5, which the tests seed into the unit.
  const QByteArray learnt = sealed(payloadOf(withMaps({{5, bytesOf(table(6, 5))}})));
};

TEST_F(DynamicAdaptationTools, TouchpointResetRewritesTheSegmentWithExactlyTheExpectedBytes) {
  unit.setSegment(kSegment, learnt);
  // The state is read before the reset, which adds the first read command to the sequence checked
  // below.
  EXPECT_EQ(*runTask(cubit.getDynamicAdaptationLearningState()).value, LS::learnt);
  const QByteArray expected =
      DynamicAdaptationSegment::withTouchpointReset(DynamicAdaptationSegment::decode(learnt)).image();

  auto reset = runTask(cubit.resetTouchpointAdaptation());
  ASSERT_TRUE(reset.ok()) << reset.error.value_or("");
  EXPECT_TRUE(*reset.value);
  // The unit must hold exactly the image the codec produces from the same input; the hex
  // comparison below repeats this for a readable diff.
  EXPECT_EQ(unit.segment(kSegment), expected);
  EXPECT_EQ(unit.segment(kSegment).toHex().toStdString(), expected.toHex().toStdString());
  EXPECT_EQ(*runTask(cubit.getDynamicAdaptationLearningState()).value, LS::partiallyLearntTouchpointMissing);
  // Read, erase, write: one each, in that order.
  std::vector<cmd::Command::ReqCase> kinds;
  // Pings are left out, so only the tool traffic is compared.
  for (const auto& c : unit.commands())
    if (c.req_case() != cmd::Command::kPing) kinds.push_back(c.req_case());
  // The reset adds one read, one erase and one write between the state read before it and the
  // state read after it.
  EXPECT_EQ(kinds, (std::vector<cmd::Command::ReqCase>{cmd::Command::kReadConfiguration, cmd::Command::kReadConfiguration,
                                                        cmd::Command::kEraseConfiguration, cmd::Command::kWriteConfiguration,
                                                        cmd::Command::kReadConfiguration}));
  // The reset must release the operation gate when it finishes.
  EXPECT_FALSE(UnitOperationGate::running().has_value());
}

// At the real time scale the unit is given its full settle time between the erase and
// the write of the reset image.
TEST_F(DynamicAdaptationTools, TheSettleBetweenEraseAndWriteIsNeverShortAtRealTime) {
  // Overrides the fixture's fast scale, so the settle delay is measured at its full length.
  timing::ScaleGuard real{1.0};
  unit.setSegment(kSegment, learnt);
  QElapsedTimer clock;
  clock.start();
  qint64 erasedAt = -1;
  qint64 writtenAt = -1;
  // Timestamps are taken as the unit receives the erase and the write, so the gap measures the
  // tool's wait between them.
  QObject::connect(&unit, &SimulatedUnit::commandReceived, &unit, [&](const cmd::Command& c) {
    if (c.req_case() == cmd::Command::kEraseConfiguration) erasedAt = clock.nsecsElapsed();
    if (c.req_case() == cmd::Command::kWriteConfiguration) writtenAt = clock.nsecsElapsed();
  });
  auto reset = runTask(cubit.resetTouchpointAdaptation());
  ASSERT_TRUE(reset.ok()) << reset.error.value_or("");
  ASSERT_GE(erasedAt, 0);
  ASSERT_GE(writtenAt, 0);
  // The settle is converted to nanoseconds to match QElapsedTimer::nsecsElapsed.
  const qint64 settle = std::chrono::nanoseconds(DeviceConfigurationCubit::kTouchpointEraseSettle).count();
  EXPECT_GE(writtenAt - erasedAt, settle) << "the write came " << (settle - (writtenAt - erasedAt)) / 1000 << " us early";
}

TEST_F(DynamicAdaptationTools, FactoryResetErasesAndRefusalsAreRaisedWithTheUnitsText) {
  unit.setSegment(kSegment, learnt);
  ASSERT_TRUE(runTask(cubit.factoryResetDynamicAdaptation()).ok());
  // A factory reset leaves the segment empty, after which the state is not learnt and a touchpoint
  // reset has nothing to work on.
  EXPECT_TRUE(unit.segment(kSegment).isEmpty());
  EXPECT_EQ(*runTask(cubit.getDynamicAdaptationLearningState()).value, LS::notLearnt);
  EXPECT_EQ(failureOf(cubit.resetTouchpointAdaptation()), "Dynamic adaptation segment is empty.");

  unit.setSegment(kSegment, learnt);
  // The unit refuses only the next erase; the error text comes from the unit and reaches the
  // caller word for word.
  unit.refuseErases(1);
  EXPECT_EQ(failureOf(cubit.factoryResetDynamicAdaptation()), "Error occuried during erase configuration");
  unit.refuseErases(1);
  EXPECT_EQ(failureOf(cubit.resetTouchpointAdaptation()), "Error occuried during erase configuration");
  // Both refused erases leave the seeded image in place.
  EXPECT_EQ(unit.segment(kSegment), learnt) << "a refused erase changes nothing";
}

TEST_F(DynamicAdaptationTools, AWriteRefusedAfterTheEraseRestoresTheOriginalImage) {
  unit.setSegment(kSegment, learnt);
  // With one refused write, the reset's write fails and the following write of the original image
  // succeeds, so the segment is restored.
  unit.refuseWrites(1);
  EXPECT_EQ(failureOf(cubit.resetTouchpointAdaptation()),
            "Error occuried during write configuration The previous adaptation data were restored.");
  EXPECT_EQ(unit.segment(kSegment), learnt);

  // With two refused writes, the restore also fails and the segment stays erased, and the message
  // says so.
  unit.refuseWrites(2);
  EXPECT_EQ(failureOf(cubit.resetTouchpointAdaptation()),
            "Error occuried during write configuration The dynamic adaptation segment is now erased.");
  EXPECT_TRUE(unit.segment(kSegment).isEmpty());
}

TEST_F(DynamicAdaptationTools, ABadChecksumIsResealedOnlyAfterTheUserAgrees) {
  QByteArray corrupt = learnt;
  // Damaging the CRC leaves the payload readable, so decode reports a mismatch instead of
  // throwing.
  corrupt[corrupt.size() - 1] = char(corrupt.at(corrupt.size() - 1) ^ 0x5A);
  unit.setSegment(kSegment, corrupt);
  int asked = 0;
  std::optional<QString> runningWhileAsked;
  // Builds a confirmation callback that counts calls, records whether an operation holds the gate
  // while it runs, and returns the fixed answer.
  auto answer = [&](bool yes) {
    return [&, yes]() -> QCoro::Task<bool> {
      ++asked;
      runningWhileAsked = UnitOperationGate::running();
      co_return yes;
    };
  };
  // No callback, or "Cancel": nothing is erased.
  EXPECT_FALSE(*runTask(cubit.resetTouchpointAdaptation()).value);
  EXPECT_FALSE(*runTask(cubit.resetTouchpointAdaptation(answer(false))).value);
  // The call without a callback declines without asking, so only the "Cancel" call counts.
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(runningWhileAsked.has_value()) << "the gate is free while the user is asked";
  EXPECT_EQ(unit.segment(kSegment), corrupt);
  EXPECT_EQ(count(cmd::Command::kEraseConfiguration), 0);

  // Once the user agrees, the reset goes ahead, and the new image carries a matching CRC and the
  // cleared touchpoint rows.
  EXPECT_TRUE(*runTask(cubit.resetTouchpointAdaptation(answer(true))).value);
  const QByteArray resealed = unit.segment(kSegment);
  const auto decoded = DynamicAdaptationSegment::decode(resealed);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->checksum, DynamicAdaptationSegment::Checksum::matches);
  EXPECT_EQ(DynamicAdaptationSegment::learningState(decoded), LS::partiallyLearntTouchpointMissing);

  // A sound segment, or one without a trailer, is reset without a question.
  asked = 0;
  // With the trailer removed the checksum is absent rather than mismatched, so no question is
  // asked.
  unit.setSegment(kSegment, learnt.left(learnt.size() - 4));
  EXPECT_TRUE(*runTask(cubit.resetTouchpointAdaptation(answer(false))).value);
  EXPECT_EQ(asked, 0);
}

TEST_F(DynamicAdaptationTools, BothResetsWaitForNoOtherOperationAndTheLearningStateIsNotGated) {
  unit.setSegment(kSegment, learnt);
  // The lease is held until the end of the test, so both resets meet a busy gate.
  auto lease = UnitOperationGate::tryAcquire(QStringLiteral("the configuration write"));
  ASSERT_TRUE(lease);
  const std::string busy = UnitBusyError::textFor(QStringLiteral("the configuration write")).toStdString();
  EXPECT_EQ(failureOf(cubit.resetTouchpointAdaptation()), busy);
  EXPECT_EQ(failureOf(cubit.factoryResetDynamicAdaptation()), busy);
  // Reading the learning state succeeds while the gate is held.
  EXPECT_EQ(*runTask(cubit.getDynamicAdaptationLearningState()).value, LS::learnt);
  EXPECT_EQ(unit.segment(kSegment), learnt);
  EXPECT_EQ(count(cmd::Command::kEraseConfiguration), 0);
}

TEST_F(DynamicAdaptationTools, WithoutAConnectedUnitEveryToolAndTheStartFail) {
  locator().unregister<DeviceRepository>();
  // A mock repository stands in for a connected one, so every tool sees a disconnected unit.
  locator().registerSingleton<DeviceRepository>(std::make_shared<DeviceRepositoryMock>());
  EXPECT_EQ(failureOf(cubit.factoryResetDynamicAdaptation()), "Device disconnected");
  EXPECT_EQ(failureOf(cubit.resetTouchpointAdaptation()), "Device disconnected");
  EXPECT_EQ(runTask(cubit.getDynamicAdaptationLearningState()).error.value_or(""), "Device disconnected");
  // The failed start reports the invalid status and also sets the cubit's state to an error
  // notification with the exception text.
  EXPECT_EQ(*runTask(cubit.startAdaptation(AdaptationType::outputsOnly)).value, AdaptationStatus::invalid);
  EXPECT_EQ(cubit.state(), DeviceConfigurationState(DeviceConfigurationShowNotification{
                               NotificationType::error, QStringLiteral("Exception: Device disconnected")}));
}

TEST_F(DynamicAdaptationTools, TheLearningStateRaisesAnInvalidSegment) {
  // A length of 500 over 10 bytes overruns the image, so both the state read and the reset raise
  // the invalid-segment error.
  unit.setSegment(kSegment, le32(500) + QByteArray(10, 'x'));
  EXPECT_EQ(runTask(cubit.getDynamicAdaptationLearningState()).error.value_or(""),
            "Dynamic adaptation segment is invalid.");
  EXPECT_EQ(failureOf(cubit.resetTouchpointAdaptation()), "Dynamic adaptation segment is invalid.");
}

}  // namespace
