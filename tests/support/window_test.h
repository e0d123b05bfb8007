#pragma once

// The set-up and clean-up that every test of the application's window repeats.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <memory>

#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "core/storage/database_helper.h"
#include "link/discovery/serial_device_cubit.h"
#include "shell/domain/service_registration.h"
#include "shell/presentation/app_shell.h"
#include "support/app_test_support.h"
#include "support/await_sync.h"
#include "support/simulated_port_enumerator.h"
#include "support/task_result.h"

namespace oskro::test {

// Standard folders rooted at `root`, every application-wide state forgotten, "engineer" logged
// in. False when the login could not be stored.
inline bool prepareWindowTest(const QDir& root) {
  platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
  resetApplicationState();
  return storeLoggedIn(root);
}

// Starts the application with discovery on `enumerator`; null when the window did not show.
inline std::unique_ptr<Application> startWindow(std::shared_ptr<SimulatedPortEnumerator> enumerator) {
  StartOptions options;
  options.holders.serialDevice = [enumerator] {
    return std::make_unique<SerialDeviceCubit>(enumerator, &configureSerialPort);
  };
  auto app = awaitSync(startApplication(std::move(options)));
  if (!QTest::qWaitForWindowExposed(app->window.get())) return nullptr;
  return app;
}

// Closes what the test left open, ends the application and forgets everything it set.
inline void finishWindowTest(std::unique_ptr<Application>& app) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w)) delete d;
  app.reset();
  runTask(configureSerialPort(nullptr));
  resetApplicationState();
  DatabaseHelper::closeDatabase();
  DatabaseHelper::clearDeviceListCache();
  DatabaseHelper::setShippedDatabasePath({});
  platform::setStandardFolders(nullptr);
  appTheme().setMode(ThemeMode::dark);
}

}  // namespace oskro::test
