#pragma once

#include <QColor>
#include <QWidget>

class QLineEdit;
class QSpinBox;

namespace oskro {

// A colour picker laid out vertically: a hue ring around a saturation/value square, a preview
// of the previous and the picked colour, a hex field and hue (0-359), saturation and value
// (0-100) fields. Every change emits colorChanged.
class ColorRingPicker : public QWidget {
  Q_OBJECT
 public:
  explicit ColorRingPicker(QWidget* parent = nullptr);

  QColor color() const { return color_; }
  // Shows a colour without emitting colorChanged.
  void setColor(const QColor& color);

  // The areas of the wheel in this widget's coordinates (tests drive them with the mouse).
  QRectF ringRect() const;
  QRectF squareRect() const;

 signals:
  void colorChanged(const QColor& color);

 private:
  class Wheel;
  void pickFromUser(const QColor& color);
  void syncFields();

  QColor color_;
  QColor original_;
  Wheel* wheel_;
  QWidget* preview_;
  QLineEdit* hex_;
  QSpinBox* hue_;
  QSpinBox* sat_;
  QSpinBox* val_;
  bool syncing_ = false;
  bool originalSet_ = false;
};

}  // namespace oskro
