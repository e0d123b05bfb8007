#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace oskro {

// The login state of the running application: logged in or not, a login under way, the
// remembered user name and the last failure. Every change is announced by `changed`.
class AuthController : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kInvalidCredentials = "Invalid username or password.";

  AuthController(bool isLoggedIn, std::optional<QString> username, QObject* parent = nullptr);

  // Opens the login state box and reads the stored state. Failures reach the caller.
  static QCoro::Task<std::unique_ptr<AuthController>> create();

  bool isLoggedIn() const { return isLoggedIn_; }
  bool busy() const { return busy_; }
  const std::optional<QString>& username() const { return username_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }

  // Checks the login (user name trimmed, password as typed) and stores it when accepted.
  // A login that cannot be stored fails with the reason as the error.
  QCoro::Task<bool> login(QString username, QString password);
  void clearError();

 signals:
  void changed();

 private:
  bool isLoggedIn_;
  bool busy_ = false;
  std::optional<QString> username_;
  std::optional<QString> errorMessage_;
};

}  // namespace oskro
