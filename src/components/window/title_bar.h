#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace oskro {

// The window's own title bar: title text, drag to move, double-click to maximize,
// and the minimize, maximize/restore and close buttons.
class TitleBar : public QWidget {
  Q_OBJECT
 public:
  explicit TitleBar(QWidget* window, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  QString title() const;
  QToolButton* closeButton() const { return closeButton_; }
  QToolButton* minimizeButton() const { return minimizeButton_; }
  QToolButton* maximizeButton() const { return maximizeButton_; }
  // Height of the bar; the window buttons take its full height (46 pixels wide each).
  void setBarHeight(int height);
  // Room for commands shown between the title and the window buttons.
  QWidget* commandArea() const { return commandArea_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void toggleMaximized();
  // The window buttons' icons in the colours of the current look.
  void updateIcons();
  // The middle button offers to restore a maximized window, else to maximize it.
  void updateMaximizeButton();

  QWidget* window_;
  QLabel* titleLabel_;
  QWidget* commandArea_;
  QToolButton* minimizeButton_ = nullptr;
  QToolButton* maximizeButton_ = nullptr;
  QToolButton* closeButton_ = nullptr;
};

}  // namespace oskro
