#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QLabel>
#include <QWidget>
#include <memory>

#include "shell/domain/app_holders.h"
#include "shell/presentation/my_home_page.h"
#include "shell/presentation/shell_context.h"
#include "features/login/presentation/login_screen.h"

class QLabel;
class QVBoxLayout;

namespace oskro {

class AppWindow;
class AuthController;
class LoginScreen;
class MyHomePage;
class Router;
struct RouterLocation;

// The root of the view tree: shows the login screen, the main window around the routed screen,
// or the router's error, as the router's location says.
class AppShell : public QWidget {
  Q_OBJECT

 public:
  explicit AppShell(ShellContext& context, QWidget* parent = nullptr);

  LoginScreen* loginScreen() const { return login_; }
  MyHomePage* homePage() const { return home_; }
  // The route whose screen the main window shows.
  const QString& shownRoute() const { return shownRoute_; }
  QLabel* errorPage() const { return error_; }

 private:
  void show(const RouterLocation& location);
  void clear();
  QWidget* makeScreen(const QString& route, QWidget* parent);

  ShellContext& context_;
  QVBoxLayout* layout_;
  QPointer<LoginScreen> login_;
  QPointer<MyHomePage> home_;
  QPointer<QLabel> error_;
  QString shownRoute_;
};

// A plain page for a route whose screen is not part of this build.
QWidget* makePlaceholderPage(const QString& route, QWidget* parent);

// The running application: everything start-up made, released in reverse order.
struct Application {
  std::unique_ptr<AuthController> auth;
  std::unique_ptr<Router> router;
  std::unique_ptr<AppHolders> holders;
  std::unique_ptr<AppWindow> window;
  ShellContext context;
  QPointer<AppShell> shell;
  ~Application();
};

struct StartOptions {
  AppHolders::Factories holders = AppHolders::defaultFactories();
  // Screens and actions that other parts of the application provide.
  std::map<QString, ScreenFactory> screens;
  ShellActions actions;
  bool showWindow = true;
};

// Starts the application in its fixed order: storage rooted at "hive_boot", the stand-alone
// services, the login state, the storage start, the router, the window, the lifecycle
// observer and the view tree. A failing step ends start-up there and reaches the caller.
QCoro::Task<std::unique_ptr<Application>> startApplication(StartOptions options = {});

// Connects the application's lifecycle to the clean-up: hidden or suspended closes the
// reference database; quitting empties the service container.
void installAppLifecycleObserver();

}  // namespace oskro
