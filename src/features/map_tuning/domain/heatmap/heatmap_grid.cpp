/*
 * Keeps the state of a heat map table without widgets: a row-major grid of cell states, the
 * selection with its header highlights, an in-place edit, an undo and redo history, and the key
 * handling. Cell values, selection flags, edit flags and header highlights change through
 * setValue, setSelected, setEditing and the header flag setters, which note each changed cell or
 * header once in mark vectors so that takeChanges can hand the owner a list without duplicates to
 * repaint. After build, the whole grid counts as changed instead. User edits reach the owner
 * through report and enter the history as one step each, while update merges the owner's values
 * back without reporting them. Hit tests map table coordinates to cells and headers over the
 * measured column widths, using the theme's cell width for columns that were not measured.
 */
#include "features/map_tuning/domain/heatmap/heatmap_grid.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace oskro::heatmap {

// Options are moved in before build because build reads the label counts from options_. Missing
// cells of short rows start at 0.
HeatmapGrid::HeatmapGrid(QList<QList<double>> gridValues, Options options) : options_(std::move(options)) {
  build(gridValues, 0);
}

void HeatmapGrid::build(const QList<QList<double>>& values, double defaultValue) {
  // The first row fixes the column count: a longer later row is cut to it, and a shorter one is
  // padded with defaultValue. Example: rows {1,2,3} and {4} give a 2×3 grid whose second row reads
  // {4, d, d}.
  columns_ = values.isEmpty() ? 0 : int(values.first().size());
  cells_.assign(std::size_t(values.size()), {});
  for (qsizetype r = 0; r < values.size(); ++r) {
    auto& row = cells_[std::size_t(r)];
    row.resize(std::size_t(columns_));
    for (int c = 0; c < columns_; ++c) {
      const double v = c < values[r].size() ? values[r][c] : defaultValue;
      // Value and initial value start equal, so cellChanged is false for every cell right after a
      // build.
      row[std::size_t(c)] = CellState{v, false, false, v};
    }
  }
  // Header flags, user-change marks and pending-change marks are all sized to the new shape.
  // Setting allChanged_ makes the next takeChanges report a full repaint instead of single cells.
  selectedRows_.assign(std::size_t(rows()), false);
  selectedColumns_.assign(std::size_t(columns_), false);
  xLabelCount_ = int(options_.xLabels.size());
  yLabelCount_ = int(options_.yLabels.size());
  // The owner's rows are kept so that update can recognise an untouched row with isSharedWith.
  ownerValues_ = values;
  ownerDefault_ = defaultValue;
  userChanged_.clear();
  userChangedMark_.assign(std::size_t(rows()) * std::size_t(columns_), false);
  allChanged_ = true;
  changedCells_.clear();
  changedMark_.assign(std::size_t(rows()) * std::size_t(columns_), false);
  changedRows_.clear();
  changedRowMark_.assign(std::size_t(rows()), false);
  changedColumns_.clear();
  changedColumnMark_.assign(std::size_t(columns_), false);
}

// --- changes ---------------------------------------------------------------------------------

void HeatmapGrid::markCell(int row, int column) {
  // While a full repaint is pending, single cells need no noting. The mark vector is row-major: in
  // a 4-column grid cell (2,1) is index 9, and a second change to it before takeChanges adds
  // nothing.
  if (allChanged_) return;
  const std::size_t i = std::size_t(row) * std::size_t(columns_) + std::size_t(column);
  if (changedMark_[i]) return;
  changedMark_[i] = true;
  changedCells_.push_back({row, column});
}

void HeatmapGrid::setValue(int row, int column, double value) {
  double& v = cells_[std::size_t(row)][std::size_t(column)].value;
  // Bitwise, so that a value that is not a number counts as unchanged when it stays so.
  if (std::memcmp(&v, &value, sizeof v) == 0) return;
  v = value;
  markCell(row, column);
  // Writes made by update are noted for repaint but not recorded as user changes.
  if (updating_) return;
  const std::size_t i = std::size_t(row) * std::size_t(columns_) + std::size_t(column);
  // Each user-changed cell is recorded once, so that the next update can set it back from the
  // owner's values even in rows the owner passed unchanged.
  if (!userChangedMark_[i]) {
    userChangedMark_[i] = true;
    userChanged_.push_back({row, column});
  }
}

void HeatmapGrid::setEditing(CellIndex c, bool on) {
  bool& flag = cells_[std::size_t(c.row)][std::size_t(c.column)].editing;
  // Only a real change is noted, so repeated calls leave the pending list alone.
  if (flag == on) return;
  flag = on;
  markCell(c.row, c.column);
}

namespace {
// Sets one header highlight when it changes and notes it once.
void setHeaderFlag(std::vector<bool>& flags, std::vector<bool>& noted, std::vector<int>& changed, bool allChanged, int i,
                   bool on) {
  if (flags[std::size_t(i)] == on) return;
  flags[std::size_t(i)] = on;
  // The flag itself is always updated; only the noting is skipped while a full repaint is pending
  // or the header was already noted.
  if (allChanged || noted[std::size_t(i)]) return;
  noted[std::size_t(i)] = true;
  changed.push_back(i);
}
}  // namespace

void HeatmapGrid::setRowFlag(int row, bool on) {
  setHeaderFlag(selectedRows_, changedRowMark_, changedRows_, allChanged_, row, on);
}

void HeatmapGrid::setColumnFlag(int column, bool on) {
  setHeaderFlag(selectedColumns_, changedColumnMark_, changedColumns_, allChanged_, column, on);
}

GridChanges HeatmapGrid::takeChanges() {
  GridChanges out;
  // std::exchange reads the full-repaint flag and resets it in one step.
  out.all = std::exchange(allChanged_, false);
  // Swapping hands the pending lists over and leaves the members empty for the next round.
  out.cells.swap(changedCells_);
  out.rows.swap(changedRows_);
  out.columns.swap(changedColumns_);
  // The marks of the handed-over entries are cleared so they can be noted again. Marks are set
  // only while allChanged_ is false, so clearing these entries resets every mark.
  for (const CellIndex& c : out.cells) changedMark_[std::size_t(c.row) * std::size_t(columns_) + std::size_t(c.column)] = false;
  for (int r : out.rows) changedRowMark_[std::size_t(r)] = false;
  for (int c : out.columns) changedColumnMark_[std::size_t(c)] = false;
  // A full repaint covers every cell and header, so the single entries are dropped, after their
  // marks were cleared above.
  if (out.all) {
    out.cells.clear();
    out.rows.clear();
    out.columns.clear();
  }
  return out;
}

QString HeatmapGrid::cellText(int row, int column) const {
  // A CellText is built from the current labels, values, flags setting and decimals on each call,
  // so new options take effect at once.
  return CellText{options_.zLabels, options_.zValues, options_.flags, options_.decimals}(cell(row, column).value);
}

bool HeatmapGrid::cellChanged(int row, int column) const {
  const CellState& s = cell(row, column);
  // Compares against the value from the last build; what counts as changed is decided by
  // CellText::changed.
  return CellText{options_.zLabels, options_.zValues, options_.flags, options_.decimals}.changed(s.value, s.initialValue);
}

void HeatmapGrid::update(QList<QList<double>> values, Options options, double defaultValue) {
  options_ = std::move(options);
  const int newColumns = values.isEmpty() ? 0 : int(values.first().size());
  // A change in the number of axis labels counts as a new shape and rebuilds the grid too.
  const bool shapeChanged = int(values.size()) != rows() || newColumns != columns_ ||
                            int(options_.xLabels.size()) != xLabelCount_ ||
                            int(options_.yLabels.size()) != yLabelCount_;
  if (shapeChanged) {
    // A rebuild drops the selection, anchor, header ranges and any open edit without commitEdit,
    // so nothing is reported or recorded. The undo and redo stacks stay; applyBack skips their
    // cells that fall outside the new shape.
    build(values, defaultValue);
    selection_.clear();
    selected_.clear();
    hasCellSelection_ = false;
    rowHeaderRange_.reset();
    columnHeaderRange_.reset();
    anchor_.reset();
    editingCell_.reset();
    editorText_.clear();
    editOriginal_.reset();
    preservedSelection_.reset();
    return;
  }
  // Pads short rows with defaultValue, as build does.
  const auto valueAt = [&](int r, int c) { return c < values[r].size() ? values[r][c] : defaultValue; };
  // Keeps setValue from recording the owner's writes as user changes while it still notes them for
  // repaint.
  updating_ = true;
  // Compared bitwise so that a NaN default counts as the same default. A new default forces every
  // row to be read, since padded cells may change.
  const bool sameDefault = std::memcmp(&defaultValue, &ownerDefault_, sizeof defaultValue) == 0;
  std::vector<bool> rowRead(std::size_t(rows()), false);
  for (int r = 0; r < rows(); ++r) {
    // A row the owner did not touch is the very row passed last time: its cells hold its values
    // unless the user changed them since.
    if (sameDefault && values[r].isSharedWith(ownerValues_[r])) continue;
    rowRead[std::size_t(r)] = true;
    // setValue skips equal values bitwise, so a replaced row holding the same numbers notes no
    // cells.
    for (int c = 0; c < columns_; ++c) setValue(r, c, valueAt(r, c));
  }
  // Cells the user changed in rows that were not read are set back from the owner's values. An
  // owner that took the edit passes it back; one that ignored it makes the old value show again.
  // Example: the user sets (1,2) to 5 and the owner passes row 1 unchanged, so (1,2) returns to
  // the owner's value.
  for (const CellIndex& c : userChanged_) {
    userChangedMark_[std::size_t(c.row) * std::size_t(columns_) + std::size_t(c.column)] = false;
    if (!rowRead[std::size_t(c.row)]) setValue(c.row, c.column, valueAt(c.row, c.column));
  }
  userChanged_.clear();
  updating_ = false;
  // The new rows are kept for the next comparison.
  ownerValues_ = std::move(values);
  ownerDefault_ = defaultValue;
}

// --- selection -------------------------------------------------------------------------------

void HeatmapGrid::setSelected(CellIndex c, bool on) {
  bool& flag = cells_[std::size_t(c.row)][std::size_t(c.column)].selected;
  if (flag != on) {
    flag = on;
    markCell(c.row, c.column);
  }
  // Turning a cell on appends it to selection_ once, in the order of selection, while selected_
  // holds the same cells sorted for lookup. Turning one off removes it from neither, which is why
  // clearSelection empties both itself.
  if (on) {
    if (selected_.insert(c).second) selection_.push_back(c);
    hasCellSelection_ = true;
  }
}

// Returns false only for a grid without rows or columns; otherwise it selects the top-left cell
// when nothing is selected.
bool HeatmapGrid::ensureSelection() {
  if (!selection_.empty()) return true;
  if (rows() < 1 || columns_ < 1) return false;
  selectSingle(0, 0);
  return true;
}

void HeatmapGrid::selectSingle(int row, int column) {
  // An open edit is committed first, so the typed value lands on the old selection before it is
  // replaced.
  commitEdit();
  // Headers are synced once at the end rather than twice.
  clearSelection(false);
  setSelected({row, column}, true);
  anchor_ = CellIndex{row, column};
  syncSelectedHeaders();
}

void HeatmapGrid::selectRange(CellIndex a, CellIndex b) {
  clearSelection(false);
  const int r0 = std::min(a.row, b.row), r1 = std::max(a.row, b.row);
  const int c0 = std::min(a.column, b.column), c1 = std::max(a.column, b.column);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) setSelected({r, c}, true);
  // The anchor is the top-left of the rectangle whichever corners were passed: a=(3,1), b=(1,4)
  // selects rows 1 to 3 and columns 1 to 4, with anchor (1,1).
  anchor_ = CellIndex{r0, c0};
  syncSelectedHeaders();
}

void HeatmapGrid::selectAll() {
  clearSelection(false);
  for (int r = 0; r < rows(); ++r)
    for (int c = 0; c < columns_; ++c) setSelected({r, c}, true);
  anchor_ = CellIndex{0, 0};
  syncSelectedHeaders();
}

void HeatmapGrid::clearSelection(bool syncHeaders) {
  if (hasCellSelection_) {
    // Entries beyond the current shape are skipped.
    for (const CellIndex& c : selection_)
      if (c.row < rows() && c.column < columns_) setSelected(c, false);
  }
  hasCellSelection_ = false;
  rowHeaderRange_.reset();
  columnHeaderRange_.reset();
  selection_.clear();
  selected_.clear();
  if (syncHeaders) syncSelectedHeaders();
}

void HeatmapGrid::syncSelectedHeaders() {
  // From here the headers mirror the cells: a row or column header is lit when any selected cell
  // lies in it.
  headersFollowCells_ = true;
  std::vector<bool> rowsOn(selectedRows_.size(), false), columnsOn(selectedColumns_.size(), false);
  for (const CellIndex& c : selection_) {
    rowsOn[std::size_t(c.row)] = true;
    columnsOn[std::size_t(c.column)] = true;
  }
  // Only the flags that change are set.
  for (int r = 0; r < rows(); ++r) setRowFlag(r, rowsOn[std::size_t(r)]);
  for (int c = 0; c < columns_; ++c) setColumnFlag(c, columnsOn[std::size_t(c)]);
}

void HeatmapGrid::moveSelection(int row, int column, bool backward) {
  if (rows() < 1 || columns_ < 1) return;
  // Tab order wraps row by row: forward from the last column goes to column 0 of the next row, and
  // from the last cell to (0,0); backward mirrors this. Example: in a 3×4 grid, (2,3) forward
  // gives (0,0).
  if (!backward) {
    if (++column >= columns_) {
      column = 0;
      if (++row >= rows()) row = 0;
    }
  } else if (--column < 0) {
    column = columns_ - 1;
    if (--row < 0) row = rows() - 1;
  }
  selectSingle(row, column);
}

CellIndex HeatmapGrid::anchorOrTopLeft() const {
  // The anchor is used only while it is still selected. Otherwise this gives the smallest selected
  // cell by row, then column, or (0,0) when nothing is selected.
  if (anchor_ && selected_.count(*anchor_)) return *anchor_;
  return selected_.empty() ? CellIndex{} : *selected_.begin();  // ordered by row, then column
}

void HeatmapGrid::selectRowHeaderRange(int end, std::optional<int> anchor) {
  // Header selection is ignored while an axis label is being edited.
  if (axisLabelEditing_) return;
  const int a = anchor.value_or(end);
  const std::pair<int, int> range{std::min(a, end), std::max(a, end)};
  // Repeating the same range does nothing, so no edit is committed and no cell is noted again.
  if (rowHeaderRange_ == range) return;
  commitEdit();
  clearSelection(false);
  hasCellSelection_ = true;
  for (int r = range.first; r <= range.second; ++r)
    for (int c = 0; c < columns_; ++c) setSelected({r, c}, true);
  rowHeaderRange_ = range;
  anchor_ = CellIndex{range.first, 0};
  // Lights exactly the chosen row headers and no column header, and marks the headers as no longer
  // following the cells.
  setRowRange(range.first, range.second);
}

void HeatmapGrid::selectColumnHeaderRange(int end, std::optional<int> anchor) {
  if (axisLabelEditing_) return;
  const int a = anchor.value_or(end);
  const std::pair<int, int> range{std::min(a, end), std::max(a, end)};
  if (columnHeaderRange_ == range) return;
  commitEdit();
  clearSelection(false);
  hasCellSelection_ = true;
  for (int r = 0; r < rows(); ++r)
    for (int c = range.first; c <= range.second; ++c) setSelected({r, c}, true);
  columnHeaderRange_ = range;
  anchor_ = CellIndex{0, range.first};
  // Lights exactly the chosen column headers and no row header, and marks the headers as no longer
  // following the cells.
  setColumnRange(range.first, range.second);
}

void HeatmapGrid::setRowRange(int a, int b) {
  for (int c = 0; c < columns_; ++c) setColumnFlag(c, false);
  // The order of a and b does not matter.
  for (int r = 0; r < rows(); ++r) setRowFlag(r, r >= std::min(a, b) && r <= std::max(a, b));
  headersFollowCells_ = false;
}

void HeatmapGrid::setColumnRange(int a, int b) {
  for (int r = 0; r < rows(); ++r) setRowFlag(r, false);
  for (int c = 0; c < columns_; ++c) setColumnFlag(c, c >= std::min(a, b) && c <= std::max(a, b));
  headersFollowCells_ = false;
}

// --- hit tests -------------------------------------------------------------------------------

namespace {
// Walks the columns left to right, summing widths; a column without a measured width uses
// fallback. Left edges are inclusive and right edges exclusive: with widths {40,60}, x=40 gives
// column 1 and x=100 gives none.
std::optional<int> columnAt(const std::vector<double>& widths, int columns, double fallback, double x) {
  double left = 0;
  for (int c = 0; c < columns; ++c) {
    const double w = std::size_t(c) < widths.size() ? widths[std::size_t(c)] : fallback;
    if (x >= left && x < left + w) return c;
    left += w;
  }
  return std::nullopt;
}
}  // namespace

std::optional<CellIndex> HeatmapGrid::hitTestCell(double x, double y) const {
  const double h = cellHeight(theme_);
  // Coordinates are shifted past the row header width and one cell height for the header row. All
  // rows share the theme's cell height: with h=20, y=65 gives dy=45 and row 2.
  const double dx = x - rowHeaderWidth_, dy = y - h;
  if (dx < 0 || dy < 0) return std::nullopt;
  const auto column = columnAt(columnWidths_, columns_, cellWidth(theme_), dx);
  const int row = int(std::floor(dy / h));
  if (!column || row >= rows()) return std::nullopt;
  return CellIndex{row, *column};
}

std::optional<int> HeatmapGrid::hitTestRowHeader(double x, double y) const {
  const double h = cellHeight(theme_);
  // x counts from 0 to rowHeaderWidth_ with both ends included, and the header row above is
  // excluded.
  if (x < 0 || x > rowHeaderWidth_ || y - h < 0) return std::nullopt;
  const int row = int(std::floor((y - h) / h));
  if (row >= rows()) return std::nullopt;
  return row;
}

std::optional<int> HeatmapGrid::hitTestColumnHeader(double x, double y) const {
  const double h = cellHeight(theme_);
  // The header row spans y from 0 to one cell height, both ends included.
  if (y < 0 || y > h || x - rowHeaderWidth_ < 0) return std::nullopt;
  return columnAt(columnWidths_, columns_, cellWidth(theme_), x - rowHeaderWidth_);
}

bool HeatmapGrid::hitTestCorner(double x, double y) const {
  return x >= 0 && x < rowHeaderWidth_ && y >= 0 && y < cellHeight(theme_);
}

bool HeatmapGrid::isInsideEditingCell(double x, double y) const {
  if (!editingCell_) return false;
  const double h = cellHeight(theme_);
  double left = rowHeaderWidth_;
  // The left edge is the sum of the widths of the columns before the edited one, with the same
  // fallback width as columnAt.
  for (int c = 0; c < editingCell_->column; ++c)
    left += std::size_t(c) < columnWidths_.size() ? columnWidths_[std::size_t(c)] : cellWidth(theme_);
  const int column = editingCell_->column;
  const double width = std::size_t(column) < columnWidths_.size() ? columnWidths_[std::size_t(column)] : cellWidth(theme_);
  const double top = h + editingCell_->row * h;
  return x >= left && x <= left + width && y >= top && y <= top + h;
}

// --- editing ---------------------------------------------------------------------------------

void HeatmapGrid::startEdit(int row, int column, std::optional<QString> initialText, bool preserveSelection) {
  // An open edit is committed first, onto its own targets.
  commitEdit();
  // Keeping the selection lets typing over several selected cells write to all of them at commit.
  if (!preserveSelection) clearSelection();
  setSelected({row, column}, true);
  anchor_ = CellIndex{row, column};
  const double value = cell(row, column).value;
  // The value to restore on cancel.
  editOriginal_ = CellValue{row, column, value};
  editingCell_ = CellIndex{row, column};
  // Without an initial text the editor starts from the value formatted with the options' decimals.
  editorText_ = initialText.value_or(formatValue(value, options_.decimals));
  setEditing({row, column}, true);
}

void HeatmapGrid::commitEdit() {
  if (!editingCell_) return;
  const CellIndex edited = *editingCell_;
  double v = 0;
  // Text that does not parse as a finite number writes nothing and records no step, yet the edit
  // still closes below.
  if (parseFiniteNumber(editorText_, &v)) {
    std::vector<CellIndex> targets;
    // Targets are the selection kept when typing started over two or more cells, else the current
    // selection, else just the edited cell.
    if (preservedSelection_ && !preservedSelection_->empty())
      targets = *preservedSelection_;
    else if (!selection_.empty())
      targets = selection_;
    else
      targets = {edited};
    std::vector<CellValue> before, after;
    for (const CellIndex& t : targets) {
      // Targets outside the current shape are skipped.
      if (t.row >= rows() || t.column >= columns_) continue;
      // A picked label shows before the commit: its step keeps the value from before the edit.
      const bool picked = pickedFrom_ && t == edited;
      before.push_back({t.row, t.column, picked ? *pickedFrom_ : cell(t.row, t.column).value});
      after.push_back({t.row, t.column, v});
      setValue(t.row, t.column, v);
      report(t.row, t.column, v, std::nullopt);
    }
    // All targets form one undo step; pushHistory ignores an empty one.
    pushHistory(std::move(before), std::move(after));
  }
  // The edited cell may lie outside the shape after an update; its edit flag is cleared only when
  // it is still inside.
  if (edited.row < rows() && edited.column < columns_) setEditing(edited, false);
  editingCell_.reset();
  editorText_.clear();
  preservedSelection_.reset();
  editOriginal_.reset();
}

void HeatmapGrid::cancelEdit() {
  if (!editingCell_) return;
  if (editOriginal_ && editOriginal_->row < rows() && editOriginal_->column < columns_) {
    // The original value is written back without a report, so the owner never hears of the
    // cancelled edit.
    setValue(editOriginal_->row, editOriginal_->column, editOriginal_->value);
    setEditing({editOriginal_->row, editOriginal_->column}, false);
  }
  editingCell_.reset();
  editorText_.clear();
  preservedSelection_.reset();
  editOriginal_.reset();
}

void HeatmapGrid::pickLabel(double value) {
  if (!editingCell_) return;
  // A whole value reads as an integer; any other keeps every digit it needs to read back.
  editorText_ = value == std::trunc(value) ? formatValue(value, 0) : QString::number(value, 'g', 17);
  // commitEdit reads this so that the undo step holds the value from before the pick, not the one
  // set on the next line.
  pickedFrom_ = cell(editingCell_->row, editingCell_->column).value;
  setValue(editingCell_->row, editingCell_->column, value);
  commitEdit();
  // Cleared after the commit so that later commits record the cells' own values.
  pickedFrom_.reset();
}

std::int64_t HeatmapGrid::toggleFlag(std::int64_t current, std::int64_t itemValue) {
  // Example: current 5 (bits 101) with item 4 gives 1, with item 2 gives 7, and item 0 gives 0.
  return itemValue == 0 ? 0 : (current ^ itemValue);
}

void HeatmapGrid::report(int row, int column, double value, std::optional<IncrementType> type) const {
  // Without a callback the change stays on screen only.
  if (options_.onCellChanged) options_.onCellChanged(row, column, value, type);
}

// --- history ---------------------------------------------------------------------------------

void HeatmapGrid::pushHistory(std::vector<CellValue> before, std::vector<CellValue> after) {
  // The undo stack stores the before values; applyBack builds the opposite step from the values it
  // overwrites. Any new step empties redo, and beyond kHistoryLimit steps the oldest is erased.
  if (before.empty() || after.empty()) return;
  undo_.push_back(std::move(before));
  if (int(undo_.size()) > kHistoryLimit) undo_.erase(undo_.begin());
  redo_.clear();
}

void HeatmapGrid::applyBack(std::vector<std::vector<CellValue>>& from, std::vector<std::vector<CellValue>>& to) {
  if (from.empty()) return;
  // Takes the latest step, writes and reports its values, and pushes the values they replaced onto
  // the other stack, so undo and redo mirror each other. Example: a step {(0,0)=1} over a cell
  // holding 3 sets it to 1 and pushes {(0,0)=3}.
  std::vector<CellValue> action = std::move(from.back());
  from.pop_back();
  std::vector<CellValue> remembered;
  for (const CellValue& t : action) {
    if (t.row >= rows() || t.column >= columns_) continue;  // the grid has shrunk since
    remembered.push_back({t.row, t.column, cell(t.row, t.column).value});
    setValue(t.row, t.column, t.value);
    report(t.row, t.column, t.value, std::nullopt);
  }
  to.push_back(std::move(remembered));
  if (int(to.size()) > kHistoryLimit) to.erase(to.begin());
}

void HeatmapGrid::undo() { applyBack(undo_, redo_); }
void HeatmapGrid::redo() { applyBack(redo_, undo_); }

// Each cell is reported with the given increment type, unlike commits and undo, which pass none.
void HeatmapGrid::writeCells(const std::vector<CellValue>& values, std::optional<IncrementType> type) {
  std::vector<CellValue> before, after;
  for (const CellValue& v : values) {
    if (v.row >= rows() || v.column >= columns_) continue;
    before.push_back({v.row, v.column, cell(v.row, v.column).value});
    after.push_back(v);
    setValue(v.row, v.column, v.value);
    report(v.row, v.column, v.value, type);
  }
  pushHistory(std::move(before), std::move(after));
}

// --- keys ------------------------------------------------------------------------------------

bool HeatmapGrid::matches(const QString& id, const KeyEvent& event, bool allowRepeat) const {
  // Only key-down events match, plus repeats when allowRepeat is set, as for the increment
  // bindings.
  if (event.type != KeyEvent::Type::down && !(allowRepeat && event.type == KeyEvent::Type::repeat)) return false;
  const auto it = hotkeys_.find(id);
  // An unknown id or a blank binding never matches.
  if (it == hotkeys_.end() || it->second.trimmed().isEmpty()) return false;
  const auto combo = ComboSpec::parse(it->second);
  return combo && combo->matches(event);
}

bool HeatmapGrid::handleKey(const KeyEvent& e, bool focused) {
  if (axisLabelEditing_ || !focused) return false;
  // A key press over an empty selection first selects the top-left cell; in an empty grid the key
  // stays unused.
  if (e.isPress() && selection_.empty() && !ensureSelection()) return false;
  // While editing, only Enter and Escape are taken; other keys go to the editor.
  if (editingCell_) {
    if (!e.isPress()) return false;
    if (e.key == Key::enter) {
      commitEdit();
      return true;
    }
    if (e.key == Key::escape) {
      cancelEdit();
      return true;
    }
    return false;
  }
  // Copy and paste are taken only with a selection and a callback set.
  if (matches("copy", e) && !selection_.empty() && onCopy) {
    onCopy();
    return true;
  }
  if (matches("paste", e) && !selection_.empty() && onPaste) {
    onPaste();
    return true;
  }
  if (matches("undo", e)) {
    undo();
    return true;
  }
  if (matches("redo", e)) {
    redo();
    return true;
  }
  if (matches("selectAll", e)) {
    selectAll();
    return true;
  }
  if (e.key == Key::tab && e.isPress()) {
    // Tab moves on from the anchor, Shift+Tab backwards.
    const CellIndex from = anchorOrTopLeft();
    moveSelection(from.row, from.column, e.shift);
    return true;
  }
  if (!e.isPress()) return false;
  if (selection_.empty() && !ensureSelection()) return false;
  const bool minusKey = e.key == Key::minus || e.key == Key::numpadSubtract || e.key == Key::underscore;
  const bool plusKey = e.key == Key::equal || e.key == Key::numpadAdd || e.key == Key::plus;
  auto increment = [&](IncrementType t) {
    if (onIncrement) onIncrement(t);
    return true;
  };
  // Ctrl with minus or plus is the small step and Shift the big step, with no other modifier; both
  // are checked before typing.
  if (e.ctrl && !e.shift && !e.alt) {
    if (minusKey) return increment(IncrementType::decreaseSmall);
    if (plusKey) return increment(IncrementType::increaseSmall);
  }
  if (e.shift && !e.ctrl && !e.alt) {
    if (minusKey) return increment(IncrementType::decreaseBig);
    if (plusKey) return increment(IncrementType::increaseBig);
  }
  // When the event carries no character, mapDigit derives one from the key.
  const QString typed = !e.character.isEmpty() ? e.character : mapDigit(e.key);
  static const QRegularExpression typing(QStringLiteral("^[0-9.]$"));
  // A single digit or point without Ctrl or Shift starts an edit at the anchor with that text,
  // keeping the selection; a lone point becomes "0.".
  if (typing.match(typed).hasMatch() && !e.ctrl && !e.shift) {
    preservedSelection_.reset();
    const std::vector<CellIndex> kept = selection_;
    const CellIndex at = anchorOrTopLeft();
    startEdit(at.row, at.column, typed == u"." ? QStringLiteral("0.") : typed, true);
    // Only a selection of two or more cells is kept as targets; with one cell the commit uses the
    // selection as it stands then.
    if (kept.size() >= 2) preservedSelection_ = kept;
    return true;
  }
  std::optional<IncrementType> type;
  // The configured increment bindings are tried in this order with repeats allowed; the first
  // match wins.
  const std::pair<const char*, IncrementType> order[] = {
      {"incSmall", IncrementType::increaseSmall}, {"incBig", IncrementType::increaseBig},
      {"incNormal", IncrementType::increaseNormal}, {"decSmall", IncrementType::decreaseSmall},
      {"decBig", IncrementType::decreaseBig}, {"decNormal", IncrementType::decreaseNormal}};
  for (const auto& [id, t] : order) {
    if (matches(QString::fromLatin1(id), e, true)) {
      type = t;
      break;
    }
  }
  // Shift with minus or equal gets here only with Ctrl or Alt also held, and still means the big
  // step when no binding matched.
  if (!type && e.shift && (e.key == Key::minus || e.key == Key::numpadSubtract)) type = IncrementType::decreaseBig;
  if (!type && e.shift && (e.key == Key::equal || e.key == Key::numpadAdd)) type = IncrementType::increaseBig;
  if (type && !selection_.empty()) return increment(*type);
  const CellIndex at = anchorOrTopLeft();
  // Arrows move a single selection from the anchor and stop at the edges, where the key stays
  // unused.
  switch (e.key) {
    case Key::arrowUp:
      if (at.row <= 0) return false;
      selectSingle(at.row - 1, at.column);
      return true;
    case Key::arrowDown:
      if (at.row >= rows() - 1) return false;
      selectSingle(at.row + 1, at.column);
      return true;
    case Key::arrowLeft:
      if (at.column <= 0) return false;
      selectSingle(at.row, at.column - 1);
      return true;
    case Key::arrowRight:
      if (at.column >= columns_ - 1) return false;
      selectSingle(at.row, at.column + 1);
      return true;
    default:
      return false;
  }
}

}  // namespace oskro::heatmap
