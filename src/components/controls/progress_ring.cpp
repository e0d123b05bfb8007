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

void ProgressRing::paintEvent(QPaintEvent*) {
  const ThemeColors c = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const qreal stroke = std::max(1.5, diameter_ / 10.0);
  const QRectF r = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  QPen pen(c.accentBrush, stroke, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  // Qt counts angles counter-clockwise from three o'clock in 1/16 degree.
  p.drawArc(r, (90 - angle_) * 16, -100 * 16);
}

}  // namespace oskro
