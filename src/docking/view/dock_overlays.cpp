/*
 * Draws the docking overlays, blurs images and shows a blurred cover over a tab container.
 * DockGuidesOverlay paints drop-guide buttons around a target rectangle and DragPreviewOverlay
 * paints the rectangle a drop would fill; both let mouse events pass through to the widgets below.
 * ContainerFrame wraps a TabsContainer and animates a blur radius toward a target. Each animation
 * step grabs or reuses a snapshot of the tabs and shows it blurred in a Cover child laid over
 * them.
 */
#include "docking/view/dock_overlays.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "components/icons/icons.h"
#include "core/base/timing.h"
#include "docking/view/dock_geometry.h"
#include "docking/view/tabs_container.h"

namespace oskro {

DockGuidesOverlay::DockGuidesOverlay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(QStringLiteral("dockGuides"));
}

// Only the target, the highlighted zone and the style's accent are compared; other style fields
// are stored only when one of these differs.
void DockGuidesOverlay::setGuides(std::optional<QRectF> target, DropZone highlight, const DockStyle& style) {
  if (target == target_ && highlight == highlight_ && style.accent == style_.accent) return;
  target_ = target;
  highlight_ = highlight;
  style_ = style;
  update();
}

void DockGuidesOverlay::paintEvent(QPaintEvent*) {
  if (!target_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double half = dockgeo::kGuideSize / 2;
  for (const auto& g : dockgeo::guidePoints(*target_)) {
    // Each guide is a kGuideSize square centred on its guide point.
    const QRectF box(g.center.x() - half, g.center.y() - half, dockgeo::kGuideSize, dockgeo::kGuideSize);
    // Shadow: a few widening translucent rings.
    for (int i = 3; i >= 1; --i) {
      QColor shade = argb(0x55000000);
      // Ring i gets the base alpha divided by i + 1, so the outer ring (i = 3) is a quarter as
      // opaque and the inner ring (i = 1) half.
      shade.setAlphaF(shade.alphaF() / static_cast<float>(i + 1));
      p.setPen(Qt::NoPen);
      p.setBrush(shade);
      // Ring i grows 1.5 * i px on every side and is shifted 2 px down; for i = 3 it is 4.5 px
      // wider each way.
      p.drawRoundedRect(box.adjusted(-i * 1.5, -i * 1.5 + 2, i * 1.5, i * 1.5 + 2), 6 + i, 6 + i);
    }
    QColor fill = style_.accent;
    // The guide under the pointer is drawn a little more opaque than the others.
    fill.setAlphaF(g.zone == highlight_ ? 0.95f : 0.9f);
    p.setBrush(fill);
    p.setPen(QPen(style_.border, 1));
    p.drawRoundedRect(box, 6, 6);
    Icon icon = Icon::guideCenter;
    if (g.zone == DropZone::left) icon = Icon::guideLeft;
    if (g.zone == DropZone::right) icon = Icon::guideRight;
    // Top and bottom share one icon; every other zone keeps the centre icon.
    if (g.zone == DropZone::top || g.zone == DropZone::bottom) icon = Icon::guideVertical;
    paintIcon(p, icon, QRectF(g.center.x() - 7, g.center.y() - 7, 14, 14), Qt::white);
  }
}

DragPreviewOverlay::DragPreviewOverlay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(QStringLiteral("dockDragPreview"));
}

void DragPreviewOverlay::setPreview(const QRectF& rect) {
  if (rect == preview_) return;
  preview_ = rect;
  update();
}

void DragPreviewOverlay::paintEvent(QPaintEvent*) {
  // A null or empty rectangle draws nothing, so setting QRectF() clears the preview.
  if (preview_.isNull() || preview_.isEmpty()) return;
  QPainter p(this);
  QColor fill = argb(0xFF0078D4);
  fill.setAlphaF(0.25f);
  p.fillRect(preview_, fill);
  p.setPen(QPen(argb(0xFF0078D4), 2));
  p.setBrush(Qt::NoBrush);
  // The 2 px pen is inset by 1 px so the outline stays inside the filled rectangle.
  p.drawRect(preview_.adjusted(1, 1, -1, -1));
}

QImage blurredImage(const QImage& source, double sigma) {
  // A non-positive sigma or a null image returns the source unchanged.
  if (sigma <= 0 || source.isNull()) return source;
  // Shrinking and growing again with smooth filtering blurs by about the shrink factor.
  const double factor = std::max(1.0, sigma * 0.9);
  // With sigma 10 the factor is 9, so a 900 x 450 image shrinks to 100 x 50; each side is at least
  // 1 px.
  const QSize small(std::max(1, static_cast<int>(source.width() / factor)),
                    std::max(1, static_cast<int>(source.height() / factor)));
  QImage reduced = source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Above a factor of 2 the sizes are rounded down to even values, at least 2; 99 becomes 98 and 1
  // becomes 2.
  if (factor > 2) reduced = reduced.scaled(std::max(1, small.width() / 2) * 2, std::max(1, small.height() / 2) * 2,
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return reduced.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Shows a blurred image stretched over the tabs; it ignores the mouse and starts hidden.
class ContainerFrame::Cover : public QWidget {
 public:
  explicit Cover(ContainerFrame* frame) : QWidget(frame), frame_(frame) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }
  void setImage(QImage image) {
    image_ = std::move(image);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setClipRect(rect());
    p.drawImage(rect(), image_);
  }

 private:
  ContainerFrame* frame_;
  QImage image_;
};

ContainerFrame::ContainerFrame(TabsContainer* tabs, QWidget* parent) : QWidget(parent), tabs_(tabs) {
  tabs_->setParent(this);
  cover_ = new Cover(this);
  anim_.setEasingCurve(QEasingCurve::OutCubic);
  // Every animation value goes through setRadius, which updates the cover.
  connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setRadius(v.toDouble()); });
}

void ContainerFrame::setStyle(const DockStyle& style) {
  if (style == style_) return;
  style_ = style;
  update();
}

void ContainerFrame::setBlurTarget(double radius) {
  // The target is kept apart from the current radius, so a new target restarts the animation from
  // wherever the radius is now.
  if (radius == target_) return;
  target_ = radius;
  anim_.stop();
  anim_.setDuration(timing::scaledMs(std::chrono::milliseconds(120)));
  anim_.setStartValue(radius_);
  anim_.setEndValue(radius);
  anim_.start();
}

void ContainerFrame::setRadius(double radius) {
  // A near-zero radius drops the snapshot and hides the cover, leaving the live tabs visible.
  if (radius <= 0.01) {
    radius_ = 0;
    snapshot_ = QImage();
    cover_->hide();
    return;
  }
  // The snapshot is reused across animation steps and retaken only when it is missing or its size
  // differs from the tabs' size in device pixels.
  if (snapshot_.isNull() || snapshot_.size() != tabs_->size() * devicePixelRatioF()) {
    cover_->hide();
    snapshot_ = tabs_->grab().toImage();
  }
  radius_ = radius;
  cover_->setGeometry(tabs_->geometry());
  // Sigma is scaled by the device pixel ratio because the snapshot is in device pixels.
  cover_->setImage(blurredImage(snapshot_, radius * devicePixelRatioF()));
  cover_->show();
  cover_->raise();
}

void ContainerFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), style_.surface);
}

void ContainerFrame::resizeEvent(QResizeEvent*) {
  // The tabs and the cover both fill the whole frame.
  tabs_->setGeometry(rect());
  cover_->setGeometry(rect());
}

}  // namespace oskro
