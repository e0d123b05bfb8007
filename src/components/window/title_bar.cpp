/*
 * Builds the window's own 32-pixel title bar: a title label, a stretching command area, then
 * minimize, maximize/restore and close buttons wired to the window it controls. An event filter on
 * that window keeps the middle icon matched to the maximized state. All icons are re-tinted from
 * the palette whenever the palette or style changes. A left press drags the window through the
 * window system, and a double-click toggles maximized.
 */
#include "components/window/title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>

#include "components/icons/icons.h"

namespace oskro {

namespace {
constexpr int kWindowIconSize = 16;

QToolButton* makeWindowButton(const QString& objectName, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setIconSize(QSize(kWindowIconSize, kWindowIconSize));
  button->setAutoRaise(true);
  // The 32-pixel height matches the bar's initial height; setBarHeight later keeps the 46-pixel
  // width and takes the new height.
  button->setFixedSize(46, 32);
  // The buttons never take keyboard focus, so clicking them leaves focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}
}  // namespace

// window_ is the widget the buttons act on, which may differ from the layout parent.
TitleBar::TitleBar(QWidget* window, QWidget* parent)
    : QWidget(parent), window_(window), titleLabel_(new QLabel(this)), commandArea_(new QWidget(this)) {
  setObjectName("titleBar");
  setAttribute(Qt::WA_StyledBackground, true);
  setFixedHeight(32);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 0, 0, 0);
  layout->setSpacing(8);
  titleLabel_->setObjectName("titleLabel");
  layout->addWidget(titleLabel_);
  auto* commands = new QHBoxLayout(commandArea_);
  commands->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(commandArea_, 1);
  auto* minimize = minimizeButton_ = makeWindowButton("minimizeButton", this);
  auto* maximize = maximizeButton_ = makeWindowButton("maximizeButton", this);
  // The close button is assigned last, which lets updateIcons use it to tell that all three
  // buttons exist.
  closeButton_ = makeWindowButton("closeButton", this);
  layout->addWidget(minimize);
  layout->addWidget(maximize);
  layout->addWidget(closeButton_);
  connect(minimize, &QToolButton::clicked, window_, &QWidget::showMinimized);
  connect(maximize, &QToolButton::clicked, this, &TitleBar::toggleMaximized);
  connect(closeButton_, &QToolButton::clicked, window_, &QWidget::close);
  // Filtering the window's events updates the maximize icon however the state changes, whether by
  // button, double-click or the window system.
  window_->installEventFilter(this);
  updateIcons();
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::WindowStateChange) updateMaximizeButton();
  // The event is never swallowed, so the window still handles it itself.
  return QWidget::eventFilter(watched, event);
}

void TitleBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) updateIcons();
}

void TitleBar::updateIcons() {
  // changeEvent can arrive while the constructor is still running, before the buttons exist.
  if (!closeButton_) return;  // still being built
  const QColor text = palette().color(QPalette::WindowText);
  const QColor disabled = palette().color(QPalette::Disabled, QPalette::WindowText);
  minimizeButton_->setIcon(themedIcon(Icon::windowMinimize, text, disabled));
  // The close button turns red under the pointer; its cross turns white.
  closeButton_->setIcon(themedIcon(Icon::windowClose, text, disabled, QColor(Qt::white)));
  updateMaximizeButton();
}

void TitleBar::updateMaximizeButton() {
  const bool maximized = window_->isMaximized();
  maximizeButton_->setIcon(themedIcon(maximized ? Icon::windowRestore : Icon::windowMaximize,
                                      palette().color(QPalette::WindowText),
                                      palette().color(QPalette::Disabled, QPalette::WindowText)));
}

void TitleBar::setBarHeight(int height) {
  setFixedHeight(height);
  for (QToolButton* button : {minimizeButton_, maximizeButton_, closeButton_}) button->setFixedSize(46, height);
}

void TitleBar::setTitle(const QString& title) { titleLabel_->setText(title); }

QString TitleBar::title() const { return titleLabel_->text(); }

void TitleBar::mousePressEvent(QMouseEvent* event) {
  // Before the window is shown it has no windowHandle, so the press falls through to default
  // handling.
  if (event->button() == Qt::LeftButton && window_->windowHandle()) {
    window_->windowHandle()->startSystemMove();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
  // Double-clicks with other buttons are ignored.
  if (event->button() == Qt::LeftButton) toggleMaximized();
}

void TitleBar::toggleMaximized() {
  if (window_->isMaximized())
    window_->showNormal();
  else
    window_->showMaximized();
}

}  // namespace oskro
