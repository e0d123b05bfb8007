/*
 * Checks JsonController, which reads a JSON controller description into two trees and a field
 * descriptor. The trees are a ControllerParameters tree from "fields" and a map tree from "maps".
 * The descriptor maps each protoTag to its stored kind. encodeConfigToProto writes parameter
 * values and map ids through that descriptor. decodeParametersFromProto and decodeMapDataFromProto
 * read them back. Whether a controller is created new decides if splitter outputs are made and
 * preset devices auto-connected. Descriptions can be loaded from text or shared as one parsed
 * document. Faults surface as ControllerError or, from the byte codec, DynMessageError.
 */
#include "model/controllers/json_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/utils/dyn_message.h"
#include "model/controllers/controller_error.h"
#include "model/controllers/io_map_widget.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/io_device_model.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/digital_output.h"
#include "model/kinds/splitter_output.h"

namespace oskro {
namespace {

// Each test gets one IODeviceModel and CanbusPresetAutoConnect, shared by every controller that
// test loads.
class JsonControllerTest : public ::testing::Test {
 protected:
  // createdNew true stands for a controller the user just made; false stands for one rebuilt from
  // stored bytes.
  std::unique_ptr<JsonController> load(const char* text, bool createdNew = true, int type = 1) {
    auto controller = std::make_unique<JsonController>(model, autoConnect, type, createdNew);
    controller->loadDefinitionText(QByteArray(text));
    return controller;
  }
  // Indexes children() directly; an index out of range throws from at().
  static ControllerParameters* child(ControllerParameters* node, int i) {
    return node->children().at(static_cast<size_t>(i)).get();
  }
  IODeviceModel model;
  CanbusPresetAutoConnect autoConnect;
};

// With no fields or maps, both roots still carry the description's name, and the parameter root is
// its own only leaf.
TEST_F(JsonControllerTest, EmptyDescriptionGivesEmptyRootsNamedAfterIt) {
  auto c = load(R"({"version": 3, "name": "Shift"})");
  EXPECT_EQ(c->name(), QStringLiteral("Shift"));
  EXPECT_EQ(c->parameters()->name(), QStringLiteral("Shift"));
  EXPECT_TRUE(c->parameters()->children().empty());
  EXPECT_EQ(c->mapItemsDescription()->name(), QStringLiteral("Shift"));
  EXPECT_TRUE(c->mapItemsDescription()->mapId().isEmpty());
  EXPECT_TRUE(c->mapItemsDescription()->children().empty());
  EXPECT_TRUE(c->descriptor().fields.empty());
  EXPECT_EQ(c->getLeafParametersFromRoots(), std::vector<ControllerParameters*>{c->parameters()});
  // A name that is not text becomes "INVALID" instead of failing the load.
  EXPECT_EQ(load(R"({"name": 5})")->name(), QStringLiteral("INVALID"));
  // A controller takes one description only; loading again throws std::logic_error, not
  // ControllerError.
  EXPECT_THROW(c->loadDefinitionText("{}"), std::logic_error);
}

TEST_F(JsonControllerTest, FieldKindsLimitsAndDefaults) {
  auto c = load(R"({"fields": [
    {"name": "Int", "type": "int", "min": 2.7, "default": 3.9, "prefix": "~", "sufix": " rpm", "base": 16},
    {"name": "Plain int", "type": "int"},
    {"name": "Real", "type": "double", "default": 3, "scaling": 100, "min": -5, "max": 5, "decimals": 2},
    {"name": "Enum", "type": "enum", "values": ["A", {"l": "B"}, {"v": 7, "l": "C"}], "default": "C"},
    {"name": "Enum2", "type": "enum", "values": ["A"], "default": "Z"},
    {"name": "Enum3", "type": "enum", "values": ["A"], "default": 1.0},
    {"name": "Enum4", "type": "enum", "default": 4},
    {"name": "Flag", "type": "bool", "default": "yes"},
    {"name": "Flag2", "type": "bool", "default": true},
    {"name": "In", "type": "input"},
    {"name": "Out", "type": "output"},
    {"name": "Valves", "type": "outputList"},
    {"name": 12, "type": "group", "default": "x", "fields": [{"name": "Leaf"}]},
    "not an object"
  ]})");
  auto* root = c->parameters();
  // Fourteen entries are listed, but the bare string is not an object and is skipped, leaving 13
  // children.
  ASSERT_EQ(root->children().size(), 13u);
  auto* i = child(root, 0);
  EXPECT_EQ(i->parameterType(), ParameterKind::integer);
  // Integer limits and defaults are truncated: min 2.7 gives 2 and default 3.9 gives 3; "base" 16
  // leaves intBase at 10, and the "sufix" key fills the suffix.
  EXPECT_EQ(i->intMinValue(), 2);
  EXPECT_EQ(i->intMaxValue(), 2147483647);
  EXPECT_EQ(i->intBase(), 10);
  EXPECT_EQ(i->value(), ParameterValue{qint64{3}});
  EXPECT_EQ(i->parameterPrefix(), QStringLiteral("~"));
  EXPECT_EQ(i->parameterSuffix(), QStringLiteral(" rpm"));
  EXPECT_EQ(child(root, 1)->intMinValue(), -2147483648LL);
  EXPECT_FALSE(child(root, 1)->hasValue());

  auto* real = child(root, 2);
  EXPECT_EQ(real->parameterType(), ParameterKind::real);
  EXPECT_EQ(real->value(), ParameterValue{3.0});
  EXPECT_EQ(real->doubleScaling(), 100.0);
  EXPECT_EQ(real->doubleMinValue(), -5.0);
  // A real field gets its own double limits and scaling; its integer range stays at the defaults.
  EXPECT_EQ(real->intMinValue(), -2147483648LL);

  auto* e = child(root, 3);
  EXPECT_EQ(e->parameterType(), ParameterKind::integer);
  // Enum entries without "v" take their position as key, so "A" is 0, {"l": "B"} is 1, and the
  // explicit 7 is kept; the default "C" resolves to 7.
  EXPECT_EQ(e->parameterValues().entries(),
            (QList<QPair<qint64, QString>>{{0, "A"}, {1, "B"}, {7, "C"}}));
  EXPECT_EQ(e->value(), ParameterValue{qint64{7}});
  // An unknown label and the number 1.0 both end at 0, while an enum with no values keeps a
  // numeric default of 4.
  EXPECT_EQ(child(root, 4)->value(), ParameterValue{qint64{0}});
  EXPECT_EQ(child(root, 5)->value(), ParameterValue{qint64{0}});
  EXPECT_EQ(child(root, 6)->value(), ParameterValue{qint64{4}});

  // Only a JSON boolean sets a flag; the text "yes" leaves it false.
  EXPECT_EQ(child(root, 7)->value(), ParameterValue{false});
  EXPECT_EQ(child(root, 8)->value(), ParameterValue{true});
  EXPECT_EQ(child(root, 9)->parameterType(), ParameterKind::inputDevice);
  EXPECT_EQ(child(root, 10)->parameterType(), ParameterKind::outputDevice);

  auto* valves = child(root, 11);
  EXPECT_EQ(valves->parameterType(), ParameterKind::splitterOutput);
  // A new controller asks the model for an empty splitter, which brings the model's count to 1.
  ASSERT_NE(valves->splitterValue(), nullptr);  // made new: an empty splitter of the model
  EXPECT_EQ(model.splitterOutputs().size(), 1u);

  auto* group = child(root, 12);
  // A group's numeric name is shown as text, and the group node itself becomes a text parameter
  // holding its default.
  EXPECT_EQ(group->name(), QStringLiteral("12"));
  EXPECT_EQ(group->parameterType(), ParameterKind::text);
  EXPECT_EQ(group->value(), ParameterValue{QStringLiteral("x")});
  EXPECT_EQ(child(group, 0)->parent(), group);

  const auto leaves = c->getLeafParametersFromRoots();
  // Leaves are the 12 non-group children plus the group's one "Leaf"; the group node is not
  // counted, giving 13.
  ASSERT_EQ(leaves.size(), 13u);
  EXPECT_EQ(leaves.back(), child(group, 0));

  // Re-created from stored bytes: no splitter is made.
  auto stored = load(R"({"fields": [{"name": "Valves", "type": "outputList"}]})", false);
  EXPECT_FALSE(child(stored->parameters(), 0)->hasValue());
  EXPECT_EQ(model.splitterOutputs().size(), 1u);
}

// Maps of type "chart" are dropped with everything under them, as are entries whose type is null
// or that are not objects.
TEST_F(JsonControllerTest, MapTreeCategoriesAndSkippedEntries) {
  auto c = load(R"({"maps": [
    {"type": "category", "maps": [
      {"type": "map", "name": "Shift up", "mapId": "mapUp", "protoTag": 100, "protoType": "uint32",
       "maps": [{"type": "category", "name": "inner"}]},
      {"type": "map"}
    ]},
    {"type": "chart", "maps": [{"type": "map", "name": "hidden"}]},
    {"type": null},
    7
  ]})");
  auto* root = c->mapItemsDescription();
  ASSERT_EQ(root->children().size(), 1u);
  auto* category = root->children()[0].get();
  // Map item names are upper-cased; one without a name becomes "INVALID".
  EXPECT_EQ(category->name(), QStringLiteral("CATEGORY"));
  // Categories carry no table model and tag -1; only "map" entries get a model whose stable id is
  // their "mapId".
  EXPECT_EQ(category->mapModel(), nullptr);
  EXPECT_EQ(category->tag(), -1);
  ASSERT_EQ(category->children().size(), 2u);
  auto* up = category->children()[0].get();
  EXPECT_EQ(up->name(), QStringLiteral("SHIFT UP"));
  EXPECT_EQ(up->mapId(), QStringLiteral("mapUp"));
  EXPECT_EQ(up->tag(), 100);
  ASSERT_NE(up->mapModel(), nullptr);
  EXPECT_EQ(up->mapModel()->stableMapId(), QStringLiteral("mapUp"));
  EXPECT_EQ(up->children()[0]->name(), QStringLiteral("INNER"));
  EXPECT_EQ(category->children()[1]->name(), QStringLiteral("INVALID"));
  EXPECT_TRUE(category->children()[1]->mapId().isEmpty());
  // A tagged entry without "protoName" is named "field" plus its tag, here field100.
  EXPECT_EQ(c->descriptor().byNumber(100)->protoName, QStringLiteral("field100"));
}

// buildUnifiedDescriptor walks "fields" under fields and "maps" under maps, in both trees,
// whatever the map type.
TEST_F(JsonControllerTest, DescriptorTakesEveryTaggedEntryOfBothTrees) {
  const auto descriptor = JsonController::buildUnifiedDescriptor(nlohmann::ordered_json::parse(R"({
    "fields": [{"protoTag": 1, "protoType": "sint32", "protoName": "a",
                "fields": [{"protoTag": 2.9, "protoType": "string"}]},
               {"protoTag": 12}, {"protoTag": 0, "protoType": "int32"}, {"protoTag": 3, "protoType": "double",
                "maps": [{"protoTag": 40, "protoType": "int32"}]}],
    "maps": [{"type": "nothing", "protoTag": 5, "protoType": "uint64", "protoName": "skipped",
              "maps": [{"protoTag": 1, "protoType": "bytes", "protoName": "later"}]}]})"));
  // Four numbers remain: 1, 2, 3 and 5. Tag 12 has no protoType, tag 0 is passed over, and 40 sits
  // under "maps" of a field, which is not followed.
  EXPECT_EQ(descriptor.fields.size(), 4u);
  // The later tag 1 from the maps tree replaces the earlier "a" from the fields tree.
  EXPECT_EQ(*descriptor.byNumber(1), (DynFieldDescriptor{"later", DynFieldType::bytes}));
  // A fractional tag is truncated: 2.9 becomes field 2.
  EXPECT_EQ(*descriptor.byNumber(2), (DynFieldDescriptor{"field2", DynFieldType::string}));
  EXPECT_EQ(*descriptor.byNumber(3), (DynFieldDescriptor{"field3", DynFieldType::double_}));
  EXPECT_EQ(*descriptor.byNumber(5), (DynFieldDescriptor{"skipped", DynFieldType::uint64}));
  EXPECT_EQ(descriptor.byNumber(40), nullptr);
  EXPECT_EQ(descriptor.byNumber(12), nullptr);
}

TEST_F(JsonControllerTest, DescriptionsThatCannotBeReadFailWithTheirError) {
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "not JSON"},
      {"[1, 2]", "not an object"},
      {R"({"fields": 5})", "\"fields\" must be an array"},
      {R"({"maps": "x"})", "\"maps\" must be an array"},
      {R"({"fields": [{"type": "int", "fields": null}]})", "must be an array"},
      {R"({"fields": [{"type": "int", "min": "low"}]})", "\"min\" must be a number"},
      // An overflowing literal is refused by the reader itself.
      {R"({"fields": [{"type": "int", "default": 1e999}]})", "number overflow"},
      {R"({"fields": [{"type": "double", "scaling": -1e400}]})", "number overflow"},
      {R"({"fields": [{"protoTag": "1"}]})", "\"protoTag\" must be a number"},
      {R"({"fields": [{"protoTag": 1, "protoType": 5}]})", "\"protoType\" must be a text"},
      {R"({"fields": [{"protoTag": 1, "protoType": "int16"}]})", "Unsupported field type: int16"},
      {R"({"maps": [{"type": "map", "protoTag": 1, "protoType": "fixed32"}]})", "Unsupported field type: fixed32"},
      {R"({"fields": [{"protoTag": 1e12, "protoType": "int32"}]})", "out of range"},
      {R"({"maps": [{"type": 3}]})", "\"type\" must be a text"},
      {R"({"mapAxisTemplates": {"t": [1]}})", "axis template must be an object"},
  };
  // Each case uses a fresh model and controller so one failure cannot leave state for the next.
  // The thrown ControllerError must contain the expected fragment.
  for (const auto& [text, expected] : cases) {
    IODeviceModel m;
    CanbusPresetAutoConnect a;
    JsonController c(m, a, 1, false);
    try {
      c.loadDefinitionText(QByteArray(text));
      ADD_FAILURE() << "loaded: " << text;
    } catch (const ControllerError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << text << " -> " << e.what();
    }
  }
  // Unsupported kinds matter only on stored fields; other shapes are passed over.
  EXPECT_NO_THROW(load(R"({"fields": [{"protoTag": -1, "protoType": "int16"}], "mapAxisTemplates": 3,
                            "maps": [{"type": "category", "maps": 5}]})"));
}

TEST_F(JsonControllerTest, StoredDescriptionPathsStayInsideTheAssets) {
  // Only paths under "data/" map into the assets folder, with that prefix swapped.
  EXPECT_EQ(JsonController::descriptionAssetPath("data/controllers/a.json"),
            QStringLiteral("assets/config-oskro-jsons/controllers/a.json"));
  // Parent steps, absolute or drive paths, "." parts, empty parts, backslashes, a missing "data/"
  // prefix and the empty path all throw.
  for (const char* path : {"data/../../../etc/passwd", "/etc/passwd", "data/./x.json", "controllers/a.json",
                           "data//x.json", "C:/data/x.json", "data\\..\\x.json", ""}) {
    EXPECT_THROW(JsonController::descriptionAssetPath(path), ControllerError) << path;
  }
}

// The preset registry is keyed by protoName; a matching field of a new controller copies the
// preset's device.
TEST_F(JsonControllerTest, NewControllersConnectPresetInputsByProtoName) {
  auto* input = model.addDevice(std::make_unique<DigitalInput>());
  DeviceParameter presetParameter(nullptr, ParameterKind::inputDevice, QStringLiteral("Engine"));
  presetParameter.setValue(input);
  autoConnect.presetRegisterIO().insert(QStringLiteral("inEngineRpm"), &presetParameter);
  const char* text = R"({"fields": [{"name": "Engine", "type": "input", "protoName": "inEngineRpm"}]})";

  auto stored = load(text, false);
  // A controller rebuilt from stored bytes does not auto-connect, so its input stays empty.
  EXPECT_FALSE(child(stored->parameters(), 0)->hasValue());
  auto fresh = load(text, true);
  auto* node = child(fresh->parameters(), 0);
  EXPECT_EQ(node->deviceValue(), input);
  // A new controller also registers its own node under the same protoName in the controller
  // registry.
  EXPECT_EQ(autoConnect.controllerRegisterIO().value(QStringLiteral("inEngineRpm")), node);
}

// One field of each stored kind, a map inside a tagged category and a field
// without stored kind.
const char* const kGolden = R"({"name": "Golden",
  "maps": [{"type": "category", "name": "c", "protoTag": 9, "protoType": "uint32",
            "maps": [{"type": "map", "name": "m", "protoTag": 7, "protoType": "uint32"}]}],
  "fields": [
    {"name": "Gain", "type": "int", "default": 5, "protoTag": 1, "protoType": "sint32"},
    {"name": "Pressure", "type": "double", "scaling": 100, "default": 12.34, "protoTag": 2, "protoType": "uint32"},
    {"name": "Enabled", "type": "bool", "default": true, "protoTag": 3, "protoType": "uint32"},
    {"name": "Sensor", "type": "input", "protoTag": 4, "protoType": "uint32"},
    {"name": "Label", "type": "text", "default": "ab", "protoTag": 5, "protoType": "string"},
    {"name": "Offset", "type": "double", "scaling": 100, "default": -0.019, "protoTag": 6, "protoType": "sint32"},
    {"name": "Untyped", "type": "int", "default": 3, "protoTag": 12},
    {"name": "Valves", "type": "outputList", "protoTag": 8, "protoType": "uint32"},
    {"name": "Valve", "type": "output", "protoTag": 10, "protoType": "uint32"},
    {"name": "Unset", "type": "int", "protoTag": 11, "protoType": "uint32"}
  ]})";

// Encoding writes a device's newId, not its id, and a splitter's newId likewise.
TEST_F(JsonControllerTest, EncodesParametersAndMapIdsToGoldenBytes) {
  auto* input = model.addDevice(std::make_unique<DigitalInput>());
  input->newId = 21;
  auto c = load(kGolden);
  auto* root = c->parameters();
  child(root, 3)->setValue(DeviceRef(input));
  child(root, 7)->splitterValue()->newId = 30;
  c->mapItemsDescription()->children()[0]->children()[0]->mapModel()->setMapId(11);

  const QByteArray bytes = c->encodeConfigToProto(c->parameters(), c->mapItemsDescription(), c->descriptor());
  // 1: sint32 5; 2: 12.34 x 100 = 1234; 3: true as 1; 4: input id 21; 5: "ab";
  // 6: -0.019 x 100 truncated to -1; 7: map id 11; 8: splitter id 30. Field 12 has no
  // stored kind, fields 10 and 11 hold no value, the category has no table.
  EXPECT_EQ(bytes.toHex(' '), QByteArray("08 0a 10 d2 09 18 01 20 15 2a 02 61 62 30 01 38 0b 40 1e"));
  // Encoding a second time gives the same bytes, so encoding leaves the values as they were.
  EXPECT_EQ(c->encodeConfigToProto(c->parameters(), c->mapItemsDescription(), c->descriptor()), bytes);

  // A table that never got an id is stored as 0; a device the model no longer holds
  // is not written at all.
  c->mapItemsDescription()->children()[0]->children()[0]->mapModel()->setMapId(0);
  auto removed = model.removeDevice(input);
  EXPECT_EQ(c->encodeConfigToProto(c->parameters(), c->mapItemsDescription(), c->descriptor()).toHex(' '),
            QByteArray("08 0a 10 d2 09 18 01 2a 02 61 62 30 01 38 00 40 1e"));
}

// A shared description (a shipped one) is read once per process; every controller
// loaded from it must still be a controller of its own, as one loaded from the text.
TEST_F(JsonControllerTest, ControllersFromOneSharedDescriptionAreApartAndAsFromTheText) {
  // One parsed document is shared by two controllers, and each must still build its own trees,
  // splitters and descriptor.
  const auto shared = std::make_shared<const nlohmann::ordered_json>(nlohmann::ordered_json::parse(kGolden));
  const auto fromShared = [&](bool createdNew) {
    auto controller = std::make_unique<JsonController>(model, autoConnect, 1, createdNew);
    controller->loadDescription(shared);
    return controller;
  };
  const auto bytesOf = [](JsonController& c) {
    return c.encodeConfigToProto(c.parameters(), c.mapItemsDescription(), c.descriptor()).toHex(' ');
  };
  for (const bool createdNew : {true, false}) {
    SCOPED_TRACE(createdNew ? "new" : "re-created");
    const size_t splitters = model.splitterOutputs().size();
    auto text = load(kGolden, createdNew);
    auto first = fromShared(createdNew);
    auto second = fromShared(createdNew);
    // A new controller makes a splitter output of its own, each time.
    EXPECT_EQ(model.splitterOutputs().size(), splitters + (createdNew ? 3u : 0u));
    if (createdNew) {
      EXPECT_NE(child(first->parameters(), 7)->splitterValue(), child(second->parameters(), 7)->splitterValue());
    }

    EXPECT_EQ(first->name(), text->name());
    EXPECT_EQ(first->descriptor().fields, text->descriptor().fields);
    EXPECT_EQ(first->getLeafParametersFromRoots().size(), text->getLeafParametersFromRoots().size());
    EXPECT_EQ(first->mapItemsDescription()->children()[0]->children()[0]->name(),
              text->mapItemsDescription()->children()[0]->children()[0]->name());
    EXPECT_EQ(bytesOf(*first), bytesOf(*text));

    // What one controller reads stays in it.
    first->decodeParametersFromProto(first->parameters(), first->descriptor(), QByteArray::fromHex("0814"));
    first->mapItemsDescription()->children()[0]->children()[0]->mapModel()->setMapId(5);
    EXPECT_EQ(child(first->parameters(), 0)->value(), ParameterValue{qint64{10}});
    EXPECT_EQ(child(second->parameters(), 0)->value(), ParameterValue{qint64{5}});
    EXPECT_EQ(bytesOf(*second), bytesOf(*text));
    EXPECT_NE(bytesOf(*first), bytesOf(*text));
  }

  // A shared description that cannot be read fails on every load, with its error.
  const auto broken =
      std::make_shared<const nlohmann::ordered_json>(nlohmann::ordered_json::parse(R"({"fields": 5})"));
  // Two attempts show a failed read is not remembered as a success: the same shared document fails
  // again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    JsonController c(model, autoConnect, 1, false);
    EXPECT_THROW(c.loadDescription(broken), ControllerError);
  }
}

// Decoding matches devices by their id, where encoding used newId.
TEST_F(JsonControllerTest, DecodesStoredBytesIntoAFreshController) {
  auto* input = model.addDevice(std::make_unique<DigitalInput>());
  input->id = 21;
  auto* output = model.addDevice(std::make_unique<DigitalOutput>());
  output->id = 25;
  auto c = load(kGolden, false);
  auto* root = c->parameters();
  QList<QString> published;
  for (const auto& node : root->children())
    node->listen(nullptr, [&](ControllerParameters& n) { published << n.name(); });

  // The first bytes repeat the golden encoding from above, and more entries follow for the later
  // fields.
  const QByteArray bytes = QByteArray::fromHex("080a10d20918012015" "2a026162" "3001" "380b" "401e" "5019" "5863" "6063");
  c->decodeParametersFromProto(root, c->descriptor(), bytes);
  c->decodeMapDataFromProto(c->mapItemsDescription(), c->descriptor(), bytes);
  EXPECT_EQ(child(root, 0)->value(), ParameterValue{qint64{5}});
  EXPECT_EQ(child(root, 1)->value(), ParameterValue{12.34});
  // A bool field read from a uint32 comes back as the integer 1, not as true.
  EXPECT_EQ(child(root, 2)->value(), ParameterValue{qint64{1}});  // a flag read back is the integer 1
  EXPECT_EQ(child(root, 3)->deviceValue(), input);
  EXPECT_EQ(child(root, 4)->value(), ParameterValue{QStringLiteral("ab")});
  EXPECT_EQ(child(root, 5)->value(), ParameterValue{-0.01});
  EXPECT_EQ(child(root, 6)->value(), ParameterValue{qint64{3}});  // no stored kind: default kept
  // Although this controller was not created new, decoding a splitter id makes a splitter named
  // after the field, here with id 30.
  auto* splitter = child(root, 7)->splitterValue();
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->itemName(), QStringLiteral("Valves"));
  EXPECT_EQ(splitter->id, 30);
  EXPECT_EQ(child(root, 8)->deviceValue(), output);
  EXPECT_EQ(child(root, 9)->value(), ParameterValue{qint64{99}});
  EXPECT_EQ(c->mapItemsDescription()->children()[0]->children()[0]->mapModel()->getMapId(), 11);

  // Every child is published once, in tree order, after posted events run, including "Untyped",
  // whose value was not read.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(published, (QList<QString>{"Gain", "Pressure", "Enabled", "Sensor", "Label", "Offset", "Untyped", "Valves",
                                       "Valve", "Unset"}));

  // Written again, the flag stays 1 and every value comes back byte for byte.
  input->newId = 21;
  output->newId = 25;
  // The written bytes are the read ones without the final entry.
  EXPECT_EQ(c->encodeConfigToProto(root, c->mapItemsDescription(), c->descriptor()).toHex(),
            QByteArray("080a10d209180120152a026162300138" "0b401e50195863"));
}

// A stored 0 keeps the device the field already holds and publishes nothing; an id no device has
// clears the field.
TEST_F(JsonControllerTest, DecodingKeepsDevicesForZeroAndClearsThemForUnknownIds) {
  auto* input = model.addDevice(std::make_unique<DigitalInput>());
  input->id = 21;
  auto c = load(R"({"fields": [
    {"name": "A", "type": "input", "protoTag": 1, "protoType": "uint32"},
    {"name": "B", "type": "input", "protoTag": 2, "protoType": "uint32"},
    {"name": "C", "type": "double", "protoTag": 3, "protoType": "double", "scaling": 10},
    {"name": "D", "type": "double", "protoTag": 4, "protoType": "string"}]})",
                false);
  auto* root = c->parameters();
  child(root, 0)->setValue(DeviceRef(input));
  child(root, 1)->setValue(DeviceRef(input));
  // Flushing here keeps the two setValue notifications out of the publishedA count.
  QCoreApplication::sendPostedEvents();
  int publishedA = 0;
  child(root, 0)->listen(nullptr, [&](ControllerParameters&) { ++publishedA; });
  // A = 0 (kept, not published), B = 99 (no such input: cleared), C = 2.5 stored as a
  // double, D = a text where a number belongs (0.0).
  c->decodeParametersFromProto(root, c->descriptor(),
                               QByteArray::fromHex("0800" "1063" "19" "0000000000000440" "2201" "78"));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(child(root, 0)->deviceValue(), input);
  EXPECT_EQ(publishedA, 0);
  EXPECT_EQ(child(root, 1)->deviceValue(), nullptr);
  // A double stored for a scaled field is divided too: 2.5 over scaling 10 gives 0.25.
  EXPECT_EQ(child(root, 2)->value(), ParameterValue{0.25});
  // A text where a number belongs is read as 0.0 rather than failing.
  EXPECT_EQ(child(root, 3)->value(), ParameterValue{0.0});
}

// Each stored integer goes through a double and back, for example 29 to 0.29 to 29, and must
// return exactly, up to the uint32 maximum 4294967295.
TEST_F(JsonControllerTest, ScaledValuesSurviveReadAndWriteUnchanged) {
  auto c = load(R"({"fields": [{"name": "P", "type": "double", "scaling": 100, "protoTag": 1, "protoType": "uint32"}]})",
                false);
  for (const qint64 stored : {29LL, 1234LL, 435LL, 57LL, 1LL, 4294967295LL}) {
    DynMessage in(c->descriptor());
    in.values[1] = stored;
    c->decodeParametersFromProto(c->parameters(), c->descriptor(), in.writeToBuffer());
    DynMessage out(c->descriptor());
    out.mergeFromBuffer(c->encodeConfigToProto(c->parameters(), c->mapItemsDescription(), c->descriptor()));
    EXPECT_EQ(out.values[1], DynValue{stored}) << stored;
  }
}

// Input the codec itself cannot read throws DynMessageError; values the controller cannot use
// throw ControllerError.
TEST_F(JsonControllerTest, UnreadableOrUnstorableValuesFailClearly) {
  auto c = load(R"({"fields": [{"name": "P", "type": "double", "protoTag": 1, "protoType": "double"},
                              {"name": "Q", "type": "input", "protoTag": 2, "protoType": "uint32"}]})",
                false);
  // A stored NaN is not a readable number.
  EXPECT_THROW(c->decodeParametersFromProto(c->parameters(), c->descriptor(),
                                            QByteArray::fromHex("09000000000000f87f")),
               ControllerError);
  // Bytes the codec cannot read.
  EXPECT_THROW(c->decodeParametersFromProto(c->parameters(), c->descriptor(), QByteArray::fromHex("0b")),
               DynMessageError);
  // An infinite double cannot be written as a stored value.
  child(c->parameters(), 0)->setValue(std::numeric_limits<double>::infinity());
  EXPECT_THROW(c->encodeConfigToProto(c->parameters(), c->mapItemsDescription(), c->descriptor()), ControllerError);
  // P is reset to a finite value so the next throw can only come from Q.
  child(c->parameters(), 0)->setValue(1.0);
  auto* output = model.addDevice(std::make_unique<DigitalOutput>());
  // An output device in an input field is refused on encode.
  child(c->parameters(), 1)->setValue(DeviceRef(output));  // an output where an input belongs
  EXPECT_THROW(c->encodeConfigToProto(c->parameters(), c->mapItemsDescription(), c->descriptor()), ControllerError);
}

}  // namespace
}  // namespace oskro
