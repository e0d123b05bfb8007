/*
 * Draws a time-series chart onto a QPainter from a snapshot of inputs: series buffers, a time
 * window in relative milliseconds, a value range and colours. paint derives the plot rectangle
 * from the canvas size. It draws axes and labels first, unclipped. It then clips to the plot and
 * draws the dashed grid, the highlighted band, one decimated polyline per series and the
 * crosshair. The static helpers map times and values to pixels and choose tick steps. They divide
 * only by clampedSpan and valueRange, so an empty or reversed window never divides by zero.
 */
#include "features/datalogger/presentation/datalogger_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "features/datalogger/presentation/chart_texts.h"

namespace oskro {

namespace {

// Natural log of 10, used to turn a natural log into a base-10 exponent.
constexpr double kLn10 = 2.302585092994046;

// Scales the colour's existing alpha rather than replacing it. A colour already at alpha 0.5 ends
// at 0.08 when given opacity 0.16.
QColor withOpacity(QColor c, double opacity) {
  c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
  return c;
}

// A near-zero range becomes 1 so the y mapping never divides by zero. With yMin = yMax = 5, the
// value 5 lands on the bottom pixel row. A negative range is kept as it is, which flips the axis.
double valueRange(double yMin, double yMax) {
  const double r = yMax - yMin;
  return std::abs(r) < 1e-9 ? 1.0 : r;
}

}  // namespace

QRectF DataloggerPainter::plotRect(QSizeF size) {
  return QRectF(QPointF(kLeft, kTop), QPointF(size.width() - kRightGap, size.height() - kBottomGap));
}

qint64 DataloggerPainter::clampedSpan(qint64 startMs, qint64 endMs) {
  qint64 d;
  // If endMs - startMs overflows 64 bits, the comparison recovers the true sign. A positive
  // difference saturates to kMaxSpanMs and a negative one becomes 1.
  if (__builtin_sub_overflow(endMs, startMs, &d)) d = endMs > startMs ? kMaxSpanMs : 1;
  // The result is always in [1, kMaxSpanMs], so equal or reversed windows give a span of 1, never
  // 0.
  return std::clamp<qint64>(d, 1, kMaxSpanMs);
}

double DataloggerPainter::xForTick(qint64 t, qint64 startMs, qint64 endMs, const QRectF& plot) {
  // Maps startMs to plot.left() and startMs + span to plot.right(). For a plot 340 px wide and a
  // window of 0..10000, t = 5000 gives left + 170.
  return plot.left() + static_cast<double>(t - startMs) / static_cast<double>(clampedSpan(startMs, endMs)) * plot.width();
}

double DataloggerPainter::xForPoint(double t, qint64 startMs, qint64 endMs, const QRectF& plot) {
  // Uses width - 1 so a point at endMs lands on the last pixel column inside the plot rather than
  // on its right edge.
  return plot.left() + (t - static_cast<double>(startMs)) * (plot.width() - 1) / static_cast<double>(clampedSpan(startMs, endMs));
}

double DataloggerPainter::yForValue(double v, double yMin, double yMax, const QRectF& plot) {
  // yMax maps to the top row and yMin to top + height - 1. For height 271 and range 0..10, v = 2.5
  // gives top + 270 * 0.75 = top + 202.5.
  return plot.top() + (plot.height() - 1) * (1 - (v - yMin) / valueRange(yMin, yMax));
}

// Keeps only the minimum and maximum sample of each pixel column inside the window, so a series
// yields at most two points per column while spikes stay visible. The binary searches require
// relMs to be sorted ascending.
std::vector<QPointF> DataloggerPainter::decimateMinMaxPerPixel(const SeriesBuffer& buffer, const QRectF& plot,
                                                               qint64 startMs, qint64 endMs, double yMin,
                                                               double yMax) {
  std::vector<QPointF> out;
  const qsizetype n = buffer.length();
  if (n < 2) return out;
  const std::int32_t* t = buffer.relMs().data();
  const float* v = buffer.values().data();
  // i0 is the first sample at or after startMs. i1 is the first sample after endMs. So [i0, i1)
  // holds the samples inside the window, both ends included.
  const qsizetype i0 = std::lower_bound(t, t + n, startMs, [](std::int32_t a, qint64 b) { return a < b; }) - t;
  const qsizetype i1 = std::upper_bound(t, t + n, endMs, [](qint64 b, std::int32_t a) { return b < a; }) - t;
  if (i1 - i0 <= 1) return out;

  const double span = static_cast<double>(clampedSpan(startMs, endMs));
  const double k = (plot.width() - 1) / span;
  const double left = plot.left();
  const double top = plot.top();
  const double yScale = (plot.height() - 1) / valueRange(yMin, yMax);
  const double start = static_cast<double>(startMs);
  // Inlines the xForPoint and yForValue formulas with precomputed factors, to avoid redoing the
  // divisions per sample.
  auto point = [&](std::int32_t time, float value) {
    return QPointF(left + (time - start) * k, top + (plot.height() - 1) - (value - yMin) * yScale);
  };

  // Reserves two points per sample or per column, whichever is fewer. A plot w pixels wide touches
  // at most w + 1 columns.
  out.reserve(static_cast<std::size_t>(std::min<double>(static_cast<double>(i1 - i0), plot.width() + 1) * 2));
  double column = std::floor(left + (t[i0] - start) * k);
  float mn = v[i0], mx = v[i0];
  std::int32_t mnT = t[i0], mxT = t[i0];
  auto flush = [&] {
    // Emits the two extremes in time order so the polyline never steps backwards. For samples (10,
    // 3), (11, 9), (12, 1) in one column, max 9 at t = 11 comes before min 1 at t = 12. A column
    // with one sample emits that point twice.
    if (mxT < mnT) {
      out.push_back(point(mxT, mx));
      out.push_back(point(mnT, mn));
    } else {
      out.push_back(point(mnT, mn));
      out.push_back(point(mxT, mx));
    }
  };
  for (qsizetype i = i0 + 1; i < i1; ++i) {
    const double c = std::floor(left + (t[i] - start) * k);
    const float value = v[i];
    // Entering a new column flushes the previous one. Empty columns in between emit nothing, so
    // the line simply joins across them.
    if (c != column) {
      flush();
      column = c;
      mn = mx = value;
      mnT = mxT = t[i];
    } else {
      // Comparisons with NaN are false, so a NaN survives only when it opens a column. paint then
      // splits the line at it.
      if (value < mn) {
        mn = value;
        mnT = t[i];
      }
      if (value > mx) {
        mx = value;
        mxT = t[i];
      }
    }
  }
  // The loop flushes only on a column change, so the last column is flushed here.
  flush();
  return out;
}

// Aims for one line per 80 px, rounded and kept within 2..12. Returns the first table step at or
// above span / lines. For 600 s over 400 px: 5 lines, target 120, step 120. Longer spans fall back
// to 3600, and timeGridLines widens that further.
int DataloggerPainter::chooseNiceStepSec(qint64 spanSec, double pixels) {
  static constexpr int kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
  const double lines = std::round(std::clamp(pixels / 80.0, 2.0, 12.0));
  const double target = std::clamp(static_cast<double>(spanSec) / lines, 1.0, 1073741824.0);
  for (int s : kSteps)
    if (s >= target) return s;
  return 3600;
}

// Aims for one line per 45 px within 2..10. Splits the raw step into a power of ten p and a
// mantissa m, and rounds m up to 1, 2, 5 or 10. Range 7 over 200 px gives 4 lines, raw 1.75, p =
// 1, m = 1.75, step 2.
double DataloggerPainter::chooseNiceStepValue(double range, double pixels) {
  const double lines = std::round(std::clamp(pixels / 45.0, 2.0, 10.0));
  double raw = std::abs(range / lines);
  // NaN and out-of-range steps are clamped so the logarithm below stays finite.
  raw = std::isnan(raw) ? 1e-12 : std::clamp(raw, 1e-12, 1e18);
  const int e = static_cast<int>(std::floor(std::log(raw) / kLn10));
  double p = 1;
  if (e >= 0)
    for (int i = 0; i < e; ++i) p *= 10;
  else
    p = std::pow(10.0, e);
  const double m = raw / p;
  if (m <= 1) return p;
  if (m <= 2) return 2 * p;
  if (m <= 5) return 5 * p;
  return 10 * p;
}

std::vector<double> DataloggerPainter::valueGridLines(double yMin, double yMax, double pixels) {
  std::vector<double> out;
  if (!std::isfinite(yMin) || !std::isfinite(yMax)) return out;
  double step = chooseNiceStepValue(valueRange(yMin, yMax), pixels);
  const double cap = std::max(pixels, 1.0);
  double first = 0, count = 0;
  // Very large ranges would need more lines than the plot has pixel rows: widen the step.
  for (;;) {
    first = std::ceil(yMin / step);
    const double last = std::floor(yMax / step);
    // count is 0 when no multiple of step lies between yMin and yMax. The 1e-9 term tolerates
    // rounding when both bounds sit on the same multiple.
    count = (last * step + 1e-9 >= first * step) ? last - first + 1 : 0;
    // Repeated widening can overflow the step to infinity; the function then returns no lines.
    if (!std::isfinite(count) || !std::isfinite(step)) return out;
    if (count <= cap) break;
    step *= 10;
  }
  // Guards against (first + i) * step rounding just past the last multiple.
  const double limit = std::floor(yMax / step) * step + 1e-9;
  for (double i = 0; i < count; ++i) {
    const double value = (first + i) * step;
    if (value > limit) break;
    out.push_back(value);
  }
  return out;
}

std::vector<qint64> DataloggerPainter::timeGridLines(qint64 startMs, qint64 endMs, double pixels) {
  std::vector<qint64> out;
  const qint64 span = clampedSpan(startMs, endMs);
  // Rounds the span up to whole seconds. A 1500 ms span counts as 2 s.
  const qint64 spanSec = std::clamp<qint64>((span + 999) / 1000, 1, kMaxSpanMs);
  qint64 stepMs = static_cast<qint64>(chooseNiceStepSec(spanSec, pixels)) * 1000;
  const qint64 first = ((startMs + stepMs - 1) / stepMs) * stepMs;
  const qint64 last = (endMs / stepMs) * stepMs;
  if (last < first) return out;
  // A window wider than its clamped span (free panning) keeps one line per pixel at most.
  const qint64 cap = std::max<qint64>(static_cast<qint64>(pixels), 1);
  while ((last - first) / stepMs + 1 > cap) stepMs *= 2;
  // Lines stay anchored at first after the step is doubled, so they fall on first + k * stepMs.
  for (qint64 t = first; t <= last; t += stepMs) out.push_back(t);
  return out;
}

// NaN and the infinities get fixed spellings. Magnitudes of 1e21 and above use scientific notation
// via std::to_chars. Everything else shows two decimals.
QString DataloggerPainter::valueLabel(double v) {
  if (std::isnan(v)) return QStringLiteral("NaN");
  if (std::isinf(v)) return v < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
  if (std::abs(v) >= 1e21) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
  }
  return QString::number(v, 'f', 2);
}

// Draws 5 px dashes every 10 px with the current pen, trimming the last dash at the end point.
// Lines of about zero length draw nothing.
void DataloggerPainter::drawDashedLine(QPainter& canvas, QPointF from, QPointF to) {
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  if (length <= 1e-4) return;
  const QPointF unit = d / length;
  for (double s = 0; s < length; s += 10) canvas.drawLine(from + unit * s, from + unit * std::min(s + 5, length));
}

void DataloggerPainter::drawText(QPainter& canvas, const QString& text, QPointF at, const QColor& color,
                                 Qt::Alignment align) {
  // Sets an 11 px font and the colour pen on the painter itself, so both remain in effect after
  // the call.
  QFont font = canvas.font();
  font.setPixelSize(11);
  canvas.setFont(font);
  canvas.setPen(color);
  const QFontMetricsF fm(font);
  const double w = fm.horizontalAdvance(text);
  const double h = fm.height();
  QPointF topLeft = at;
  // With AlignRight, `at` is the text's right edge and vertical centre. With AlignHCenter, `at` is
  // the centre of its top edge. Otherwise `at` is the top-left corner.
  if (align & Qt::AlignRight)
    topLeft = QPointF(at.x() - w, at.y() - h / 2);
  else if (align & Qt::AlignHCenter)
    // Centred, but kept inside the canvas so the last time label is not cut at its edge.
    topLeft = QPointF(std::clamp(at.x() - w / 2, 0.0, std::max(0.0, canvas.device()->width() - w - 1)), at.y());
  // The rectangle is one pixel wider than the measured advance.
  canvas.drawText(QRectF(topLeft, QSizeF(w + 1, h)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void DataloggerPainter::drawAxes(QPainter& canvas, const QRectF& plot) const {
  canvas.setPen(QPen(in_.axisColor, 1.0));
  canvas.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));
  canvas.drawLine(QPointF(plot.left(), plot.top()), QPointF(plot.left(), plot.bottom()));
  // The six value labels are spaced evenly from yMin to yMax over the full plot height,
  // independent of valueGridLines. Each tick ends at the plot's left edge, and its label is
  // right-aligned at x = 44.
  for (int i = 0; i <= 5; ++i) {
    const double y = plot.top() + (1 - i / 5.0) * plot.height();
    canvas.setPen(QPen(in_.axisColor, 1.0));
    canvas.drawLine(QPointF(48, y), QPointF(52, y));
    const double v = in_.yMin + i / 5.0 * (in_.yMax - in_.yMin);
    drawText(canvas, valueLabel(v), QPointF(44, y), in_.labelColor, Qt::AlignRight);
  }
  for (const qint64 t : timeGridLines(in_.startMs, in_.endMs, plot.width())) {
    const double x = xForTick(t, in_.startMs, in_.endMs, plot);
    canvas.setPen(QPen(in_.axisColor, 1.0));
    canvas.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
    drawText(canvas, chart_texts::fmtRelSeconds(t), QPointF(x, plot.bottom() + 6), in_.labelColor, Qt::AlignHCenter);
  }
}

void DataloggerPainter::drawGrid(QPainter& canvas, const QRectF& plot) const {
  canvas.setPen(QPen(in_.gridColor, 1.0));
  for (const qint64 t : timeGridLines(in_.startMs, in_.endMs, plot.width())) {
    const double x = xForTick(t, in_.startMs, in_.endMs, plot);
    drawDashedLine(canvas, QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  }
  for (const double v : valueGridLines(in_.yMin, in_.yMax, plot.height())) {
    const double y = yForValue(v, in_.yMin, in_.yMax, plot);
    drawDashedLine(canvas, QPointF(plot.left(), y), QPointF(plot.right(), y));
  }
}

// Needs both ends of the range; their order does not matter. A range entirely outside the window
// draws nothing. Otherwise it is clamped to the window, so the band stops at the plot edges.
void DataloggerPainter::drawHighlightedRange(QPainter& canvas, const QRectF& plot) const {
  if (!in_.highlightFromRelMs || !in_.highlightToRelMs) return;
  qint64 lo = std::min(*in_.highlightFromRelMs, *in_.highlightToRelMs);
  qint64 hi = std::max(*in_.highlightFromRelMs, *in_.highlightToRelMs);
  if (hi < in_.startMs || lo > in_.endMs) return;
  lo = std::clamp(lo, in_.startMs, in_.endMs);
  hi = std::clamp(hi, in_.startMs, in_.endMs);
  const double x0 = xForTick(lo, in_.startMs, in_.endMs, plot);
  const double x1 = xForTick(hi, in_.startMs, in_.endMs, plot);
  // Band at 16% of the colour's opacity, with edge lines at 80%.
  canvas.fillRect(QRectF(QPointF(x0, plot.top()), QPointF(x1, plot.bottom())), withOpacity(in_.highlightColor, 0.16));
  canvas.setPen(QPen(withOpacity(in_.highlightColor, 0.8), 1.0));
  canvas.drawLine(QPointF(x0, plot.top()), QPointF(x0, plot.bottom()));
  canvas.drawLine(QPointF(x1, plot.top()), QPointF(x1, plot.bottom()));
}

void DataloggerPainter::paint(QPainter& canvas, QSizeF size) const {
  // Canvases or plots of two pixels or less in either direction draw nothing.
  if (size.width() <= 2 || size.height() <= 2) return;
  const QRectF plot = plotRect(size);
  if (plot.width() <= 2 || plot.height() <= 2) return;
  // Axes and labels are drawn before the clip is set, because the labels sit outside the plot
  // rectangle.
  drawAxes(canvas, plot);
  // save and restore bracket the clip and the antialiasing changes, so the caller's painter state
  // returns afterwards.
  canvas.save();
  canvas.setClipRect(plot);
  drawGrid(canvas, plot);
  drawHighlightedRange(canvas, plot);
  if (in_.buffers) {
    // Series lines are drawn without antialiasing; only the crosshair below is antialiased.
    canvas.setRenderHint(QPainter::Antialiasing, false);
    for (const QString& name : in_.seriesOrder) {
      const SeriesBuffer* buffer = in_.buffers->find(name);
      if (!buffer || buffer->length() < 2) continue;
      const auto points = decimateMinMaxPerPixel(*buffer, plot, in_.startMs, in_.endMs, in_.yMin, in_.yMax);
      if (points.size() < 2) continue;
      // colorForName, when set, overrides the default per-name series colour.
      canvas.setPen(QPen(in_.colorForName ? in_.colorForName(name) : chart_texts::seriesColor(name), 1.0));
      // Runs of finite points; a NaN value breaks the line.
      std::size_t runStart = 0;
      // Running i up to points.size() acts as a sentinel that flushes the final run. Points
      // finite, finite, NaN, finite draw one two-point line. The single point after the NaN is too
      // short to draw.
      for (std::size_t i = 0; i <= points.size(); ++i) {
        const bool finite = i < points.size() && std::isfinite(points[i].y());
        if (finite) continue;
        if (i - runStart >= 2) canvas.drawPolyline(points.data() + runStart, static_cast<int>(i - runStart));
        runStart = i + 1;
      }
    }
  }
  // The crosshair is drawn only when its time lies inside the window, ends included.
  if (in_.crosshairRelMs && *in_.crosshairRelMs >= in_.startMs && *in_.crosshairRelMs <= in_.endMs) {
    canvas.setRenderHint(QPainter::Antialiasing, true);
    const double x = xForTick(*in_.crosshairRelMs, in_.startMs, in_.endMs, plot);
    canvas.setPen(QPen(in_.crosshairColor, 1.5));
    canvas.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  }
  canvas.restore();
}

// Optional times compare equal when both are empty or both hold the same value. The buffers map is
// compared by pointer only.
bool DataloggerPainter::shouldRepaint(const DataloggerPainter& old) const {
  const Inputs& o = old.in_;
  return in_.buffers != o.buffers || in_.startMs != o.startMs || in_.endMs != o.endMs || in_.yMin != o.yMin ||
         in_.yMax != o.yMax || in_.crosshairRelMs != o.crosshairRelMs ||
         in_.highlightFromRelMs != o.highlightFromRelMs || in_.highlightToRelMs != o.highlightToRelMs ||
         in_.axisColor != o.axisColor || in_.gridColor != o.gridColor || in_.labelColor != o.labelColor ||
         in_.crosshairColor != o.crosshairColor || in_.highlightColor != o.highlightColor;
}

}  // namespace oskro
