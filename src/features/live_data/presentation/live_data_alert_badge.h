#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace oskro {

// The pulsing red marker on a live value whose channel has an active alert: a circle with an
// alert glyph, or a pill with the alert's text. Its opacity runs from 1.0 to 0.45 and back
// every 650 ms while it is shown.
class LiveDataAlertBadge : public QWidget {
  Q_OBJECT
 public:
  explicit LiveDataAlertBadge(double size, std::optional<QString> label = std::nullopt, QWidget* parent = nullptr);

  void setLabel(std::optional<QString> label);
  const std::optional<QString>& label() const { return label_; }
  void setBadgeSize(double size);
  double badgeSize() const { return size_; }
  double pulseOpacity() const { return opacity_; }
  bool pulsing() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  double size_;
  std::optional<QString> label_;
  double opacity_ = 1.0;
  QVariantAnimation* pulse_;
};

}  // namespace oskro
