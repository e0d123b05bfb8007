/*
 * Paints the alert badge as a rounded box with a layered glow and either a centred label or the
 * alert icon, and pulses its opacity with a looping QVariantAnimation whose every value sets
 * opacity_ and schedules a repaint. The animation starts when the widget is shown and stops when
 * it is hidden, so a hidden badge does not keep repainting. Size and label changes fix the
 * widget's size again from sizeHint, where the label's text width sets the width.
 */
#include "features/live_data/presentation/live_data_alert_badge.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

#include "components/icons/icons.h"

namespace oskro {

namespace {
const QColor kRed(0xE5, 0x39, 0x35);

QFont badgeFont(const QFont& base, double size) {
  QFont f = base;
  // The text height is 58 % of the badge size, at least 1 px; a size of 14 gives lround(8.12) = 8
  // px.
  f.setPixelSize(std::max(1, int(std::lround(0.58 * size))));
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
  return f;
}
}  // namespace

LiveDataAlertBadge::LiveDataAlertBadge(double size, std::optional<QString> label, QWidget* parent)
    : QWidget(parent), size_(size), label_(std::move(label)), pulse_(new QVariantAnimation(this)) {
  // The badge sits over other widgets, so clicks on it go through to the widget beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  pulse_->setDuration(1300);  // 650 ms down, 650 ms back
  pulse_->setKeyValueAt(0, 1.0);
  pulse_->setKeyValueAt(0.5, 0.45);
  pulse_->setKeyValueAt(1, 1.0);
  // A loop count of -1 repeats until stop() is called from hideEvent.
  pulse_->setLoopCount(-1);
  connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    opacity_ = v.toDouble();
    update();
  });
  // A fixed size keeps layouts from stretching the badge away from its computed shape.
  setFixedSize(sizeHint());
}

bool LiveDataAlertBadge::pulsing() const { return pulse_->state() == QAbstractAnimation::Running; }

void LiveDataAlertBadge::setLabel(std::optional<QString> label) {
  // An unchanged label skips the resize and repaint.
  if (label_ == label) return;
  label_ = std::move(label);
  setFixedSize(sizeHint());
  update();
}

void LiveDataAlertBadge::setBadgeSize(double size) {
  if (size_ == size) return;
  size_ = size;
  setFixedSize(sizeHint());
  update();
}

QSize LiveDataAlertBadge::sizeHint() const {
  const int h = int(std::ceil(size_));
  if (!label_) return {h, h};
  const QFontMetricsF m(badgeFont(font(), size_));
  // The width is the text advance plus 0.42 × size of padding on each side, but never less than
  // the height. With size 14 and a 20 px text: 20 + 11.76 = 31.76, which rounds up to a 32 × 14
  // pill.
  return {std::max(h, int(std::ceil(m.horizontalAdvance(*label_) + 2 * 0.42 * size_))), h};
}

void LiveDataAlertBadge::showEvent(QShowEvent*) {
  // The guard avoids restarting the cycle when the badge is shown again while it is already
  // running.
  if (pulse_->state() != QAbstractAnimation::Running) pulse_->start();
}

void LiveDataAlertBadge::hideEvent(QHideEvent*) { pulse_->stop(); }

void LiveDataAlertBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity_);
  // An inset of half the 1.5 px border pen keeps the stroke inside the widget's rect.
  const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  // A radius of half the height makes a square badge a circle and a wider one a pill.
  const double radius = box.height() / 2;
  // The glow: the red at 55 % fading out around the box.
  for (int i = 3; i >= 1; --i) {
    QColor glow = kRed;
    // The widest stroke is drawn first and faintest: i = 3 gives alpha 0.1375 at 4.5 px, and i = 1
    // gives 0.275 at 1.5 px.
    glow.setAlphaF(0.55 / (i + 1));
    p.setPen(QPen(glow, i * 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, radius, radius);
  }
  p.setBrush(kRed);
  p.setPen(QPen(Qt::white, 1.5));
  p.drawRoundedRect(box, radius, radius);
  if (label_) {
    p.setFont(badgeFont(font(), size_));
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, *label_);
  } else {
    // Without a label the icon fills a centred square 58 % of the badge size.
    const double glyph = 0.58 * size_;
    paintIcon(p, Icon::alert, QRectF(box.center().x() - glyph / 2, box.center().y() - glyph / 2, glyph, glyph),
              Qt::white);
  }
}

}  // namespace oskro
