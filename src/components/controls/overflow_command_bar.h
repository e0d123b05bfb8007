#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

class QMenu;
class QToolButton;

namespace oskro {

// A row of commands left to right. The commands that do not fit move, from the end, into the
// menu of a "more" button at the right end; pinned items (leading buttons, badges) always stay.
class OverflowCommandBar : public QWidget {
  Q_OBJECT
 public:
  explicit OverflowCommandBar(QWidget* parent = nullptr);

  // A widget that never moves into the menu.
  void addPinned(QWidget* widget);
  // A command button; in the menu it shows as an entry with its text and icon that clicks it.
  void addCommand(QToolButton* button);
  void addSpacing(int width);
  // A divider between groups of commands; it goes with the commands after it, and is hidden
  // when none of them is left in the bar.
  void addSeparator(QWidget* line);

  QToolButton* overflowButton() const { return more_; }
  // The texts of the commands in the menu now.
  QStringList overflowedTexts() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Item {
    QWidget* widget = nullptr;
    bool pinned = false;
    int spacing = 0;  // a gap instead of a widget
    bool separator = false;
  };
  void arrange();
  void showMenu();

  std::vector<Item> items_;
  QToolButton* more_ = nullptr;
  std::vector<QToolButton*> overflowed_;
};

}  // namespace oskro
