// The controller page's rules on controllers built from their descriptions: what a level
// shows, the keys, locations, the tabs that lead to a parameter, deleting by position.

#include "features/controller_settings/domain/controller_page_rules.h"

#include <gtest/gtest.h>

#include "../../io_settings/support_fixture.h"
#include "model/controllers/controller_parameters.h"
#include "model/controllers/map_list_model.h"

namespace oskro {
namespace {

using test::IoFixture;

// Checks the controller page's pure rules against controllers that an IoFixture builds from JSON
// descriptions. Each test makes its own fixture, so controller positions start at 0 in every case.
// The cases cover which children a group shows, the strip and focus keys, how route arguments are
// parsed into a focus, how the selection moves after a delete, the wording of the
// invalid-assignment panel, the tabs that lead to a parameter, and removing one controller by
// position along with its map container.
TEST(ControllerPageRules, LeavesBeforeGroupsCutAtFifty) {
  IoFixture f;
  QByteArray fields;
  // This builds sixty children for group S. Every index divisible by 3 is a group (0, 3, ..., 57,
  // so 20 groups), and the other 40 are int leaves, all in one comma-joined JSON list.
  for (int i = 0; i < 60; ++i) {
    if (!fields.isEmpty()) fields += ",";
    fields += i % 3 == 0 ? QByteArray(R"({"name": "G)") + QByteArray::number(i) + R"(", "type": "group", "fields": [{"name": "x", "type": "int"}]})"
                         : QByteArray(R"({"name": "L)") + QByteArray::number(i) + R"(", "type": "int"})";
  }
  auto* c = f.controller(QByteArray(R"({"name": "Big", "fields": [{"name": "S", "type": "group", "fields": [)") + fields + "]}]}");
  // child(0) is S. The result is a list of S's child indices in the order the page shows them.
  const std::vector<int> shown = shownChildIndices(*c->parameters()->child(0));
  ASSERT_EQ(shown.size(), 50u);
  // 40 leaves in definition order, then the first 10 groups.
  for (int i = 0; i < 40; ++i) EXPECT_NE(shown[static_cast<size_t>(i)] % 3, 0);
  // The 41st entry is the first group, at index 0. The 50th entry is the tenth group, at 9 * 3 =
  // 27. Groups 30 to 57 fall past the cut.
  EXPECT_EQ(shown[40], 0);
  EXPECT_EQ(shown[49], 27);
}

TEST(ControllerPageRules, KeysLocationsAndSelections) {
  IoFixture f;
  auto* named = f.controller(R"({"name": "Shift", "fields": [{"name": "a", "type": "int"}]})");
  auto* unnamed = f.controller(R"({"fields": [{"name": "a", "type": "int"}]})");
  // The name is cleared explicitly so that the strip key has to fall back to the word controller.
  unnamed->setName(QString());
  EXPECT_EQ(controllerStripKey(*named), "Shift");
  EXPECT_EQ(controllerStripKey(*unnamed), "controller");
  // The focus key is the controller index, a colon, then the child path joined by commas.
  EXPECT_EQ(parameterFocusKey(0, {2, 1, 4}), "0:2,1,4");

  // The non-number x is dropped from the path, so 1,x,2 gives {1, 2}. The request keeps the
  // focus-key form.
  EXPECT_EQ(parseRouteFocus(QString("1"), QString("1,x,2"))->path, (QList<int>{1, 2}));
  EXPECT_EQ(parseRouteFocus(QString("1"), QString("0,3,2"))->request, "1:0,3,2");
  // A controller argument that is not a number, or a missing argument, gives no result.
  EXPECT_FALSE(parseRouteFocus(QString("a"), QString("1")));
  EXPECT_FALSE(parseRouteFocus(std::nullopt, QString("1")));
  EXPECT_FALSE(parseRouteFocus(QString("1"), std::nullopt));

  // With A, B, C: deleting C while C is selected leaves B; A while C keeps C (now at 1);
  // A while A selects B (now at 0).
  struct Case {
    int selected, deleted, after;
  };
  // Case {1, 2, 1}: deleting a controller after the selected one leaves the selected index
  // unchanged.
  for (const Case& c : {Case{2, 2, 1}, Case{2, 0, 1}, Case{0, 0, 0}, Case{1, 2, 1}})
    EXPECT_EQ(selectionAfterDelete(c.selected, c.deleted), c.after) << c.selected << " " << c.deleted;

  // The header and the title use the singular for 1 and the plural for 2 and 3.
  EXPECT_EQ(invalidPanelHeader(1), "1 invalid controller input/output assignment");
  EXPECT_EQ(invalidPanelHeader(3), "3 invalid controller input/output assignments");
  EXPECT_EQ(invalidPanelTitle(1), "1 controller input/output parameter is assigned to deleted I/O.");
  EXPECT_EQ(invalidPanelTitle(2), "2 controller input/output parameters are assigned to deleted I/O.");
}

TEST(ControllerPageRules, TabsLeadingToAParameter) {
  IoFixture f;
  f.controller(R"({"name": "First", "fields": [{"name": "a", "type": "int"}]})");
  f.controller(R"({"name": "Shift", "fields": [
      {"name": "Main", "type": "group", "fields": [
        {"name": "g0", "type": "group", "fields": [{"name": "x", "type": "int"}]},
        {"name": "l1", "type": "int"},
        {"name": "g2", "type": "group", "fields": [{"name": "x", "type": "int"}]},
        {"name": "g3", "type": "group", "fields": [
          {"name": "p0", "type": "int"}, {"name": "p1", "type": "int"}, {"name": "p2", "type": "int"}]}]}]})");
  const auto& controllers = f.config->controllerFactory().controllers();
  // Path {0, 3, 2} is Main, then g3, then leaf p2. The leaf adds no tab, so only two keys come
  // back.
  const auto tabs = tabsLeadingTo(controllers, 1, {0, 3, 2});
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->controller, 1);
  // Child 3 is the third group of the ordered list (l1, g0, g2, g3).
  EXPECT_EQ(tabs->tabByKey, (std::map<QString, int>{{"Shift", 0}, {"Shift/0", 2}}));
  // There is no result for controller 2, which does not exist, for an empty path, or for a first
  // child 5, since Shift has only Main.
  EXPECT_FALSE(tabsLeadingTo(controllers, 2, {0}));
  EXPECT_FALSE(tabsLeadingTo(controllers, 1, {}));
  EXPECT_FALSE(tabsLeadingTo(controllers, 1, {5}));
  // A path past the tree selects as far as it leads.
  EXPECT_EQ(tabsLeadingTo(controllers, 1, {0, 9, 1})->tabByKey, (std::map<QString, int>{{"Shift", 0}}));
}

TEST(ControllerPageRules, RemovingByPositionTakesThatControllerAndItsMapsOnly) {
  IoFixture f;
  const char* withMap = R"({"name": "Twin", "fields": [{"name": "a", "type": "int"}]})";
  // Both controllers share the name Twin, so removal has to go by position; the check below shows
  // the second one survives.
  auto* first = f.controller(withMap);
  auto* second = f.controller(withMap);
  auto* unnamed = f.controller(R"({"fields": [{"name": "a", "type": "int"}]})");
  unnamed->setName(QString());
  // Each of the three controllers gets a map container in the map list model, so it holds three
  // before the removal.
  for (auto& c : f.config->controllerFactory().controllers()) f.config->mapListModel().add(c);

  ASSERT_TRUE(removeControllerAt(*f.config, 0));
  // This is a reference, so the size check after the second removal reads the live list.
  auto& list = f.config->controllerFactory().controllers();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].get(), second) << "the other controller of that name stays";
  EXPECT_EQ(f.config->mapListModel().containers().size(), 2u);
  for (const auto& container : f.config->mapListModel().containers())
    EXPECT_NE(container.get(), static_cast<MapContainer*>(first)) << "its maps are no longer written";
  // Position 1 is now the unnamed controller. Position 4 is past the end of the one-entry list, so
  // the call returns false.
  ASSERT_TRUE(removeControllerAt(*f.config, 1));
  EXPECT_EQ(list.size(), 1u);
  EXPECT_FALSE(removeControllerAt(*f.config, 4));
}

}  // namespace
}  // namespace oskro
