#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace oskro {

// Draws the dial of a circular gauge in a w x h area: the scale arc, the red zone, the shaded
// value arc, the ticks with their labels and the needle, for a position 0..1 of the scale.
void paintGaugeWithTicks(QPainter& painter, const QSizeF& area, double fraction, double max, const QColor& color,
                         bool showAllLabels, int minorTicks, std::optional<double> redZoneFrom);

// A circular dial with a 270° scale starting at 0, the value in figures, its unit and a title.
// Value changes move the needle over `duration` (ease-out); the first value shows at once.
// Scaled down as a whole when it gets less room than `size`, never up.
class CircularGauge : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString title;
    QString unit;
    QColor color;
    double max = 100;
    double size = 120;
    int durationMs = 250;
    bool showAllLabels = false;
    int minorTicks = 0;
    std::optional<double> redZoneFrom;
  };
  explicit CircularGauge(Options options, QWidget* parent = nullptr);

  void setValue(double value);
  void setMax(double max, std::optional<double> redZoneFrom);
  void setGaugeSize(double size);
  void setColor(const QColor& color);

  // The dial's position now (animated) and the one it moves to.
  double shownFraction() const { return shown_; }
  double targetFraction() const { return target_; }
  // The figure under the needle: the value kept inside the scale, rounded.
  QString valueText() const;
  const Options& options() const { return options_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Options options_;
  double value_ = 0;
  double target_ = 0;
  double shown_ = 0;
  bool first_ = true;
  QVariantAnimation* animation_;
};

enum class BarOrientation { horizontal };
QString toString(BarOrientation orientation);  // "BarOrientation.horizontal"

// A titled horizontal bar with the value and the full scale written under it
// ("350 / 1200.0 Nm"). The fill follows value changes over 250 ms at constant speed.
class ProgressBarGauge : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString title;
    double max = 100;
    QColor color;
    QString unit;
    std::optional<QLinearGradient> gradient;  // stops from 0 (left) to 1 (right)
    BarOrientation orientation = BarOrientation::horizontal;
    double thickness = 12;
  };
  explicit ProgressBarGauge(Options options, QWidget* parent = nullptr);

  void setValue(int value);
  int value() const { return value_; }
  QString captionText() const;
  double targetFill() const { return targetFill_; }
  double shownFill() const { return shownFill_; }
  void setColor(const QColor& color);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Options options_;
  int value_ = 0;
  double targetFill_ = 0;
  double shownFill_ = 0;
  QVariantAnimation* animation_;
};

// A pedal picture tinted in `color` with a label under it; fully shown while pressed, at 30 %
// opacity otherwise. A click runs `onTap`.
class PedalImageButton : public QWidget {
  Q_OBJECT
 public:
  PedalImageButton(QString image, double size, QString label, QColor color, std::function<void()> onTap,
                   QWidget* parent = nullptr);

  void setPressed(bool pressed);
  bool pressed() const { return pressed_; }
  void setPictureSize(double size);
  double opacity() const { return pressed_ ? 1.0 : 0.3; }
  int labelWeight() const { return pressed_ ? 900 : 500; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPixmap tinted_;
  double size_;
  QString label_;
  QColor color_;
  std::function<void()> onTap_;
  bool pressed_ = false;
};

}  // namespace oskro
