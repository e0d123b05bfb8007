#pragma once

#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>

namespace oskro {

class SerialPort;

// Pause after disposing the data source of the previous port.
inline constexpr std::chrono::milliseconds kDataSourceDisposePause{200};

// Rebuilds the service container for one open serial port, or for none: tears the current
// registrations down, then registers either the stand-alone repositories or the port's data
// source and the unit's repositories, and starts the data source's reader. Calls never
// interleave: an overlapping call waits until the running one has finished. Failures reach
// the caller; what was torn down before stays torn down.
QCoro::Task<> configureSerialPort(std::shared_ptr<SerialPort> port);

// Closes the reference database, drops its cached device types and empties the container.
QCoro::Task<> cleanupInjectionContainer();

// The application's clean-up on lifecycle changes.
class AppLifecycleObserver {
 public:
  // The window was hidden or the application paused: the database closes (reopened by
  // the next query). Failures are swallowed.
  static void onHiddenOrPaused();
  // The application is detached.
  static QCoro::Task<> onDetached();
};

}  // namespace oskro
