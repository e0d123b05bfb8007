#include <QApplication>

#include "components/window/app_window.h"
#include "core/base/app_info.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(oskro::AppInfo::title());
  QApplication::setApplicationVersion(oskro::AppInfo::version());
  oskro::AppWindow window;
  window.resize(1280, 800);
  window.show();
  return app.exec();
}
