#pragma once

#include <QIcon>
#include <QWidget>

class QPainter;
class QTimer;

namespace oskro {

// The busy arc of a ring inside `box`, its head at `angle` degrees clockwise from twelve o'clock.
void paintProgressArc(QPainter& painter, const QRectF& box, int angle);
// A ring as a glyph of `size` pixels, drawn `inset` pixels in from each edge, for buttons that
// show it in place of their icon; the same in every mode.
QIcon progressRingIcon(int size, int angle, int inset = 0);

// A spinning ring that says "busy" without telling how far.
class ProgressRing : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressRing(int diameter = 32, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {diameter_, diameter_}; }
  int diameter() const { return diameter_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int diameter_;
  int angle_ = 0;
  QTimer* timer_;
};

}  // namespace oskro
