#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/domain/plot_spec.h"
#include "features/datalogger/domain/shared_viewport.h"
#include "model/log/log_series.h"

class QLabel;
class QToolButton;

namespace oskro {

class DataLoggerChartPane;
struct DataLoggerState;

// The draggable 6-pixel bar between two plots. It reports the vertical distance of every drag
// step (positive downward).
class VerticalSplitter : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 6;
  explicit VerticalSplitter(std::function<void(double)> onDrag, QWidget* parent = nullptr);
  bool isDragging() const { return dragging_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void(double)> onDrag_;
  bool dragging_ = false;
  double lastY_ = 0;
};

// One plot: a header (drag handle, edit channels, clone below, remove) and the chart of the plot's
// channels. It reads its tab's holder from the widgets above it: a file holder's series, or the
// live store (frozen while paused) on every live revision.
class PlotCard : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    PlotSpec spec;
    std::function<void()> onEditChannels;
    std::function<void()> onCloneBelow;
    std::function<void()> onRemove;
    std::function<void(const QString&)> onDragStarted;
    std::function<void()> onDragEnded;
    QPointer<SharedViewportController> viewport;
    bool axisScalingEnabled = false;
    int resetViewCount = 0;
    bool liveRunning = false;
    std::function<void()> onTimeFrameExtracted;
  };
  explicit PlotCard(Params params, QWidget* parent = nullptr);

  // New switches and counters from the screen; the chart is rebuilt from them.
  void setParams(Params params);
  const Params& params() const { return p_; }
  DataLoggerChartPane* chartPane() const { return pane_; }
  QWidget* header() const { return header_; }
  // The plot shown: the holder's plot with the card's id, else the card's own spec.
  PlotSpec shownPlot() const;

  // The plot's channels that have samples in `series`, in the plot's order.
  static SeriesMap filteredSeries(const PlotSpec& plot, const SeriesMap& series);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void attachHolder();
  void rebuildChart();
  QToolButton* iconButton(int icon, const QString& tip, std::function<void()> action);

  Params p_;
  QPointer<DataLoggerCubit> holder_;
  QMetaObject::Connection stateConnection_;
  QMetaObject::Connection liveConnection_;
  QWidget* header_;
  DataLoggerChartPane* pane_;
  std::optional<QPoint> pressAt_;
  bool headerDragging_ = false;
};

// The plots of a tab, stacked by their height shares with a splitter between each two; a card's
// header dragged onto another slot moves the plot there.
class MultiSplitColumn : public QWidget {
  Q_OBJECT
 public:
  using CardBuilder =
      std::function<QWidget*(const PlotSpec&, std::function<void(const QString&)> dragStart, std::function<void()> dragEnd)>;
  struct Params {
    QList<PlotSpec> plots;
    CardBuilder cardBuilder;
    // Both neighbours of a dragged splitter, reported as one change: (plot id, ratio) pairs.
    std::function<void(const QList<QPair<QString, double>>&)> onRatiosChanged;
    std::function<void(const QString&, int)> onMove;
  };
  explicit MultiSplitColumn(Params params, QWidget* parent = nullptr);

  // New plots: cards of plots still listed are kept, new ones built, others dropped.
  void setPlots(const QList<PlotSpec>& plots);
  const QList<PlotSpec>& plots() const { return p_.plots; }
  QWidget* cardFor(const QString& plotId) const;
  QList<VerticalSplitter*> splitters() const { return splitters_; }
  std::optional<QString> draggingPlotId() const { return draggingPlotId_; }
  std::optional<int> hoverIndex() const { return hoverIndex_; }
  // The heights of the cards for a column of height h.
  static std::vector<double> cardHeights(const QList<PlotSpec>& plots, double h);

  // Drag of a card's header: start, the pointer over the column, drop, end.
  void onDragStart(const QString& plotId);
  void onDragEnd();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void relayout();
  void resizePair(int upper, double dy);
  std::optional<int> slotAt(QPoint globalPos) const;
  void updateVeils();

  Params p_;
  std::map<QString, QWidget*> cards_;
  std::map<QString, QWidget*> veils_;
  QList<VerticalSplitter*> splitters_;
  std::optional<QString> draggingPlotId_;
  std::optional<int> hoverIndex_;
  QWidget* dragImage_ = nullptr;
  double lastAvailable_ = 0;
  double lastSum_ = 1;
};

}  // namespace oskro
