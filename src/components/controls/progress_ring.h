#pragma once

#include <QWidget>

class QTimer;

namespace oskro {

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
