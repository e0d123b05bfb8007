#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace oskro {

// An on/off switch: a 40 x 20 track with a sliding knob, in the accent colour when on.
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void checkStateSet() override;
  void nextCheckState() override;

 private:
  void animateTo(bool on);

  QVariantAnimation* animation_;
  qreal position_ = 0;  // 0 off .. 1 on
  bool hovered_ = false;
};

}  // namespace oskro
