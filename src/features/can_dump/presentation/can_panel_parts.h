#pragma once

#include <QFrame>
#include <QMouseEvent>
#include <QToolButton>
#include <functional>

#include "components/icons/icons.h"
#include "features/can_dump/presentation/can_dump_theme.h"

namespace oskro::can_panel {

// A flat icon button of the side panels' rows.
inline QToolButton* iconButton(Icon icon, const QString& name) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setIcon(themedIcon(icon, b->palette().color(QPalette::Text)));
  return b;
}

// The colour of secondary texts of the side panels.
inline QString muted() { return can_dump_theme::isDark() ? QStringLiteral("#9A9A9A") : QStringLiteral("#6E6E6E"); }

// A row that reports a press anywhere outside its buttons.
class TapRow : public QFrame {
 public:
  std::function<void()> onTap;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onTap) onTap();
  }
};

}  // namespace oskro::can_panel
