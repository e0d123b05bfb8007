/*
 * Checks the heatmap's menu and header helpers: which entries the cell, row header, column header
 * and corner menus return, and how axis labels, live-marker pixel positions and the live text line
 * are worked out. Menus are compared as lists of texts, so both order and separators count.
 */
#include <gtest/gtest.h>

#include "features/map_tuning/domain/heatmap/heatmap_menus.h"

using namespace oskro::heatmap;

namespace {
// An entry with empty text is written as "—", the mark the expected lists use for a separator.
QStringList texts(const std::vector<MenuEntry>& menu) {
  QStringList out;
  for (const auto& e : menu) out << (e.text.isEmpty() ? QStringLiteral("—") : e.text);
  return out;
}
QList<QList<double>> zeros(int r, int c) { return QList<QList<double>>(r, QList<double>(c, 0.0)); }
}  // namespace

// cellMenu can also move the selection. With nothing selected it stays empty, and a single
// selected cell gives way to the clicked one. A click outside a 2x2 range keeps all 4 cells and
// offers only interpolations. Inside a one-row range, only horizontal interpolation joins Edit and
// Clear.
TEST(HeatmapMenus, CellMenuFollowsTheSelection) {
  HeatmapGrid g(zeros(3, 3));
  EXPECT_EQ(texts(cellMenu(g, {1, 1})), (QStringList{"Edit", "—", "Clear"}));
  EXPECT_TRUE(g.selection().empty());  // nothing selected: nothing changes
  g.selectSingle(0, 0);
  EXPECT_EQ(texts(cellMenu(g, {2, 2})), (QStringList{"Edit", "—", "Clear"}));
  EXPECT_EQ(g.selection(), (std::vector<CellIndex>{{2, 2}}));
  g.selectRange({0, 0}, {1, 1});
  EXPECT_EQ(texts(cellMenu(g, {2, 2})),
            (QStringList{"Interpolate Horizontally", "Interpolate Vertically", "Interpolate Diagonally"}));
  EXPECT_EQ(g.selection().size(), 4u);
  g.selectRange({0, 0}, {0, 2});
  EXPECT_EQ(texts(cellMenu(g, {0, 0})), (QStringList{"Interpolate Horizontally", "Edit", "—", "Clear"}));
}

TEST(HeatmapMenus, HeaderAndCornerMenusPerCondition) {
  EXPECT_EQ(texts(rowHeaderMenu(false, true)), QStringList{"Interpolate"});
  EXPECT_EQ(texts(rowHeaderMenu(true, true)), (QStringList{"Insert row before", "Insert row after", "—", "Delete row", "—",
                                                           "—", "Y Axis Wizard", "Interpolate"}));
  EXPECT_EQ(texts(columnHeaderMenu(false, true)), QStringList{"Interpolate"});
  EXPECT_EQ(texts(columnHeaderMenu(true, true)), (QStringList{"Insert column before", "Insert column after", "—",
                                                              "X Axis Wizard", "Interpolate", "—", "Delete column"}));
  EXPECT_EQ(texts(columnHeaderMenu(true, false)),
            (QStringList{"Insert column before", "Insert column after", "Interpolate", "—", "Delete column"}));
  EXPECT_EQ(texts(cornerMenu(true, false)), (QStringList{"X Axis Wizard", "—", "Interpolate Horizontally",
                                                         "Interpolate Vertically", "Interpolate Diagonally"}));
  EXPECT_EQ(texts(cornerMenu(false, false)).size(), 3);
}

TEST(HeatmapMenus, HeaderTextsLiveMarkerAndLiveText) {
  // With axis values, index 2 shows "1500". Without them, the blank label gives "0", and a padded
  // label is trimmed.
  EXPECT_EQ(displayAxisLabel(2, {"a", "b", " "}, QList<double>{500, 1000, 1500}, 0), "1500");
  EXPECT_EQ(displayAxisLabel(2, {"a", "b", " "}, std::nullopt, 0), "0");
  EXPECT_EQ(displayAxisLabel(0, {" a "}, std::nullopt, 0), "a");

  // Columns 50 wide starting at x=50 put the centres at 75, 125 and 175. A live X of 15 on the
  // axis {0,10,20} lies halfway between the centres of columns 1 and 2, giving 150. Values outside
  // the axis clamp to the first or last centre.
  LiveGeometry geo{{50, 50, 50}, 50, GridTheme::zelvoGrid, 3, 2};
  const QList<double> axis{0, 10, 20};
  EXPECT_EQ(geo.liveXToPixel(15, axis), 150);
  EXPECT_EQ(geo.liveXToPixel(-5, axis), 75);
  EXPECT_EQ(geo.liveXToPixel(99, axis), 175);
  EXPECT_EQ(geo.liveXToPixel(5, std::nullopt), 75);
  EXPECT_EQ(geo.rowCenterY(1), 60);
  EXPECT_EQ(geo.liveYToPixel(5, QList<double>{0, 10}), 48);
  LiveGeometry unmeasured{{}, 50, GridTheme::zelvoNewGrid, 3, 2};
  // With no measured widths, the column centres for this theme use a width of 52.
  EXPECT_EQ(unmeasured.columnCenterX(1), 50 + 1.5 * 52);

  EXPECT_EQ(liveText(1500, 2.25, 40, 0, 2, CellText{{}, {}, false, 0}), "[X=1500 Y=2.25 Z=40]");
  EXPECT_EQ(liveText(1500, std::nullopt, 40, 0, 2, CellText{}), std::nullopt);
  // A Z of 5 with flagged values {1,2,4} lists the labels for 1 and 4, joined by " | ".
  EXPECT_EQ(liveText(1, 2, 5, 0, 0, CellText{{"A", "B", "C"}, {1, 2, 4}, true, 0}), "[X=1 Y=2 Z=A | C]");
}
