/*
 * Tests the JSON form of a dock layout in both directions: `DockLayout::exportPerspectiveJson` and
 * `toJson` on the writing side, and `DockPersistence::importFromJsonString` / `importFromJson` on
 * the reading side. Written text is compared byte for byte, so key order and number format are
 * part of what is checked. Read layouts are compared through the `treeText` and `hiddenText`
 * helpers, which flatten the tree and the auto-hide strips into short strings. Three groups of
 * cases cover lenient reading of odd input, the resolver that is consulted for unregistered panel
 * ids, and input that must be rejected with a given error kind and message.
 */
#include "docking/model/dock_persistence.h"
#include "docking/model/dock_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace oskro;
using namespace oskro::docktest;

namespace {

// Resolves nothing, so every id missing from the registry becomes a "Missing: id" placeholder
// panel, as the resolver test further down shows for u1.
const DockPanelResolver kNoResolver = [](const QString&) -> std::optional<DockPanelSpec> {
  return std::nullopt;
};

// The docked home's default arrangement as stored.
const char* const kDockedHomeJson =
    R"({"root":{"kind":"split","axis":"horizontal","ratio":0.6,)"
    R"("a":{"kind":"split","axis":"horizontal","ratio":0.5,)"
    R"("a":{"kind":"container","panelIds":["inputs"],"activeIndex":0,"side":"left"},)"
    R"("b":{"kind":"container","panelIds":["controllers"],"activeIndex":0,"side":"center"}},)"
    R"("b":{"kind":"container","panelIds":["maps"],"activeIndex":0,"side":"right"}},)"
    R"("autoHidden":{"left":[],"right":[],"bottom":["logger"]},"autoHideExtent":{"logger":280.0}})";

// The logger's extent of 280.0 is written even though `dockedHomeDefault` only calls `autoHide`,
// so auto-hiding a panel on the bottom strip also records an extent for it. The keys come out in
// the order root, autoHidden (left, right, bottom), autoHideExtent.
TEST(DockLayoutJson, WritesTheDockedHomeDefault) {
  EXPECT_EQ(dockedHomeDefault(testRegistry()).exportPerspectiveJson(),
            QString::fromUtf8(kDockedHomeJson));
}

TEST(DockLayoutJson, WritesGroupsListsAndExtentsInTheirOrder) {
  auto registry = testRegistry();
  registry->registerPanel(spec(QStringLiteral("Kartä")));
  DockLayout layout(registry, H(1.0, C(DockSide::center, {"g1", "g2"}, 1, "maps"),
                                C(DockSide::bottom, {"b1"})));
  layout.autoHide("p5", AutoSide::left);
  layout.autoHide(QStringLiteral("Kartä"), AutoSide::right);
  // Ids that are not auto-hidden still get an entry, appended after the existing ones in call
  // order: z, then a. Whole numbers are written with a trailing ".0", so 400 becomes 400.0.
  layout.setAutoHideExtent("z", 400);
  layout.setAutoHideExtent("a", 123.25);
  layout.setAutoHideExtent("p5", 10);  // an existing entry keeps its place
  // `groupId` appears only on the container that has a group. Kartä was never given an extent but
  // is written with 360.0, the value that auto-hiding on the right strip recorded.
  EXPECT_EQ(layout.exportPerspectiveJson(),
            QString::fromUtf8(
                R"({"root":{"kind":"split","axis":"horizontal","ratio":1.0,)"
                R"("a":{"kind":"container","panelIds":["g1","g2"],"activeIndex":1,"side":"center","groupId":"maps"},)"
                R"("b":{"kind":"container","panelIds":["b1"],"activeIndex":0,"side":"bottom"}},)"
                R"("autoHidden":{"left":["p5"],"right":["Kartä"],"bottom":[]},)"
                R"("autoHideExtent":{"p5":10.0,"Kartä":360.0,"z":400.0,"a":123.25}})"));
  // The object form keeps the same key order.
  EXPECT_EQ(QString::fromStdString(layout.toJson().dump()), layout.exportPerspectiveJson());
}

// `groupId` and `panelSides` are written but not read back. Everything else survives the trip: the
// tree, the strips, the extents and the registry pointer.
TEST(DockLayoutJson, RoundTripKeepsEverythingButGroupsAndSides) {
  auto registry = testRegistry();
  DockLayout original = dockedHomeDefault(registry);
  original.addPanel("g1", DockSide::center, {.zone = DropZone::center});
  original.addPanel("b", DockSide::bottom, {.edgeFraction = 0.3, .zone = DropZone::bottom});
  original.autoHide("r", AutoSide::left);
  original.setAutoHideExtent("r", 333.5);
  ASSERT_NE(original.findContainerByGroup("maps"), nullptr);
  const QString written = original.exportPerspectiveJson();

  const DockLayout read = DockPersistence::importFromJsonString(written, registry, kNoResolver);
  // The only difference between the trees is the group tag, so stripping " g=maps" from the
  // original's text must give the read tree's text.
  EXPECT_EQ(treeText(read.root), treeText(original.root).remove(" g=maps"));
  EXPECT_EQ(hiddenText(read), hiddenText(original));
  EXPECT_EQ(read.findContainerByGroup("maps"), nullptr);
  EXPECT_TRUE(read.panelSides.isEmpty());
  EXPECT_EQ(read.exportPerspectiveJson(), QString(written).remove(R"(,"groupId":"maps")"));
  EXPECT_EQ(read.registry, registry);
  // Every id here is already registered, so the resolver is never needed and the registry keeps
  // the size of a fresh test registry.
  EXPECT_EQ(registry->size(), testRegistry()->size());  // nothing new was registered
}

// Import builds new nodes, so changing the read layout must leave the source layout and its
// exported text untouched.
TEST(DockLayoutJson, ImportBuildsANewLayout) {
  auto registry = testRegistry();
  DockLayout current = dockedHomeDefault(registry);
  const QString before = current.exportPerspectiveJson();
  DockLayout read = DockPersistence::importFromJsonString(before, registry, kNoResolver);
  read.addPanel("p1", DockSide::center, {.zone = DropZone::center});
  EXPECT_NE(read.root, current.root);
  EXPECT_EQ(current.exportPerspectiveJson(), before);
}

// One lenient-read case: the input JSON and the expected `treeText` and `hiddenText` of the
// imported layout.
struct ReadCase {
  const char* name;
  const char* json;
  const char* tree;
  const char* hidden;
};

// gtest prints only the case name when a parameterized check fails, not the whole struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class DockLayoutJsonRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DockLayoutJsonRead, RebuildsTheLayout) {
  const ReadCase& c = GetParam();
  const DockLayout layout =
      DockPersistence::importFromJsonString(std::string_view(c.json), testRegistry(), kNoResolver);
  EXPECT_EQ(treeText(layout.root), QString::fromUtf8(c.tree));
  EXPECT_EQ(hiddenText(layout), QString::fromUtf8(c.hidden));
}

// Reading is lenient wherever a value can be defaulted. An unknown or missing axis reads as
// vertical and an unknown or missing side as centre. The ratio is kept as is, even 1.5.
// `activeIndex` is cut toward zero (1.9 gives 1) and clamped to 0..count-1, so for three panels 7
// gives 2, -3 gives 0, and both 1e300 and the largest 64-bit integer give the last index. A null
// field counts as missing. Unknown keys, the "top" strip, and non-string strip entries are
// skipped. Auto-hidden ids are removed from every container, duplicates included, and the emptied
// containers are pruned.
const ReadCase kReadCases[] = {
    {"UnknownAxisAndSideReadAsVerticalAndCentre",
     R"({"root":{"kind":"split","axis":"diagonal","ratio":0.25,
        "a":{"kind":"container","panelIds":["p1"],"side":"top"},
        "b":{"kind":"container","panelIds":["p2"],"activeIndex":0,"side":7}}})",
     "V(0.25,C(center:p1@0),C(center:p2@0))", "L[] R[] B[] {}"},
    {"MissingAxisAndSideReadAsVerticalAndCentre",
     R"({"root":{"kind":"split","ratio":0.5,"a":{"kind":"container","panelIds":["p1"]},
        "b":{"kind":"container"}}})",
     "V(0.5,C(center:p1@0),C(center:@0))", "L[] R[] B[] {}"},
    {"RatioIsTakenUnclamped",
     R"({"root":{"kind":"split","axis":"horizontal","ratio":1.5,
        "a":{"kind":"container","panelIds":["l1"],"side":"left"},
        "b":{"kind":"container","panelIds":["r1"],"side":"right"}}})",
     "H(1.5,C(left:l1@0),C(right:r1@0))", "L[] R[] B[] {}"},
    {"ActiveIndexPastTheEndIsClamped",
     R"({"root":{"kind":"container","panelIds":["p1","p2","p3"],"activeIndex":7,"side":"bottom"}})",
     "C(bottom:p1,p2,p3@2)", "L[] R[] B[] {}"},
    {"NegativeActiveIndexIsClamped",
     R"({"root":{"kind":"container","panelIds":["p1","p2"],"activeIndex":-3}})",
     "C(center:p1,p2@0)", "L[] R[] B[] {}"},
    {"FractionalActiveIndexIsCut",
     R"({"root":{"kind":"container","panelIds":["p1","p2","p3"],"activeIndex":1.9}})",
     "C(center:p1,p2,p3@1)", "L[] R[] B[] {}"},
    {"HugeActiveIndexIsClamped",
     R"({"root":{"kind":"container","panelIds":["p1","p2"],"activeIndex":1e300}})",
     "C(center:p1,p2@1)", "L[] R[] B[] {}"},
    {"HugeIntegerActiveIndexIsClamped",
     R"({"root":{"kind":"container","panelIds":["p1","p2"],"activeIndex":18446744073709551615}})",
     "C(center:p1,p2@1)", "L[] R[] B[] {}"},
    {"NullFieldsReadAsMissing",
     R"({"root":{"kind":"container","panelIds":null,"activeIndex":null,"side":null},
        "autoHidden":null,"autoHideExtent":null})",
     "C(center:@0)", "L[] R[] B[] {}"},
    {"GroupsAreNotRead",
     R"({"root":{"kind":"container","panelIds":["g1"],"side":"center","groupId":"maps"}})",
     "C(center:g1@0)", "L[] R[] B[] {}"},
    {"UnusedKeysAreIgnored",
     R"({"version":3,"root":{"kind":"container","panelIds":["p1"],"extra":{"x":[1]}},"more":null})",
     "C(center:p1@0)", "L[] R[] B[] {}"},
    {"MissingStripsAndExtentsReadAsEmpty", R"({"root":{"kind":"container","panelIds":["p1"]}})",
     "C(center:p1@0)", "L[] R[] B[] {}"},
    {"StripsThatAreNotArraysReadAsEmptyAndOnlyStringsAreTaken",
     R"({"root":{"kind":"container","panelIds":["p1"]},
        "autoHidden":{"left":"l1","right":[1,"r1",null,{"id":"x"},"r2"],"top":["p2"]}})",
     "C(center:p1@0)", "L[] R[r1,r2] B[] {}"},
    {"ExtentsKeepTheirOrderAndBecomeDoubles",
     R"({"root":{"kind":"container","panelIds":["p1"]},"autoHideExtent":{"b":300,"a":1.5,"c":-2}})",
     "C(center:p1@0)", "L[] R[] B[] {b:300,a:1.5,c:-2}"},
    {"AutoHiddenPanelsLeaveTheContainers",
     R"({"root":{"kind":"split","axis":"horizontal","ratio":0.3,
        "a":{"kind":"container","panelIds":["l1"],"side":"left"},
        "b":{"kind":"container","panelIds":["p1","p2","p2","p3"],"activeIndex":3,"side":"center"}},
        "autoHidden":{"left":["l1"],"bottom":["p2"]}})",
     "C(center:p1,p3@1)", "L[l1] R[] B[p2] {}"},
    {"PruningTwoEmptyContainersKeepsB",
     R"({"root":{"kind":"split","axis":"vertical","ratio":0.5,
        "a":{"kind":"container","panelIds":["p1"],"side":"center"},
        "b":{"kind":"container","panelIds":["p2"],"side":"bottom"}},
        "autoHidden":{"right":["p1","p2"]}})",
     "C(bottom:@0)", "L[] R[p1,p2] B[] {}"},
    {"PruningCollapsesNestedSplits",
     R"({"root":{"kind":"split","axis":"vertical","ratio":0.7,
        "a":{"kind":"split","axis":"horizontal","ratio":0.2,
          "a":{"kind":"container","panelIds":["l1"],"side":"left"},
          "b":{"kind":"container","panelIds":["p1"]}},
        "b":{"kind":"container","panelIds":["b1"],"side":"bottom"}},
        "autoHidden":{"left":["l1"]}})",
     "V(0.7,C(center:p1@0),C(bottom:b1@0))", "L[l1] R[] B[] {}"},
    {"WithoutAutoHiddenPanelsEmptyContainersStay",
     R"({"root":{"kind":"split","axis":"horizontal","ratio":0.5,
        "a":{"kind":"container","panelIds":[]},"b":{"kind":"container","side":"left"}}})",
     "H(0.5,C(center:@0),C(left:@0))", "L[] R[] B[] {}"},
};

// The name generator turns each case's name into the test's suffix, so a failure points at the
// exact row.
INSTANTIATE_TEST_SUITE_P(Table, DockLayoutJsonRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The resolver is called once per unregistered id. It goes first through the tree, depth-first
// with a before b, then through the strips in left, right, bottom order. That order holds even
// though bottom comes first in the JSON, and u1 is asked for only once although it appears three
// times.
TEST(DockLayoutJson, ResolvesUnknownIdsInTreeOrderThenStrips) {
  auto registry = testRegistry();
  QStringList asked;
  const DockPanelResolver resolver = [&](const QString& id) -> std::optional<DockPanelSpec> {
    asked << id;
    // The fields are id, title, an empty factory, side and group; the spec is registered as
    // returned.
    if (id == "u2") return DockPanelSpec{"u2", "Two", {}, DockSide::right, QStringLiteral("grp")};
    return std::nullopt;
  };
  const DockLayout layout = DockPersistence::importFromJsonString(
      std::string_view(R"({"root":{"kind":"split","axis":"horizontal","ratio":0.5,
          "a":{"kind":"container","panelIds":["u1","p1","u2"]},
          "b":{"kind":"split","ratio":0.5,"a":{"kind":"container","panelIds":["u3"]},
                                         "b":{"kind":"container","panelIds":["u1"]}}},
          "autoHidden":{"bottom":["u6"],"left":["u4"],"right":["u5","u1"]}})"),
      registry, resolver);
  EXPECT_EQ(asked, QStringList({"u1", "u2", "u3", "u4", "u5", "u6"}));

  // For an id the resolver declines, the placeholder has the title "Missing: " plus the id, the
  // centre side and no group.
  const DockPanelRuntime& placeholder = registry->getById("u1");
  EXPECT_EQ(placeholder.title, "Missing: u1");
  EXPECT_EQ(placeholder.side, DockSide::center);
  EXPECT_FALSE(placeholder.groupId.has_value());
  EXPECT_TRUE(placeholder.isPlaceholder());
  const DockPanelRuntime& resolved = registry->getById("u2");
  EXPECT_EQ(resolved.title, "Two");
  EXPECT_EQ(resolved.side, DockSide::right);
  // Unknown ids stay where they were read; u1 is auto-hidden and so leaves the tree,
  // and its emptied container goes with it.
  EXPECT_EQ(treeText(layout.root), "H(0.5,C(center:p1,u2@0),C(center:u3@0))");
  // u1 is listed on the right strip, so it leaves both containers it was in. The container holding
  // only u1 empties and is pruned, which collapses the inner split to C(u3).
  EXPECT_EQ(hiddenText(layout), "L[u4] R[u5,u1] B[u6] {}");
}

// An exception from the resolver reaches the caller unchanged. Ids resolved before it (u1, u2)
// stay registered, and ids after it (u4) are never reached.
TEST(DockLayoutJson, FailingResolverFailsTheImportAndKeepsEarlierRegistrations) {
  auto registry = testRegistry();
  const DockPanelResolver resolver = [](const QString& id) -> std::optional<DockPanelSpec> {
    if (id == "u3") throw std::invalid_argument("Unknown panel id: u3");
    return spec(id);
  };
  try {
    DockPersistence::importFromJsonString(
        std::string_view(R"({"root":{"kind":"container","panelIds":["u1","u2","u3","u4"]}})"),
        registry, resolver);
    FAIL() << "no failure";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unknown panel id: u3");
  }
  EXPECT_TRUE(registry->has("u1"));
  EXPECT_TRUE(registry->has("u2"));
  EXPECT_FALSE(registry->has("u3"));
  EXPECT_FALSE(registry->has("u4"));
}

// A default-constructed resolver counts as no resolver, so unknown ids become placeholders instead
// of causing a failure.
TEST(DockLayoutJson, WithoutAResolverUnknownIdsBecomePlaceholders) {
  auto registry = std::make_shared<DockPanelRegistry>();
  DockPersistence::importFromJsonString(
      std::string_view(R"({"root":{"kind":"container","panelIds":["x"]}})"), registry, {});
  EXPECT_EQ(registry->getById("x").title, "Missing: x");
}

// The category a rejected input falls into. A `DockLayoutJsonError` of kind decoding maps to
// `decoding`, any other kind maps to `type`, and `std::invalid_argument` maps to `argument`.
enum class Failure { decoding, type, argument };

struct RejectCase {
  const char* name;
  std::string json;
  Failure failure;
  const char* message;  // exact text; a text ending in "*" is a prefix
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

// Builds `depth` splits, each holding an empty container under "b" and the next level under "a",
// with a p1 container at the bottom. For depth 1 the result is
// {"root":{"kind":"split","ratio":0.5,"b":{"kind":"container"},"a":{"kind":"container","panelIds":["p1"]}}}.
std::string nestedSplits(int depth) {
  std::string json;
  for (int i = 0; i < depth; ++i) {
    json += R"({"kind":"split","ratio":0.5,"b":{"kind":"container"},"a":)";
  }
  json += R"({"kind":"container","panelIds":["p1"]})";
  // One brace closes each split; the final brace on the return line closes the top-level object.
  json += std::string(static_cast<std::size_t>(depth), '}');
  return R"({"root":)" + json + "}";
}

class DockLayoutJsonReject : public ::testing::TestWithParam<RejectCase> {};

// Every input must throw. The check compares the category and then the message, exactly or by
// prefix.
TEST_P(DockLayoutJsonReject, ReportsAClearFailure) {
  const RejectCase& c = GetParam();
  auto registry = testRegistry();
  const auto check = [&](Failure failure, const std::string& what) {
    EXPECT_EQ(failure, c.failure) << what;
    const std::string expected = c.message;
    // A message ending in '*' is compared only up to the star, which lets parser wording that
    // follows the prefix vary.
    if (!expected.empty() && expected.back() == '*') {
      EXPECT_EQ(what.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1));
    } else {
      EXPECT_EQ(what, expected);
    }
  };
  try {
    DockPersistence::importFromJsonString(std::string_view(c.json), registry, kNoResolver);
    // `ADD_FAILURE` records the failure without returning, and the test body ends here anyway.
    ADD_FAILURE() << "accepted";
  } catch (const DockLayoutJsonError& e) {
    check(e.kind() == DockLayoutJsonError::Kind::decoding ? Failure::decoding : Failure::type,
          e.what());
  } catch (const std::invalid_argument& e) {
    check(Failure::argument, e.what());
  }
}

const auto kDecoding = Failure::decoding;
const auto kType = Failure::type;
const auto kArgument = Failure::argument;

// Syntax errors, an overflowing number, a top level that is not an object, and nesting beyond 512
// levels all fail as decoding errors with the prefix "Invalid layout JSON: ". Fields of the wrong
// type fail as type errors whose "Layout JSON: " text names the field. A bad kind fails with
// `std::invalid_argument`, even deep in the tree: the match is case-sensitive, and a missing kind
// is printed as null. A null extent is rejected, unlike the null fields that the read table treats
// as missing.
const RejectCase kRejectCases[] = {
    {"EmptyText", "", kDecoding, "Invalid layout JSON: parse error at line 1, column 1*"},
    {"NotJson", "dock", kDecoding, "Invalid layout JSON: parse error*"},
    {"TruncatedObject", R"({"root":{"kind":"container")", kDecoding, "Invalid layout JSON: *"},
    {"TrailingGarbage", R"({"root":{"kind":"container"}} x)", kDecoding, "Invalid layout JSON: *"},
    {"InvalidUtf8", "{\"root\":{\"kind\":\"container\",\"panelIds\":[\"\xff\"]}}", kDecoding,
     "Invalid layout JSON: *"},
    {"NumberOverflow",
     R"({"root":{"kind":"split","ratio":1e999,"a":{"kind":"container"},"b":{"kind":"container"}}})",
     kDecoding, "Invalid layout JSON: number overflow parsing '1e999'"},
    {"TopLevelArray", "[1,2]", kDecoding, "Invalid layout JSON: the top level is not an object"},
    {"TopLevelString", R"("layout")", kDecoding,
     "Invalid layout JSON: the top level is not an object"},
    {"TooDeep", nestedSplits(600), kDecoding, "Invalid layout JSON: nested deeper than 512 levels"},
    {"MissingRoot", "{}", kType, R"(Layout JSON: "root" must be an object)"},
    {"RootNotAnObject", R"({"root":[]})", kType, R"(Layout JSON: "root" must be an object)"},
    {"UnknownKind", R"({"root":{"kind":"triangle"}})", kArgument, "Unknown node kind: triangle"},
    {"MissingKind", R"({"root":{"panelIds":["p1"]}})", kArgument, "Unknown node kind: null"},
    {"NumericKind", R"({"root":{"kind":3}})", kArgument, "Unknown node kind: 3"},
    {"KindInOtherCase", R"({"root":{"kind":"Split"}})", kArgument, "Unknown node kind: Split"},
    {"UnknownKindDeepInTheTree",
     R"({"root":{"kind":"split","ratio":0.5,"a":{"kind":"container"},"b":{"kind":"tabs"}}})",
     kArgument, "Unknown node kind: tabs"},
    {"RatioNotANumber",
     R"({"root":{"kind":"split","ratio":"0.5","a":{"kind":"container"},"b":{"kind":"container"}}})",
     kType, R"(Layout JSON: "ratio" of a split must be a number)"},
    {"RatioMissing", R"({"root":{"kind":"split","a":{"kind":"container"},"b":{"kind":"container"}}})",
     kType, R"(Layout JSON: "ratio" of a split must be a number)"},
    {"ChildAMissing", R"({"root":{"kind":"split","ratio":0.5,"b":{"kind":"container"}}})", kType,
     R"(Layout JSON: "a" of a split must be an object)"},
    {"ChildBNotAnObject",
     R"({"root":{"kind":"split","ratio":0.5,"a":{"kind":"container"},"b":["p1"]}})", kType,
     R"(Layout JSON: "b" of a split must be an object)"},
    {"PanelIdNotAString", R"({"root":{"kind":"container","panelIds":["p1",2]}})", kType,
     R"(Layout JSON: "panelIds" must be an array of strings)"},
    {"PanelIdsNotAnArray", R"({"root":{"kind":"container","panelIds":"p1"}})", kType,
     R"(Layout JSON: "panelIds" must be an array of strings)"},
    {"ActiveIndexNotANumber", R"({"root":{"kind":"container","activeIndex":"1"}})", kType,
     R"(Layout JSON: "activeIndex" must be a number)"},
    {"AutoHiddenNotAnObject", R"({"root":{"kind":"container"},"autoHidden":[]})", kType,
     R"(Layout JSON: "autoHidden" must be an object)"},
    {"ExtentsNotAnObject", R"({"root":{"kind":"container"},"autoHideExtent":[280]})", kType,
     R"(Layout JSON: "autoHideExtent" must be an object)"},
    {"ExtentNotANumber", R"({"root":{"kind":"container"},"autoHideExtent":{"p1":"wide"}})", kType,
     R"(Layout JSON: the extents in "autoHideExtent" must be numbers)"},
    {"ExtentNull", R"({"root":{"kind":"container"},"autoHideExtent":{"p1":null}})", kType,
     R"(Layout JSON: the extents in "autoHideExtent" must be numbers)"},
};

INSTANTIATE_TEST_SUITE_P(Table, DockLayoutJsonReject, ::testing::ValuesIn(kRejectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 250 splits stay under the 512-level limit. The exported text must import again and export to the
// same text.
TEST(DockLayoutJson, DeepButBoundedTreesRoundTrip) {
  auto registry = testRegistry();
  const std::string json = nestedSplits(250);
  const DockLayout layout =
      DockPersistence::importFromJsonString(std::string_view(json), registry, kNoResolver);
  const QString written = layout.exportPerspectiveJson();
  const DockLayout again = DockPersistence::importFromJsonString(written, registry, kNoResolver);
  EXPECT_EQ(again.exportPerspectiveJson(), written);
}

// `importFromJson` takes an already parsed ordered JSON value and rejects a top level that is not
// an object.
TEST(DockLayoutJson, ImportFromAnObjectThatIsNotAnObjectFails) {
  EXPECT_THROW(DockPersistence::importFromJson(nlohmann::ordered_json::array(), testRegistry(),
                                               kNoResolver),
               DockLayoutJsonError);
}

}  // namespace
