/*
 * Draws an indeterminate busy arc, either as a widget that spins it or as a still icon of one
 * frame. Both paths share paintProgressArc(); the widget advances angle_ from a timer that runs
 * only while it is shown.
 */
#include "components/controls/progress_ring.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "components/theme/theme_colors.h"

namespace oskro {

ProgressRing::ProgressRing(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), timer_(new QTimer(this)) {
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TranslucentBackground);
  timer_->setInterval(16);
  // Every 16 ms the arc moves 6 degrees, so a full turn takes 60 ticks, about one second.
  connect(timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 6) % 360;
    update();
  });
}

void ProgressRing::showEvent(QShowEvent* event) {
  timer_->start();
  QWidget::showEvent(event);
}

void ProgressRing::hideEvent(QHideEvent* event) {
  timer_->stop();
  QWidget::hideEvent(event);
}

void paintProgressArc(QPainter& p, const QRectF& box, int angle) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // The stroke is a tenth of the smaller side but at least 1.5; a 32-pixel box gets 3.2, and the
  // rectangle shrinks by half that on each side so the pen stays inside.
  const qreal stroke = std::max(1.5, std::min(box.width(), box.height()) / 10.0);
  const QRectF r = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  p.setPen(QPen(ThemeColors::current().accentBrush, stroke, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Qt counts angles counter-clockwise from three o'clock in 1/16 degree.
  p.drawArc(r, (90 - angle) * 16, -100 * 16);
  p.restore();
}

QIcon progressRingIcon(int size, int angle, int inset) {
  // Rendered at twice the pixel density so the glyph stays sharp on high-DPI screens; size 16
  // makes a 32 by 32 pixmap.
  const qreal dpr = 2.0;
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    paintProgressArc(p, QRectF(inset, inset, size - 2 * inset, size - 2 * inset), angle);
  }
  QIcon icon;
  // The same pixmap in every mode keeps disabled buttons from greying the ring.
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) icon.addPixmap(pm, mode);
  return icon;
}

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintProgressArc(p, QRectF(rect()), angle_);
}

}  // namespace oskro
