#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace oskro {

// Draws a widget at an opacity and a size factor around its centre (the factor 1 draws it as it
// is). Used while one view takes another's place.
class FadeScaleEffect : public QGraphicsEffect {
 public:
  explicit FadeScaleEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}
  void setLevel(double opacity, double scale);
  double opacity() const { return opacity_; }
  double scale() const { return scale_; }

 protected:
  void draw(QPainter* painter) override;

 private:
  double opacity_ = 1;
  double scale_ = 1;
};

// One view takes another's place inside `container`. The outgoing view is hidden at once and a
// picture of it fades out (ease-in cubic) where it stood; the incoming view fades in (ease-out
// cubic). With `scaled`, both also grow from and shrink to nothing. Either may be missing.
// The incoming view's effect goes once it is fully shown (effects render off screen).
void crossFade(QWidget* container, QWidget* incoming, QWidget* outgoing, int durationMs, bool scaled);

// The picture of an outgoing view while it fades; deletes itself at the end.
class FadingPicture : public QWidget {
 public:
  FadingPicture(QWidget* parent, QPixmap picture, bool scaled);
  void setLevel(double level);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
  bool scaled_;
  double level_ = 1;
};

// A soft shadow cast by a rounded shape: the shape grown by `spread`, blurred over `blur` pixels
// and moved by `offset`. It sits below the widget it follows and takes no pointer input. The
// blurred picture is made again only when its size, radius or colour change, so that moving the
// shape costs nothing but a copy.
class ShapeShadow : public QWidget {
 public:
  struct Look {
    QColor color;
    double radius = 0;
    double blur = 0;
    double spread = 0;
    QPoint offset;
  };
  explicit ShapeShadow(QWidget* parent);
  // Places the shadow under `shape` (a rectangle in the parent's coordinates).
  void follow(const QRect& shape, const Look& look);
  const Look& look() const { return look_; }
  // The rectangle of the shape the shadow is cast by.
  QRect shape() const { return shape_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int margin() const;
  Look look_;
  QRect shape_;
  QImage image_;
  QSize imageFor_;
  double imageRadius_ = -1;
  double imageBlur_ = -1;
  double imageSpread_ = -1;
  QColor imageColor_;
};

}  // namespace oskro
