/*
 * Holds the in-memory login state and runs a login through AuthStore, announcing each change so
 * screens can redraw. create builds the controller from the stored state. login marks itself busy,
 * awaits validation and saving, then records either the logged-in user or an error.
 */
#include "features/login/domain/auth_controller.h"

#include <QDebug>
#include <QPointer>

#include "features/login/data/auth_store.h"

namespace oskro {

AuthController::AuthController(bool isLoggedIn, std::optional<QString> username, QObject* parent)
    : QObject(parent), isLoggedIn_(isLoggedIn), username_(std::move(username)) {}

QCoro::Task<std::unique_ptr<AuthController>> AuthController::create() {
  co_await AuthStore::init();
  const bool loggedIn = co_await AuthStore::isLoggedIn();
  std::optional<QString> username = co_await AuthStore::currentUsername();
  co_return std::make_unique<AuthController>(loggedIn, std::move(username));
}

QCoro::Task<bool> AuthController::login(QString username, QString password) {
  // The controller may be destroyed while the awaits are suspended. self turns null then, and
  // nothing after them touches members.
  QPointer<AuthController> self(this);
  busy_ = true;
  errorMessage_.reset();
  emit changed();
  const QString trimmed = username.trimmed();
  bool accepted = false;
  std::optional<QString> failure;
  try {
    accepted = co_await AuthStore::validateCredentials(trimmed, password);
    if (accepted) co_await AuthStore::saveSession(trimmed);
  } catch (const std::exception& e) {
    qDebug() << "[AuthController.login]" << e.what();
    accepted = false;
    failure = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
  }
  if (!self) co_return false;
  busy_ = false;
  if (accepted) {
    isLoggedIn_ = true;
    username_ = trimmed;
  } else {
    // A thrown failure shows its own text; a plain rejection shows kInvalidCredentials.
    errorMessage_ = failure ? *failure : QString::fromLatin1(kInvalidCredentials);
  }
  emit changed();
  co_return accepted;
}

void AuthController::clearError() {
  if (!errorMessage_) return;
  errorMessage_.reset();
  emit changed();
}

}  // namespace oskro
