#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "features/map_tuning/domain/heatmap/heatmap_hotkeys.h"
#include "features/map_tuning/domain/heatmap/heatmap_values.h"

namespace oskro::heatmap {

enum class IncrementType { increaseSmall, increaseNormal, increaseBig, decreaseSmall, decreaseNormal, decreaseBig };

struct CellIndex {
  int row = 0;
  int column = 0;
  auto operator<=>(const CellIndex&) const = default;
};

struct CellState {
  double value = 0;
  bool selected = false;
  bool editing = false;
  double initialValue = 0;
};

// (row, column, value) to write back.
struct CellValue {
  int row = 0;
  int column = 0;
  double value = 0;
  bool operator==(const CellValue&) const = default;
};

using HeatmapCellChanged = std::function<void(int row, int column, double value, std::optional<IncrementType>)>;

// What the owner passes: labels, decimals, flags and the change callback.
struct HeatmapGridOptions {
  QStringList xLabels;
  QStringList yLabels;
  QStringList zLabels;
  QList<double> zValues;
  int decimals = 0;
  bool flags = false;
  HeatmapCellChanged onCellChanged;
};

// What changed on screen since the owner last asked: cells whose value, selection or edit
// flag changed, and headers whose highlight changed. `all` after a rebuild of the states.
struct GridChanges {
  bool all = false;
  std::vector<CellIndex> cells;
  std::vector<int> rows;
  std::vector<int> columns;
  bool empty() const { return !all && cells.empty() && rows.empty() && columns.empty(); }
};

// The logic of the heat map grid without widgets: the cell states with their shape rules, the
// selection and header highlights, hit tests over measured widths, the in-place edit, the
// 200-step history and the key handling. The owner of the table receives every change a user
// makes through onCellChanged; without it, the grid is a viewer whose edits stay on screen.
class HeatmapGrid {
 public:
  static constexpr int kHistoryLimit = 200;
  using CellChanged = HeatmapCellChanged;

  using Options = HeatmapGridOptions;

  explicit HeatmapGrid(QList<QList<double>> gridValues = {}, Options options = {});

  int rows() const { return int(cells_.size()); }
  int columns() const { return columns_; }
  const CellState& cell(int row, int column) const { return cells_[std::size_t(row)][std::size_t(column)]; }
  QString cellText(int row, int column) const;
  bool cellChanged(int row, int column) const;
  const Options& options() const { return options_; }

  // New values from the owner. Another shape (row or column count, or the number of axis
  // labels) rebuilds the states, clears the selection and drops an open edit unreported; the
  // same shape takes each new value and keeps selection, edit and initial values. A row
  // shorter than the first reads its missing cells as the default value.
  // Rows the owner passes unchanged (the same shared row as last time) are not read again:
  // only their cells that the user changed since are set back.
  void update(QList<QList<double>> gridValues, Options options, double defaultValue = 0);

  // The changes since the last call (each cell and header once), and forgets them.
  GridChanges takeChanges();

  // --- selection -----------------------------------------------------------------------------
  const std::vector<CellIndex>& selection() const { return selection_; }
  std::optional<CellIndex> anchor() const { return anchor_; }
  const std::vector<bool>& selectedRows() const { return selectedRows_; }
  const std::vector<bool>& selectedColumns() const { return selectedColumns_; }
  bool headersFollowCells() const { return headersFollowCells_; }
  bool ensureSelection();
  void selectSingle(int row, int column);
  void selectRange(CellIndex a, CellIndex b);
  void selectAll();
  void clearSelection(bool syncHeaders = true);
  void moveSelection(int row, int column, bool backward);
  CellIndex anchorOrTopLeft() const;
  void selectRowHeaderRange(int end, std::optional<int> anchor = std::nullopt);
  void selectColumnHeaderRange(int end, std::optional<int> anchor = std::nullopt);
  void setAxisLabelEditing(bool editing) { axisLabelEditing_ = editing; }
  bool axisLabelEditing() const { return axisLabelEditing_; }

  // --- hit tests, in table coordinates, over the measured column widths ----------------------
  void setMeasuredWidths(std::vector<double> columnWidths, double rowHeaderWidth) {
    columnWidths_ = std::move(columnWidths);
    rowHeaderWidth_ = rowHeaderWidth;
  }
  void setTheme(GridTheme theme) { theme_ = theme; }
  GridTheme theme() const { return theme_; }
  std::optional<CellIndex> hitTestCell(double x, double y) const;
  std::optional<int> hitTestRowHeader(double x, double y) const;
  std::optional<int> hitTestColumnHeader(double x, double y) const;
  // The corner cell above the row headers.
  bool hitTestCorner(double x, double y) const;
  // The edited cell's box (where its editor stands), edges included.
  bool isInsideEditingCell(double x, double y) const;

  // --- editing -------------------------------------------------------------------------------
  std::optional<CellIndex> editingCell() const { return editingCell_; }
  const QString& editorText() const { return editorText_; }
  void setEditorText(QString text) { editorText_ = std::move(text); }
  void startEdit(int row, int column, std::optional<QString> initialText = std::nullopt, bool preserveSelection = false);
  void commitEdit();
  void cancelEdit();
  // The label picker's choice: the edited cell shows the value at once and the edit commits
  // it. The step recorded for undo holds the value from before the edit.
  void pickLabel(double value);
  // The flags picker: the bits of the chosen item toggle (exclusive or), the item of value 0
  // clears them. Gives the new value.
  static std::int64_t toggleFlag(std::int64_t current, std::int64_t itemValue);

  // --- history -------------------------------------------------------------------------------
  void pushHistory(std::vector<CellValue> before, std::vector<CellValue> after);
  void undo();
  void redo();
  int undoDepth() const { return int(undo_.size()); }
  int redoDepth() const { return int(redo_.size()); }
  // Sets one cell and reports it (no history step).
  void setAndReport(int row, int column, double value, std::optional<IncrementType> type) {
    setValue(row, column, value);
    report(row, column, value, type);
  }
  // Writes cells with a report each and records them as one step (the value operations).
  void writeCells(const std::vector<CellValue>& values, std::optional<IncrementType> type);

  // --- keys ----------------------------------------------------------------------------------
  void setHotkeys(HotkeyTable table) { hotkeys_ = std::move(table); }
  const HotkeyTable& hotkeys() const { return hotkeys_; }
  bool matches(const QString& id, const KeyEvent& event, bool allowRepeat = false) const;
  // True when the key was used. `focused`: the grid or its editor holds the keyboard focus.
  bool handleKey(const KeyEvent& event, bool focused = true);
  // What the value operations do; set by their owner. Copy, paste and increments that are
  // not set leave the key unused.
  std::function<void()> onCopy;
  std::function<void()> onPaste;
  std::function<void(IncrementType)> onIncrement;

 private:
  void build(const QList<QList<double>>& values, double defaultValue);
  void setSelected(CellIndex c, bool on);
  void syncSelectedHeaders();
  void setRowRange(int a, int b);
  void setColumnRange(int a, int b);
  void setValue(int row, int column, double value);
  void setEditing(CellIndex c, bool on);
  void markCell(int row, int column);
  void setRowFlag(int row, bool on);
  void setColumnFlag(int column, bool on);
  void report(int row, int column, double value, std::optional<IncrementType> type) const;
  void applyBack(std::vector<std::vector<CellValue>>& from, std::vector<std::vector<CellValue>>& to);

  Options options_;
  std::vector<std::vector<CellState>> cells_;
  int columns_ = 0;
  int xLabelCount_ = 0;
  int yLabelCount_ = 0;
  std::vector<bool> selectedRows_;
  std::vector<bool> selectedColumns_;
  std::vector<CellIndex> selection_;
  std::set<CellIndex> selected_;
  std::optional<CellIndex> anchor_;
  bool hasCellSelection_ = false;
  std::optional<std::pair<int, int>> rowHeaderRange_;
  std::optional<std::pair<int, int>> columnHeaderRange_;
  bool headersFollowCells_ = false;
  bool axisLabelEditing_ = false;
  std::optional<CellIndex> editingCell_;
  QString editorText_;
  std::optional<CellValue> editOriginal_;
  std::optional<double> pickedFrom_;
  std::optional<std::vector<CellIndex>> preservedSelection_;
  std::vector<std::vector<CellValue>> undo_;
  std::vector<std::vector<CellValue>> redo_;
  HotkeyTable hotkeys_ = defaultHotkeys();
  GridTheme theme_ = GridTheme::zelvoGrid;
  std::vector<double> columnWidths_;
  double rowHeaderWidth_ = 50;
  // The values last passed by the owner (shared, not copied) and the cells the user changed
  // since, so that an update reads only the rows the owner replaced.
  QList<QList<double>> ownerValues_;
  double ownerDefault_ = 0;
  std::vector<CellIndex> userChanged_;
  std::vector<bool> userChangedMark_;
  bool updating_ = false;
  // Changes not yet taken, each once.
  bool allChanged_ = true;
  std::vector<CellIndex> changedCells_;
  std::vector<bool> changedMark_;
  std::vector<int> changedRows_;
  std::vector<bool> changedRowMark_;
  std::vector<int> changedColumns_;
  std::vector<bool> changedColumnMark_;
};

}  // namespace oskro::heatmap
