#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QRegion>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/map_tuning/domain/heatmap/heatmap_axis_tools.h"
#include "features/map_tuning/domain/heatmap/heatmap_editors.h"
#include "features/map_tuning/domain/heatmap/heatmap_grid.h"
#include "features/map_tuning/domain/heatmap/heatmap_menus.h"
#include "features/map_tuning/domain/heatmap/heatmap_operations.h"
#include "features/map_tuning/domain/heatmap/heatmap_pointer.h"

class QLineEdit;
class QMenu;
class QScrollArea;
class QVariantAnimation;

namespace oskro {

class AppConfigWatch;
struct AppConfig;

enum class LiveIndicatorStyle { crosshair };
QString toString(LiveIndicatorStyle style);

// What the owner of a heat map table passes. An absent callback disables what needs it.
struct TunerHeatmapTableParams {
  QStringList xLabels;
  QStringList yLabels;
  QStringList zLabels;
  QList<double> zValues;
  QString xTitle;
  QString yTitle;
  QList<QList<double>> gridValues;
  double colorMin = 0;
  double colorMax = 0;
  int decimals = 0;
  double defaultValue = 0;
  double stepSmall = 1;
  double step = 10;
  double stepBig = 100;
  std::optional<double> zMin;
  std::optional<double> zMax;
  bool heatmap = true;
  heatmap::HeatmapCellChanged onCellChanged;
  std::function<void(int)> onInsertRow;
  std::function<void(int)> onDeleteRow;
  std::function<void(int)> onInsertColumn;
  std::function<void(int)> onDeleteColumn;
  std::optional<QList<double>> xAxisValues;
  std::optional<QList<double>> yAxisValues;
  std::optional<double> xMin, xMax, yMin, yMax;
  std::optional<int> minColumns, maxColumns, minRows, maxRows;
  int xDecimals = 0;
  int yDecimals = 0;
  std::function<void(QList<double>)> onXAxisValuesChanged;
  std::function<void(QList<double>)> onYAxisValuesChanged;
  std::function<void(int, QString)> onXLabelChanged;
  std::function<void(int, QString)> onYLabelChanged;
  std::optional<double> liveX, liveY, liveZ;
  bool showLive = false;
  bool adjustableSize = false;
  bool fitToTab = false;
  bool flags = false;
  LiveIndicatorStyle liveIndicatorStyle = LiveIndicatorStyle::crosshair;
  QColor liveColor = QColor(0xF7, 0x63, 0x0C, 150);
  std::chrono::milliseconds liveAnimationDuration{300};
};

class HeatmapCanvas;

// The grid editor of one map: one painted grid (headers, cells, live marker, title bars and the
// colour legend) over the widget-free grid logic. Every change a user makes goes to the owner's
// callbacks; the table never writes to the unit.
class TunerHeatmapTable : public QWidget {
  Q_OBJECT

 public:
  explicit TunerHeatmapTable(TunerHeatmapTableParams params, QWidget* parent = nullptr);
  ~TunerHeatmapTable() override;

  // New values from the owner: the same shape keeps selection and edit, another shape drops them.
  void setParams(TunerHeatmapTableParams params);
  const TunerHeatmapTableParams& params() const { return params_; }
  const heatmap::HeatmapGrid& grid() const { return grid_; }
  heatmap::GridTheme gridTheme() const { return grid_.theme(); }
  // Applies a look now (the stored setting does the same when it loads or changes).
  void setGridTheme(heatmap::GridTheme theme);
  bool settingsLoaded() const { return settingsLoaded_; }
  // Takes the look and the hotkeys of a settings record.
  void applySettings(const AppConfig& config);
  // The result of a settings load; one that a later load has overtaken is dropped.
  void applyLoadedSettings(const AppConfig& config, quint64 generation);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The painted area, for tests and the owner's key forwarding.
  HeatmapCanvas* canvas() const { return canvas_; }
  // Where a cell, a column header or a row header stands in canvas coordinates.
  QRect cellRect(int row, int column) const;
  QRect columnHeaderRect(int column) const;
  QRect rowHeaderRect(int row) const;
  QRect cornerRect() const;
  // The open cell editor, or none.
  QLineEdit* cellEditor() const;
  QLineEdit* labelEditor() const;
  // The menu shown now, or none.
  QMenu* openMenu() const;
  // The live text "[X=.. Y=.. Z=..]" when all three live values are present.
  std::optional<QString> liveText() const;
  // The live marker's current pixel position in table coordinates (moving toward its target).
  std::optional<QPointF> liveMarkerPosition() const;
  double scale() const;
  // Column widths and the row header width as laid out.
  const std::vector<double>& columnWidths() const { return columnWidths_; }
  double rowHeaderWidth() const { return rowHeaderWidth_; }
  // Repaints since the last reset, with their rectangles (benchmarks and tests).
  QList<QRect> takeRepaints();

  heatmap::StepSettings stepSettings() const;
  QString displayXLabel(int index) const;
  QString displayYLabel(int index) const;

 signals:
  // A check failed and its warning was shown (title, message).
  void warningShown(const QString& title, const QString& message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class HeatmapCanvas;
  // Where the parts stand at scale 1: the y title's width, the classic title bar, the table with
  // its headers, the bar or legend below, and the left edge of every column in the table.
  struct Frame {
    double yw = 0;
    double top = 0;
    double w = 0;
    double h = 0;
    double bottom = 0;
    std::vector<double> lefts;
  };
  const Frame& frame() const { return frame_; }
  void updateFrame();
  struct CellLook {
    // What a cell's picture depends on; its text and weight follow from the value.
    double value = 0;
    bool selected = false;
    bool editing = false;
    bool operator==(const CellLook&) const = default;
  };

  void applyOptions();
  void measure();
  void relayout();
  void refresh();
  void repaintAll();
  QSize naturalSize() const;
  QPointF tableOrigin() const;
  QRectF toCanvas(QRectF tableRect) const;
  QPointF toTable(QPointF canvasPoint) const;
  QRect tableRectInCanvas() const;
  void placeEditors();
  void startLiveAnimation();
  QPointF liveTarget() const;
  QRegion liveRegion() const;
  void warn(const std::optional<heatmap::AxisWarning>& warning);

  // Pointer and key handling, called by the canvas.
  void pressed(QMouseEvent* event);
  void moved(QMouseEvent* event);
  void released(QMouseEvent* event);
  void doubleClicked(QMouseEvent* event);
  heatmap::PointerOutcome route(QMouseEvent* event, heatmap::PointerEvent::Type type);
  bool keyPressed(QKeyEvent* event);

  void beginEditFromCell(int row, int column);
  void openCellEditor();
  void closeCellEditor();
  void commitEdit();
  void cancelEdit();
  void beginLabelEdit(bool xAxis, int index);
  void commitLabelEdit();
  void cancelLabelEdit();
  void showLabelPicker(int row, int column);
  void showFlagsPicker(int row, int column);

  void showMenu(QPoint canvasPos, const heatmap::MenuRequest& request);
  void runMenuEntry(const heatmap::MenuEntry& entry, std::optional<heatmap::CellIndex> cell, int header);
  void showAxisWizard(bool xAxis);
  void loadSettings();
  // Runs a user operation on the grid; values the owner passes meanwhile wait until it ends.
  void operate(const std::function<void()>& step);

  TunerHeatmapTableParams params_;
  heatmap::HeatmapGrid grid_;
  QScrollArea* scroll_ = nullptr;
  HeatmapCanvas* canvas_ = nullptr;
  QLineEdit* cellEditor_ = nullptr;
  QLineEdit* labelEditor_ = nullptr;
  bool labelEditX_ = true;
  int labelEditIndex_ = -1;
  QPointer<QMenu> openMenu_;
  QPointer<QWidget> picker_;
  std::vector<double> columnWidths_;
  double rowHeaderWidth_ = 50;
  Frame frame_;
  std::vector<std::vector<CellLook>> looks_;
  std::vector<bool> rowHeads_;
  std::vector<bool> columnHeads_;
  heatmap::PointerRouter pointer_;
  heatmap::MenuSlot menuSlot_;
  std::uint64_t menuSerial_ = 0;
  heatmap::EditableLabelState label_;
  std::unique_ptr<AppConfigWatch> settingsWatch_;
  bool settingsLoaded_ = false;
  quint64 settingsGeneration_ = 0;
  QVariantAnimation* liveAnimation_ = nullptr;
  std::optional<QPointF> livePos_;
  QList<QRect> repaints_;
  int operating_ = 0;
  std::optional<TunerHeatmapTableParams> pendingParams_;
};

// The painted part of the table.
class HeatmapCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit HeatmapCanvas(TunerHeatmapTable* table);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  TunerHeatmapTable* table_;
};

// Shows a warning notice of a failed check over the window of `host`.
void showValidationWarning(QWidget* host, const QString& title, const QString& message);

// Turns a Qt key event into the grid's logical key event.
heatmap::KeyEvent toGridKeyEvent(const QKeyEvent& event);

}  // namespace oskro
