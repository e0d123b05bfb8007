#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "features/expert_mode/domain/segment_codecs/segment_format_utils.h"

class QTableWidget;

namespace oskro {

// The values the expert tools hand to the map grid editor (the map tuning heatmap table):
// labels, rows, axis titles, decimals, colour range and the edit callbacks. Without callbacks
// the grid is read-only.
struct HeatmapTableSpec {
  QStringList columnLabels;
  QStringList rowLabels;
  Matrix rows;
  QString xTitle;
  QString yTitle;
  int decimals = 0;
  double colorMin = 0.0;
  double colorMax = 0.0;
  std::function<void(int row, int column, double value)> onCellChanged;
  std::function<void(int index, const QString& text)> onColumnLabelChanged;
  std::function<void(int index, const QString& text)> onRowLabelChanged;
};

// SEAM: stands in for the map tuning heatmap table until that widget lands. It shows the same
// values (cells coloured over the colour range, equal ends in the middle colour), commits
// typed cells through onCellChanged and typed axis labels (the labels are the first row and
// column) through the label callbacks. Swap the body of makeHeatmapTable for the real table.
class HeatmapTableSeam : public QWidget {
  Q_OBJECT
 public:
  explicit HeatmapTableSeam(HeatmapTableSpec spec, QWidget* parent = nullptr);
  // Shows new values, as the real table does at each rebuild.
  void rebuild(HeatmapTableSpec spec);
  QTableWidget* table() const { return table_; }
  const HeatmapTableSpec& spec() const { return spec_; }

 private:
  void fill();
  HeatmapTableSpec spec_;
  QTableWidget* table_;
  bool filling_ = false;
};

HeatmapTableSeam* makeHeatmapTable(HeatmapTableSpec spec, QWidget* parent = nullptr);

}  // namespace oskro
