#pragma once

// Pieces shared by the tests that start the application's window or its login screen.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QString>

#include "components/dialogs/content_dialog.h"
#include "components/theme/app_style.h"
#include "core/base/pending_file_import.h"
#include "core/di/locator.h"
#include "core/storage/app_config_store.h"
#include "core/storage/kv_store.h"
#include "core/storage/perspective_store.h"
#include "core/storage/storage_bootstrap.h"
#include "features/login/data/auth_store.h"
#include "features/login/data/installation_settings.h"
#include "core/preferences/app_theme.h"

namespace oskro::test {

// The application's look, as the screenshots should show it; installed once per program.
inline void installAppLook() {
  static AppStyle style(appTheme());
  style.install();
}

// Every application-wide service and store forgotten, as in a process that just started.
inline void resetApplicationState() {
  locator().reset();
  AuthStore::resetForTests();
  StorageBootstrap::resetForTests();
  AppConfigStore::resetForTests();
  PerspectiveStore::resetForTests();
  KvStore::reset();
  pending_imports::canDump().take();
  pending_imports::dataLogger().take();
}

// The installation accepts the login "engineer" with the password "s3cret".
inline void acceptTestLogin() {
  InstallationSettings settings;
  settings.username = QStringLiteral("engineer");
  settings.password = PasswordHash::create(QStringLiteral("s3cret"), PasswordHash::kMinIterations);
  AuthStore::setCredentialsSource([settings] { return settings; });
}

// A login state saved by an earlier run: "engineer" is logged in. `root` is the folder the
// standard folders are rooted in.
inline bool storeLoggedIn(const QDir& root) {
  root.mkpath(QStringLiteral("support/Zelvo Oskro/hive_boot"));
  QFile file(root.filePath(QStringLiteral("support/Zelvo Oskro/hive_boot/auth_state_v1.json")));
  return file.open(QIODevice::WriteOnly) &&
         file.write(R"({"is_logged_in": true, "username": "engineer"})") > 0;
}

// Closes every dialog still open over the window, as a user would before quitting.
inline void closeVisibleDialogs() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->close();
}

// The visible content dialog with this title, or none.
inline ContentDialog* openContentDialog(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<ContentDialog*>(w); d && d->isVisible() && d->title() == title) return d;
  return nullptr;
}

}  // namespace oskro::test
