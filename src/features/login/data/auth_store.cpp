/*
 * Keeps the process-wide login state in one key-value box and checks a typed login against the
 * installation's accepted credentials. The box handle and an optional credentials override live in
 * function-local statics. Each reader and writer awaits init, then goes through box(), which
 * throws when the handle is null or the box is closed.
 */
#include "features/login/data/auth_store.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "core/storage/kv_store.h"
#include "core/storage/storage_error.h"

namespace oskro {

namespace {

// A QPointer, so the handle turns null by itself when the box object is destroyed, and box() then
// throws instead of using it.
QPointer<KvBox>& heldBox() {
  static QPointer<KvBox> box;
  return box;
}

AuthStore::CredentialsSource& credentialsSource() {
  static AuthStore::CredentialsSource source;
  return source;
}

// A set override wins. Otherwise a failed file load is logged and yields nothing, which rejects
// every login.
std::optional<InstallationSettings> installationCredentials() {
  if (credentialsSource()) return credentialsSource()();
  QString error;
  auto settings = InstallationSettings::load(&error);
  if (!settings) qDebug() << "[AuthStore.validateCredentials] no installation settings:" << error;
  return settings;
}

}  // namespace

KvBox* AuthStore::box() {
  KvBox* b = heldBox();
  if (!b || !b->isOpen()) throw StorageError(QStringLiteral("The login state box is not open."));
  return b;
}

QCoro::Task<> AuthStore::init() {
  if (heldBox() && heldBox()->isOpen()) co_return;
  KvBox* open = KvStore::box(boxName());
  heldBox() = open ? open : KvStore::openBox(boxName());
  co_return;
}

QCoro::Task<bool> AuthStore::isLoggedIn() {
  co_await init();
  const auto value = box()->get(QStringLiteral("is_logged_in"));
  // Only a stored boolean true counts; a missing key or a value of another type reads as logged
  // out.
  co_return value && value->is_boolean() && value->get<bool>();
}

QCoro::Task<std::optional<QString>> AuthStore::currentUsername() {
  co_await init();
  const auto value = box()->get(QStringLiteral("username"));
  if (!value || !value->is_string()) co_return std::nullopt;
  co_return QString::fromStdString(value->get<std::string>());
}

QCoro::Task<> AuthStore::saveSession(QString username) {
  co_await init();
  box()->put(QStringLiteral("is_logged_in"), true);
  box()->put(QStringLiteral("username"), username.toStdString());
}

QCoro::Task<bool> AuthStore::validateCredentials(QString username, QString password) {
  const std::optional<InstallationSettings> settings = installationCredentials();
  if (!settings) co_return false;
  const PasswordHash accepted = settings->password;
  // The digest is computed whatever the user name, so the time taken tells nothing about it.
  // A named future: a temporary closure inside the awaited expression is destroyed twice by
  // this compiler's coroutine lowering.
  QFuture<bool> check = QtConcurrent::run([accepted, password] { return accepted.matches(password); });
  const bool passwordMatches = co_await check;
  const bool userMatches = constantTimeEquals(username.toUtf8(), settings->username.toUtf8());
  // Both checks finish before the results are combined, so a wrong user name still pays for the
  // full digest.
  co_return userMatches && passwordMatches;
}

void AuthStore::setCredentialsSource(CredentialsSource source) { credentialsSource() = std::move(source); }

void AuthStore::resetForTests() {
  // Clears only the handle; the box itself is not closed here.
  heldBox() = nullptr;
  credentialsSource() = nullptr;
}

}  // namespace oskro
