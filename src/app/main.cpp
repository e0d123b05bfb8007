#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QTimer>
#include <memory>

#include "components/icons/icons.h"
#include "components/theme/app_style.h"
#include "core/base/app_info.h"
#include "shell/presentation/app_shell.h"
#include "core/preferences/app_theme.h"

namespace {

QCoro::Task<> start(std::unique_ptr<oskro::Application>& application) {
  try {
    application = co_await oskro::startApplication();
  } catch (const std::exception& e) {
    // Start-up stops at the failing step; without a view tree there is nothing to show.
    qCritical().noquote() << "Start-up failed:" << e.what();
    QCoreApplication::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(oskro::AppInfo::title());
  QApplication::setApplicationVersion(oskro::AppInfo::version());
  // Every icon is drawn from one font: without it the window would show blanks, so it does
  // not open at all.
  if (const QString error = oskro::loadIconFont(); !error.isEmpty()) {
    qCritical().noquote() << error;
    QMessageBox::critical(nullptr, oskro::AppInfo::title(), error);
    return 1;
  }
  // The look follows the application's theme from before the first frame on.
  oskro::AppStyle style(oskro::appTheme());
  style.install();
  std::unique_ptr<oskro::Application> application;
  QTimer::singleShot(0, &app, [&application] { start(application); });
  const int code = app.exec();
  application.reset();
  return code;
}
