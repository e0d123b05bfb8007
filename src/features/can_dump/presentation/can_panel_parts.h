#pragma once

#include <QFrame>
#include <QMouseEvent>
#include <QToolButton>
#include <functional>
#include <utility>

class QLabel;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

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

// The frame of a side panel: a header with the bold chevron button TITLE, which opens and
// closes the list, and the "+ Add" button; below it the list in a vertical scroll area.
// Returns the scroll area and the list's layout.
std::pair<QWidget*, QVBoxLayout*> buildPanelFrame(QWidget* panel, QToolButton* chevron, QPushButton* add, QWidget* body, const QString& title,
                           std::function<void()> onToggle, std::function<void()> onAdd);

// The header's chevron for the open state; the list is shown only while open.
void showPanelOpen(QWidget* panel, QToolButton* chevron, QWidget* scroll, bool open);

// Removes every row of the list.
void clearList(QVBoxLayout* list);

// The centred muted text of an empty list.
QLabel* emptyNote(const QString& text, const QString& name);

// A group row of a side panel (zebra INDEX): its chevron, the title (named TITLENAME) over the
// muted count, then whatever buttons the caller adds to `buttons`.
struct GroupRow {
  TapRow* row = nullptr;
  QHBoxLayout* buttons = nullptr;
};
GroupRow groupRow(QWidget* panel, const QString& name, int index, bool open, const QString& title,
                  const QString& titleName, const QString& count);

// A label in the semi-bold weight of titles.
QLabel* boldLabel(const QString& text);

// The red bar that tells what went wrong: TITLE in bold, then `text`, which wraps. The bar's
// colours follow the look; it starts hidden. Callers may insert more before the title.
struct ErrorBar {
  QFrame* bar = nullptr;
  QHBoxLayout* layout = nullptr;
  QLabel* text = nullptr;
};
ErrorBar errorBar(const QString& name, const QString& title, const QString& textName);

}  // namespace oskro::can_panel
