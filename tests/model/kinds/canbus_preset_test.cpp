/*
 * Exercises presets built from a JSON description: CanbusPresetJson turns the fields into a
 * parameter tree and a flat dynamic protobuf descriptor keyed by protoTag, then writes and reads
 * the field values through it. Input and output fields hold PresetInput and PresetOutput devices;
 * a new preset (createDevices true) adds its own devices to the model and connects them through
 * the auto-connect registers by their "connectTo" key. A rebuilt preset instead finds or creates
 * its devices by CAN object id while decoding stored bytes. The factory tests read the preset
 * catalogue from a database under a temporary folder root, then build, write and read back every
 * listed preset.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "model/controllers/controller_parameters.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_preset_factory.h"
#include "model/kinds/canbus_preset_json.h"
#include "model/kinds/const_input.h"
#include "model/kinds/preset_input.h"
#include "model/kinds/preset_output.h"
#include "kind_test_support.h"
#include "support/await_sync.h"
#include "support/reference_db.h"

namespace oskro {
namespace {

using testing::describe;
using testing::failureOf;
using testing::hex;
using test::awaitSync;

// A configuration: its model with one CAN network (CAN ID 1) and its auto-connect.
struct Configuration {
  IODeviceModel model;
  CanbusPresetAutoConnect autoConnect;
  // The model owns the network; this pointer is kept so tests can compare a resolved reference
  // with it.
  IODevice* network;
  Configuration() {
    auto can = std::make_unique<CanbusNetwork>();
    can->setPin(1);
    network = model.addDevice(std::move(can));
  }
  std::unique_ptr<CanbusPresetJson> preset(const QByteArray& json, bool createDevices) {
    // Each preset shares the configuration's model and auto-connect, so presets made from one
    // Configuration see each other's devices and register entries.
    auto p = std::make_unique<CanbusPresetJson>(model, autoConnect, QStringLiteral("data/presets/test.json"), 99, 4,
                                                createDevices);
    // A description that cannot be used throws here, so a failed preset is never returned.
    p->initFromText(json);
    return p;
  }
  template <class T>
  std::vector<T*> devicesOf() const {
    // Devices are collected in model order, which is how the tests pick the first created input or
    // output.
    std::vector<T*> result;
    for (const auto& d : model.devices())
      if (auto* t = dynamic_cast<T*>(d.get())) result.push_back(t);
    return result;
  }
};

// Alongside one field of each type, the description holds entries that test the edges: a bare
// number (42) that makes no node, an output with an empty name, a group with a default and nested
// fields, a field without protoType ("Unstored"), and a field without type ("Loose"). Frame's
// default 672.9 appears as 672 in the tree.
const QByteArray kDescription = R"({
  "name": "Test preset",
  "fields": [
    {"name": "Frame", "type": "int", "default": 672.9, "min": 0, "max": 2047, "base": 16, "prefix": "0x",
     "protoTag": 1, "protoType": "uint32"},
    {"name": "Hold", "type": "double", "default": 2.55, "min": 0.2, "max": 5, "scaling": 10, "sufix": "s",
     "decimals": 1, "protoTag": 2, "protoType": "uint32"},
    {"name": "Mode", "type": "enum", "values": [0, 1, 2], "protoTag": 3, "protoType": "uint32"},
    {"name": "Cycle", "type": "enum", "values": [10, 20, 50], "default": "20", "sufix": "ms",
     "protoTag": 4, "protoType": "uint32"},
    {"name": "Swap", "type": "bool", "default": true, "protoTag": 5, "protoType": "bool"},
    42,
    {"name": "Up", "type": "input", "protoTag": 6, "protoType": "uint32", "connectTo": "inShiftUp"},
    {"name": "", "type": "output", "protoTag": 7, "protoType": "uint32"},
    {"name": "Lamps", "type": "outputList"},
    {"name": "Limits", "type": "group", "default": 5, "fields": [
      {"name": "Offset", "type": "int", "protoTag": 8, "protoType": "sint32"},
      {"name": "Unstored", "type": "int", "default": 3, "protoTag": 9}
    ]},
    {"name": "Loose", "default": true}
  ]
})";

TEST(CanbusPresetJson, DescriptionGivesTreeLayoutAndOwnDevices) {
  Configuration config;
  auto preset = config.preset(kDescription, true);
  EXPECT_EQ(describe(*preset->deviceParameter()),
            (QStringList{"Test preset nothing", "  CanbusId CanbusNetwork int 1..4",
                         "  Frame int=672 int 0..2047 base 16 tag 1",
                         "  Hold double=2.55 real 0.2..5 scaling 10 [s] tag 2", "  Mode String=0 {0|1|2} tag 3",
                         "  Cycle String=20 [ms] {10|20|50} tag 4", "  Swap bool=true tag 5", "  Up IDevice=Up tag 6",
                         "   ODevice=Preset Output 0 tag 7", "  Lamps List<ODevice?>=[]", "  Limits String=5",
                         "    Offset int=0 tag 8", "    Unstored int=3 tag 9", "  Loose dynamic=true"}));
  EXPECT_EQ(preset->presetName, "Test preset");
  EXPECT_EQ(preset->deviceTypeName(), "Test preset");
  EXPECT_EQ(preset->defaultItemName(), "Test preset");
  EXPECT_EQ(preset->deviceType(), DeviceType::canbusPreset);
  EXPECT_EQ(preset->getDataloggerId(), -1);
  // Child 0 is the CanbusId reference, so the described fields start at child 1; because 42 makes
  // no node, Up is child 6 and Limits child 9.
  EXPECT_EQ(preset->root->child(0)->parameterPrefix(), "");
  EXPECT_EQ(preset->root->child(1)->parameterPrefix(), "0x");

  // One flat message: nesting in the description does not nest it; a field without
  // "protoType" is not part of it.
  std::map<int, DynFieldDescriptor> expected{
      {1, {"field1", DynFieldType::uint32}}, {2, {"field2", DynFieldType::uint32}},
      {3, {"field3", DynFieldType::uint32}}, {4, {"field4", DynFieldType::uint32}},
      {5, {"field5", DynFieldType::bool_}},  {6, {"field6", DynFieldType::uint32}},
      {7, {"field7", DynFieldType::uint32}}, {8, {"field8", DynFieldType::sint32}}};
  // Each field is named "field" plus its tag; Offset is nested in Limits yet sits in the same
  // message, and Unstored, Lamps and Limits have no entry.
  EXPECT_EQ(preset->descriptor->fields, expected);

  // The preset's own input and output are in the model already, with fresh numbers.
  ASSERT_EQ(config.devicesOf<PresetInput>().size(), 1u);
  ASSERT_EQ(config.devicesOf<PresetOutput>().size(), 1u);
  EXPECT_EQ(config.devicesOf<PresetInput>()[0]->itemName(), "Up");
  EXPECT_TRUE(config.devicesOf<PresetOutput>()[0]->isDefaultName());
  // Up's "connectTo" key registers the Up node itself in the preset register.
  EXPECT_EQ(config.autoConnect.presetRegisterIO().value("inShiftUp"), preset->root->child(6));

  // A description without name.
  auto nameless = config.preset("{}", true);
  EXPECT_EQ(describe(*nameless->deviceParameter()),
            (QStringList{"INVALID nothing", "  CanbusId CanbusNetwork int 1..4"}));
  EXPECT_EQ(nameless->presetName, "INVALID");
  EXPECT_TRUE(nameless->descriptor->fields.empty());
}

// The pin is not stored on its own: setPin looks up a network of that CAN ID, and getPin reads the
// id back from whichever network is referenced, so an unknown id 3 gives an empty reference and 0.
TEST(CanbusPresetJson, PinIsTheNetworksCanId) {
  Configuration config;
  auto preset = config.preset(kDescription, true);
  EXPECT_EQ(preset->getPin(), 0);
  preset->setPin(1);
  EXPECT_EQ(preset->canbusId->deviceValue(), config.network);
  EXPECT_EQ(preset->getPin(), 1);
  preset->setPin(3);  // no network of that id
  EXPECT_EQ(preset->canbusId->deviceValue(), nullptr);
  EXPECT_EQ(preset->getPin(), 0);
}

TEST(CanbusPresetJson, WritesGoldenBytesAndReadsThemBack) {
  Configuration config;
  auto preset = config.preset(kDescription, true);
  // Input and output fields store their device's CAN object id, so Up writes 3 and the output
  // writes 4.
  config.devicesOf<PresetInput>()[0]->canObject->setValue(qint64{3});
  config.devicesOf<PresetOutput>()[0]->canObject->setValue(qint64{4});
  // Mode is set by its option text and stored as that option's number, 2.
  preset->root->child(3)->setValue("2");                // Mode
  preset->root->child(9)->child(0)->setValue(qint64{-2});  // Offset
  // Frame 672, Hold 2.55 * 10 = 25, Mode 2, Cycle 20, Swap, Up 3, out 4, Offset -2
  // (zigzag 3); "Unstored" has no field.
  const QByteArray bytes = preset->serializeConfig();
  EXPECT_EQ(bytes.toHex(' '), hex("08 a0 05 10 19 18 02 20 14 28 01 30 03 38 04 40 03").toHex(' '));

  // Rebuilt from the stored entity: the devices are found by object id, nothing new.
  auto rebuilt = config.preset(kDescription, false);
  rebuilt->deserializeConfig(bytes);
  EXPECT_EQ(rebuilt->root->child(1)->intValue(), 672);
  // Hold was stored as 25 at scaling 10, so it reads back as 2.5 rather than 2.55.
  EXPECT_EQ(rebuilt->root->child(2)->realValue(), 2.5);
  EXPECT_EQ(rebuilt->root->child(3)->textValue(), "2");
  EXPECT_EQ(rebuilt->root->child(4)->textValue(), "20");
  EXPECT_EQ(rebuilt->root->child(5)->flagValue(), true);
  EXPECT_EQ(rebuilt->root->child(6)->deviceValue(), config.devicesOf<PresetInput>()[0]);
  EXPECT_EQ(rebuilt->root->child(7)->deviceValue(), config.devicesOf<PresetOutput>()[0]);
  EXPECT_EQ(rebuilt->root->child(9)->child(0)->intValue(), -2);
  // Unstored has no message field, so it keeps its description default of 3.
  EXPECT_EQ(rebuilt->root->child(9)->child(1)->intValue(), 3);
  EXPECT_EQ(config.devicesOf<PresetInput>().size(), 1u);
  EXPECT_EQ(config.devicesOf<PresetOutput>().size(), 1u);
  EXPECT_TRUE(rebuilt->decodeProblems().isEmpty());
  EXPECT_EQ(rebuilt->serializeConfig(), bytes);
}

// Each case gives the integer stored for value times scaling and the value read back: 2.55 at
// scaling 10 stores 25 and returns 2.5, -1.9 at scaling 1 stores -1, while 4.35 at scaling 100 and
// 0.001 at scaling 1000 keep all their digits.
TEST(CanbusPresetJson, ScaledValuesRoundTrip) {
  struct Case {
    double scaling;
    double value;
    qint64 stored;
    double readBack;
  };
  for (const Case& c : {Case{10, 2.55, 25, 2.5}, Case{100, 4.35, 435, 4.35}, Case{1, -1.9, -1, -1.0},
                        Case{1000, 0.001, 1, 0.001}}) {
    SCOPED_TRACE(c.value);
    Configuration config;
    const QByteArray json = QStringLiteral(R"({"name": "S", "fields": [{"name": "V", "type": "double",
        "scaling": %1, "protoTag": 1, "protoType": "sint64"}]})")
                                .arg(c.scaling)
                                .toUtf8();
    auto preset = config.preset(json, false);
    preset->root->child(1)->setValue(c.value);
    // The written bytes are decoded with the preset's own descriptor, so the stored integer is
    // checked directly rather than through a second preset.
    DynMessage message(preset->descriptor);
    message.mergeFromBuffer(preset->serializeConfig());
    EXPECT_EQ(message.values[1], DynValue(c.stored));
    auto other = config.preset(json, false);
    other->deserializeConfig(preset->serializeConfig());
    EXPECT_DOUBLE_EQ(*other->root->child(1)->realValue(), c.readBack);
  }
}

// A chosen option is stored as its number and restored as the option of that number.
TEST(CanbusPresetJson, OptionsSurviveAWriteAndARead) {
  Configuration config;
  // Both 50 and "050" have the number 50, and "off" and "on" both store 0, so reading has to
  // choose among several options of one number.
  const QByteArray json = R"({"name": "P", "fields": [
      {"name": "Cycle", "type": "enum", "values": [10, 20, 50, "050"], "default": "20", "protoTag": 1, "protoType": "uint32"},
      {"name": "Kind", "type": "enum", "values": ["off", "on"], "protoTag": 2, "protoType": "uint32"}]})";
  auto preset = config.preset(json, false);
  preset->root->child(1)->setValue("50");
  auto other = config.preset(json, false);
  other->deserializeConfig(preset->serializeConfig());
  EXPECT_EQ(other->root->child(1)->textValue(), "50");  // the first option of number 50
  EXPECT_EQ(other->root->child(2)->textValue(), "off");
  ASSERT_EQ(other->decodeProblems().size(), 1);  // "on" and "off" both store 0
  EXPECT_EQ(other->decodeProblems()[0], "P: \"Kind\" has no option for the stored 0; it keeps off");

  // A stored number without option keeps the description's value and is told.
  auto third = config.preset(json, false);
  third->deserializeConfig(hex("08 1e 10 00"));
  EXPECT_EQ(third->root->child(1)->textValue(), "20");
  // value(0) yields an empty string when no problem was recorded, turning a missing entry into a
  // failed comparison rather than an out-of-range access.
  EXPECT_EQ(third->decodeProblems().value(0), "P: \"Cycle\" has no option for the stored 30; it keeps 20");
}

// A and B share tag 3; the descriptor keeps the last field's type, bool.
TEST(CanbusPresetJson, FieldsSharingATag) {
  Configuration config;
  const QByteArray json = R"({"name": "P", "fields": [
      {"name": "A", "type": "int", "default": 7, "protoTag": 3, "protoType": "uint32"},
      {"name": "B", "type": "bool", "default": true, "protoTag": 3, "protoType": "bool"}]})";
  auto preset = config.preset(json, false);
  EXPECT_EQ(preset->descriptor->fields.at(3).protoType, DynFieldType::bool_);
  EXPECT_EQ(preset->serializeConfig(), hex("18 01"));  // the field visited last
  auto other = config.preset(json, false);
  other->deserializeConfig(hex("18 01"));
  // On reading, the one stored value is given to both fields, so A becomes 1 and B true.
  EXPECT_EQ(other->root->child(1)->intValue(), 1);
  EXPECT_EQ(other->root->child(2)->flagValue(), true);
}

TEST(CanbusPresetJson, StoredDevicesAreFoundOrCreated) {
  Configuration config;
  auto* known = config.model.addDevice(std::make_unique<PresetInput>());
  // This input already has object id 5, which the stored bytes below name for Position.
  known->canObject->setValue(qint64{5});
  const QByteArray json = R"({"name": "Lever", "fields": [
      {"name": "Position", "type": "input", "protoTag": 1, "protoType": "uint32"},
      {"name": "Unknown", "type": "input", "protoTag": 2, "protoType": "uint32"},
      {"name": "Lamp", "type": "output", "protoTag": 3, "protoType": "uint32"}]})";
  auto preset = config.preset(json, false);
  EXPECT_EQ(config.devicesOf<PresetInput>().size(), 1u);  // nothing created before decoding
  // Position's id 5 finds the known input; Unknown's id 9 matches nothing, so a new input is
  // created and named from the preset and field names.
  preset->deserializeConfig(hex("08 05 10 09"));
  EXPECT_EQ(preset->root->child(1)->deviceValue(), known);
  auto* created = preset->root->child(2)->deviceValue();
  ASSERT_NE(created, nullptr);
  EXPECT_NE(created, known);
  EXPECT_EQ(created->itemName(), "Lever Unknown");
  // Lamp has no value in the bytes, yet an output device is still created for it.
  ASSERT_NE(dynamic_cast<PresetOutput*>(preset->root->child(3)->deviceValue()), nullptr);
  EXPECT_EQ(preset->root->child(3)->deviceValue()->itemName(), "Lever Lamp");
  EXPECT_EQ(config.devicesOf<PresetInput>().size(), 2u);
  EXPECT_EQ(config.devicesOf<PresetOutput>().size(), 1u);

  // A field that holds a device without CAN object id cannot be stored.
  auto* other = config.model.addDevice(std::make_unique<ConstInput>());
  other->setItemName("Pedal");
  preset->setItemName("Lever 1");
  preset->root->child(1)->setValue(static_cast<IODevice*>(other));
  // A ConstInput has no CAN object id, so writing fails with a message that starts with the
  // preset's item name and names the field and the device.
  EXPECT_EQ(failureOf([&] { preset->serializeConfig(); }),
            "Lever 1: \"Position\" holds Pedal, which is not a preset input or output");

  // Bytes the layout rejects.
  EXPECT_EQ(failureOf([&] { preset->deserializeConfig(hex("08")); }).rfind("Lever 1: ", 0), 0u);
}

TEST(CanbusPresetJson, CreatedInputIsConnectedToTheControllerAtOnce) {
  Configuration config;
  // The controller parameter is registered under the same key as Up's "connectTo" before either
  // preset is built.
  ControllerParameters wakeup(nullptr, "Shift up", {.parameterType = ParameterKind::inputDevice});
  config.autoConnect.controllerRegisterIO().insert("inShiftUp", &wakeup);
  auto rebuilt = config.preset(kDescription, false);
  // A rebuilt preset has no device of its own yet, so nothing is connected.
  EXPECT_EQ(wakeup.deviceValue(), nullptr);  // a rebuilt preset does not connect
  auto preset = config.preset(kDescription, true);
  EXPECT_EQ(wakeup.deviceValue(), config.devicesOf<PresetInput>()[0]);
}

TEST(CanbusPresetJson, BadDescriptionsFailAndLeaveNothingBehind) {
  struct Case {
    const char* json;
    const char* error;
  };
  // The last case puts a valid input field, which would create a device, before the failing entry,
  // so it also checks that the failure removes that device.
  for (const Case& c : {
           Case{"not json", "not JSON"},
           Case{"[1]", "the description is not an object"},
           Case{R"({"fields": 5})", "\"fields\" is not a list"},
           Case{R"({"name": 3})", "\"name\" is not a text"},
           Case{R"({"fields": [{"protoTag": "1"}]})", "\"protoTag\" is not a number"},
           Case{R"({"fields": [{"protoTag": 1, "protoType": 5}]})", "\"protoType\" is not a text"},
           Case{R"({"fields": [{"protoTag": 1e12, "protoType": "int32"}]})", "beyond the largest field number"},
           Case{R"({"fields": [{"protoTag": 1, "protoType": "int16"}]})", "Unsupported field type: int16"},
           Case{R"({"fields": [{"type": "input", "protoTag": 1, "protoType": "uint32"}, {"fields": [{"type": 4}]}]})",
                "\"type\" is not a text"},
       }) {
    SCOPED_TRACE(c.json);
    Configuration config;
    std::string what = "no failure";
    try {
      // Only the failure is of interest; the returned preset is discarded.
      config.preset(c.json, true);
    } catch (const std::exception& e) {
      what = e.what();
    }
    EXPECT_NE(what.find(c.error), std::string::npos) << what;
    EXPECT_EQ(config.model.devices().size(), 1u);  // the network only
  }
}

// A shared description (a shipped one) is read once per process; every preset made
// from it must still be a preset of its own, as one made from the text.
TEST(CanbusPresetJson, PresetsFromOneSharedDescriptionAreApartAndAsFromTheText) {
  const auto shared = std::make_shared<const nlohmann::ordered_json>(
      nlohmann::ordered_json::parse(kDescription.constData(), kDescription.constData() + kDescription.size()));
  for (const bool createDevices : {true, false}) {
    SCOPED_TRACE(createDevices ? "new" : "rebuilt");
    Configuration config;
    // Every call builds a separate preset from the same parsed description.
    const auto fromShared = [&] {
      auto p = std::make_unique<CanbusPresetJson>(config.model, config.autoConnect,
                                                  QStringLiteral("data/presets/test.json"), 99, 4, createDevices);
      p->initFromJson(shared);
      return p;
    };
    auto text = config.preset(kDescription, createDevices);
    auto first = fromShared();
    auto second = fromShared();

    EXPECT_EQ(first->presetName, text->presetName);
    EXPECT_EQ(describe(*first->root), describe(*text->root));
    EXPECT_EQ(describe(*second->root), describe(*text->root));
    EXPECT_EQ(first->descriptor->fields, text->descriptor->fields);
    // Same bytes as the text-built preset, so sharing the parsed description changes nothing in
    // the layout or the defaults.
    EXPECT_EQ(first->serializeConfig(), text->serializeConfig());
    // Each new preset brings devices of its own, and the last one built is the one
    // its connection key names.
    EXPECT_EQ(config.devicesOf<PresetInput>().size(), createDevices ? 3u : 0u);
    EXPECT_EQ(config.devicesOf<PresetOutput>().size(), createDevices ? 3u : 0u);
    if (createDevices) {
      // With createDevices true, two presets from one description hold different input and output
      // devices.
      EXPECT_NE(first->root->child(6)->deviceValue(), second->root->child(6)->deviceValue());
      EXPECT_NE(first->root->child(7)->deviceValue(), second->root->child(7)->deviceValue());
    }
    // Each new preset registers its Up node under the same key, and the one built last, second,
    // holds the entry.
    EXPECT_EQ(config.autoConnect.presetRegisterIO().value("inShiftUp"), second->root->child(6));

    // What one preset reads stays in it.
    first->deserializeConfig(hex("08 05 18 01"));
    EXPECT_EQ(first->root->child(1)->intValue(), 5);
    EXPECT_EQ(first->root->child(3)->textValue(), "1");
    EXPECT_EQ(second->root->child(1)->intValue(), 672);
    EXPECT_EQ(second->root->child(3)->textValue(), "0");
    EXPECT_EQ(second->serializeConfig(), text->serializeConfig());
  }

  // A shared description that cannot be read fails every time with its error, and
  // leaves nothing behind (the failure lies after an input field that would create a
  // device).
  const auto broken = std::make_shared<const nlohmann::ordered_json>(nlohmann::ordered_json::parse(
      R"({"fields": [{"type": "input", "protoTag": 1, "protoType": "uint32", "connectTo": "inShiftUp"},
                     {"fields": [{"type": 4}]}]})"));
  Configuration config;
  // Two attempts check that a failure leaves nothing behind that would change the next try.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    CanbusPresetJson preset(config.model, config.autoConnect, QStringLiteral("data/presets/broken.json"), 99, 4, true);
    std::string what = "no failure";
    try {
      preset.initFromJson(broken);
    } catch (const PresetDescriptionError& e) {
      what = e.what();
    }
    // The error names the description's path before the reason.
    EXPECT_EQ(what, "CAN preset description data/presets/broken.json: \"type\" is not a text");
    EXPECT_EQ(config.model.devices().size(), 1u);  // the network only
    EXPECT_EQ(config.autoConnect.presetRegisterIO().size(), 0);
  }
}

// A path under "data/" maps to the assets folder, as the first line shows; paths that climb out
// with "..", absolute paths, drive letters, an empty path and one not starting with "data/" are
// rejected.
TEST(CanbusPresetJson, DescriptionPathsStayInsideTheAssets) {
  EXPECT_EQ(presetDescriptionAsset("data/presets/shifter_paddles.json"),
            "assets/config-oskro-jsons/presets/shifter_paddles.json");
  for (const char* file : {"data/../../../etc/passwd", "/etc/passwd", "data/presets/../../../../x.json",
                           "C:/data/x.json", "", "presets/x.json"}) {
    SCOPED_TRACE(file);
    EXPECT_THROW(presetDescriptionAsset(file), PresetDescriptionError);
  }
  Configuration config;
  CanbusPresetJson missing(config.model, config.autoConnect, "data/presets/none.json", 1, 4, true);
  try {
    // The file is read in init(), so a missing description fails there with PresetDescriptionError
    // instead of at construction.
    awaitSync(missing.init());
    ADD_FAILURE() << "no failure";
  } catch (const PresetDescriptionError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot be read"), std::string::npos) << e.what();
  }
}

// ------------------------------------------------------------------ factory

class CanbusPresetFactoryTest : public ::testing::Test {
 protected:
  // Standard folders point into the temporary root and the database is closed, so the next
  // database access opens with these settings.
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root_.path()));
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath({});  // the shipped catalogue
  }
  // Settings are put back so later tests do not inherit this root or a fixture catalogue.
  void TearDown() override {
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath({});
    platform::setStandardFolders(nullptr);
  }
  QTemporaryDir root_;
};

TEST_F(CanbusPresetFactoryTest, EveryShippedPresetIsBuiltWrittenAndReadBack) {
  Configuration first;
  CanbusPresetFactory factory(first.model, first.autoConnect);
  // The labels come back already sorted, compared against a sorted copy.
  const QStringList labels = awaitSync(factory.list());
  ASSERT_FALSE(labels.isEmpty());
  QStringList sorted = labels;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(labels, sorted);

  for (const QString& label : labels) {
    SCOPED_TRACE(label.toStdString());
    Configuration config;
    // Each preset gets a fresh configuration and factory so devices from earlier presets are not
    // counted.
    CanbusPresetFactory own(config.model, config.autoConnect);
    auto preset = awaitSync(own.create(label, 1));
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->itemName(), preset->presetName);
    EXPECT_FALSE(preset->isDefaultName());
    EXPECT_EQ(preset->getPin(), 1);
    EXPECT_FALSE(preset->descriptor->fields.empty());
    // Every input and output field holds a device of its own; number them as the
    // writer does.
    qint64 objectId = 0;
    // Inputs are numbered first and outputs after them, so every device gets a distinct object id
    // that the bytes can name.
    for (auto* input : config.devicesOf<PresetInput>()) input->canObject->setValue(++objectId);
    for (auto* output : config.devicesOf<PresetOutput>()) output->canObject->setValue(++objectId);
    preset->root->forEachNode([&](DeviceParameter& node) {
      if (node.parameterType() == ParameterKind::inputDevice || node.parameterType() == ParameterKind::outputDevice) {
        EXPECT_NE(node.deviceValue(), nullptr) << node.name().toStdString();
      }
    });
    const QByteArray bytes = preset->serializeConfig();

    // Read back into another configuration that holds the preset devices as read
    // from a blob.
    Configuration loaded;
    // Copies made through each device's own config and name stand in the second model for devices
    // loaded from storage, so reading the preset finds them by object id.
    for (auto* input : config.devicesOf<PresetInput>()) {
      auto copy = std::make_unique<PresetInput>();
      copy->deserializeConfig(input->serializeConfig());
      copy->setItemName(input->itemName());
      loaded.model.addDevice(std::move(copy));
    }
    for (auto* output : config.devicesOf<PresetOutput>()) {
      auto copy = std::make_unique<PresetOutput>();
      copy->deserializeConfig(output->serializeConfig());
      copy->setItemName(output->itemName());
      loaded.model.addDevice(std::move(copy));
    }
    const size_t before = loaded.model.devices().size();
    CanbusPresetFactory reader(loaded.model, loaded.autoConnect);
    awaitSync(reader.createFromConfig(1, preset->type, bytes));
    // Only the preset is added: every stored object id matched a copied device.
    ASSERT_EQ(loaded.model.devices().size(), before + 1);  // the preset, no new devices
    auto* back = dynamic_cast<CanbusPresetJson*>(loaded.model.devices().back().get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getPin(), 1);
    EXPECT_EQ(back->serializeConfig(), bytes);
    EXPECT_EQ(describe(*back->root), describe(*preset->root));
    EXPECT_TRUE(back->decodeProblems().isEmpty()) << back->decodeProblems().join("\n").toStdString();

    // Building by type id reaches the same description as building by label.
    auto byType = awaitSync(reader.createByTypeId(preset->type, 1));
    ASSERT_NE(byType, nullptr);
    EXPECT_EQ(byType->presetName, preset->presetName);
  }
}

TEST_F(CanbusPresetFactoryTest, CatalogueRowsAndTheirFailures) {
  // The fixture catalogue replaces the shipped rows: two rows of type 40 with different files,
  // then rows whose file escapes the assets, is absolute, is missing, or is NULL.
  const QString shipped = test::buildFixtureDatabase(
      root_.filePath("shipped.db"),
      "DELETE FROM presets;"
      "INSERT INTO presets (label, type, category, file) VALUES"
      " ('Lever A', 40, 4, 'data/presets/shifter_selector_lever.json'),"
      " ('Lever B', 40, 4, 'data/presets/shifter_paddles.json'),"
      " ('Escape', 60, 4, 'data/../../../../../etc/passwd'),"
      " ('Absolute', 61, 4, '/etc/passwd'),"
      " ('Nowhere', 62, 4, 'data/presets/none.json'),"
      " ('No file', 63, 4, NULL);");
  DatabaseHelper::setShippedDatabasePath(shipped);
  Configuration config;
  CanbusPresetFactory factory(config.model, config.autoConnect);
  EXPECT_EQ(awaitSync(factory.list()),
            (QStringList{"Absolute", "Escape", "Lever A", "Lever B", "No file", "Nowhere"}));

  EXPECT_EQ(awaitSync(factory.create("Unknown", 1)), nullptr);
  EXPECT_EQ(awaitSync(factory.createByTypeId(99, 1)), nullptr);
  // An unknown type adds nothing to the model and raises no error.
  awaitSync(factory.createFromConfig(1, 99, {}));
  EXPECT_EQ(config.model.devices().size(), 1u);

  // Two rows of one kind: one preset, from the first row.
  auto byType = awaitSync(factory.createByTypeId(40, 1));
  ASSERT_NE(byType, nullptr);
  // The name comes from the file of the first type-40 row, not from Lever B's file.
  EXPECT_EQ(byType->presetName, "Selector lever");
  EXPECT_EQ(byType->type, 40);
  EXPECT_EQ(byType->category, 4);
  byType.reset();
  Configuration loaded;
  CanbusPresetFactory reader(loaded.model, loaded.autoConnect);
  // Empty bytes still build the preset, which keeps its default name.
  awaitSync(reader.createFromConfig(1, 40, {}));
  ASSERT_EQ(loaded.devicesOf<CanbusPresetJson>().size(), 1u);
  EXPECT_EQ(loaded.devicesOf<CanbusPresetJson>()[0]->presetName, "Selector lever");
  EXPECT_TRUE(loaded.devicesOf<CanbusPresetJson>()[0]->isDefaultName());

  // Bytes the preset's layout rejects add nothing.
  const size_t count = loaded.model.devices().size();
  // Bytes the layout rejects throw DeviceConfigError and leave the model as it was.
  EXPECT_THROW(awaitSync(reader.createFromConfig(1, 40, hex("08"))), DeviceConfigError);
  EXPECT_EQ(loaded.model.devices().size(), count);

  for (const char* label : {"Escape", "Absolute", "Nowhere", "No file"}) {
    SCOPED_TRACE(label);
    Configuration fresh;
    CanbusPresetFactory f(fresh.model, fresh.autoConnect);
    // Listing accepts these rows, but building one reads its file and fails with
    // PresetDescriptionError, adding nothing.
    EXPECT_THROW(awaitSync(f.create(label, 1)), PresetDescriptionError);
    EXPECT_EQ(fresh.model.devices().size(), 1u);
  }
}

}  // namespace
}  // namespace oskro
