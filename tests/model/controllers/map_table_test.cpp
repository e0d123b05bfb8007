/*
 * Tests for the map description and table layer: MapMetaData built from JSON descriptions and axis
 * templates, MapDataTableModel turning a stored Map3D protobuf into scaled rows and back, and
 * MapListModel walking map trees to hand bytes to one table. Each test builds its input with the
 * two helpers below, acts on a fresh model, and checks both the resulting values and that a failed
 * load leaves the earlier data and the change-signal count untouched. The golden-byte test fixes
 * the wire form, so a change in scaling, truncation or field order shows up there first.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "config_maps.pb.h"
#include "model/controllers/controller_error.h"
#include "model/controllers/map_data_table_model.h"
#include "model/controllers/map_item_data.h"
#include "model/controllers/map_list_model.h"
#include "model/controllers/map_meta_data.h"

namespace oskro {
namespace {

using Json = nlohmann::ordered_json;

// Parses the JSON text and builds the description against the given templates; parse errors and
// ControllerError from fromJson reach the test unchanged.
MapMetaData metaOf(const char* text, const MapAxisTemplates& templates = {}) {
  return MapMetaData::fromJson(Json::parse(text), templates);
}

// Serializes a Map3D with the given axes and flat cell list; the cell count need not match x times
// y, which lets tests feed short and overlong value lists.
QByteArray map3d(std::initializer_list<int> x, std::initializer_list<int> y, std::initializer_list<int> values) {
  config::Map3D m;
  for (int v : x) m.add_x(v);
  for (int v : y) m.add_y(v);
  for (int v : values) m.add_values(v);
  const std::string s = m.SerializeAsString();
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The name comes back upper-cased, the table is filled at the description's size with zero axes
// and defaultValue in every cell, and a table without an id reads 0 from getMapId while mapId
// stays empty. A description with no name at all is named INVALID.
TEST(MapMetaData, PlainEntryShapesAFourByFourTableAtTheDefault) {
  MapDataTableModel table;
  table.setMapMetaData(metaOf(R"({"type": "map", "name": "Line pressure", "defaultValue": 2.5})"));
  EXPECT_EQ(table.meta().name, QStringLiteral("LINE PRESSURE"));
  EXPECT_EQ(table.meta().minRows, 4);
  EXPECT_EQ(table.meta().minColumns, 4);
  EXPECT_EQ(table.data().xValues, QList<double>(4, 0.0));
  EXPECT_EQ(table.data().yValues, QList<double>(4, 0.0));
  EXPECT_EQ(table.data().rows, QList<QList<double>>(4, QList<double>(4, 2.5)));
  EXPECT_EQ(table.getMapId(), 0);
  EXPECT_EQ(table.mapId(), std::nullopt);
  EXPECT_EQ(metaOf("{}").name, QStringLiteral("INVALID"));
}

TEST(MapMetaData, AxisTemplatesAndOverrides) {
  MapAxisTemplates templates;
  templates[QStringLiteral("gears")] = MapAxisTemplate::fromJson(Json::parse(
      R"({"label": "Gear", "labels": ["1", "2", "3"], "values": [1, 2, 3], "scaling": 10, "decimals": 1.9,
          "min": 1, "max": 8, "minCels": 3, "maxCels": 12})"));
  const auto& gears = templates.at(QStringLiteral("gears"));
  // A template accepts a fractional decimals and truncates it (1.9 gives 1) and writes it back
  // under the key precision, unlike a map description, where decimals 2.0 fails the load.
  EXPECT_EQ(gears.decimals, 1);
  EXPECT_EQ(gears.toJson().dump(),
            R"({"label":"Gear","labels":["1","2","3"],"values":[1.0,2.0,3.0],"scaling":10.0,"precision":1,)"
            R"("min":1.0,"max":8.0,"minCels":3,"maxCels":12})");

  // The y axis takes its row limits from the template's minCels and maxCels (3 to 12), its labels
  // and scaling from it, while the explicit yLabel replaces the template's label.
  const MapMetaData meta = metaOf(R"({"yAxisTemplate": "gears", "yLabel": "Ratio", "xAxisTemplate": "missing"})",
                                  templates);
  EXPECT_EQ(meta.minRows, 3);
  EXPECT_EQ(meta.maxRows, 12);
  EXPECT_EQ(meta.yLabel, QStringLiteral("Ratio"));
  EXPECT_EQ(meta.yLabels, (QStringList{"1", "2", "3"}));
  EXPECT_EQ(meta.yScaling, 10.0);
  EXPECT_EQ(meta.yDecimals, 1);
  // A template the description lacks leaves the plain defaults: 2 to 10 columns.
  EXPECT_EQ(meta.minColumns, 2);
  EXPECT_EQ(meta.maxColumns, 10);
  MapDataTableModel table;
  table.setMapMetaData(meta);
  // With no usable x template the table starts at minColumns zeros, while the y axis starts from
  // the template's values 1, 2, 3.
  EXPECT_EQ(table.data().xValues, QList<double>(2, 0.0));
  EXPECT_EQ(table.data().yValues, (QList<double>{1, 2, 3}));

  // Overrides win over the template, a null keeps the template's value.
  const MapMetaData over = metaOf(R"({"yAxisTemplate": "gears", "yScaling": null, "minRows": 5, "yValues": [7]})",
                                  templates);
  EXPECT_EQ(over.yScaling, 10.0);
  EXPECT_EQ(over.minRows, 5);
  EXPECT_EQ(over.yValues, (QList<double>{7}));
}

TEST(MapMetaData, ZLimitsWidenToTheNamedValuesAndTheSafetyMapGetsModeBits) {
  // The named z values 0 to 20 lie outside zMin 1 and zMax 10, so the limits grow to 0 and 20 to
  // hold every named value.
  const MapMetaData widened = metaOf(R"({"zValues": [0, 5, 20], "zMin": 1, "zMax": 10})");
  EXPECT_EQ(widened.zMin, 0.0);
  EXPECT_EQ(widened.zMax, 20.0);

  // Three different keys each mark the same map, a protoTag, a mapId string and the exact name;
  // each gets the fixed power-of-two z values and flags switched on.
  for (const char* entry : {R"({"protoTag": 296})", R"({"mapId": "MapGearboxSafetyMode"})",
                            R"({"name": "Safety of mode transitions"})"}) {
    const MapMetaData meta = metaOf(entry);
    EXPECT_EQ(meta.zValues, (QList<double>{0, 1, 2, 4, 8, 16})) << entry;
    EXPECT_TRUE(meta.flags) << entry;
  }
  // An explicit flags false switches the flags off but keeps the fixed z values; a name that only
  // resembles the marking name gets neither.
  const MapMetaData noFlags = metaOf(R"({"protoTag": 296, "flags": false})");
  EXPECT_EQ(noFlags.zValues, (QList<double>{0, 1, 2, 4, 8, 16}));
  EXPECT_FALSE(noFlags.flags);
  EXPECT_FALSE(metaOf(R"({"name": "Mode safety"})").flags);
}

TEST(MapMetaData, KeysOfTheWrongTypeFailTheLoad) {
  // Each entry fails because a typed key has the wrong JSON type: a fractional count, a string
  // scaling, a number name, a null template name (unlike a null yScaling, which is accepted), a
  // mixed array or a string tag.
  const char* bad[] = {
      R"({"decimals": 2.0})",        R"({"minRows": 2.5})",      R"({"scaling": "10"})",
      R"({"heatmap": 1})",           R"({"name": 5})",           R"({"xAxisTemplate": null})",
      R"({"xValues": [1, "2"]})",    R"({"protoTag": "7"})",
  };
  for (const char* entry : bad) EXPECT_THROW(metaOf(entry), ControllerError) << entry;
  // Numbers that are not finite never reach a map.
  const double inf = std::numeric_limits<double>::infinity();
  // Infinity and NaN cannot be written in JSON text, so these cases build the Json object in C++
  // to reach the finite-number check.
  EXPECT_THROW(MapMetaData::fromJson(Json{{"zMax", inf}}, {}), ControllerError);
  EXPECT_THROW(MapMetaData::fromJson(Json{{"yValues", {1.0, std::nan("")}}}, {}), ControllerError);
  EXPECT_THROW(MapAxisTemplate::fromJson(Json{{"minCels", -inf}}), ControllerError);
  // Keys that are only used when they have the right shape are passed over otherwise.
  const MapMetaData lenient = metaOf(R"({"xLabel": 5, "xLabels": "a", "zValues": 3, "decimals": 2})");
  EXPECT_TRUE(lenient.xLabel.isEmpty());
  EXPECT_TRUE(lenient.xLabels.isEmpty());
  EXPECT_TRUE(lenient.zValues.isEmpty());
  EXPECT_EQ(lenient.decimals, 2);
  EXPECT_THROW(MapAxisTemplate::fromJson(Json::parse("[1]")), ControllerError);
  EXPECT_THROW(MapAxisTemplate::fromJson(Json::parse(R"({"labels": [1]})")), ControllerError);
}

TEST(MapDataTableModel, ReadsStoredTablesScaledAndLimited) {
  MapDataTableModel table;
  // x values are divided by xScaling 10 on read (100 gives 10) and cells are limited to zMin -1000
  // and zMax 100.
  table.setMapMetaData(metaOf(R"({"xScaling": 10, "zMin": -1000, "zMax": 100})"));
  table.setMapId(14);
  QSignalSpy changed(&table, &MapDataTableModel::changed);

  table.deserialize(map3d({100, 200}, {5}, {7}));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(table.data().xValues, (QList<double>{10.0, 20.0}));
  EXPECT_EQ(table.data().yValues, (QList<double>{5.0}));
  EXPECT_EQ(table.data().rows, (QList<QList<double>>{{7.0, 0.0}}));  // the missing cell reads 0
  EXPECT_EQ(table.getMapId(), 14);

  // One column and two rows take the first two cells; 5000 is cut to zMax 100, -5000 to zMin
  // -1000, and 99 is left over.
  table.deserialize(map3d({1}, {1, 2}, {5000, -5000, 99}));  // extra values are ignored
  EXPECT_EQ(table.data().rows, (QList<QList<double>>{{100.0}, {-1000.0}}));

  // meta() gives write access, so the limit change applies to the next read without another
  // setMapMetaData.
  table.meta().zMin = 1;
  table.deserialize(map3d({1, 2}, {0}, {7}));
  EXPECT_EQ(table.data().rows, (QList<QList<double>>{{7.0, 1.0}}));  // a missing cell below zMin reads zMin
}

TEST(MapDataTableModel, UnreadableBytesLeaveTheTableAsItWas) {
  MapDataTableModel table;
  table.setMapMetaData(metaOf(R"({"xValues": [1, 2], "yValues": [3]})"));
  // The layout from xValues and yValues is captured so each failed read can be compared against it
  // in full.
  const MapData before = table.data();
  QSignalSpy changed(&table, &MapDataTableModel::changed);
  EXPECT_THROW(table.deserialize(QByteArray::fromHex("0aff")), ControllerError);  // truncated packed field
  EXPECT_EQ(table.data(), before);

  // A table of more cells than any map has is refused before it is built.
  config::Map3D huge;
  // 1025 by 1024 axes make 1,049,600 cells; the read must fail on the axis sizes alone, with no
  // values present.
  for (int i = 0; i < 1025; ++i) huge.add_x(i);
  for (int i = 0; i < 1024; ++i) huge.add_y(i);
  const std::string hugeBytes = huge.SerializeAsString();
  EXPECT_THROW(table.deserialize(QByteArray(hugeBytes.data(), static_cast<qsizetype>(hugeBytes.size()))),
               ControllerError);
  EXPECT_EQ(table.data(), before);

  // A scaling of 0 would read the stored numbers as infinities: refused, not stored.
  table.meta().scaling = 0;
  EXPECT_THROW(table.deserialize(map3d({1}, {1}, {5})), ControllerError);
  EXPECT_EQ(table.data(), before);
  // None of the three failed reads emitted changed.
  EXPECT_EQ(changed.count(), 0);
}

TEST(MapDataTableModel, WritesGoldenBytesAndReadsThemBack) {
  MapDataTableModel table;
  // x is multiplied by 10, y by 1 and cells by 100 on write; each scaled number is truncated to an
  // integer before encoding.
  table.setMapMetaData(metaOf(R"({"xScaling": 10, "yScaling": 1, "scaling": 100})"));
  MapData data;
  data.mapId = 11;
  data.xValues = {1.5, -2};
  data.yValues = {3};
  data.rows = {{0.29, -2.7}};
  table.setMapData(table.meta(), data);
  // x: 15, -20 (zigzag 30, 39); y: 3 (6); values: 29, -270 (zigzag 58, 539 = 9b 04).
  EXPECT_EQ(table.serialize().toHex(' '), QByteArray("0a 02 1e 27 12 01 06 1a 03 3a 9b 04"));

  // A second table with the same description reads the bytes back to the exact doubles, 29 / 100
  // giving 0.29, and writes identical bytes again.
  MapDataTableModel copy;
  copy.setMapMetaData(table.meta());
  copy.deserialize(table.serialize());
  EXPECT_EQ(copy.data().xValues, (QList<double>{1.5, -2}));
  EXPECT_EQ(copy.data().rows, (QList<QList<double>>{{0.29, -2.7}}));
  EXPECT_EQ(copy.serialize(), table.serialize());

  // Truncation toward zero at scaling 1.
  MapDataTableModel plain;
  // The single default cell -2.7 at scaling 1 is written as -2, truncated toward zero rather than
  // rounded to -3.
  plain.setMapMetaData(metaOf(R"({"xValues": [0], "yValues": [0], "defaultValue": -2.7})"));
  config::Map3D parsed;
  const QByteArray bytes = plain.serialize();
  ASSERT_TRUE(parsed.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size())));
  ASSERT_EQ(parsed.values_size(), 1);
  EXPECT_EQ(parsed.values(0), -2);
}

TEST(MapDataTableModel, ValuesBeyondThirtyTwoBitsOrNotFiniteFailTheWrite) {
  MapDataTableModel table;
  table.setMapMetaData(metaOf(R"({"xValues": [0], "yValues": [0], "scaling": 1000})"));
  // 3e6 times scaling 1000 is 3e9, above the 32-bit maximum 2147483647, so the write must throw.
  table.data().rows[0][0] = 3e6;  // 3e9 stored
  EXPECT_THROW(table.serialize(), ControllerError);
  table.data().rows[0][0] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(table.serialize(), ControllerError);
  // -2147483.648 times 1000 is exactly -2147483648, the 32-bit minimum, so the lower bound itself
  // is writable.
  table.data().rows[0][0] = -2147483.648;
  EXPECT_NO_THROW(table.serialize());
}

TEST(MapDataTableModel, SetMapDataCopiesTheCallersValues) {
  MapDataTableModel table;
  MapMetaData meta = metaOf("{}");
  MapData data;
  data.mapId = 3;
  data.xValues = {1, 2};
  data.yValues = {1};
  data.rows = {{5, 6}};
  QSignalSpy changed(&table, &MapDataTableModel::changed);
  // The model keeps its own copies, so the caller's later edits to data and meta do not reach it;
  // changed fires once for the call.
  table.setMapData(meta, data);
  data.rows[0][0] = 99;
  data.xValues[0] = 99;
  meta.name = QStringLiteral("CHANGED");
  EXPECT_EQ(table.data().rows, (QList<QList<double>>{{5, 6}}));
  EXPECT_EQ(table.data().xValues, (QList<double>{1, 2}));
  EXPECT_EQ(table.mapName(), QStringLiteral("INVALID"));
  EXPECT_EQ(table.getMapId(), 3);
  EXPECT_EQ(changed.count(), 1);
}

// A container with a hand-built tree.
class Tree : public MapContainer {
 public:
  // The root item holds no table; it only anchors the tree that mapItemsDescription returns.
  explicit Tree(const QString& name) : root(std::make_unique<MapItemData>(nullptr, name, QString())) {}
  MapItemData* mapItemsDescription() const override { return root.get(); }
  // Builds a table named after the map, gives it the id when one is passed, and appends it under
  // parent inside a new item; the returned pointer stays valid while the item lives in the tree.
  MapDataTableModel* addMap(MapItemData* parent, const QString& name, std::optional<qint64> id) {
    auto table = std::make_unique<MapDataTableModel>();
    MapMetaData meta;
    meta.name = name;
    table->setMapMetaData(meta);
    if (id) table->setMapId(*id);
    return parent->appendChild(std::make_unique<MapItemData>(nullptr, name, QString(), std::move(table), 5))
        ->mapModel();
  }
  std::unique_ptr<MapItemData> root;
};

TEST(MapListModel, ListsTablesOwnerByOwnerInTreeOrderAndHandsBytesByMapId) {
  // Tree A is root, CAT, A1 (id 1), with A11 (no id) under A1's item and A2 (id 1) directly under
  // root; tree B holds B1 (id 7).
  auto first = std::make_shared<Tree>(QStringLiteral("A"));
  auto* category = first->root->appendChild(std::make_unique<MapItemData>(nullptr, QStringLiteral("CAT"), QString()));
  auto* a1 = first->addMap(category, QStringLiteral("A1"), 1);
  auto* a11 = first->addMap(category->children()[0].get(), QStringLiteral("A11"), std::nullopt);
  auto* a2 = first->addMap(first->root.get(), QStringLiteral("A2"), 1);
  auto second = std::make_shared<Tree>(QStringLiteral("B"));
  auto* b1 = second->addMap(second->root.get(), QStringLiteral("B1"), 7);

  MapListModel list;
  QSignalSpy changed(&list, &MapListModel::changed);
  list.add(first);
  list.add(second);
  EXPECT_EQ(changed.count(), 2);
  // Tables come container by container in add order and, within one, pre-order, so A11 under A1
  // precedes A2 under root.
  EXPECT_EQ(list.tables(), (std::vector<MapDataTableModel*>{a1, a11, a2, b1}));
  EXPECT_EQ(list.mapList().size(), 4u);
  EXPECT_EQ(list.containers().size(), 2u);

  const QByteArray bytes = map3d({1}, {2}, {3});
  // Pre-order: the first table numbered 1 takes the bytes, a table without id counts as 0.
  EXPECT_TRUE(list.setConfig(first->root.get(), 1, bytes));
  EXPECT_EQ(a1->data().rows, (QList<QList<double>>{{3}}));
  EXPECT_NE(a2->data().rows, a1->data().rows);
  EXPECT_TRUE(list.setConfig(first->root.get(), 0, bytes));
  EXPECT_EQ(a11->data().rows, (QList<QList<double>>{{3}}));
  const MapData beforeB = b1->data();
  // The search stays under the given root, so id 7 in the other tree is not found, false comes
  // back and B1 is left as it was.
  EXPECT_FALSE(list.setConfig(first->root.get(), 7, bytes));
  EXPECT_EQ(b1->data(), beforeB);
  // Unreadable bytes for a matching table propagate the table's ControllerError out of setConfig.
  EXPECT_THROW(list.setConfig(second->root.get(), 7, QByteArray::fromHex("0aff")), ControllerError);

  EXPECT_EQ(category->toString(), QStringLiteral("MapItemData(name=CAT, mapId=, tag=-1)"));
  // clear empties the list and emits changed once more, the third emission after the two adds.
  list.clear();
  EXPECT_TRUE(list.tables().empty());
  EXPECT_EQ(changed.count(), 3);
}

}  // namespace
}  // namespace oskro
