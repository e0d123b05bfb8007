/*
 * Saves PNG screenshots of widgets into the folder set by the build, optionally drawing the open
 * dialogs over their window.
 */
#include "support/screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include "oskro_test_paths.h"

namespace oskro::test {

QString screenshotDir() { return QStringLiteral(OSKRO_SCREENSHOT_DIR); }

QString saveScreenshot(QWidget* widget, const QString& name) {
  // mkpath creates the folder and any missing parents, and succeeds when they already exist.
  QDir().mkpath(screenshotDir());
  const QString path = QDir(screenshotDir()).filePath(name + QStringLiteral(".png"));
  const QPixmap pixmap = widget->grab();
  return pixmap.save(path, "PNG") ? path : QString();
}

QString saveWindowScreenshot(QWidget* window, const QString& name, bool fitDialogs) {
  QPixmap picture = window->grab();
  QPainter painter(&picture);
  // Each visible dialog adds another dimming pass, so two dialogs leave the window darker than
  // one. Later dialogs are drawn over earlier ones.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (!dialog || !dialog->isVisible()) continue;
    // Resizing comes before the grab so the picture shows the dialog at its preferred size.
    if (fitDialogs) dialog->adjustSize();
    const QPixmap overlay = dialog->grab();
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
    painter.drawPixmap((picture.width() - overlay.width()) / 2, (picture.height() - overlay.height()) / 2, overlay);
  }
  // The painter is ended before saving so all its drawing is finished in the pixmap.
  painter.end();
  QDir().mkpath(screenshotDir());
  const QString path = QDir(screenshotDir()).filePath(name + QStringLiteral(".png"));
  return picture.save(path, "PNG") ? path : QString();
}

}  // namespace oskro::test
