#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "features/login/data/installation_settings.h"

namespace oskro {

class KvBox;

// The stored login state: the box "auth_state_v1" with "is_logged_in" and "username".
// Process-wide; all calls run on the event loop's thread.
class AuthStore {
 public:
  static QString boxName() { return QStringLiteral("auth_state_v1"); }

  // Takes the box when it is open already, else opens it in the store's current root; keeps
  // the handle. Throws StorageError when it cannot be opened.
  static QCoro::Task<> init();
  static QCoro::Task<bool> isLoggedIn();
  static QCoro::Task<std::optional<QString>> currentUsername();
  // Stores "is_logged_in" = true, then "username". Throws StorageError when writing fails.
  static QCoro::Task<> saveSession(QString username);

  // True when the user name equals the installation's (exactly) and the password gives the
  // installation's password digest. The digest is computed on a worker thread; with no valid
  // installation settings no login is accepted.
  static QCoro::Task<bool> validateCredentials(QString username, QString password);

  // Where the accepted login comes from: the installation settings file unless replaced.
  using CredentialsSource = std::function<std::optional<InstallationSettings>()>;
  static void setCredentialsSource(CredentialsSource source);

  // Forgets the box handle and the credentials source (tests).
  static void resetForTests();

 private:
  static KvBox* box();
};

}  // namespace oskro
