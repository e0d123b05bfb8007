/*
 * Checks the pure editing helpers behind the expert segment editors: map grids decoded from and
 * stored back into a serialized Map3D, estimation theta and P grids, and removal or clearing of
 * items in a ConfigData. Each test decodes, changes the plain matrices or labels, stores them
 * back, then reads the message again to see exactly what was written.
 */
#include "features/expert_mode/domain/segment_edits.h"

#include <gtest/gtest.h>

namespace oskro {
namespace {

// Builds a Map whose config field holds a serialized Map3D; the values need not fill the x by y
// grid.
config::Map mapWith(std::vector<int> x, std::vector<int> y, std::vector<int> values) {
  config::Map3D grid;
  for (int v : x) grid.add_x(v);
  for (int v : y) grid.add_y(v);
  for (int v : values) grid.add_values(v);
  config::Map m;
  m.set_id(4);
  m.set_config(grid.SerializeAsString());
  return m;
}

TEST(MapGridEdits, LabelsAreStoredAsParsedIntegersAndCellsRoundHalfAwayFromZero) {
  // There are three x and three y labels but seven values, so decoding pads the last row with
  // zeros to a 3 by 3 grid, and storing writes all nine cells back.
  config::Map map = mapWith({10, 20, 30}, {1, 2, 3}, {1, 2, 3, 4, 5, 6, 7});
  MapGrid grid = decodeMapGrid(map.config());
  ASSERT_FALSE(grid.error);
  EXPECT_EQ(grid.rows, (Matrix{{1, 2, 3}, {4, 5, 6}, {7, 0, 0}}));
  grid.rows[0][0] = 2.5;
  grid.rows[0][1] = -2.5;
  grid.rows[2][2] = 1e12;  // beyond 32 bits: held at the largest value
  // A label is trimmed and parsed, so " 25 " becomes 25; one that does not parse, such as "abc",
  // is stored as 0.
  grid.xLabels[1] = QStringLiteral(" 25 ");
  grid.yLabels[2] = QStringLiteral("abc");
  storeMapGrid(map, grid.xLabels, grid.yLabels, grid.rows);
  config::Map3D stored;
  ASSERT_TRUE(stored.ParseFromString(map.config()));
  EXPECT_EQ(std::vector<int>(stored.x().begin(), stored.x().end()), (std::vector<int>{10, 25, 30}));
  EXPECT_EQ(std::vector<int>(stored.y().begin(), stored.y().end()), (std::vector<int>{1, 2, 0}));
  // 2.5 and -2.5 round away from zero to 3 and -3; the two padding cells come back as 0 and the
  // clamped 2147483647.
  EXPECT_EQ(std::vector<int>(stored.values().begin(), stored.values().end()),
            (std::vector<int>{3, -3, 3, 4, 5, 6, 7, 0, 2147483647}));
}

TEST(MapGridEdits, EmptyAndUndecodableConfigs) {
  const MapGrid empty = decodeMapGrid({});
  EXPECT_FALSE(empty.error);
  EXPECT_TRUE(empty.xLabels.isEmpty());
  // No config at all decodes without error to a single zero cell, not an empty matrix.
  EXPECT_EQ(empty.rows, (Matrix{{0}}));
  const MapGrid column = decodeMapGrid(mapWith({}, {1, 2}, {5, 6}).config());
  EXPECT_EQ(column.rows, (Matrix{{5}, {6}})) << "no x values: one column";
  // Bytes that do not parse as Map3D leave an error text instead of a grid.
  const MapGrid broken = decodeMapGrid("\x0a\x05");
  ASSERT_TRUE(broken.error);
  EXPECT_EQ(*broken.error, "Protocol message could not be parsed as Map3D.");
}

TEST(EstimationEdits, GridsAndWriteBack) {
  config::Estimations e;
  e.set_size(0);
  for (double v : {1.0, 2.0, 3.0}) e.add_thetavalues(v);
  EXPECT_EQ(estimationThetaGrid(e), (Matrix{{1}, {2}, {3}})) << "size 0: one column";
  EXPECT_TRUE(estimationPGrid(e).isEmpty());
  EXPECT_EQ(countingLabels(0), QStringList{"1"});
  e.set_size(2);
  Matrix theta = estimationThetaGrid(e);
  // With size 2, the three thetas fill rows of two and the last row is padded with 0; setting that
  // padding cell to 4.5 makes the write-back hold four values.
  EXPECT_EQ(theta, (Matrix{{1, 2}, {3, 0}}));
  theta[1][1] = 4.5;
  // The P matrix given here has one cell, so one pvalue is stored; the size field is left as it
  // was.
  storeEstimationGrids(e, Matrix{{0.5}}, theta);
  EXPECT_EQ(std::vector<double>(e.thetavalues().begin(), e.thetavalues().end()), (std::vector<double>{1, 2, 3, 4.5}));
  EXPECT_EQ(e.pvalues_size(), 1);
  EXPECT_EQ(e.size(), 2) << "the size is never changed";
}

TEST(SegmentItemEdits, DeletingPrefersTheEqualItemAndClearingKeepsTheHeader) {
  config::ConfigData c;
  c.set_version(3);
  c.set_zozno("ZOZ9");
  auto* a = c.add_inputs();
  a->set_id(5);
  a->set_alias("first");
  auto* b = c.add_inputs();
  b->set_id(5);
  b->set_alias("second");
  // This is a copy of the second of two inputs that share id 5, so equality, not the id, decides
  // which one goes.
  const config::Input clicked = c.inputs(1);
  removeDecodedItem(*c.mutable_inputs(), clicked, [&](const config::Input& x) { return x.id() == clicked.id(); });
  ASSERT_EQ(c.inputs_size(), 1);
  EXPECT_EQ(c.inputs(0).alias(), "first");
  // After the change no stored item equals the one given, so removal falls back to the predicate
  // and drops every input with that id.
  config::Input stale = clicked;
  stale.set_alias("changed since");
  removeDecodedItem(*c.mutable_inputs(), stale, [&](const config::Input& x) { return x.id() == stale.id(); });
  EXPECT_EQ(c.inputs_size(), 0) << "no equal item: every item with the id";
  c.add_maps()->set_id(1);
  c.add_canbus()->set_canbusid(1);
  c.add_canbusrouter();
  c.add_drivers();
  c.add_estimationdata();
  c.add_outputs();
  c.mutable_units();
  // Every item list is emptied while version, zozno and units stay.
  clearConfigData(c);
  EXPECT_EQ(c.maps_size() + c.canbus_size() + c.canbusrouter_size() + c.drivers_size() + c.estimationdata_size() + c.outputs_size(), 0);
  EXPECT_EQ(c.version(), 3u);
  EXPECT_EQ(c.zozno(), "ZOZ9");
  EXPECT_TRUE(c.has_units());
}

}  // namespace
}  // namespace oskro
