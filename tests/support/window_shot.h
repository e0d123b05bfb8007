#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QPixmap>

#include "support/screenshot.h"

namespace oskro::test {

// The window with its open dialogs drawn over it, dimmed, as the user sees it; written as
// NAME.png under the screenshots folder. True when written.
inline bool saveWindowWithDialogs(QWidget* window, const QString& name) {
  QPixmap picture = window->grab();
  QPainter painter(&picture);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (!dialog || !dialog->isVisible()) continue;
    dialog->adjustSize();
    const QPixmap overlay = dialog->grab();
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
    painter.drawPixmap((picture.width() - overlay.width()) / 2, (picture.height() - overlay.height()) / 2, overlay);
  }
  painter.end();
  QDir().mkpath(screenshotDir());
  return picture.save(screenshotDir() + "/" + name + ".png");
}

}  // namespace oskro::test
