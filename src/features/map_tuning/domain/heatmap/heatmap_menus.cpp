/*
 * Builds the context menus for cells, row headers, column headers and the corner as ordered lists
 * of actions and texts. It also picks the text shown in an axis header and places the live-value
 * marker over the table. The cell menu depends on how many rows and columns the selection spans;
 * the header and corner menus depend only on flags. LiveGeometry turns a live axis value into a
 * pixel position by interpolating between the centres of the cells whose axis values bracket it,
 * and liveText formats the matching label.
 */
#include "features/map_tuning/domain/heatmap/heatmap_menus.h"

#include <algorithm>
#include <set>

namespace oskro::heatmap {

using A = MenuEntry::Action;

namespace {
// Each item carries its action and its Latin-1 text; a default-built entry is a separator.
MenuEntry item(A action, const char* text) { return {action, QString::fromLatin1(text)}; }
MenuEntry separator() { return {}; }
}  // namespace

std::vector<MenuEntry> cellMenu(HeatmapGrid& grid, CellIndex clicked) {
  std::set<int> rows, columns;
  for (const CellIndex& c : grid.selection()) {
    rows.insert(c.row);
    columns.insert(c.column);
  }
  // The spans are counted before the selection may be replaced, so they describe the selection the
  // user right-clicked.
  const std::size_t r = rows.size(), c = columns.size();
  if (grid.selection().size() == 1) grid.selectSingle(clicked.row, clicked.column);
  std::vector<MenuEntry> menu;
  if (c > 1) menu.push_back(item(A::interpolateHorizontally, "Interpolate Horizontally"));
  if (r > 1) menu.push_back(item(A::interpolateVertically, "Interpolate Vertically"));
  if (c > 1 && r > 1) menu.push_back(item(A::interpolateDiagonally, "Interpolate Diagonally"));
  // Edit and Clear appear unless the selection spans at least two rows and two columns. A 1×5
  // strip gets Interpolate Horizontally plus Edit and Clear; a 3×3 block gets only the three
  // interpolations.
  if (c < 2 || r < 2) {
    menu.push_back(item(A::edit, "Edit"));
    menu.push_back(separator());
    menu.push_back(item(A::clear, "Clear"));
  }
  return menu;
}

std::vector<MenuEntry> rowHeaderMenu(bool adjustableSize, bool yWizard) {
  std::vector<MenuEntry> menu;
  if (adjustableSize) {
    menu.push_back(item(A::insertRowBefore, "Insert row before"));
    menu.push_back(item(A::insertRowAfter, "Insert row after"));
    menu.push_back(separator());
    menu.push_back(item(A::deleteRow, "Delete row"));
    menu.push_back(separator());
    if (yWizard) {
      menu.push_back(separator());
      menu.push_back(item(A::yAxisWizard, "Y Axis Wizard"));
    }
  }
  menu.push_back(item(A::interpolate, "Interpolate"));
  return menu;
}

std::vector<MenuEntry> columnHeaderMenu(bool adjustableSize, bool xWizard) {
  std::vector<MenuEntry> menu;
  if (adjustableSize) {
    menu.push_back(item(A::insertColumnBefore, "Insert column before"));
    menu.push_back(item(A::insertColumnAfter, "Insert column after"));
    if (xWizard) {
      menu.push_back(separator());
      menu.push_back(item(A::xAxisWizard, "X Axis Wizard"));
    }
  }
  menu.push_back(item(A::interpolate, "Interpolate"));
  if (adjustableSize) {
    menu.push_back(separator());
    menu.push_back(item(A::deleteColumn, "Delete column"));
  }
  return menu;
}

std::vector<MenuEntry> cornerMenu(bool xWizard, bool yWizard) {
  std::vector<MenuEntry> menu;
  if (xWizard) menu.push_back(item(A::xAxisWizard, "X Axis Wizard"));
  if (yWizard) menu.push_back(item(A::yAxisWizard, "Y Axis Wizard"));
  if (xWizard || yWizard) menu.push_back(separator());
  menu.push_back(item(A::interpolateHorizontally, "Interpolate Horizontally"));
  menu.push_back(item(A::interpolateVertically, "Interpolate Vertically"));
  menu.push_back(item(A::interpolateDiagonally, "Interpolate Diagonally"));
  return menu;
}

QString displayAxisLabel(int index, const QStringList& labels, const std::optional<QList<double>>& axisValues,
                         int decimals) {
  // A label that is blank after trimming falls through to the axis value; a missing axis or an
  // index out of range gives "0".
  if (index >= 0 && index < labels.size() && !labels[index].trimmed().isEmpty()) return labels[index].trimmed();
  if (!axisValues || index < 0 || index >= axisValues->size()) return QStringLiteral("0");
  return formatValue((*axisValues)[index], decimals);
}

double LiveGeometry::columnSumBefore(int n) const {
  // Sums the first n measured widths; an n beyond the measured columns sums only the widths that
  // exist.
  if (columnWidths.empty() || n < 1) return 0;
  double sum = 0;
  for (int i = 0; i < n && std::size_t(i) < columnWidths.size(); ++i) sum += columnWidths[std::size_t(i)];
  return sum;
}

double LiveGeometry::columnCenterX(int i) const {
  // Without measured widths, or outside them, columns are taken to have the uniform theme width:
  // with a header of 50 and a width of 60, column 2 centres at 50 + 2.5 × 60 = 200.
  if (columnWidths.empty() || i < 0 || std::size_t(i) >= columnWidths.size())
    return rowHeaderWidth + (i + 0.5) * cellWidth(theme);
  return rowHeaderWidth + columnSumBefore(i) + columnWidths[std::size_t(i)] / 2;
}

double LiveGeometry::rowCenterY(int i) const {
  // The first band of height h is the column header, so row i centres at h + i·h + h/2; with h =
  // 20, row 2 sits at 70.
  const double h = cellHeight(theme);
  return h + i * h + h / 2;
}

namespace {
template <typename Center>
double interpolatePosition(double v, const std::optional<QList<double>>& axis, int count, Center center) {
  // Values at or beyond the axis ends pin to the first or last cell; an axis with fewer than two
  // values pins to the first cell.
  if (!axis || axis->size() < 2 || count < 1) return center(0);
  const QList<double>& a = *axis;
  if (v <= a.first()) return center(0);
  if (v >= a.last()) return center(count - 1);
  qsizetype i = 0;
  while (i + 1 < a.size() && v > a[i + 1]) ++i;
  const qsizetype j = i + 1;
  if (j >= a.size()) return center(count - 1);
  // Two equal neighbouring axis values give t = 0 instead of a division by zero.
  const double t = a[j] == a[i] ? 0.0 : std::clamp((v - a[i]) / (a[j] - a[i]), 0.0, 1.0);
  return center(int(i)) + (center(int(j)) - center(int(i))) * t;
}
}  // namespace

double LiveGeometry::liveXToPixel(double x, const std::optional<QList<double>>& axis) const {
  // The axis index is used as the column index, so the axis is expected to hold one value per
  // column.
  return interpolatePosition(x, axis, columns, [this](int i) { return columnCenterX(i); });
}

double LiveGeometry::liveYToPixel(double y, const std::optional<QList<double>>& axis) const {
  return interpolatePosition(y, axis, rows, [this](int i) { return rowCenterY(i); });
}

std::optional<QString> liveText(std::optional<double> x, std::optional<double> y, std::optional<double> z,
                                int xDecimals, int yDecimals, const CellText& zText) {
  // Any missing value hides the whole label; z goes through the caller's cell text so that it
  // reads the same way the cells do.
  if (!x || !y || !z) return std::nullopt;
  return QStringLiteral("[X=") + formatValue(*x, xDecimals) + QStringLiteral(" Y=") + formatValue(*y, yDecimals) +
         QStringLiteral(" Z=") + zText(*z) + QStringLiteral("]");
}

}  // namespace oskro::heatmap
