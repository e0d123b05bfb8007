/*
 * Paints and animates the live-data gauges. paintGaugeWithTicks draws a circular dial with its
 * track, red zone, shaded value arc, ticks, labels and needle. CircularGauge wraps that dial in a
 * widget that eases its needle from the shown fraction to the target one and writes the value,
 * unit and title over it. ProgressBarGauge draws a titled bar whose fill moves at constant speed
 * toward its fraction of the maximum, with a caption under it. PedalImageButton tints a picture
 * once when it is built, draws it with a label whose opacity and weight follow the pressed state,
 * and runs its callback when a click is released inside it. Angles, ticks, labels and fractions
 * come from helpers such as gaugeAngle, gaugeReading and barFillFraction.
 */
#include "features/live_data/presentation/performance_gauges.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "components/theme/theme_colors.h"
#include "core/storage/asset_path.h"
#include "features/live_data/domain/live_view_rules.h"

namespace oskro {

namespace {

// Stroke width of the track, red-zone and value arcs, in the dial's own unscaled units.
constexpr double kArcWidth = 6;

// Point at `radius` from centre `c` along `angle` in radians; because screen y grows downward,
// growing angles turn clockwise.
QPointF onRay(const QPointF& c, double angle, double radius) {
  return {c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle)};
}

// QPainter measures arcs counter-clockwise in 1/16 degrees from 3 o'clock; our angles grow
// clockwise on the screen.
void drawArc(QPainter& p, const QRectF& box, double from, double sweep) {
  // Both angles are negated so that a positive sweep runs clockwise on screen; from = 0 and sweep
  // = π/2 become start 0 and span -1440, a quarter turn clockwise from 3 o'clock.
  p.drawArc(box, int(std::lround(-qRadiansToDegrees(from) * 16)), int(std::lround(-qRadiansToDegrees(sweep) * 16)));
}

// Copy of `font` with a whole pixel size of at least 1 (0.4 rounds to 0 and becomes 1) and the
// given weight.
QFont sized(QFont font, double pixelSize, int weight = QFont::Normal) {
  font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
  font.setWeight(QFont::Weight(weight));
  return font;
}

}  // namespace

// Drawing order is track, red zone, value arc, major ticks, labels, minor ticks, needle, so later
// parts lie on top; the painter state is saved and restored around all of it.
void paintGaugeWithTicks(QPainter& p, const QSizeF& area, double fraction, double max, const QColor& color,
                         bool showAllLabels, int minorTicks, std::optional<double> redZoneFrom) {
  const double w = area.width();
  const double h = area.height();
  // Nothing is drawn for an empty area or a max that is not positive; `!(max > 0)` also rejects
  // NaN.
  if (w <= 0 || h <= 0 || !(max > 0)) return;
  const double f = std::clamp(fraction, 0.0, 1.0);
  // A fraction at or below 0.0001 counts as no value, and the value arc and needle then fall back
  // to small fixed stubs.
  const bool hasValue = f > 0.0001;
  const QPointF c(w / 2, h / 2);
  // The radius leaves w/2 − w/2.3 on each side; for w = 120 that is 60 − 52.2 ≈ 7.8. Labels at r +
  // 14 ≈ 66 lie outside the area, which is why CircularGauge reserves label room around the dial.
  const double r = w / 2.3;
  const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);

  QPen pen(QColor(0x61, 0x61, 0x61), kArcWidth, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  // Full-scale track from position 0 over the whole sweep.
  drawArc(p, box, gaugeAngle(0), kGaugeSweep);

  // Drawn only when gaugeRedZoneStart yields a position g; the arc runs from g to the end of the
  // scale, so g = 0.8 covers the last fifth of the sweep.
  if (const auto g = gaugeRedZoneStart(redZoneFrom, max)) {
    pen.setColor(QColor(0xF4, 0x43, 0x36));
    p.setPen(pen);
    drawArc(p, box, gaugeAngle(*g), (1 - *g) * kGaugeSweep);
  }

  // The value arc, shaded from half the colour at the start to the full colour at its end.
  const double end = hasValue ? f : 0.001;
  QConicalGradient shade(c, -qRadiansToDegrees(gaugeAngle(0)));
  QColor faint = color;
  faint.setAlphaF(0.5);
  shade.setColorAt(0, faint);
  // The full colour stop sits three quarters along `end`: f = 0.4 puts it at 0.3. The clamp keeps
  // the stop within 0.0001 and 1.
  shade.setColorAt(std::clamp(end * 0.75, 0.0001, 1.0), color);
  shade.setColorAt(1, color);
  // QConicalGradient runs counter-clockwise: mirror it so it follows the scale.
  QConicalGradient mirrored(c, -qRadiansToDegrees(gaugeAngle(0)));
  // Each stop at t moves to 1 − t, so the faint colour lands at 1 and full colour covers 1 −
  // 0.75·end down to 0; with end = 0.4, full colour starts at 0.7.
  for (const auto& stop : shade.stops()) mirrored.setColorAt(1 - stop.first, stop.second);
  QPen valuePen(QBrush(mirrored), kArcWidth, Qt::SolidLine, Qt::RoundCap);
  p.setPen(valuePen);
  // With no value, a 0.01-radian stub keeps the round-capped start of the value arc visible.
  drawArc(p, box, gaugeAngle(0), hasValue ? f * kGaugeSweep : 0.01);

  // The major ticks are computed once and reused for both the tick lines and their labels.
  const std::vector<GaugeTick> majors = gaugeMajorTicks(max, showAllLabels);
  p.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 1.8));
  for (const GaugeTick& t : majors) {
    const double a = gaugeAngle(t.position);
    // Major ticks cross the arc from 8 inside its radius to 4 outside it.
    p.drawLine(onRay(c, a, r - 8), onRay(c, a, r + 4));
  }
  p.setFont(sized(p.font(), 9));
  p.setPen(QColor(0x75, 0x75, 0x75));
  for (const GaugeTick& t : majors) {
    if (!t.labelled) continue;
    const QPointF at = onRay(c, gaugeAngle(t.position), r + 14);
    // Labels are centred 14 beyond the radius, in a 40 by 16 box.
    p.drawText(QRectF(at.x() - 20, at.y() - 8, 40, 16), Qt::AlignCenter, gaugeTickLabel(t.value));
  }
  p.setPen(QPen(QColor(0x61, 0x61, 0x61), 1.2));
  // Minor ticks are derived from the majors and drawn shorter, from 5 inside to 1 outside the
  // radius.
  for (const GaugeTick& t : gaugeMinorTicks(majors, max, minorTicks)) {
    const double a = gaugeAngle(t.position);
    p.drawLine(onRay(c, a, r - 5), onRay(c, a, r + 1));
  }

  // With no value, the needle sits 0.02 rad past the start of the scale.
  const double needle = hasValue ? gaugeAngle(f) : gaugeAngle(0) + 0.02;
  p.setPen(QPen(color, 3.5, Qt::SolidLine, Qt::RoundCap));
  // The needle runs from 6 off the centre out to the arc.
  p.drawLine(onRay(c, needle, 6), onRay(c, needle, r));
  p.restore();
}

// --- CircularGauge ---------------------------------------------------------------------------

CircularGauge::CircularGauge(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), animation_(new QVariantAnimation(this)) {
  // The animation interpolates scale fractions, not raw values. Each step stores the fraction in
  // shown_ and repaints, so paintEvent always draws shown_.
  animation_->setDuration(options_.durationMs);
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = v.toDouble();
    update();
  });
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Keeps the raw value but moves the dial by its scale fraction. The first call jumps straight
// there. Later calls restart the animation from the currently shown fraction, so a value that
// arrives mid-motion continues from where the needle is. When the fraction is unchanged, only a
// changed rounded figure triggers a repaint.
void CircularGauge::setValue(double value) {
  const GaugeReading reading = gaugeReading(value, options_.max);
  // Rounded readings of the new and old values are compared before value_ is overwritten; 99.6 and
  // 100.2 both read 100 and need no repaint for the text.
  const bool textChanged = std::lround(reading.value) != std::lround(gaugeReading(value_, options_.max).value);
  value_ = value;
  if (first_) {
    first_ = false;
    // The first value is shown at once, with no animation.
    target_ = shown_ = reading.fraction;
    update();
    return;
  }
  // Exact equality: an identical fraction neither restarts nor disturbs a running animation.
  if (reading.fraction == target_) {
    if (textChanged) update();
    return;
  }
  target_ = reading.fraction;
  // The animation is stopped before it is restarted, so the new start is the position currently on
  // screen.
  animation_->stop();
  animation_->setStartValue(shown_);
  animation_->setEndValue(target_);
  animation_->start();
}

// A new scale moves the dial to the new fraction of the stored value at once, stopping any running
// animation; nothing happens when both max and red zone are unchanged.
void CircularGauge::setMax(double max, std::optional<double> redZoneFrom) {
  if (options_.max == max && options_.redZoneFrom == redZoneFrom) return;
  options_.max = max;
  options_.redZoneFrom = redZoneFrom;
  target_ = shown_ = gaugeReading(value_, max).fraction;
  animation_->stop();
  update();
}

void CircularGauge::setGaugeSize(double size) {
  // updateGeometry makes layouts ask for the new sizeHint.
  if (options_.size == size) return;
  options_.size = size;
  updateGeometry();
  update();
}

void CircularGauge::setColor(const QColor& color) {
  if (options_.color == color) return;
  options_.color = color;
  update();
}

QString CircularGauge::valueText() const {
  // The text is the reading of the stored raw value, rounded to a whole number, independent of the
  // animation.
  return QString::number(std::lround(gaugeReading(value_, options_.max).value));
}

// The tick labels stand outside the dial's square: the gauge keeps room for them around it.
static constexpr double kLabelRoom = 22;

// Label room grows with the size at 22 per 120: size 120 gives 120 + 2·22 = 164 square, and size
// 60 gives 60 + 22 = 82.
QSize CircularGauge::sizeHint() const {
  const int side = int(std::ceil(options_.size + 2 * kLabelRoom * options_.size / 120));
  return {side, side};
}

// Layouts may go down to 40 by 40; paintEvent then scales the whole gauge down to fit.
QSize CircularGauge::minimumSizeHint() const { return {40, 40}; }

void CircularGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double side = options_.size;
  const double room = kLabelRoom * side / 120;
  const double whole = side + 2 * room;
  // Fits dial plus label room into the widget, shrinking but never enlarging; a 164-wide whole in
  // an 82-pixel widget gives factor 0.5.
  const double factor = std::min({1.0, width() / whole, height() / whole});
  // Centres the scaled whole, then steps in by the scaled label room, so the dial's own square
  // starts at (0, 0).
  p.translate((width() - whole * factor) / 2 + room * factor, (height() - whole * factor) / 2 + room * factor);
  p.scale(factor, factor);
  // The dial's max is taken from gaugeReading, so the scale uses the same maximum as the readings.
  const double max = gaugeReading(0, options_.max).max;
  paintGaugeWithTicks(p, QSizeF(side, side), shown_, max, options_.color, options_.showAllLabels,
                      options_.minorTicks, options_.redZoneFrom);
  const ThemeColors colors = ThemeColors::current();
  p.setPen(colors.text);
  p.setFont(sized(font(), 24, QFont::Normal));
  const QFontMetricsF big(p.font());
  const QFontMetricsF small(sized(font(), 11));
  // The value and unit lines form one block centred vertically on the dial.
  const double block = big.height() + small.height();
  const QRectF valueBox(0, side / 2 - block / 2, side, big.height());
  p.drawText(valueBox, Qt::AlignCenter, valueText());
  p.setFont(sized(font(), 11));
  p.setPen(colors.secondaryText);
  p.drawText(QRectF(0, valueBox.bottom(), side, small.height()), Qt::AlignCenter, options_.unit);
  // The title sits 8 above the bottom of the dial's square.
  p.setFont(sized(font(), 12, QFont::DemiBold));
  p.setPen(colors.text);
  const QFontMetricsF titleMetrics(p.font());
  p.drawText(QRectF(0, side - 8 - titleMetrics.height(), side, titleMetrics.height()), Qt::AlignCenter,
             options_.title);
}

// --- ProgressBarGauge ------------------------------------------------------------------------

QString toString(BarOrientation) { return QStringLiteral("BarOrientation.horizontal"); }

ProgressBarGauge::ProgressBarGauge(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), animation_(new QVariantAnimation(this)) {
  // The fill fraction animates over a fixed 250 ms at constant speed.
  animation_->setDuration(250);
  animation_->setEasingCurve(QEasingCurve::Linear);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shownFill_ = v.toDouble();
    update();
  });
  // Width follows the layout; height stays at sizeHint.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Repeated values are ignored. Otherwise the fill animation restarts from the shown fill when the
// fill fraction changes; when it does not, the widget just repaints for the new caption.
void ProgressBarGauge::setValue(int value) {
  if (value == value_) return;
  const bool textChanged = value != value_;
  value_ = value;
  const double fill = barFillFraction(value, options_.max);
  if (fill != targetFill_) {
    targetFill_ = fill;
    animation_->stop();
    animation_->setStartValue(shownFill_);
    animation_->setEndValue(fill);
    animation_->start();
  } else if (textChanged) {
    update();
  }
}

void ProgressBarGauge::setColor(const QColor& color) {
  if (options_.color == color) return;
  options_.color = color;
  update();
}

QString ProgressBarGauge::captionText() const { return barCaption(value_, options_.max, options_.unit); }

QSize ProgressBarGauge::sizeHint() const {
  const QFontMetrics title(font());
  const QFontMetrics caption(sized(font(), 11));
  // Height is the title line, a 3 gap, the bar thickness, a 2 gap and the caption line at pixel
  // size 11; the preferred width is 180.
  return {180, title.height() + 3 + int(options_.thickness) + 2 + caption.height()};
}

// Same height as sizeHint, so the bar is never squeezed vertically.
QSize ProgressBarGauge::minimumSizeHint() const { return {60, sizeHint().height()}; }

void ProgressBarGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeColors colors = ThemeColors::current();
  const QFontMetrics title(font());
  p.setPen(colors.text);
  p.drawText(QRect(0, 0, width(), title.height()), Qt::AlignLeft | Qt::AlignVCenter,
             title.elidedText(options_.title, Qt::ElideRight, width()));
  const double top = title.height() + 3;
  const double t = options_.thickness;
  const QRectF track(0, top, width(), t);
  p.setPen(Qt::NoPen);
  // The track is a faint translucent tint, white on dark themes and black on light ones.
  p.setBrush(colors.isDark() ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 22));
  p.drawRoundedRect(track, 6, 6);
  // The fill width follows the animated fraction, not the target.
  const double fillWidth = shownFill_ * width();
  // Fills under half a pixel are skipped.
  if (fillWidth > 0.5) {
    if (options_.gradient) {
      // The gradient copy is stretched over the full track width, so its stops map to positions on
      // the whole bar and a partial fill shows only the colours up to its end.
      QLinearGradient g = *options_.gradient;
      g.setStart(0, 0);
      g.setFinalStop(width(), 0);
      p.setBrush(g);
    } else {
      p.setBrush(options_.color);
    }
    // The horizontal corner radius is capped at half the fill width, so a narrow fill does not
    // round beyond its own width.
    p.drawRoundedRect(QRectF(0, top, fillWidth, t), std::min(6.0, fillWidth / 2), 6);
  }
  p.setFont(sized(font(), 11));
  p.setPen(QColor(0x97, 0x95, 0x93));
  const QFontMetrics caption(p.font());
  p.drawText(QRect(0, int(top + t + 2), width(), caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
             caption.elidedText(captionText(), Qt::ElideRight, width()));
}

// --- PedalImageButton ------------------------------------------------------------------------

PedalImageButton::PedalImageButton(QString image, double size, QString label, QColor color,
                                   std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), size_(size), label_(std::move(label)), color_(color), onTap_(std::move(onTap)) {
  // The picture is tinted once: it is drawn on a transparent pixmap, then filled with color_ in
  // SourceAtop mode, which colours only where the picture already has alpha. If the image does not
  // load, tinted_ stays null and only the label is drawn.
  QPixmap source(assetPath(image));
  if (!source.isNull()) {
    tinted_ = QPixmap(source.size());
    tinted_.fill(Qt::transparent);
    QPainter p(&tinted_);
    p.drawPixmap(0, 0, source);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(tinted_.rect(), color_);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PedalImageButton::setPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  update();
}

void PedalImageButton::setPictureSize(double size) {
  if (size_ == size) return;
  size_ = size;
  updateGeometry();
  update();
}

QSize PedalImageButton::sizeHint() const {
  const QFontMetrics m(sized(font(), 14, 900));
  // The label is measured at weight 900, the pressed weight, so it fits in both states; the width
  // is the larger of the picture and the label plus 4.
  return {std::max(int(std::ceil(size_)), m.horizontalAdvance(label_) + 4), int(std::ceil(size_)) + m.height()};
}

void PedalImageButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Opacity follows the pressed state through opacity().
  p.setOpacity(opacity());
  const QRectF picture((width() - size_) / 2, 0, size_, size_);
  if (!tinted_.isNull()) {
    // The tinted picture keeps its aspect ratio inside the size_ square, which is centred
    // horizontally at the top.
    const QSizeF fitted = QSizeF(tinted_.size()).scaled(picture.size(), Qt::KeepAspectRatio);
    p.drawPixmap(QRectF(picture.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), tinted_,
                 tinted_.rect());
  }
  p.setFont(sized(font(), 14, labelWeight()));
  p.setPen(color_);
  // The label fills the space below the picture.
  p.drawText(QRectF(0, size_, width(), height() - size_), Qt::AlignHCenter | Qt::AlignTop, label_);
}

void PedalImageButton::mouseReleaseEvent(QMouseEvent* event) {
  // Only a release inside the widget counts as a tap, so moving off before releasing cancels it;
  // the press itself is not tracked.
  if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

}  // namespace oskro
