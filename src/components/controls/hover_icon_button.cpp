/*
 * Draws a fixed-size circular button whose fill and icon colours follow the hover flag kept by the
 * enter and leave handlers and the pressed state from QAbstractButton. Clicks count only inside
 * the circle, and an optional callback runs on each click.
 */
#include "components/controls/hover_icon_button.h"

#include <QPainter>

namespace oskro {

HoverIconButton::HoverIconButton(Icon icon, int iconSize, int size, std::optional<QColor> iconColor,
                                 std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), iconSize_(iconSize), size_(size), iconColor_(iconColor) {
  setFixedSize(size, size);
  setCursor(Qt::PointingHandCursor);
  // The callback is moved into the lambda, so the connection owns it; an empty function makes no
  // connection at all.
  if (onPressed) connect(this, &QAbstractButton::clicked, this, [f = std::move(onPressed)] { f(); });
}

QColor HoverIconButton::fillColor() const {
  QColor fill = QColor::fromRgba(0xFF107C10);
  // Pressed is tested before hover, so pressing under the pointer gives 0.75 alpha, not 0.80.
  if (isDown())
    fill.setAlphaF(0.75f);
  else if (hovered_)
    fill.setAlphaF(0.80f);
  return fill;
}

QColor HoverIconButton::iconColor() const {
  if (hovered_ || isDown()) return QColor(Qt::white);
  return iconColor_.value_or(QColor::fromRgba(0xFFF3F2F1));
}

void HoverIconButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HoverIconButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

bool HoverIconButton::hitButton(const QPoint& pos) const {
  const QPointF d = QPointF(pos) - QRectF(rect()).center();
  // Compares squared distance from the centre with the squared radius: at size 32 the corner point
  // (0,0) lies at offset (-16,-16), 512 > 256, so it misses.
  return d.x() * d.x() + d.y() * d.y() <= (size_ / 2.0) * (size_ / 2.0);
}

void HoverIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(fillColor());
  p.drawEllipse(QRectF(0, 0, size_, size_));
  // Centres the icon: size 32 and icon size 16 put its box at (8,8).
  const QRectF iconBox((size_ - iconSize_) / 2.0, (size_ - iconSize_) / 2.0, iconSize_, iconSize_);
  paintIcon(p, icon_, iconBox, iconColor());
}

}  // namespace oskro
