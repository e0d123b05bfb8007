#include "support/screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include "oskro_test_paths.h"

namespace oskro::test {

QString screenshotDir() { return QStringLiteral(OSKRO_SCREENSHOT_DIR); }

QString saveScreenshot(QWidget* widget, const QString& name) {
  QDir().mkpath(screenshotDir());
  const QString path = QDir(screenshotDir()).filePath(name + QStringLiteral(".png"));
  const QPixmap pixmap = widget->grab();
  return pixmap.save(path, "PNG") ? path : QString();
}

}  // namespace oskro::test
