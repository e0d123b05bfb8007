#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "features/map_tuning/domain/heatmap/heatmap_grid.h"

namespace oskro::heatmap {

// The system clipboard, or a stand-in. Its text is read asynchronously.
class Clipboard {
 public:
  using TextReady = std::function<void(std::optional<QString>)>;
  virtual ~Clipboard() = default;
  virtual void setText(const QString& text) = 0;
  // Asks for the text; `ready` gets it (none when the clipboard holds no text), later or at
  // once. The request does not need the clipboard object to live on.
  virtual void requestText(TextReady ready) = 0;
};

// The steps and limits of the value operations.
struct StepSettings {
  double stepSmall = 1;
  double step = 10;
  double stepBig = 100;
  std::optional<double> zMin;  // clamps increments only
  std::optional<double> zMax;
  double defaultValue = 0;
  int decimals = 0;
  QStringList zLabels;
  QList<double> zValues;
};

int nearestZEnumIndex(double value, const QStringList& zLabels, const QList<double>& zValues);
double incrementedValue(IncrementType type, double value, const StepSettings& s);
// Steps every selected cell; one history step for the cells that changed. Gives their count.
int applyIncrement(HeatmapGrid& grid, IncrementType type, const StepSettings& s);

// The block of rows and columns the selection spans, tab-separated lines. Gives the text.
QString copySelection(const HeatmapGrid& grid, int decimals, Clipboard& clipboard);
// Writes the clipboard's block from the anchor (or top-left selected cell), cut at the grid's
// edges; unreadable fields give the default value. Gives the number of changed cells.
int paste(HeatmapGrid& grid, const QString& text, double defaultValue);
// The first half of a paste: an open edit commits and the target corner is taken now (none
// without a selection).
std::optional<CellIndex> beginPaste(HeatmapGrid& grid);
// The second half, when the clipboard's text has arrived: nothing unless the grid still holds
// the keyboard focus and the text is not empty. Gives the number of changed cells.
int finishPaste(HeatmapGrid& grid, CellIndex corner, const std::optional<QString>& text, bool focused,
                double defaultValue);

void interpolateRow(HeatmapGrid& grid, int row, int first, int last);
void interpolateColumn(HeatmapGrid& grid, int column, int first, int last);
void interpolateHorizontal(HeatmapGrid& grid, std::optional<int> row = std::nullopt);
void interpolateVertical(HeatmapGrid& grid, std::optional<int> column = std::nullopt);
void interpolateDiagonal(HeatmapGrid& grid);
// The selected cells, or the given cell when nothing is selected, take the default value.
void clearCells(HeatmapGrid& grid, CellIndex at, double defaultValue);

}  // namespace oskro::heatmap
