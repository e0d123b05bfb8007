#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QList>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace oskro {

// Draws the ring of a CircularGradientProgress for one shown value.
struct CircularGradientPainter {
  double value = 0;  // 0..1
  QList<QColor> colors;
  double strokeWidth = 8;
  QColor trackColor;

  // The arc's sweep in radians: value x 2 pi, never quite a full circle.
  static double sweepFor(double value);
  void paint(QPainter& painter, double side) const;
  // Whether a painter for `value` must paint again after this one.
  bool shouldRepaint(double newValue) const { return newValue != value; }
};

// A progress ring with the percentage (or a given text) in its centre. The shown value
// moves toward the progress over the duration with the curve.
class CircularGradientProgress : public QWidget {
  Q_OBJECT
 public:
  struct Style {
    QList<QColor> colors = {QColor::fromRgba(0xFF02DF27)};
    double strokeWidth = 8;
    int size = 100;
    QFont textFont;
    QColor textColor = Qt::white;
    QColor trackColor = QColor::fromRgba(0xFFE0E0E0);
    int durationMs = 600;
    QEasingCurve curve = QEasingCurve::OutCubic;
  };

  explicit CircularGradientProgress(double progress = 0, std::optional<QString> centerText = std::nullopt,
                                    QWidget* parent = nullptr);
  CircularGradientProgress(double progress, std::optional<QString> centerText, Style style, QWidget* parent = nullptr);

  void setProgress(double progress);
  void setCenterText(std::optional<QString> text);
  double progress() const { return progress_; }
  double shownValue() const { return shown_; }
  QString shownText() const;
  // How often the ring was painted (it paints only when the shown value changed).
  int paintCount() const { return paintCount_; }
  QVariantAnimation* animation() const { return animation_; }
  QSize sizeHint() const override { return {style_.size, style_.size}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void moveTo(double target);

  Style style_;
  double progress_ = 0;
  double shown_ = 0;
  std::optional<double> lastPainted_;
  std::optional<QString> centerText_;
  QVariantAnimation* animation_;
  int paintCount_ = 0;
};

}  // namespace oskro
