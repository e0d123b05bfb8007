#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <map>

namespace oskro {

class AppHolders;
class AppWindow;
class AuthController;
class Router;

// Makes the screen of one route; the screen is a child of `parent`.
using ScreenFactory = std::function<QWidget*(QWidget* parent)>;

// What the main window's commands and pane run that other parts of the application provide.
// An action that is not provided leaves its command disabled.
struct ShellActions {
  std::function<void()> writeConfiguration;   // "Write": confirm, then write to the unit
  std::function<void()> readConfiguration;    // "Read" and the pane's "Read Configuration"
  std::function<void()> backupRestore;        // "Backup"
  std::function<void()> restartDevice;        // "Restart"
  std::function<void()> toggleLiveLogSaving;  // "Start Logging" / "Stop Logging"
  std::function<void()> requestLiveData;      // one live-data poll (the ticker's work)
  std::function<QWidget*(QWidget* parent)> makeStatusBar;            // the 25-pixel status strip
  std::function<QWidget*(QWidget* parent)> makeTransmissionStatusBar;  // the bar under the page
};

// Everything the shell's screens share.
struct ShellContext {
  AppHolders* holders = nullptr;
  Router* router = nullptr;
  AuthController* auth = nullptr;
  AppWindow* window = nullptr;
  // The screens of the main window's routes; a route without one shows a plain page.
  std::map<QString, ScreenFactory> screens;
  ShellActions actions;
};

}  // namespace oskro
