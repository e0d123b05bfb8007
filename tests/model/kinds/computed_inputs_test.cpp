/*
 * Checks the six computed input kinds (constant, compare, math, map, gear ratio and clutch slip
 * counter) through the IDevice surface they share: the parameter tree that describe prints, type
 * and default names, the exact bytes serializeConfig writes, what deserializeConfig reads and
 * publishes, and how writes and reads fail. References between devices are tested against an
 * IODeviceModel. Writing uses a device's newId, and reading looks up current ids. Ids not yet in
 * the model wait for resolveReferences. Most cases build a fresh device, so no state carries
 * between them, and hex ignores spaces, so the groupings in expected byte strings only aid
 * reading.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <functional>
#include <memory>

#include "config_inputs.pb.h"
#include "model/controllers/io_map_widget.h"
#include "model/io_device_model.h"
#include "model/kinds/clutch_slip_counter_input.h"
#include "model/kinds/compare_input.h"
#include "model/kinds/const_input.h"
#include "model/kinds/gear_ratio_input.h"
#include "model/kinds/kind_support.h"
#include "model/kinds/map_input.h"
#include "model/kinds/math_input.h"
#include "kind_test_support.h"

namespace oskro {
namespace {

using testing::ChangeCounter;
using testing::describe;
using testing::failureOf;
using testing::hex;

// Three constant inputs 21 to 23; the second is the "oil temp" channel 14.
struct ModelWithInputs : testing::ConstInputModel {
  // The ids 21, 22 and 23 from ConstInputModel are kept, and the dataloggerId of 14 set here is
  // what MapInput later reports as the map's channel id.
  ModelWithInputs() : ConstInputModel(3) {
    inputs[1]->setItemName(QStringLiteral("oil temp"));
    inputs[1]->dataloggerId = 14;
  }
};

// A parse failure is recorded by EXPECT_TRUE, but the partly filled message is still returned, so
// the caller's own checks still run and report.
template <class Message>
Message parsed(const QByteArray& bytes) {
  Message message;
  EXPECT_TRUE(message.ParseFromString(bytes.toStdString()));
  return message;
}

// Builds input bytes for deserializeConfig from a hand-filled message, so read tests can set
// fields, such as hold, that no device writes.
template <class Message>
QByteArray bytesOf(const Message& message) {
  return QByteArray::fromStdString(message.SerializeAsString());
}

// Each expected list is describe's pre-order walk: two spaces per level, then name, kind and
// value, then only the hints that differ from the defaults, so nodes nested under Filter Enable
// carry four spaces.
TEST(ComputedInputs, TreesMatchTheirTables) {
  IODeviceModel model;
  ConstInput constant;
  EXPECT_EQ(describe(*constant.deviceParameter()), (QStringList{"Constant nothing", "  Value int=0"}));
  CompareInput compare(model);
  EXPECT_EQ(describe(*compare.deviceParameter()),
            (QStringList{
                "Compare nothing",
                "  Input IDevice",
                "  Mode int=0 {Equal|LessThan|GreaterThan|WindowCompare}",
                "  Value dynamic=0",
                "  Deviation dynamic=0 int 0..2147483647",
                "  Filter Enable bool=false",
                "    Delay dynamic=50 int 0..10000000 [ms]",
                "    Cooldown dynamic=200 int 0..10000000 [ms]",
            }));
  MathInput math(model);
  EXPECT_EQ(describe(*math.deviceParameter()),
            (QStringList{
                "Math nothing",
                "  Left IDevice",
                "  Operation enum=Operation.add {+|-|*|/||||&&|^}",
                "  Right IDevice",
                "  Multiplier double=1.0",
                "  Infinity Value int=4096",
            }));
  MapInput map(model);
  EXPECT_EQ(describe(*map.deviceParameter()),
            (QStringList{"Map Input nothing", "  Input IDevice", "  Map dynamic=Input"}));
  // The Map node's editor value is the very IoMapWidget object the device holds in map, so editor
  // edits and setData reach one table.
  EXPECT_EQ(map.mapParam->mapEditorValue(), map.map);
  EXPECT_EQ(map.map->title(), QStringLiteral("Input"));
  EXPECT_TRUE(map.map->inputValues().isEmpty());
  EXPECT_TRUE(map.map->outputValues().isEmpty());
  // The gear ratio root has no children, and its pins are reached as members, which is why
  // ReadingPublishesEveryMappedSetting listens to them one by one.
  GearRatioInput gear;
  EXPECT_EQ(describe(*gear.deviceParameter()), (QStringList{"Gear ratio nothing"}));
  EXPECT_EQ(gear.pinA->name(), QStringLiteral("Pin A"));
  EXPECT_EQ(gear.pinBToothCount->name(), QStringLiteral("Pin B tooth count"));
  ClutchSlipCounterInput slip;
  EXPECT_EQ(describe(*slip.deviceParameter()),
            (QStringList{"Slip Counter nothing", "  Pin A int=1", "  Pin A tooth count int=0", "  Pin B int=2",
                         "  Pin B tooth count int=0"}));
}

TEST(ComputedInputs, NamesAndTypes) {
  IODeviceModel model;
  struct Case {
    std::unique_ptr<IDevice> device;
    const char* typeName;
    const char* defaultName;
    int type;
  };
  // For each kind, the row gives its type name, its generated default name and its inputType
  // number; none owns a pin, so getPin is 0 for every row.
  Case cases[] = {
      {std::make_unique<ConstInput>(), "Const Input", "Const Input Value: 0", 6},
      {std::make_unique<CompareInput>(model), "Compare Input", "Compare Input", 7},
      {std::make_unique<MathInput>(model), "MathInput", "MathInput", 8},
      {std::make_unique<MapInput>(model), "MapInput", "MapInput", 11},
      {std::make_unique<GearRatioInput>(), "Gear Ratio Input", "Gear Ratio Input 1-2", 15},
      {std::make_unique<ClutchSlipCounterInput>(), "Clutch Slip Counter", "Slip Counter 1-2", 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.device->deviceTypeName(), QString::fromUtf8(c.typeName));
    EXPECT_EQ(c.device->itemName(), QString::fromUtf8(c.defaultName));
    EXPECT_EQ(c.device->inputType(), c.type);
    EXPECT_EQ(c.device->getPin(), 0) << "no pin of its own";
  }

  // Default names follow later edits.
  ConstInput constant;
  // The constant's generated name follows its value, and setItemName then replaces the generated
  // name.
  constant.valueParam->setValue(42);
  EXPECT_EQ(constant.itemName(), QStringLiteral("Const Input Value: 42"));
  constant.setItemName(QStringLiteral("Idle target"));
  EXPECT_EQ(constant.itemName(), QStringLiteral("Idle target"));
  ClutchSlipCounterInput slip;
  slip.pinA->setValue(3);
  // A cleared pin shows as -1 in the generated name, so pin A 3 and no pin B give 3, a hyphen and
  // -1: "3--1".
  slip.pinB->clearValue();
  EXPECT_EQ(slip.itemName(), QStringLiteral("Slip Counter 3--1"));
  GearRatioInput gear;
  // The generated name also follows pins read from bytes, not only pins set through the nodes.
  gear.deserializeConfig(hex("0804 1800"));
  EXPECT_EQ(gear.itemName(), QStringLiteral("Gear Ratio Input 4-0"));
}

// Each case makes its device lazily through make, so every case starts from defaults; references
// point into m's inputs 21 to 23.
TEST(ComputedInputs, WritesTheseBytes) {
  ModelWithInputs m;
  struct Case {
    const char* what;
    std::function<std::unique_ptr<IDevice>()> make;
    const char* bytes;
  };
  const Case cases[] = {
      {"const default", [] { return std::make_unique<ConstInput>(); }, "0800"},
      {"const 42",
       [] {
         auto d = std::make_unique<ConstInput>();
         d->valueParam->setValue(42);
         return d;
       },
       "0854"},
      {"const -1",
       [] {
         auto d = std::make_unique<ConstInput>();
         d->valueParam->setValue(-1);
         return d;
       },
       "0801"},
      {"const unset writes 0",
       [] {
         auto d = std::make_unique<ConstInput>();
         d->valueParam->clearValue();
         return d;
       },
       "0800"},
      {"compare default: no input field", [&] { return std::make_unique<CompareInput>(m.model); },
       "1000 2800 3064 409003 4800 5000"},
      {"compare with input 22, window, value -5, deviation 3, filter",
       [&] {
         // Moves every compare node off its default, including Mode 3, the WindowCompare entry of
         // its choices, and a delay of 0, so each setting is visible in the written bytes.
         auto d = std::make_unique<CompareInput>(m.model);
         d->inputParam->setValue(m.inputs[1]);
         d->compareModeParam->setValue(3);
         d->valueParam->setValue(-5);
         d->deviationParam->setValue(3);
         d->filterEnableParam->setValue(true);
         d->delayParam->setValue(0);
         d->cooldownParam->setValue(1000);
         return d;
       },
       "0816 10fbffffffffffffffff01 2801 3000 40d00f 4803 5003"},
      {"compare: every unset setting writes its substitute",
       [&] {
         // Clearing these nodes does not fail the compare write, unlike cleared math or gear ratio
         // nodes in SettingsThatCannotBeWrittenFailTheWrite; each cleared node writes a substitute
         // value instead.
         auto d = std::make_unique<CompareInput>(m.model);
         for (auto* n : {d->compareModeParam, d->valueParam, d->deviationParam, d->filterEnableParam, d->delayParam,
                         d->cooldownParam})
           n->clearValue();
         return d;
       },
       "1000 2800 3000 4000 4800 5000"},
      {"compare: a real in an untyped node is truncated",
       [&] {
         auto d = std::make_unique<CompareInput>(m.model);
         // Value is a dynamic node, so it accepts the real 7.9, and the write keeps only its
         // integer part, 7.
         d->valueParam->setValue(7.9);
         return d;
       },
       "1007 2800 3064 409003 4800 5000"},
      {"math default", [&] { return std::make_unique<MathInput>(m.model); }, "1802 208040 4802"},
      {"math 21 / 23, multiplier 2.7",
       [&] {
         // left and right are written as the referenced devices' newIds, 21 and 23, from
         // ConstInputModel.
         auto d = std::make_unique<MathInput>(m.model);
         d->left->setValue(m.inputs[0]);
         d->right->setValue(m.inputs[2]);
         d->operation->setValue(ParameterValue{toMember(Operation::divide)});
         d->multiplier->setValue(2.7);
         d->infinityValue->setValue(0);
         return d;
       },
       "0815 1017 1804 2000 4800"},
      {"math multiplier -2.7",
       [&] {
         auto d = std::make_unique<MathInput>(m.model);
         d->multiplier->setValue(-2.7);
         return d;
       },
       "1803 208040 4802"},
      {"map lists",
       [&] {
         auto d = std::make_unique<MapInput>(m.model);
         d->input->setValue(m.inputs[0]);
         // setData takes input points first and output points second; here there are three of
         // each, so all three pairs are written.
         d->map->setData({0, 100, 200}, {10, 20, 30});
         return d;
       },
       "0815 1a03 14283c 2205 00c8019003"},
      {"map empty: neither list", [&] { return std::make_unique<MapInput>(m.model); }, ""},
      {"map with more outputs than inputs: the points both lists reach",
       [&] {
         auto d = std::make_unique<MapInput>(m.model);
         // Two inputs and three outputs give only the two points both lists reach, so the extra
         // output 30 is not written.
         d->map->setData({1, 2}, {10, 20, 30});
         return d;
       },
       "1a02 1428 2202 0204"},
      {"map with more inputs than outputs",
       [&] {
         auto d = std::make_unique<MapInput>(m.model);
         // Three inputs and one output give a single point, 1 to 10.
         d->map->setData({1, 2, 3}, {10});
         return d;
       },
       "1a01 14 2201 02"},
      {"gear ratio default", [] { return std::make_unique<GearRatioInput>(); }, "0801 1000 1802 2000"},
      {"slip counter 3/60 and 4/-1",
       [] {
         // A tooth count of -1 writes without error, while a negative pin fails the write in
         // SettingsThatCannotBeWrittenFailTheWrite.
         auto d = std::make_unique<ClutchSlipCounterInput>();
         d->pinA->setValue(3);
         d->pinAToothCount->setValue(60);
         d->pinB->setValue(4);
         d->pinBToothCount->setValue(-1);
         return d;
       },
       "0803 1078 1804 2001"},
  };
  // The bytes are compared exactly, so field order and the encoding of each value are both part of
  // what is checked.
  for (const auto& c : cases) EXPECT_EQ(c.make()->serializeConfig(), hex(c.bytes)) << c.what;
}

// Each Operation member must map to the same-named enumerator in the written message and come back
// as the same member on read, whatever numbers stand behind either enumeration.
TEST(ComputedInputs, MathOperationsGoByMemberNotByNumber) {
  IODeviceModel model;
  using Op = config::DivideInputConfigData;
  const std::pair<Operation, Op::Operation> cases[] = {
      {Operation::add, Op::Add},         {Operation::subtract, Op::Subtract}, {Operation::multiply, Op::Multiply},
      {Operation::divide, Op::Divide},   {Operation::or_, Op::Or},            {Operation::and_, Op::And},
      {Operation::xor_, Op::Xor},
  };
  for (const auto& [op, wire] : cases) {
    // A fresh writer and reader for each case keep one case's operation from carrying into the
    // next.
    MathInput input(model);
    input.operation->setValue(ParameterValue{toMember(op)});
    EXPECT_EQ(parsed<Op>(input.serializeConfig()).operation(), wire) << toString(op).toStdString();
    MathInput read(model);
    read.deserializeConfig(input.serializeConfig());
    EXPECT_EQ(read.operation->enumValue(), toMember(op));
  }
  EXPECT_EQ(toString(Operation::or_), QStringLiteral("Operation.or"));
  EXPECT_EQ(toString(CompareMode::windowCompare), QStringLiteral("CompareMode.windowCompare"));
  // operationTexts is indexed by the member's integer value and holds the same symbols the
  // Operation node lists as its choices.
  EXPECT_EQ(operationTexts().at(static_cast<int>(Operation::and_)), QStringLiteral("&&"));
}

TEST(ComputedInputs, ReadsEveryMappedField) {
  ModelWithInputs m;
  {
    CompareInput read(m.model);
    // Fields are set on a message rather than written as hex, so every mapped field, including
    // interspace and hold, carries a distinct value the checks can tell apart.
    config::CompareConfiguration message;
    message.set_input(23);
    message.set_comparemode(config::CompareConfiguration::GreaterThan);
    message.set_value(-9);
    message.set_deviation(4);
    message.set_enablefilter(true);
    message.set_delay(5);
    // interspace is the field that reads into the Cooldown node.
    message.set_interspace(6);
    message.set_hold(7);
    read.deserializeConfig(bytesOf(message));
    EXPECT_EQ(read.inputParam->deviceValue(), m.inputs[2]);
    EXPECT_EQ(read.compareModeParam->intValue(), 2);
    EXPECT_EQ(read.valueParam->intValue(), -9);
    EXPECT_EQ(read.deviationParam->intValue(), 4);
    EXPECT_EQ(read.filterEnableParam->flagValue(), true);
    EXPECT_EQ(read.delayParam->intValue(), 5);
    EXPECT_EQ(read.cooldownParam->intValue(), 6);
    // hold is accepted on read but never written back.
    EXPECT_FALSE(parsed<config::CompareConfiguration>(read.serializeConfig()).has_hold());
  }
  {
    MathInput read(m.model);
    // Per the checks below, left and right resolve to inputs 22 and 21, and the operation reads as
    // or_.
    read.deserializeConfig(hex("0816 1015 1804 200e 4805"));
    EXPECT_EQ(read.left->deviceValue(), m.inputs[1]);
    EXPECT_EQ(read.right->deviceValue(), m.inputs[0]);
    EXPECT_EQ(read.operation->enumValue(), toMember(Operation::or_));
    EXPECT_EQ(read.multiplier->realValue(), 2.0);
    // A whole-number multiplier still reads back as a double in the node's variant, not as an
    // integer.
    EXPECT_TRUE(std::holds_alternative<double>(read.multiplier->value()));
    EXPECT_EQ(read.infinityValue->intValue(), 7);
  }
  {
    ConstInput read;
    // Empty bytes form a valid message with no fields, so the value reads as 0.
    read.deserializeConfig(hex(""));
    EXPECT_EQ(read.valueParam->intValue(), 0);
    read.deserializeConfig(hex("0853"));
    EXPECT_EQ(read.valueParam->intValue(), -42);
  }
  {
    GearRatioInput read;
    // pinA carries the largest unsigned 32-bit value, 4294967295, which the node keeps as a 64-bit
    // integer instead of turning it negative, while pinAToothCount reads as -1.
    read.deserializeConfig(hex("08ffffffff0f 1001 1803 2002"));
    EXPECT_EQ(read.pinA->intValue(), 4294967295LL);
    EXPECT_EQ(read.pinAToothCount->intValue(), -1);
    EXPECT_EQ(read.pinB->intValue(), 3);
    EXPECT_EQ(read.pinBToothCount->intValue(), 1);
    EXPECT_EQ(read.serializeConfig(), hex("08ffffffff0f 1001 1803 2002")) << "the full unsigned range writes back";
  }
}

TEST(ComputedInputs, ReferencesWriteThePendingIdAndReadByCurrentId) {
  ModelWithInputs m;
  // A new input: its current id is still 0, the writer numbers it 24.
  auto* fresh = m.model.addDevice(std::make_unique<ConstInput>());
  // newId is the number the writer will give this device while its current id is still 0, and the
  // compare write uses newId.
  fresh->newId = 24;
  CompareInput compare(m.model);
  compare.inputParam->setValue(fresh);
  EXPECT_EQ(parsed<config::CompareConfiguration>(compare.serializeConfig()).input(), 24u);

  // A device the model no longer holds is not written: its id could name another.
  auto removed = m.model.removeDevice(fresh);
  // Once the model no longer lists fresh, the compare write leaves the input field out even though
  // the node still refers to that device.
  EXPECT_FALSE(parsed<config::CompareConfiguration>(compare.serializeConfig()).has_input());

  // Reading looks the number up among the current ids; 0 and unknown numbers give none.
  for (const auto& [id, expected] :
       std::vector<std::pair<quint32, IODevice*>>{{22, m.inputs[1]}, {0, nullptr}, {99, nullptr}}) {
    config::CompareConfiguration message;
    message.set_input(id);
    CompareInput read(m.model);
    // The node starts out pointing at input 21, so the checks show that reading 0 or an unknown id
    // clears it instead of leaving the old device.
    read.inputParam->setValue(m.inputs[0]);
    read.deserializeConfig(bytesOf(message));
    EXPECT_EQ(read.inputParam->deviceValue(), expected) << id;
  }
}

TEST(ComputedInputs, AReferenceToAnInputStoredLaterIsResolvedOnceAllAreRead) {
  IODeviceModel model;
  // The math device is read before the inputs it names exist, the way a device earlier in a stored
  // blob is read before later ones.
  auto* math = model.addDevice(std::make_unique<MathInput>(model));
  math->deserializeConfig(hex("0816 1015 1802"));  // refers to 22 (not read yet) and 21
  auto* first = model.addDevice(std::make_unique<ConstInput>());
  first->id = 21;
  auto* later = model.addDevice(std::make_unique<ConstInput>());
  later->id = 22;
  EXPECT_EQ(math->left->deviceValue(), nullptr);
  EXPECT_EQ(math->right->deviceValue(), nullptr) << "21 was not in the model either";
  // resolveReferences looks the waiting ids up again in the model as it is now, filling left with
  // 22 and right with 21.
  math->resolveReferences();
  EXPECT_EQ(math->left->deviceValue(), later);
  EXPECT_EQ(math->right->deviceValue(), first);

  // A later read forgets what an earlier one waited for.
  MathInput again(model);
  // Each deserializeConfig starts over, so the second read drops the 99 that the first left
  // waiting, and resolving after 99 appears leaves right empty.
  again.deserializeConfig(hex("1063"));  // right: 99, not in the model
  again.deserializeConfig(hex("0816"));  // right: none
  auto* ninetyNine = model.addDevice(std::make_unique<ConstInput>());
  ninetyNine->id = 99;
  again.resolveReferences();
  EXPECT_EQ(again.left->deviceValue(), later);
  EXPECT_EQ(again.right->deviceValue(), nullptr);
}

TEST(ComputedInputs, MapInputReadsItsTableAndShowsTheInputsChannel) {
  ModelWithInputs m;
  MapInput input(m.model);
  input.setItemName(QStringLiteral("Pressure map"));
  // Counts how often the map widget's title is set during the read.
  QSignalSpy titles(input.map, &IoMapWidget::titleChanged);
  // Attached before the read, so it counts only notifications that deserializeConfig causes.
  ChangeCounter counter(*input.deviceParameter());
  config::MapInputConfigData message;
  message.set_inputid(22);
  for (int v : {0, 100, 200}) message.add_inputvalues(v);
  for (int v : {10, -20, 30}) message.add_outputvalues(v);
  input.deserializeConfig(bytesOf(message));
  // Delivers posted events, so any notifications the read queued are counted before the checks.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(input.input->deviceValue(), m.inputs[1]);
  EXPECT_EQ(input.map->inputValues(), (QList<qint64>{0, 100, 200}));
  EXPECT_EQ(input.map->outputValues(), (QList<qint64>{10, -20, 30}));
  // The map's title follows the device's item name set above, not the default Input title.
  EXPECT_EQ(input.map->title(), QStringLiteral("Pressure map"));
  // The channel label is the referenced input's item name in upper case, and the channel id is
  // that input's dataloggerId.
  EXPECT_EQ(input.map->channelLabel(), QStringLiteral("OIL TEMP"));
  EXPECT_EQ(input.map->channelId(), 14);
  EXPECT_EQ(titles.count(), 1);
  // The Map node publishes nothing even though its table was refilled.
  EXPECT_EQ(counter.counts, (std::map<QString, int>{{"Input", 1}})) << "only the Input node publishes";
  EXPECT_EQ(input.serializeConfig(), bytesOf(message));

  // Without an input the channel is cleared; the table is still filled.
  message.clear_inputid();
  input.deserializeConfig(bytesOf(message));
  EXPECT_EQ(input.map->channelLabel(), std::nullopt);
  EXPECT_EQ(input.map->channelId(), std::nullopt);
  EXPECT_EQ(input.map->inputValues().size(), 3);

  // An input stored later in the blob: the channel follows once it is found.
  message.set_inputid(40);
  input.deserializeConfig(bytesOf(message));
  auto* later = m.model.addDevice(std::make_unique<ConstInput>());
  later->id = 40;
  later->dataloggerId = 19;
  input.resolveReferences();
  EXPECT_EQ(input.map->channelLabel(), QStringLiteral("CONST INPUT VALUE: 0"));
  EXPECT_EQ(input.map->channelId(), 19);
}

TEST(ComputedInputs, ReadingPublishesEveryMappedSetting) {
  IODeviceModel model;
  struct Case {
    std::unique_ptr<IDevice> device;
    std::map<QString, int> expected;
  };
  std::vector<Case> cases;
  // Each map lists the nodes that must publish exactly once when a device reads back its own
  // bytes, so settings notify even when unchanged; MapInput's counts are checked in its own test.
  cases.push_back({std::make_unique<ConstInput>(), {{"Value", 1}}});
  cases.push_back({std::make_unique<CompareInput>(model),
                   {{"Input", 1}, {"Mode", 1}, {"Value", 1}, {"Deviation", 1}, {"Filter Enable", 1}, {"Delay", 1},
                    {"Cooldown", 1}}});
  cases.push_back({std::make_unique<MathInput>(model),
                   {{"Left", 1}, {"Right", 1}, {"Operation", 1}, {"Multiplier", 1}, {"Infinity Value", 1}}});
  cases.push_back({std::make_unique<ClutchSlipCounterInput>(),
                   {{"Pin A", 1}, {"Pin A tooth count", 1}, {"Pin B", 1}, {"Pin B tooth count", 1}}});
  for (auto& c : cases) {
    const QByteArray bytes = c.device->serializeConfig();
    // The counter is attached after the write, so only the read's notifications are counted.
    ChangeCounter counter(*c.device->deviceParameter());
    c.device->deserializeConfig(bytes);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.counts, c.expected) << c.device->deviceTypeName().toStdString();
    // Reading must not change anything the next write would show.
    EXPECT_EQ(c.device->serializeConfig(), bytes) << "round trip";
  }
  // The gear ratio's nodes stand outside its root.
  GearRatioInput gear;
  int published = 0;
  // Listeners go on each pin node directly because ChangeCounter walks only the root's tree, which
  // for the gear ratio has no children.
  for (auto* n : {gear.pinA, gear.pinAToothCount, gear.pinB, gear.pinBToothCount})
    n->listen(nullptr, [&published](DeviceParameter&) { ++published; });
  gear.deserializeConfig(gear.serializeConfig());
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(published, 4);
}

TEST(ComputedInputs, SettingsThatCannotBeWrittenFailTheWrite) {
  IODeviceModel model;
  struct Case {
    const char* what;
    std::function<std::unique_ptr<IDevice>()> make;
    const char* failure;
  };
  // Failure texts take two shapes: node checks name the type, the quoted item name and the quoted
  // node, while range checks name the message field the value does not fit.
  const Case cases[] = {
      {"math without operation",
       [&] {
         auto d = std::make_unique<MathInput>(model);
         d->operation->clearValue();
         return d;
       },
       "MathInput \"MathInput\": \"Operation\" has no value"},
      {"math with a member of another enumeration",
       [&] {
         auto d = std::make_unique<MathInput>(model);
         // A member of another enumeration is accepted by setValue and rejected only when the
         // device is written.
         d->operation->setValue(ParameterValue{toMember(Polarity::inverted)});
         return d;
       },
       "MathInput \"MathInput\": \"Operation\" holds Polarity.inverted, which is not one of its choices"},
      {"math without multiplier",
       [&] {
         auto d = std::make_unique<MathInput>(model);
         d->multiplier->clearValue();
         return d;
       },
       "MathInput \"MathInput\": \"Multiplier\" has no value"},
      {"math without infinity value",
       [&] {
         auto d = std::make_unique<MathInput>(model);
         d->infinityValue->clearValue();
         return d;
       },
       "MathInput \"MathInput\": \"Infinity Value\" has no value"},
      {"math multiplier beyond 32 bits",
       [&] {
         auto d = std::make_unique<MathInput>(model);
         // 3e9 does not fit the multiplier field, so the write fails instead of truncating.
         d->multiplier->setValue(3e9);
         return d;
       },
       "The value 3000000000 does not fit the field multiplier"},
      {"gear ratio without pin B tooth count",
       [] {
         auto d = std::make_unique<GearRatioInput>();
         d->pinBToothCount->clearValue();
         return d;
       },
       "Gear Ratio Input \"Gear Ratio Input 1-2\": \"Pin B tooth count\" has no value"},
      {"slip counter with a negative pin",
       [] {
         auto d = std::make_unique<ClutchSlipCounterInput>();
         // Pins must not be negative, even though a tooth count of -1 writes without error.
         d->pinA->setValue(-1);
         return d;
       },
       "The negative value -1 does not fit the field pinA"},
      {"const beyond 32 bits",
       [] {
         auto d = std::make_unique<ConstInput>();
         // 2^31 is one past 2147483647, the largest signed 32-bit value.
         d->valueParam->setValue(qint64{1} << 31);
         return d;
       },
       "The value 2147483648 does not fit the field value"},
      {"compare with a mode outside its list",
       [&] {
         auto d = std::make_unique<CompareInput>(model);
         // Mode has four choices, indexes 0 to 3, so 4 lies outside them.
         d->compareModeParam->setValue(4);
         return d;
       },
       "Compare Input \"Compare Input\": \"Mode\" holds 4, which is not one of its choices"},
      {"map point beyond 32 bits",
       [&] {
         auto d = std::make_unique<MapInput>(model);
         // A single point with input 2^32 does not fit the 32-bit inputValues field.
         d->map->setData({qint64{1} << 32}, {0});
         return d;
       },
       "The value 4294967296 does not fit the field inputValues"},
  };
  for (const auto& c : cases) {
    auto device = c.make();
    // failureOf returns the DeviceConfigError text, or "no failure" when nothing is thrown, so a
    // write that does not fail shows up as a text mismatch.
    EXPECT_EQ(failureOf([&] { device->serializeConfig(); }), c.failure) << c.what;
  }
}

TEST(ComputedInputs, BytesThatAreNotTheKindsMessageFailTheRead) {
  IODeviceModel model;
  // The length prefix runs past the end of the bytes, so no kind's message can parse them.
  const QByteArray garbage = hex("0a ff ff");
  std::vector<std::unique_ptr<IDevice>> devices;
  devices.push_back(std::make_unique<ConstInput>());
  devices.push_back(std::make_unique<CompareInput>(model));
  devices.push_back(std::make_unique<MathInput>(model));
  devices.push_back(std::make_unique<MapInput>(model));
  devices.push_back(std::make_unique<GearRatioInput>());
  devices.push_back(std::make_unique<ClutchSlipCounterInput>());
  for (auto& d : devices) {
    // The bytes written before and after the read must match, so a failed read must leave every
    // node as it was.
    const QByteArray before = d->serializeConfig();
    EXPECT_THROW(d->deserializeConfig(garbage), DeviceConfigError) << d->deviceTypeName().toStdString();
    EXPECT_EQ(d->serializeConfig(), before) << "a failed read changes nothing";
  }
}

}  // namespace
}  // namespace oskro
