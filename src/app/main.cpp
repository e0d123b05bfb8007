#include <QApplication>

#include "components/theme/app_style.h"
#include "components/window/app_window.h"
#include "core/base/app_info.h"
#include "features/settings/domain/app_theme.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(oskro::AppInfo::title());
  QApplication::setApplicationVersion(oskro::AppInfo::version());
  // The look follows the application's theme from before the first frame on.
  oskro::AppStyle style(oskro::appTheme());
  style.install();
  oskro::AppWindow window;
  window.resize(1280, 800);
  window.show();
  return app.exec();
}
