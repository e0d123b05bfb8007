#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "features/map_tuning/domain/heatmap/heatmap_grid.h"

namespace oskro::heatmap {

// One entry of a context menu: an item, or a separator (empty text).
struct MenuEntry {
  enum class Action {
    separator, interpolateHorizontally, interpolateVertically, interpolateDiagonally, edit, clear,
    insertRowBefore, insertRowAfter, deleteRow, yAxisWizard, interpolate, insertColumnBefore, insertColumnAfter,
    xAxisWizard, deleteColumn
  };
  Action action = Action::separator;
  QString text;
  bool operator==(const MenuEntry&) const = default;
};

// The cell menu for the selection as it stands; a selection of exactly one cell moves to the
// clicked cell first (done here on the grid).
std::vector<MenuEntry> cellMenu(HeatmapGrid& grid, CellIndex clicked);
std::vector<MenuEntry> rowHeaderMenu(bool adjustableSize, bool yWizard);
std::vector<MenuEntry> columnHeaderMenu(bool adjustableSize, bool xWizard);
std::vector<MenuEntry> cornerMenu(bool xWizard, bool yWizard);

// The header text of an axis position: its label unless blank, else its axis value, else "0".
QString displayAxisLabel(int index, const QStringList& labels, const std::optional<QList<double>>& axisValues,
                         int decimals);

// Where the live marker stands, in the coordinates of the table's box.
struct LiveGeometry {
  std::vector<double> columnWidths;  // measured, may be empty
  double rowHeaderWidth = 50;
  GridTheme theme = GridTheme::zelvoGrid;
  int columns = 0;
  int rows = 0;

  double columnSumBefore(int n) const;
  double columnCenterX(int index) const;
  double rowCenterY(int index) const;
  double liveXToPixel(double x, const std::optional<QList<double>>& axis) const;
  double liveYToPixel(double y, const std::optional<QList<double>>& axis) const;
};

// "[X=1500 Y=2.25 Z=40]" when all three live values are present.
std::optional<QString> liveText(std::optional<double> x, std::optional<double> y, std::optional<double> z,
                                int xDecimals, int yDecimals, const CellText& zText);

}  // namespace oskro::heatmap
