/*
 * Implements the value operations on a HeatmapGrid: stepping selected cells up or down, copying
 * and pasting tab-separated blocks, linear and bilinear interpolation, and clearing. Every write
 * goes through setAndReport. Increments and pastes collect the before and after values of the
 * cells they change and push them as one history step. Operations started by a user action commit
 * any open cell edit first, so the editor's value is in the grid before it is read or overwritten.
 * Pasting is split in two steps because the clipboard delivers its text asynchronously.
 */
#include "features/map_tuning/domain/heatmap/heatmap_operations.h"

#include <QDebug>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace oskro::heatmap {

// Ties keep the earlier entry, because only a strictly smaller distance replaces the best one; an
// empty list gives 0.
int nearestZEnumIndex(double value, const QStringList& zLabels, const QList<double>& zValues) {
  const QList<double> values = zEnumValues(zLabels, zValues);
  int best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (qsizetype i = 0; i < values.size(); ++i) {
    const double d = std::fabs(values[i] - value);
    if (d < bestDistance) {
      bestDistance = d;
      best = int(i);
    }
  }
  return best;
}

double incrementedValue(IncrementType type, double x, const StepSettings& s) {
  const bool up = type == IncrementType::increaseSmall || type == IncrementType::increaseNormal ||
                  type == IncrementType::increaseBig;
  // With enum labels, a step moves to the neighbouring enum value and stops at the ends. For
  // values 0, 1, 2 and x = 1.4, a step up goes from index 1 to index 2, and another step up stays
  // at 2.
  if (!s.zLabels.isEmpty()) {
    const QList<double> values = zEnumValues(s.zLabels, s.zValues);
    const int i = std::clamp(nearestZEnumIndex(x, s.zLabels, s.zValues) + (up ? 1 : -1), 0, int(values.size()) - 1);
    return values[i];
  }
  double step = s.step;
  if (type == IncrementType::increaseSmall || type == IncrementType::decreaseSmall) step = s.stepSmall;
  if (type == IncrementType::increaseBig || type == IncrementType::decreaseBig) step = s.stepBig;
  const double lo = s.zMin.value_or(-std::numeric_limits<double>::infinity());
  const double hi = s.zMax.value_or(std::numeric_limits<double>::infinity());
  const double v = x + (up ? step : -step);
  // Numeric steps clamp to the optional limits: a step of 10 from 95 with zMax 100 gives 100.
  return std::max(lo, std::min(hi, v));
}

int applyIncrement(HeatmapGrid& grid, IncrementType type, const StepSettings& s) {
  std::vector<CellValue> before, after;
  for (const CellIndex& c : grid.selection()) {
    const double old = grid.cell(c.row, c.column).value;
    const double next = incrementedValue(type, old, s);
    // Cells that do not change, such as one already at a limit, are left out of the history and
    // out of the count.
    if (next == old) continue;
    before.push_back({c.row, c.column, old});
    grid.setAndReport(c.row, c.column, next, type);
    after.push_back({c.row, c.column, next});
  }
  grid.pushHistory(before, after);
  return int(after.size());
}

QString copySelection(const HeatmapGrid& grid, int decimals, Clipboard& clipboard) {
  // The copied block pairs every selected row with every selected column. Cells (0,0) and (2,3)
  // copy rows 0 and 2 by columns 0 and 3, a 2×2 block that includes unselected cells.
  std::set<int> rows, columns;
  for (const CellIndex& c : grid.selection()) {
    rows.insert(c.row);
    columns.insert(c.column);
  }
  QStringList lines;
  for (int r : rows) {
    QStringList fields;
    for (int c : columns) fields << formatValue(grid.cell(r, c).value, decimals);
    lines << fields.join(u'\t');
  }
  QString text = lines.join(u'\n');
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  clipboard.setText(text);
  qDebug().noquote() << QStringLiteral("📋 Copied %1 cells to clipboard.").arg(grid.selection().size());
  return text;
}

int paste(HeatmapGrid& grid, const QString& text, double defaultValue) {
  const auto corner = beginPaste(grid);
  return corner ? finishPaste(grid, *corner, text, true, defaultValue) : 0;
}

std::optional<CellIndex> beginPaste(HeatmapGrid& grid) {
  // The edit commits and the corner is fixed before the clipboard is asked, so a later change to
  // the selection does not move the paste.
  grid.commitEdit();
  if (grid.selection().empty()) return std::nullopt;
  return grid.anchorOrTopLeft();
}

int finishPaste(HeatmapGrid& grid, CellIndex corner, const std::optional<QString>& text, bool focused,
                double defaultValue) {
  // Focus is checked when the text arrives: if the grid lost focus in the meantime, nothing is
  // pasted.
  if (!focused || !text || text->isEmpty()) return 0;
  static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
  static const QRegularExpression fieldBreak(QStringLiteral("\t|,|;"));
  QStringList lines;
  // Blank lines are dropped rather than kept as empty rows, so a blank line between two rows makes
  // the next line land one row higher.
  for (const QString& line : text->split(lineBreak))
    if (!line.trimmed().isEmpty()) lines << line;
  if (lines.isEmpty()) return 0;
  std::vector<CellValue> before, after;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const int row = corner.row + int(i);
    // Rows and fields beyond the grid's bottom or right edge are cut off.
    if (row >= grid.rows()) break;
    const QStringList fields = lines[i].split(fieldBreak);
    for (qsizetype j = 0; j < fields.size(); ++j) {
      const int column = corner.column + int(j);
      if (column >= grid.columns()) break;
      double v = defaultValue;
      if (!parseFiniteNumber(fields[j], &v)) v = defaultValue;
      const double old = grid.cell(row, column).value;
      // Fields equal to the current value are skipped so they do not enter the history.
      if (old == v) continue;
      before.push_back({row, column, old});
      after.push_back({row, column, v});
      grid.setAndReport(row, column, v, std::nullopt);
    }
  }
  if (!after.empty()) {
    const int n = int(after.size());
    grid.pushHistory(std::move(before), std::move(after));
    qDebug().noquote() << QStringLiteral("📥 Paste recorded %1 cells to undo stack").arg(n);
    return n;
  }
  qDebug().noquote() << QStringLiteral("📥 Paste had no changes");
  return 0;
}

void interpolateRow(HeatmapGrid& grid, int row, int a, int b) {
  if (!(a < b)) return;
  const double va = grid.cell(row, a).value, vb = grid.cell(row, b).value;
  // Inner cells take evenly spaced values between the two ends, which stay as they are: a = 0, b =
  // 4 with values 10 and 30 gives 15, 20, 25.
  for (int i = a + 1; i < b; ++i)
    grid.setAndReport(row, i, double(i - a) / double(b - a) * (vb - va) + va, std::nullopt);
}

void interpolateColumn(HeatmapGrid& grid, int column, int a, int b) {
  if (!(a < b)) return;
  const double va = grid.cell(a, column).value, vb = grid.cell(b, column).value;
  for (int i = a + 1; i < b; ++i)
    grid.setAndReport(i, column, double(i - a) / double(b - a) * (vb - va) + va, std::nullopt);
}

void interpolateHorizontal(HeatmapGrid& grid, std::optional<int> row) {
  grid.commitEdit();
  if (row) {
    if (grid.columns() >= 2) interpolateRow(grid, *row, 0, grid.columns() - 1);
    return;
  }
  std::map<int, std::set<int>> byRow;
  for (const CellIndex& c : grid.selection()) byRow[c.row].insert(c.column);
  // Each selected row is filled between its leftmost and rightmost selected columns, including
  // unselected cells between them; rows with only one selected cell are left alone.
  for (const auto& [r, columns] : byRow)
    if (columns.size() >= 2) interpolateRow(grid, r, *columns.begin(), *columns.rbegin());
}

void interpolateVertical(HeatmapGrid& grid, std::optional<int> column) {
  grid.commitEdit();
  if (column) {
    if (grid.rows() >= 2) interpolateColumn(grid, *column, 0, grid.rows() - 1);
    return;
  }
  std::map<int, std::set<int>> byColumn;
  for (const CellIndex& c : grid.selection()) byColumn[c.column].insert(c.row);
  for (const auto& [c, rows] : byColumn)
    if (rows.size() >= 2) interpolateColumn(grid, c, *rows.begin(), *rows.rbegin());
}

void interpolateDiagonal(HeatmapGrid& grid) {
  grid.commitEdit();
  if (grid.selection().empty()) return;
  int r0 = std::numeric_limits<int>::max(), r1 = -1, c0 = std::numeric_limits<int>::max(), c1 = -1;
  for (const CellIndex& c : grid.selection()) {
    r0 = std::min(r0, c.row);
    r1 = std::max(r1, c.row);
    c0 = std::min(c0, c.column);
    c1 = std::max(c1, c.column);
  }
  // The bounding box needs at least two rows and two columns.
  if (!(r0 < r1 && c0 < c1)) return;
  const double tl = grid.cell(r0, c0).value, tr = grid.cell(r0, c1).value;
  const double bl = grid.cell(r1, c0).value, br = grid.cell(r1, c1).value;
  for (int i = r0; i <= r1; ++i) {
    for (int j = c0; j <= c1; ++j) {
      const double tx = double(j - c0) / double(c1 - c0), ty = double(i - r0) / double(r1 - r0);
      const double top = (tr - tl) * tx + tl;
      const double bottom = tx * (br - bl) + bl;
      // Bilinear: interpolates along the top and bottom edges, then between them. Corners 0, 10,
      // 20, 30 give 15 at the centre, and the corner cells are rewritten with their own values.
      grid.setAndReport(i, j, top + ty * (bottom - top), std::nullopt);
    }
  }
}

void clearCells(HeatmapGrid& grid, CellIndex at, double defaultValue) {
  std::vector<CellIndex> targets = grid.selection();
  if (targets.empty()) targets = {at};
  for (const CellIndex& c : targets)
    if (c.row < grid.rows() && c.column < grid.columns()) grid.setAndReport(c.row, c.column, defaultValue, std::nullopt);
  grid.commitEdit();
}

}  // namespace oskro::heatmap
