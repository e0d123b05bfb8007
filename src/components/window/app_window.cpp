/*
 * Builds the frameless top-level window and decides what a close request does. A zero-margin
 * vertical layout holds the title bar on top and one content widget below it. closeEvent checks
 * three things in order: whether closing is intercepted (the decision then goes to closeRequested
 * listeners), the confirmation callback, and finally the before-close hook. The default
 * confirmation is a modal message box.
 */
#include "components/window/app_window.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/window/title_bar.h"
#include "core/base/app_info.h"

namespace oskro {

AppWindow::AppWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), titleBar_(new TitleBar(this, this)),
      layout_(new QVBoxLayout(this)), confirmClose_(&AppWindow::askToClose) {
  setObjectName("appWindow");
  setWindowTitle(AppInfo::title());
  titleBar_->setTitle(AppInfo::title());
  setMinimumSize(500, 600);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  layout_->addWidget(titleBar_);
  auto* placeholder = new QWidget(this);
  placeholder->setObjectName("contentPlaceholder");
  // Starting with a placeholder means content_ is never null after construction, so setContent
  // always has a widget to replace.
  setContent(placeholder);
}

void AppWindow::setContent(QWidget* content) {
  if (content_) {
    layout_->removeWidget(content_);
    content_->deleteLater();
  }
  content_ = content;
  content_->setParent(this);
  // Stretch 1 gives the content all the height that the fixed-height title bar leaves.
  layout_->addWidget(content_, 1);
}

bool AppWindow::askToClose(QWidget* parent) {
  QMessageBox box(parent);
  box.setWindowTitle(QStringLiteral("Confirm close"));
  box.setText(QStringLiteral("Are you sure you want to close this window?"));
  auto* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::AcceptRole);
  auto* no = box.addButton(QStringLiteral("No"), QMessageBox::RejectRole);
  // With "No" as the default button, pressing Enter keeps the window open.
  box.setDefaultButton(no);
  box.exec();
  // Any way of dismissing the box other than "Yes", such as Escape, returns false.
  return box.clickedButton() == yes;
}

void AppWindow::closeEvent(QCloseEvent* event) {
  if (closeIntercepted_) {
    event->ignore();
    emit closeRequested();
    return;
  }
  // An empty confirmation callback lets the window close without asking.
  if (confirmClose_ && !confirmClose_(this)) {
    event->ignore();
    return;
  }
  if (beforeClose_) beforeClose_();
  event->accept();
}

}  // namespace oskro
