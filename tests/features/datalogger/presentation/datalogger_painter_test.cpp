/*
 * Tests the datalogger chart drawing: label text, the palette hash, grid step choice,
 * min/max-per-pixel decimation, the repaint check and rendered pixels. Three helpers build a
 * sample buffer, painter inputs with fixed colours, and a render into an opaque black ARGB image,
 * so any pixel that is not black was drawn. The static helpers are checked against exact numbers.
 * The rendering tests read single pixels at coordinates worked out from a plot that runs from (52,
 * 8) to (292, 178) on a 300 x 200 canvas.
 */
#include "features/datalogger/presentation/datalogger_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "features/datalogger/presentation/chart_texts.h"

using namespace oskro;

namespace {

// Appends each (time ms, value) pair in the order given; every caller lists times in ascending
// order.
SeriesBuffer buffer(std::initializer_list<std::pair<std::int32_t, float>> samples) {
  SeriesBuffer b;
  for (auto [t, v] : samples) b.append(t, v);
  return b;
}

// Each colour is set explicitly so pixel checks can tell the series (pure red), the blue accent
// and the white axis apart; the window, value range, crosshair and highlight keep the Inputs
// defaults.
DataloggerPainter::Inputs baseInputs(const SeriesBuffers* buffers) {
  DataloggerPainter::Inputs in;
  in.buffers = buffers;
  in.axisColor = Qt::white;
  in.gridColor = QColor(255, 255, 255, 31);
  in.labelColor = Qt::gray;
  in.crosshairColor = QColor(0, 120, 255);
  in.highlightColor = QColor(0, 120, 255);
  in.colorForName = [](const QString&) { return QColor(255, 0, 0); };
  return in;
}

// The black fill gives a known background, so the tests can treat any other pixel value as
// painted.
QImage render(const DataloggerPainter& painter, QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  painter.paint(p, QSizeF(size));
  return image;
}

}  // namespace

TEST(ChartTexts, TimeLabels) {
  struct Case {
    qint64 ms;
    const char* seconds;
    const char* millis;
  };
  // Minutes are not folded into hours (7 200 000 ms gives 120:00), the seconds form drops the
  // milliseconds (65 432 ms shows 01:05), and a negative time keeps its sign even when it is under
  // a second (-1 ms gives -00:00).
  for (auto c : {Case{0, "00:00", "00:00.000"}, Case{65000, "01:05", "01:05.000"}, Case{-1500, "-00:01", "-00:01.500"},
                 Case{7200000, "120:00", "120:00.000"}, Case{65432, "01:05", "01:05.432"},
                 Case{-1, "-00:00", "-00:00.001"}, Case{3600000, "60:00", "60:00.000"}}) {
    EXPECT_EQ(chart_texts::fmtRelSeconds(c.ms), c.seconds) << c.ms;
    EXPECT_EQ(chart_texts::fmtRelSecondsMillis(c.ms), c.millis) << c.ms;
  }
  // Extreme values stay well formed.
  EXPECT_EQ(chart_texts::fmtRelSeconds(std::numeric_limits<qint64>::min()), "-17895697:04");
  EXPECT_TRUE(chart_texts::fmtRelSecondsMillis(std::numeric_limits<qint64>::min()).startsWith("-"));
}

TEST(ChartTexts, PaletteColourComesFromAFixedHash) {
  // 32-bit FNV-1a over the UTF-16 units (little end first): the same in every process.
  EXPECT_EQ(chart_texts::stableNameHash(""), 2166136261u);
  EXPECT_EQ(chart_texts::stableNameHash("ab"), 2174188438u);
  EXPECT_EQ(chart_texts::seriesColor("ab").rgba(), 0xFFFDBA82u);  // 2174188438 mod 8 = 6: peach
  // A concatenated string must give the same colour as the literal, so the colour depends only on
  // the text.
  EXPECT_EQ(chart_texts::seriesColor("Engine Speed"), chart_texts::seriesColor(QString("Engine ") + "Speed"));
}

TEST(DataloggerPainter, NiceSteps) {
  // A 65 s window over 500 px gets 15 s steps, so lines fall at 0, 15, 30, 45 and 60 s; the next
  // one, 75 s, is past the 65 000 ms end.
  EXPECT_EQ(DataloggerPainter::chooseNiceStepSec(65, 500), 15);
  EXPECT_EQ(DataloggerPainter::timeGridLines(0, 65000, 500), (std::vector<qint64>{0, 15000, 30000, 45000, 60000}));
  // A huge span is capped at a one-hour step, and a one-second span still gets a whole one-second
  // step.
  EXPECT_EQ(DataloggerPainter::chooseNiceStepSec(1073741824, 900), 3600);
  EXPECT_EQ(DataloggerPainter::chooseNiceStepSec(1, 900), 1);
  // A range of 100 over 300 px gets a step of 20, so both ends, 0 and 100, appear among the six
  // lines.
  EXPECT_DOUBLE_EQ(DataloggerPainter::chooseNiceStepValue(100, 300), 20);
  EXPECT_EQ(DataloggerPainter::valueGridLines(0, 100, 300), (std::vector<double>{0, 20, 40, 60, 80, 100}));
  // Extremely small and large spans are clamped to steps of 1e-12 and 1e18.
  EXPECT_DOUBLE_EQ(DataloggerPainter::chooseNiceStepValue(1e-30, 300), 1e-12);
  EXPECT_DOUBLE_EQ(DataloggerPainter::chooseNiceStepValue(1e40, 300), 1e18);
  // A window reaching below zero (free panning): the first line is rounded toward zero, so no
  // line falls before 0.
  EXPECT_EQ(DataloggerPainter::timeGridLines(-7000, 3000, 240), (std::vector<qint64>{0}));
}

TEST(DataloggerPainter, ValueGridStaysFiniteForHugeOrBrokenRanges) {
  struct Case {
    double lo, hi;
  };
  // The cases are a very wide symmetric span, a span far larger than the pixel count, a narrow
  // span at a large magnitude, an empty span and a reversed one. Each must give no more lines than
  // the 170 px and only finite values.
  for (auto c : {Case{-1e300, 1e300}, Case{0, 1e30}, Case{1e20, 1e20 + 1e5}, Case{5, 5}, Case{1, -1}}) {
    const auto lines = DataloggerPainter::valueGridLines(c.lo, c.hi, 170);
    EXPECT_LE(lines.size(), 170u) << c.lo << " " << c.hi;
    for (double v : lines) EXPECT_TRUE(std::isfinite(v));
  }
  // A NaN or infinite bound gives no lines at all.
  EXPECT_TRUE(DataloggerPainter::valueGridLines(NAN, 1, 170).empty());
  EXPECT_TRUE(DataloggerPainter::valueGridLines(0, INFINITY, 170).empty());
}

TEST(DataloggerPainter, ValueLabels) {
  QStringList labels;
  // -1 + i / 5.0 * 2 steps from -1 to 1 by 0.4; every label keeps two decimals, with no rounding
  // drift.
  for (int i = 0; i <= 5; ++i) labels << DataloggerPainter::valueLabel(-1 + i / 5.0 * 2);
  EXPECT_EQ(labels, (QStringList{"-1.00", "-0.60", "-0.20", "0.20", "0.60", "1.00"}));
  EXPECT_EQ(DataloggerPainter::valueLabel(NAN), "NaN");
  // Magnitudes from 1e21 upward switch to exponent form, while 123456.789 still prints fixed with
  // two decimals.
  EXPECT_EQ(DataloggerPainter::valueLabel(1e21), "1e+21");
  EXPECT_EQ(DataloggerPainter::valueLabel(-2.5e22), "-2.5e+22");
  EXPECT_EQ(DataloggerPainter::valueLabel(123456.789), "123456.79");
}

TEST(DataloggerPainter, DecimationKeepsFirstExtremesInTimeOrder) {
  // Window 0..1000 ms on a plot 101 px wide: 0.1 px per ms, so 0..9 ms share a column.
  const QRectF plot(52, 8, 101, 101);
  const auto y = [&](double v) { return DataloggerPainter::yForValue(v, 0, 10, plot); };
  const auto x = [&](double t) { return DataloggerPainter::xForPoint(t, 0, 1000, plot); };
  // Samples 0..4 ms share one column, which emits its minimum and maximum in time order. For
  // repeated extremes the first wins: the 9 at 1 ms and the 1 at 2 ms. The 5 at 0 ms is neither.
  const auto points = DataloggerPainter::decimateMinMaxPerPixel(
      buffer({{0, 5}, {1, 9}, {2, 1}, {3, 9}, {4, 1}, {500, 3}}), plot, 0, 1000, 0, 10);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[0], QPointF(x(1), y(9)));  // the first 9, before the first 1
  EXPECT_EQ(points[1], QPointF(x(2), y(1)));
  EXPECT_EQ(points[2], points[3]);  // one sample: the same point twice
  EXPECT_EQ(points[2], QPointF(x(500), y(3)));
}

TEST(DataloggerPainter, DecimationUsesOnlyTheWindow) {
  const QRectF plot(52, 8, 240, 170);
  struct Case {
    const char* what;
    qint64 start, end;
    std::size_t points;
  };
  const auto b = buffer({{0, 1}, {100, 2}, {5000, 3}, {5001, 4}, {9000, 5}});
  // At 9000 ms over 240 px, 0 and 100 ms land in separate columns while 5000 and 5001 ms share
  // one, so the whole range gives four columns of two, or 8 points. A window holding a single
  // sample gives no points.
  for (auto c : {Case{"one visible sample", 4000, 4999 + 1, 0}, Case{"two samples in one column", 4500, 8000, 2},
                 Case{"nothing visible", 20000, 30000, 0}, Case{"everything", 0, 9000, 8}}) {
    EXPECT_EQ(DataloggerPainter::decimateMinMaxPerPixel(b, plot, c.start, c.end, 0, 10).size(), c.points) << c.what;
  }
  EXPECT_TRUE(DataloggerPainter::decimateMinMaxPerPixel(buffer({{5, 1}}), plot, 0, 10, 0, 1).empty());
}

TEST(DataloggerPainter, DecimationBoundsPointsByColumns) {
  SeriesBuffer big;
  // Each column emits at most two points, so a million samples over 500 px stay under 1000 points.
  // The lower bound allows two columns fewer.
  for (int i = 0; i < 1'000'000; ++i) big.append(i, static_cast<float>(std::sin(i / 1000.0)));
  const QRectF plot(52, 8, 500, 300);
  const auto points = DataloggerPainter::decimateMinMaxPerPixel(big, plot, 0, 999'999, -1, 1);
  EXPECT_LE(points.size(), 2u * 500);
  EXPECT_GE(points.size(), 2u * 498);
  // Every x lies inside the plot, with the right edge excluded.
  for (const auto& p : points) {
    EXPECT_GE(p.x(), plot.left());
    EXPECT_LT(p.x(), plot.right());
  }
}

TEST(DataloggerPainter, ShouldRepaintComparesInputsNotOrderOrColourFunction) {
  SeriesBuffers a, b;
  const auto base = baseInputs(&a);
  const DataloggerPainter old(base);
  struct Case {
    const char* what;
    std::function<void(DataloggerPainter::Inputs&)> change;
    bool repaint;
  };
  // Only the series order and the colour function are left out of the comparison. Colours compare
  // by value, so a white built from components does not trigger a repaint.
  const Case cases[] = {
      {"nothing", [](auto&) {}, false},
      {"series order", [](auto& in) { in.seriesOrder = {"x"}; }, false},
      {"colour function", [](auto& in) { in.colorForName = [](const QString&) { return QColor(Qt::green); }; }, false},
      {"other buffers", [&](auto& in) { in.buffers = &b; }, true},
      {"window end", [](auto& in) { in.endMs = 2; }, true},
      {"value range", [](auto& in) { in.yMax = 3; }, true},
      {"crosshair", [](auto& in) { in.crosshairRelMs = 0; }, true},
      {"highlight", [](auto& in) { in.highlightFromRelMs = 0; }, true},
      {"grid colour", [](auto& in) { in.gridColor = Qt::red; }, true},
      {"equal colour value", [](auto& in) { in.axisColor = QColor(255, 255, 255); }, false},
  };
  for (const auto& c : cases) {
    auto in = base;
    c.change(in);
    EXPECT_EQ(DataloggerPainter(in).shouldRepaint(old), c.repaint) << c.what;
  }
}

TEST(DataloggerPainter, TinyCanvasesDrawNothing) {
  SeriesBuffers none;
  const DataloggerPainter painter(baseInputs(&none));
  auto drawn = [&](QSize s) {
    const QImage image = render(painter, s);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != qRgb(0, 0, 0)) return true;
    return false;
  };
  // A canvas 62 px wide or 32 px tall draws nothing at all, not even axes; 63 x 33 is enough to
  // draw.
  EXPECT_FALSE(drawn({62, 200}));
  EXPECT_FALSE(drawn({300, 32}));
  EXPECT_FALSE(drawn({2, 2}));
  EXPECT_TRUE(drawn({63, 33}));
}

TEST(DataloggerPainter, RendersLineCrosshairAndClippedHighlight) {
  // 300 x 200: plot from (52, 8) to (292, 178), 240 x 170.
  SeriesBuffers buffers;
  buffers.insertOrAssign("flat", buffer({{0, 5}, {2500, 5}, {5000, 5}, {7500, 5}, {10000, 5}}));
  auto in = baseInputs(&buffers);
  // "missing" has no buffer and must be skipped without breaking the drawing of "flat".
  in.seriesOrder = {"flat", "missing"};
  in.startMs = 0;
  in.endMs = 10000;
  in.yMin = 4;  // the automatic range of a flat series: value +- 1
  in.yMax = 6;
  in.crosshairRelMs = 5000;
  in.highlightFromRelMs = -1000;  // clipped to the window start
  in.highlightToRelMs = 2000;
  const QImage image = render(DataloggerPainter(in), {300, 200});

  // The flat line across the middle: y = 8 + 169 * 0.5, drawn without anti-aliasing.
  const int midY = static_cast<int>(std::floor(8 + 169 * 0.5));
  // 8 + 84.5 = 92.5 lies between rows 92 and 93, so either row may hold the line; the check three
  // rows up shows the line stays thin.
  for (int x : {60, 130, 250})
    EXPECT_TRUE(image.pixelColor(x, midY) == QColor(255, 0, 0) || image.pixelColor(x, midY + 1) == QColor(255, 0, 0)) << x;
  EXPECT_NE(image.pixelColor(130, midY - 3), QColor(255, 0, 0));
  // Crosshair at x = 52 + 0.5 * 240 = 172, 1.5 px wide in the accent colour.
  EXPECT_GT(image.pixelColor(172, 40).blue(), 150);
  EXPECT_EQ(image.pixelColor(172, 4), QColor(Qt::black)) << "crosshair stays inside the plot";
  // Highlight from the plot's left edge to x = 52 + 0.2 * 240 = 100, at 16 %.
  const QColor inside = image.pixelColor(75, 30);
  // 16 % of blue 255 over black is about 41, hence the 25..60 band.
  EXPECT_GT(inside.blue(), 25);
  EXPECT_LT(inside.blue(), 60);
  EXPECT_EQ(image.pixelColor(130, 30), QColor(Qt::black));
  // The time axis along the plot bottom in the axis colour.
  EXPECT_EQ(image.pixelColor(200, 178), QColor(Qt::white));

  // A crosshair outside the window is not drawn.
  in.crosshairRelMs = 20000;
  in.highlightFromRelMs.reset();
  const QImage without = render(DataloggerPainter(in), {300, 200});
  // With the highlight reset and the crosshair outside the window, no column inside the plot gets
  // the blue accent.
  for (int x = 53; x < 292; ++x) EXPECT_LT(without.pixelColor(x, 40).blue(), 60) << x;
  // x = 52 is the plot's left edge, where the value axis is drawn in white.
  EXPECT_EQ(without.pixelColor(52, 120), QColor(Qt::white)) << "value axis";
}
