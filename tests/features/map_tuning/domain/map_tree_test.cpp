// The map tree: nodes and keys from the configuration's map items, the text filter, the lookup
// of an item's table, and the rows of the flyout with their open, pending and expanded marks.

#include "features/map_tuning/domain/map_tree.h"

#include <gtest/gtest.h>

#include "model/controllers/map_data_table_model.h"
#include "model/controllers/map_item_data.h"

namespace oskro {
namespace {

// Gear / {Shift A #12, Shift B #13}, Pressure / Line / Boost #20, Idle #30 (found by name),
// and a group "Torque" that has a map of its own (#40) and one child "Limit" (#41).
class MapTreeFixture : public ::testing::Test {
 protected:
  MapTreeFixture() {
    auto gear = item("Gear");
    gear->appendChild(item("Shift A", "12", table("Shift A", "12")));
    gear->appendChild(item("Shift B", "13"));
    auto pressure = item("Pressure");
    auto line = item("Line");
    line->appendChild(item("Boost", "20"));
    pressure->appendChild(std::move(line));
    auto torque = item("Torque", "", table("Torque", "40"));
    torque->appendChild(item("Limit", "41"));
    root.appendChild(std::move(gear));
    root.appendChild(std::move(pressure));
    root.appendChild(item("Idle"));
    root.appendChild(std::move(torque));
    for (const auto& child : root.children()) top.push_back(child.get());
    for (auto [name, id] : {std::pair{"Shift B", "13"}, {"Boost", "20"}, {"Idle", "30"}, {"Limit", "41"}})
      maps.push_back(loose(name, id));
  }
  std::unique_ptr<MapItemData> item(const QString& name, const QString& mapId = {},
                                    std::unique_ptr<MapDataTableModel> model = {}) {
    return std::make_unique<MapItemData>(nullptr, name, mapId, std::move(model));
  }
  static std::unique_ptr<MapDataTableModel> table(const QString& name, const QString& id) {
    auto map = std::make_unique<MapDataTableModel>();
    map->meta().name = name;
    map->meta().mapId = id;
    return map;
  }
  MapDataTableModel* loose(const QString& name, const QString& id) {
    own.push_back(table(name, id));
    return own.back().get();
  }
  MapDataTableModel* map(const QString& id) {
    for (auto* m : maps)
      if (m->meta().mapId == id) return m;
    return nullptr;
  }
  static QStringList keys(const std::vector<MapTreeNode>& nodes) {
    QStringList out;
    for (const auto& node : nodes) {
      out << node.key;
      out << keys(node.children);
    }
    return out;
  }

  std::vector<std::unique_ptr<MapDataTableModel>> own;
  MapItemData root{nullptr, "root", ""};
  std::vector<const MapItemData*> top;
  std::vector<MapDataTableModel*> maps;
};

TEST_F(MapTreeFixture, BuildsGroupsAndMapsWithTheirPathKeys) {
  const auto tree = buildRecursiveTree(maps, top);
  EXPECT_EQ(keys(tree).join(',').toStdString(), (QStringList{"Gear", "Gear / Shift A#12", "Gear / Shift B#13", "Pressure", "Pressure / Line",
                                     "Pressure / Line / Boost#20", "Idle#30", "Torque", "Torque / Limit#41"}).join(',').toStdString());
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree[0].children[0].map, root.children()[0]->children()[0]->mapModel()) << "the item's own table first";
  EXPECT_EQ(tree[0].children[1].map, map("13")) << "then by text id";
  EXPECT_EQ(tree[2].map, map("30")) << "then by name";
  EXPECT_EQ(tree[3].map, nullptr) << "an item with children is a group, its own table aside";
  EXPECT_EQ(tree[3].label, "Torque");
}

TEST_F(MapTreeFixture, AnItemWithoutATableIsLeftOutAndTheRestStays) {
  root.children()[0]->appendChild(item("Ghost", "99"));
  EXPECT_THROW(
      {
        try {
          findMapModel(*root.children()[0]->children().back(), maps);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Model not found for Ghost");
          throw;
        }
      },
      std::runtime_error);
  const auto tree = buildRecursiveTree(maps, top);
  EXPECT_EQ(keys(tree).size(), 9);
  EXPECT_FALSE(keys(tree).join(',').contains("Ghost"));
}

TEST_F(MapTreeFixture, FilterKeepsMatchesWithTheirAncestors) {
  const auto tree = buildRecursiveTree(maps, top);
  struct Case { QString text; QStringList keys; };
  const Case cases[] = {
      {"", keys(tree)},
      {"   ", keys(tree)},
      {"SHIFT ", {"Gear", "Gear / Shift A#12", "Gear / Shift B#13"}},
      {"gear", {"Gear"}},  // a group matching by its own name keeps only matching descendants
      {"shift b", {"Gear", "Gear / Shift B#13"}},
      {"boo", {"Pressure", "Pressure / Line", "Pressure / Line / Boost#20"}},
      {"i", {"Gear", "Gear / Shift A#12", "Gear / Shift B#13", "Pressure", "Pressure / Line", "Idle#30", "Torque",
             "Torque / Limit#41"}},  // "Line" matches, its map does not
      {"zzz", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keys(filterTreeByText(tree, c.text)).join(',').toStdString(), c.keys.join(',').toStdString()) << c.text.toStdString();
  const auto kept = filterTreeByText(tree, "boost");
  EXPECT_EQ(kept[0].children[0].children[0].map, map("20")) << "kept nodes keep their map";
}

TEST_F(MapTreeFixture, RowsFollowExpandedOpenAndPendingMaps) {
  const auto tree = buildRecursiveTree(maps, top);
  using K = MapTreeRow::Kind;
  struct Expected { K kind; QString label; int depth; bool expanded, containsOpen, open, pending; };
  struct Case { QStringList expanded; QStringList open; QSet<QString> pending; std::vector<Expected> rows; };
  const Case cases[] = {
      // Collapsed: only the top; a group holding an open map two levels down is marked.
      {{}, {"20"}, {}, {{K::group, "Gear", 0, false, false, false, false},
                        {K::group, "Pressure", 0, false, true, false, false},
                        {K::leaf, "Idle", 0, false, false, false, false},
                        {K::group, "Torque", 0, false, false, false, false}}},
      // Expanded groups list their children one level deeper; open and pending maps are marked.
      {{"Gear", "Pressure", "Pressure / Line"}, {"12", "30"}, {"13", "30"},
       {{K::group, "Gear", 0, true, true, false, false},
        {K::leaf, "Shift A", 1, false, false, true, false},
        {K::leaf, "Shift B", 1, false, false, false, true},
        {K::group, "Pressure", 0, true, false, false, false},
        {K::group, "Line", 1, true, false, false, false},
        {K::leaf, "Boost", 2, false, false, false, false},
        {K::leaf, "Idle", 0, false, false, true, true},
        {K::group, "Torque", 0, false, false, false, false}}},
      // A child key expanded under a collapsed parent stays hidden; the group's own map (#40)
      // being open does not mark it.
      {{"Pressure / Line"}, {"40"}, {}, {{K::group, "Gear", 0, false, false, false, false},
                                         {K::group, "Pressure", 0, false, false, false, false},
                                         {K::leaf, "Idle", 0, false, false, false, false},
                                         {K::group, "Torque", 0, false, false, false, false}}},
  };
  for (const Case& c : cases) {
    const auto rows = buildTreeRows(tree, c.pending, c.expanded, c.open);
    ASSERT_EQ(rows.size(), c.rows.size()) << c.expanded.join(',').toStdString();
    for (size_t i = 0; i < rows.size(); ++i) {
      const Expected& e = c.rows[i];
      SCOPED_TRACE(e.label.toStdString());
      EXPECT_EQ(rows[i].kind, e.kind);
      EXPECT_EQ(rows[i].label, e.label);
      EXPECT_EQ(rows[i].depth, e.depth);
      EXPECT_EQ(rows[i].expanded, e.expanded);
      EXPECT_EQ(rows[i].containsOpen, e.containsOpen);
      EXPECT_EQ(rows[i].open, e.open);
      EXPECT_EQ(rows[i].pending, e.pending);
    }
  }
  // Filtering does not expand: a match inside a collapsed group stays hidden.
  EXPECT_EQ(buildTreeRows(filterTreeByText(tree, "boost"), {}, {}, {}).size(), 1u);
}

}  // namespace
}  // namespace oskro
