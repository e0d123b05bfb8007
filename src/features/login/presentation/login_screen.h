#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "components/window/close_confirmation.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace oskro {

class AppWindow;
class ProgressRing;
class AuthController;

class Router;
class TitleBar;

// The login form in front of every other screen. With a remembered user name it asks only for
// the password ("Other user" brings the full form back); a failed login shows the reason
// under "Authentication failed" until the next keystroke.
class LoginScreen : public QWidget {
  Q_OBJECT

 public:
  LoginScreen(AuthController& auth, Router& router, AppWindow* window, QWidget* parent = nullptr);
  ~LoginScreen() override;

  bool isRememberedUserMode() const;
  // The remembered user name (trimmed), empty when there is none.
  QString rememberedUsername() const;

  QLineEdit* usernameField() const { return username_; }
  QLineEdit* passwordField() const { return password_; }
  QPushButton* loginButton() const { return loginButton_; }
  ProgressRing* busyRing() const { return busyRing_; }
  QPushButton* otherUserLink() const { return otherUser_; }
  QPushButton* backToLink() const { return backTo_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }
  QFrame* errorBar() const { return errorBar_; }
  QLabel* errorText() const { return errorText_; }
  QLabel* usernameLabel() const { return usernameLabel_; }
  TitleBar* topRow() const { return topRow_; }
  CloseConfirmationDialog* closeConfirmation() const { return confirmation_; }

  // Submits the form (the "Login" button, or Enter in a field).
  QCoro::Task<> submit();

 private:
  void refresh();
  void onCloseRequested();

  AuthController& auth_;
  Router& router_;
  QPointer<AppWindow> window_;
  bool otherUser_flag_ = false;
  bool closing_ = false;
  TitleBar* topRow_;
  QLabel* title_;
  QLabel* subtitle_;
  QLabel* usernameLabel_;
  QLineEdit* username_;
  QLabel* passwordLabel_;
  QLineEdit* password_;
  QPushButton* otherUser_;
  QPushButton* backTo_;
  QFrame* errorBar_;
  QLabel* errorText_;
  QPushButton* loginButton_;
  ProgressRing* busyRing_;
  QPointer<CloseConfirmationDialog> confirmation_;
};

}  // namespace oskro
