#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/domain/chart_series_data.h"
#include "features/datalogger/domain/shared_viewport.h"
#include "features/datalogger/presentation/chart_texts.h"
#include "features/datalogger/presentation/datalogger_painter.h"
#include "model/log/log_series.h"

class QLabel;

namespace oskro {

class LegendValueOverlay;

// Makes `holder` the data logger holder of `scope` and everything inside it: charts below find
// it there (selected time stamp, colour overrides, extraction).
void provideDataLoggerHolder(QWidget* scope, DataLoggerCubit* holder);
// The nearest holder provided at `widget` or above it, none when there is none.
DataLoggerCubit* findDataLoggerHolder(const QWidget* widget);

// What a chart is built from.
struct DataLoggerChartParams {
  SeriesMap series;
  QPointer<SharedViewportController> viewport;
  bool selectionEnabled = true;
  // Free mode: wheel, pinch and trackpad zoom both axes about the pointer without data bounds.
  bool axisScalingEnabled = false;
  // Every change clears the value-axis zoom.
  int resetViewCount = 0;
  // Every change rebuilds the buffers.
  int dataRevision = 0;
  std::function<void()> onTimeFrameExtracted;
};

// The interactive chart of one plot: its series in the shared time window, a value axis that is
// automatic or zoomed by the user, the crosshair at the holder's selected time stamp and a legend
// with the values there. Clicks select a time, arrow keys step and zoom, drags pan, wheel, pinch
// and trackpad zoom, a Shift-drag extracts a time frame.
class DataLoggerChart : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kZoomIn = 1.15;
  static constexpr double kZoomOut = 0.8695652173913044;
  static constexpr qint64 kSelectionThrottleMs = 16;

  explicit DataLoggerChart(DataLoggerChartParams params, QWidget* parent = nullptr);
  ~DataLoggerChart() override;

  // New parameters: a new `resetViewCount` resets the value axis; a new `dataRevision` or series
  // rebuilds the buffers.
  void setParams(DataLoggerChartParams params);
  const DataLoggerChartParams& params() const { return params_; }

  static QColor seriesColor(const QString& name) { return chart_texts::seriesColor(name); }
  static QString fmtRelSeconds(qint64 ms) { return chart_texts::fmtRelSeconds(ms); }
  static QString fmtRelSecondsMillis(qint64 ms) { return chart_texts::fmtRelSecondsMillis(ms); }

  // Input geometry: the time under x (painter's plot) and the value under y (top 8, bottom H - 28).
  static qint64 timeAtXInPlot(qint64 startMs, qint64 endMs, double x, double width);
  static double valueAtYInPlot(double y, double height, double yMin, double yMax);

  // The state of the view, as the last build left it.
  const DataloggerPainter* painter() const { return painter_.get(); }
  const ChartSeriesData& data() const { return *data_; }
  std::optional<double> yMinOverride() const { return yMinOverride_; }
  std::optional<double> yMaxOverride() const { return yMaxOverride_; }
  bool extracting() const { return extracting_; }
  bool showsNoData() const;
  LegendValueOverlay* legend() const { return legend_; }
  DataLoggerCubit* holder() const { return holder_; }
  // Buffers rebuilt so far (benchmarks and tests).
  int bufferRebuilds() const { return bufferRebuilds_; }
  // Runs a build now (benchmarks).
  void rebuildNow() { rebuild(); }

  // The colour of a series: the holder's override, else the palette colour.
  QColor colorForName(const QString& name) const;

  // Scale gesture (drag and pinch) in the chart's coordinates; also driven by touch events.
  void scaleGestureStart(QPointF focal);
  void scaleGestureUpdate(QPointF focal, double scale);
  void scaleGestureEnd();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void attachHolder();
  void attachViewport();
  void rebuildBuffers();
  void rebuild();
  std::pair<double, double> valueRange() const;
  qint64 zoomFocusMs(std::optional<double> cursorX, bool preferCursor) const;
  void zoomYAxis(double factor, double anchor, double yMax, double yMin);
  void panYAxisByPixels(double dy);
  void panXAxisByPixels(double dx);
  void setSelectedRelMs(qint64 t, bool throttled);
  void moveSelectionBy(int delta);
  void beginShiftExtractSelection(qint64 t);
  void updateShiftExtractSelection(qint64 t);
  void finishShiftExtractSelection(qint64 t);
  void cancelShiftExtractSelection();
  void showChartInfo(const QString& text, bool warning = false);
  void resetYAxis();
  void panZoomStart();
  void panZoomUpdate(QPointF at, QPointF panDelta, double scale);
  void panZoomEnd();
  qint64 timeAtX(double x) const;
  double valueAtY(double y) const;

  DataLoggerChartParams params_;
  std::unique_ptr<ChartSeriesData> data_;
  std::unique_ptr<DataloggerPainter> painter_;
  QPointer<DataLoggerCubit> holder_;
  QMetaObject::Connection holderConnection_;
  QMetaObject::Connection viewportConnection_;
  std::optional<qint64> lastSelectedTs_;
  QList<QPair<QString, quint32>> lastColors_;
  LegendValueOverlay* legend_;
  QLabel* noData_;
  std::optional<double> yMinOverride_;
  std::optional<double> yMaxOverride_;
  std::optional<QPointF> lastFocalPoint_;
  double lastGestureScale_ = 1.0;
  double lastPanZoomScale_ = 1.0;
  bool panZooming_ = false;
  qint64 lastSelectionMs_ = 0;
  std::optional<qint64> extractAnchor_;
  bool extracting_ = false;
  bool mouseDown_ = false;
  double touchStartDistance_ = 0;
  int bufferRebuilds_ = 0;
  std::pair<double, double> shownRange_{0, 1};
  std::pair<double, double> autoRange_{0, 1};
};

// Hosts a chart in a plot card; takes the same values and only builds the chart from them.
class DataLoggerChartPane : public QWidget {
  Q_OBJECT
 public:
  explicit DataLoggerChartPane(DataLoggerChartParams params, QWidget* parent = nullptr);
  void setParams(DataLoggerChartParams params);
  DataLoggerChart* chart() const { return chart_; }

 private:
  DataLoggerChart* chart_;
};

}  // namespace oskro
