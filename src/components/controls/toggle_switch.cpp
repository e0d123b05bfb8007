/*
 * Paints an on/off switch whose knob slides between two ends. position_ runs from 0 to 1 and alone
 * decides where the knob is drawn; clicks animate it through nextCheckState(), while a checked
 * state set from code jumps it via checkStateSet(). Hover only changes colours and knob size.
 */
#include "components/controls/toggle_switch.h"

#include <QPainter>
#include <QVariantAnimation>

#include "components/theme/theme_colors.h"

namespace oskro {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent), animation_(new QVariantAnimation(this)) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  animation_->setDuration(120);
  animation_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    position_ = v.toReal();
    update();
  });
}

QSize ToggleSwitch::sizeHint() const { return {40, 20}; }

// Runs when the checked state is set from code: any running slide stops and the knob jumps
// straight to its end.
void ToggleSwitch::checkStateSet() {
  animation_->stop();
  position_ = isChecked() ? 1 : 0;
  update();
}

void ToggleSwitch::nextCheckState() {
  // The base class flips the state first, so animateTo() receives the new value.
  QAbstractButton::nextCheckState();
  animateTo(isChecked());
}

void ToggleSwitch::animateTo(bool on) {
  animation_->stop();
  // Starting from the current position lets a click during a slide reverse from where the knob is.
  animation_->setStartValue(position_);
  animation_->setEndValue(on ? 1.0 : 0.0);
  animation_->start();
}

void ToggleSwitch::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ToggleSwitch::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  const ThemeColors c = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The 40 x 20 track is centred in the widget and shrunk by half a pixel so its 1-pixel outline
  // lands on pixel centres.
  const QRectF track = QRectF(0, 0, 40, 20).translated((width() - 40) / 2.0, (height() - 20) / 2.0).adjusted(
      0.5, 0.5, -0.5, -0.5);
  const bool enabled = isEnabled();
  const bool on = isChecked();
  const qreal radius = track.height() / 2;
  if (on) {
    QColor fill = enabled ? c.accentBrush : c.disabledBorder;
    // When on and hovered, the fill is blended 10% toward black in a dark theme, toward white
    // otherwise.
    if (enabled && hovered_) fill = blend(fill, c.isDark() ? QColor(0, 0, 0) : QColor(255, 255, 255), 0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
  } else {
    p.setPen(QPen(enabled ? c.secondaryText : c.disabledText, 1.0));
    p.setBrush(enabled && hovered_ ? c.controlHover : c.control);
  }
  p.drawRoundedRect(track, radius, radius);
  // Hover enlarges the knob from 12 to 14 pixels, only when enabled.
  const qreal knob = (hovered_ && enabled ? 14.0 : 12.0);
  const qreal left = track.left() + radius;
  const qreal right = track.right() - radius;
  // The knob centre moves along the straight part: in a 40 x 20 widget the track spans 0.5 to 39.5
  // with radius 9.5, so x runs from 10 to 30 and position 0.5 gives 20.
  const QPointF centre(left + (right - left) * position_, track.center().y());
  p.setPen(Qt::NoPen);
  if (on)
    p.setBrush(enabled ? c.onAccent : c.disabledText);
  else
    p.setBrush(enabled ? c.secondaryText : c.disabledText);
  p.drawEllipse(centre, knob / 2, knob / 2);
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.text, 1.0));
    // The focus ring sits 2.5 pixels outside the track, its radius grown by the same amount so it
    // stays parallel.
    p.drawRoundedRect(track.adjusted(-2.5, -2.5, 2.5, 2.5), radius + 2.5, radius + 2.5);
  }
}

}  // namespace oskro
