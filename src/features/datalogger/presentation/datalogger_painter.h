#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/utils/insertion_ordered_map.h"
#include "features/datalogger/domain/chart_series_data.h"

class QPainter;

namespace oskro {

using SeriesBuffers = InsertionOrderedMap<QString, SeriesBuffer>;

// Draws one chart: axes with labels, the dashed grid, the highlighted range, one line per
// series (at most two points per pixel column) and the crosshair. Times are milliseconds
// relative to the shared anchor. The painter holds no caches; the chart makes a new one on
// every rebuild and asks `shouldRepaint` whether the canvas changed.
class DataloggerPainter {
 public:
  static constexpr double kLeft = 52;
  static constexpr double kTop = 8;
  static constexpr double kRightGap = 8;
  static constexpr double kBottomGap = 22;
  static constexpr qint64 kMaxSpanMs = 1073741824;

  struct Inputs {
    const SeriesBuffers* buffers = nullptr;  // compared by identity
    QStringList seriesOrder;
    qint64 startMs = 0;
    qint64 endMs = 1;
    double yMin = 0;
    double yMax = 1;
    std::optional<qint64> crosshairRelMs;
    std::optional<qint64> highlightFromRelMs;
    std::optional<qint64> highlightToRelMs;
    QColor axisColor;
    QColor gridColor;
    QColor labelColor;
    QColor crosshairColor;
    QColor highlightColor;
    std::function<QColor(const QString&)> colorForName;
  };

  explicit DataloggerPainter(Inputs inputs) : in_(std::move(inputs)) {}
  const Inputs& inputs() const { return in_; }

  void paint(QPainter& canvas, QSizeF size) const;
  bool shouldRepaint(const DataloggerPainter& old) const;

  // The plot inside a canvas: left 52, top 8, right W - 8, bottom H - 22.
  static QRectF plotRect(QSizeF size);
  // x of a time for ticks, grid, crosshair and highlight (full plot width).
  static double xForTick(qint64 t, qint64 startMs, qint64 endMs, const QRectF& plot);
  // x of a series point (one pixel narrower).
  static double xForPoint(double t, qint64 startMs, qint64 endMs, const QRectF& plot);
  static double yForValue(double v, double yMin, double yMax, const QRectF& plot);
  static qint64 clampedSpan(qint64 startMs, qint64 endMs);

  static std::vector<QPointF> decimateMinMaxPerPixel(const SeriesBuffer& buffer, const QRectF& plot, qint64 startMs,
                                                     qint64 endMs, double yMin, double yMax);
  static int chooseNiceStepSec(qint64 spanSec, double pixels);
  static double chooseNiceStepValue(double range, double pixels);
  // The grid's value lines, thinned so they never outnumber the plot's pixel rows.
  static std::vector<double> valueGridLines(double yMin, double yMax, double pixels);
  // The grid's time lines (relative ms).
  static std::vector<qint64> timeGridLines(qint64 startMs, qint64 endMs, double pixels);
  static QString valueLabel(double v);
  static void drawDashedLine(QPainter& canvas, QPointF from, QPointF to);

 private:
  void drawAxes(QPainter& canvas, const QRectF& plot) const;
  void drawGrid(QPainter& canvas, const QRectF& plot) const;
  void drawHighlightedRange(QPainter& canvas, const QRectF& plot) const;
  static void drawText(QPainter& canvas, const QString& text, QPointF at, const QColor& color, Qt::Alignment align);

  Inputs in_;
};

}  // namespace oskro
