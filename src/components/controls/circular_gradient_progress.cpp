/*
 * Paints and animates a ring that shows a fraction from 0 to 1. setProgress stores the raw value
 * and hands the clamped one to moveTo, which restarts the widget's single animation from the value
 * currently on screen. Each animation step writes shown_ and asks for a repaint only when it
 * differs from the last painted value. paintEvent hands shown_ to a CircularGradientPainter, which
 * draws the track and the arc, and then draws the centre text over them.
 */
#include "components/controls/circular_gradient_progress.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/base/timing.h"

namespace oskro {

double CircularGradientPainter::sweepFor(double value) {
  // Capped just below 2 pi so that a full value still draws as an arc: 0.5 gives pi, and 1.0 gives
  // 2 pi - 0.001.
  return std::min(value * 2 * std::numbers::pi, 2 * std::numbers::pi - 0.001);
}

void CircularGradientPainter::paint(QPainter& p, double side) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const QPointF c(side / 2, side / 2);
  const double r = (side - strokeWidth) / 2;
  const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(trackColor, strokeWidth));
  p.drawEllipse(circle);
  const double sweep = sweepFor(value);
  // Only the first colour is used for the arc pen; with no colours or a zero sweep, only the track
  // is drawn.
  if (sweep > 0 && !colors.isEmpty()) {
    p.setPen(QPen(colors.first(), strokeWidth, Qt::SolidLine, Qt::RoundCap));
    // From the top (-90 degrees) clockwise; Qt counts 1/16 degrees counter-clockwise.
    const int start = 90 * 16;
    // Radians become sixteenths of a degree, negated to run clockwise: a sweep of pi gives -2880.
    const int span = -static_cast<int>(std::lround(sweep * 180 / std::numbers::pi * 16));
    p.drawArc(circle, start, span);
  }
  p.restore();
}

CircularGradientProgress::CircularGradientProgress(double progress, std::optional<QString> centerText, QWidget* parent)
    : CircularGradientProgress(progress, std::move(centerText), Style{}, parent) {}

CircularGradientProgress::CircularGradientProgress(double progress, std::optional<QString> centerText, Style style,
                                                   QWidget* parent)
    : QWidget(parent), style_(std::move(style)), centerText_(std::move(centerText)), animation_(new QVariantAnimation(this)) {
  // Whatever font the style brings, the centre text is drawn at 14 pixels.
  if (style_.textFont.pixelSize() != 14) style_.textFont.setPixelSize(14);
  setFixedSize(style_.size, style_.size);
  animation_->setEasingCurve(style_.curve);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = v.toDouble();
    // Steps that land on the value already painted ask for no repaint, which keeps paintCount from
    // growing for unchanged frames.
    if (!lastPainted_ || *lastPainted_ != shown_) update();
  });
  setProgress(progress);
}

void CircularGradientProgress::setProgress(double progress) {
  // progress() returns the value as given, even outside 0..1; only the animation target is
  // clamped, so 1.4 animates to 1.
  progress_ = progress;
  moveTo(std::clamp(progress, 0.0, 1.0));
}

void CircularGradientProgress::setCenterText(std::optional<QString> text) {
  centerText_ = std::move(text);
  update();
}

void CircularGradientProgress::moveTo(double target) {
  // From the value shown at this moment (0 the first time).
  animation_->stop();
  {
    // Setting the values of a stopped animation reports its end value at once.
    const QSignalBlocker quiet(animation_);
    animation_->setDuration(timing::scaledMs(timing::Millis(style_.durationMs)));
    animation_->setStartValue(shown_);
    animation_->setEndValue(target);
  }
  animation_->start();
}

QString CircularGradientProgress::shownText() const {
  if (centerText_) return *centerText_;
  // Without a given text, the shown value appears as a rounded percentage: 0.456 reads 46%.
  return QString::number(std::lround(shown_ * 100)) + QStringLiteral("%");
}

void CircularGradientProgress::paintEvent(QPaintEvent*) {
  QPainter p(this);
  CircularGradientPainter ring{shown_, style_.colors, style_.strokeWidth, style_.trackColor};
  ring.paint(p, style_.size);
  // Remembered so the animation handler can skip update() when the value has not changed.
  lastPainted_ = shown_;
  ++paintCount_;
  p.setFont(style_.textFont);
  p.setPen(style_.textColor);
  p.drawText(QRectF(0, 0, style_.size, style_.size), Qt::AlignCenter, shownText());
}

}  // namespace oskro
