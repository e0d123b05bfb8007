#pragma once

#include <QAbstractButton>
#include <optional>

#include "components/icons/icons.h"

namespace oskro {

// A small round button: a green disc with an icon in its centre, lighter under the
// pointer and while pressed, where the icon turns white.
class HoverIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  HoverIconButton(Icon icon, int iconSize, int size, std::optional<QColor> iconColor,
                  std::function<void()> onPressed, QWidget* parent = nullptr);

  QColor fillColor() const;
  QColor iconColor() const;
  bool isHovered() const { return hovered_; }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  Icon icon_;
  int iconSize_;
  int size_;
  std::optional<QColor> iconColor_;
  bool hovered_ = false;
};

}  // namespace oskro
