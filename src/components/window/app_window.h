#pragma once

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace oskro {

class TitleBar;

// The frameless top-level window: own title bar, minimum size, and a close that
// is only carried out after the user confirms it.
class AppWindow : public QWidget {
  Q_OBJECT
 public:
  // Asked before the window closes; true lets it close. Replaced in tests.
  using CloseConfirmation = std::function<bool(QWidget* parent)>;

  explicit AppWindow(QWidget* parent = nullptr);

  TitleBar* titleBar() const { return titleBar_; }
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }
  void setCloseConfirmation(CloseConfirmation confirm) { confirmClose_ = std::move(confirm); }
  // Runs after the user agreed to close, before the window goes.
  void setBeforeClose(std::function<void()> hook) { beforeClose_ = std::move(hook); }

  // The default question: "Are you sure you want to close this window?"
  static bool askToClose(QWidget* parent);

  // While closing is intercepted a close request does not close the window: it is announced
  // by closeRequested, and whoever listens decides. Off by default.
  void setCloseIntercepted(bool intercepted) { closeIntercepted_ = intercepted; }
  bool isCloseIntercepted() const { return closeIntercepted_; }

 signals:
  void closeRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TitleBar* titleBar_;
  QVBoxLayout* layout_;
  QWidget* content_ = nullptr;
  CloseConfirmation confirmClose_;
  std::function<void()> beforeClose_;
  bool closeIntercepted_ = false;
};

}  // namespace oskro
