/*
 * Implements the motion used when live-data views swap and the shadows under rounded shapes.
 * crossFade hides the outgoing view at once and lays a FadingPicture grabbed from it on top,
 * fading it out, while the incoming view gets a FadeScaleEffect driven from 0 to 1 by its own
 * animation. Both animations delete themselves when stopped, and the picture deletes itself when
 * its fade finishes. ShapeShadow is placed by follow and paints a blurred rounded rectangle, kept
 * in a cache until size, radius, blur, spread or colour change.
 */
#include "features/live_data/presentation/live_view_motion.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/base/timing.h"
#include "docking/view/dock_overlays.h"

namespace oskro {

namespace {

// Scales what the painter draws next around the centre of `area`.
void scaleAround(QPainter& p, const QRectF& area, double factor) {
  // Translating to the centre, scaling, then translating back keeps the centre fixed: for area
  // (0,0,100,40) and factor 0.5 the drawing covers (25,10) to (75,30).
  const QPointF centre = area.center();
  p.translate(centre);
  p.scale(factor, factor);
  p.translate(-centre);
}

}  // namespace

void FadeScaleEffect::setLevel(double opacity, double scale) {
  opacity_ = std::clamp(opacity, 0.0, 1.0);
  // Only a floor is applied, so factors above 1 draw the view larger than it is.
  scale_ = std::max(0.0, scale);
  update();
}

void FadeScaleEffect::draw(QPainter* painter) {
  // At zero opacity or size nothing would show, so the source pixmap is not even fetched.
  if (opacity_ <= 0 || scale_ <= 0) return;
  QPoint offset;
  const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
  if (picture.isNull()) return;
  painter->save();
  // Multiplying keeps any opacity the painter already has, such as a parent's.
  painter->setOpacity(painter->opacity() * opacity_);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  // The pixmap is in device pixels; a 200x80 picture at ratio 2 covers 100x40 logical pixels, so
  // the scaling centres on the view as laid out.
  const QRectF area(QPointF(offset), QSizeF(picture.size()) / picture.devicePixelRatio());
  if (scale_ != 1) scaleAround(*painter, area, scale_);
  painter->drawPixmap(offset, picture);
  painter->restore();
}

FadingPicture::FadingPicture(QWidget* parent, QPixmap picture, bool scaled)
    : QWidget(parent), picture_(std::move(picture)), scaled_(scaled) {
  setObjectName("fadingPicture");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void FadingPicture::setLevel(double level) {
  level_ = level;
  update();
}

void FadingPicture::paintEvent(QPaintEvent*) {
  if (level_ <= 0) return;
  QPainter p(this);
  p.setOpacity(level_);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // With `scaled` the fade level is also the size factor, so the picture shrinks towards its
  // centre as it fades.
  if (scaled_) scaleAround(p, QRectF(rect()), level_);
  p.drawPixmap(0, 0, picture_);
}

void crossFade(QWidget* container, QWidget* incoming, QWidget* outgoing, int durationMs, bool scaled) {
  const int duration = timing::scaledMs(std::chrono::milliseconds(durationMs));
  // A hidden or empty view is not grabbed; it is only hidden below.
  if (outgoing && outgoing->isVisible() && !outgoing->size().isEmpty()) {
    // The picture stands where the view stood, above the incoming view, and goes with its fade.
    auto* picture = new FadingPicture(container, outgoing->grab(), scaled);
    picture->setGeometry(outgoing->geometry());
    picture->show();
    picture->raise();
    // Parented to the picture, so the animation goes away with it.
    auto* fade = new QVariantAnimation(picture);
    fade->setDuration(duration);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InCubic);
    QObject::connect(fade, &QVariantAnimation::valueChanged, picture,
                     [picture](const QVariant& v) { picture->setLevel(v.toDouble()); });
    QObject::connect(fade, &QVariantAnimation::finished, picture, [picture] {
      picture->hide();
      picture->deleteLater();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  }
  // Hidden only after the grab, so the picture holds the view's last look.
  if (outgoing) outgoing->hide();
  if (!incoming) return;
  incoming->show();
  auto* effect = new FadeScaleEffect(incoming);
  // Starts fully transparent, and with `scaled` also at size zero, so the view does not flash
  // before the first animation value.
  effect->setLevel(0, scaled ? 0 : 1);
  incoming->setGraphicsEffect(effect);
  auto* fade = new QVariantAnimation(incoming);
  fade->setDuration(duration);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(fade, &QVariantAnimation::valueChanged, effect, [effect, scaled](const QVariant& v) {
    effect->setLevel(v.toDouble(), scaled ? v.toDouble() : 1);
  });
  // The effect renders the view off screen on every paint: it goes once the view is fully shown
  // (or when another switch replaced it).
  QObject::connect(fade, &QVariantAnimation::finished, effect, [incoming, effect] {
    // setGraphicsEffect replaces and deletes the current effect; the check keeps a later switch's
    // effect in place.
    if (incoming->graphicsEffect() == effect) incoming->setGraphicsEffect(nullptr);
  });
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

ShapeShadow::ShapeShadow(QWidget* parent) : QWidget(parent) {
  setObjectName("shapeShadow");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

// Rounded up: blur 7.5 and spread 2 give a margin of 10.
int ShapeShadow::margin() const { return int(std::ceil(look_.blur + look_.spread)); }

void ShapeShadow::follow(const QRect& shape, const Look& look) {
  look_ = look;
  shape_ = shape;
  const int m = margin();
  // Shape (10,10,100,40), margin 10 and offset (0,4) give geometry (0,4,120,60).
  setGeometry(shape.adjusted(-m, -m, m, m).translated(look.offset));
  update();
}

void ShapeShadow::paintEvent(QPaintEvent*) {
  if (shape_.isEmpty() || !look_.color.isValid()) return;
  const double dpr = devicePixelRatioF();
  // The offset is not part of the cache key, since moving only changes the geometry.
  if (image_.isNull() || imageFor_ != shape_.size() || imageRadius_ != look_.radius || imageBlur_ != look_.blur ||
      imageSpread_ != look_.spread || imageColor_ != look_.color) {
    QImage image(QSize(int(width() * dpr), int(height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
      QPainter ip(&image);
      ip.setRenderHint(QPainter::Antialiasing);
      ip.setPen(Qt::NoPen);
      ip.setBrush(look_.color);
      const double m = margin();
      // The shape sits one margin inside the widget, grown by spread; the radius grows by spread
      // too so the corners stay concentric.
      const QRectF grown = QRectF(m, m, shape_.width(), shape_.height())
                               .adjusted(-look_.spread, -look_.spread, look_.spread, look_.spread);
      ip.drawRoundedRect(grown, look_.radius + look_.spread, look_.radius + look_.spread);
    }
    // The blur gets half of look_.blur, converted to device pixels.
    image_ = blurredImage(image, look_.blur / 2 * dpr);
    image_.setDevicePixelRatio(dpr);
    imageFor_ = shape_.size();
    imageRadius_ = look_.radius;
    imageBlur_ = look_.blur;
    imageSpread_ = look_.spread;
    imageColor_ = look_.color;
  }
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

}  // namespace oskro
