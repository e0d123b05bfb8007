#pragma once

#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

#include "docking/model/dock_types.h"
#include "docking/view/dock_style.h"

namespace oskro {

class TabsContainer;

// The docking guides over the drag's target: five accent squares that show where a drop
// could go. They ignore the pointer.
class DockGuidesOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit DockGuidesOverlay(QWidget* parent = nullptr);
  // The target rectangle in this widget's coordinates (none: nothing shown).
  void setGuides(std::optional<QRectF> target, DropZone highlight, const DockStyle& style);
  std::optional<QRectF> target() const { return target_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QRectF> target_;
  DropZone highlight_ = DropZone::none;
  DockStyle style_;
};

// The translucent preview of where the dragged panel would go; the top layer.
class DragPreviewOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit DragPreviewOverlay(QWidget* parent = nullptr);
  // The preview rectangle in this widget's coordinates; an empty one shows nothing.
  void setPreview(const QRectF& rect);
  QRectF preview() const { return preview_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF preview_;
};

// The frame of one container: a box painted `surface` holding its tab container, blurred
// while a drag is over it (6) or from it (2). The blur is drawn over a picture of the
// container taken when the blur begins, so that a drag never repaints the panels below.
class ContainerFrame : public QWidget {
  Q_OBJECT
 public:
  ContainerFrame(TabsContainer* tabs, QWidget* parent = nullptr);
  TabsContainer* tabs() const { return tabs_; }
  void setStyle(const DockStyle& style);
  // Animates the blur toward the radius over 120 ms.
  void setBlurTarget(double radius);
  double blurTarget() const { return target_; }
  double blurRadius() const { return radius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Cover;
  void setRadius(double radius);

  TabsContainer* tabs_;
  Cover* cover_;
  DockStyle style_;
  QVariantAnimation anim_;
  double radius_ = 0;
  double target_ = 0;
  QImage snapshot_;
};

// A blurred copy of an image (a close stand-in for a Gaussian blur of the sigma).
QImage blurredImage(const QImage& source, double sigma);

}  // namespace oskro
