#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

namespace oskro {

class DeviceLiveDataBloc;

// The one switch of the device log file. Its owner is the main window's "Start Logging" /
// "Stop Logging" flag: the main window installs the setter that switches the live-data holder
// and its flag together. The views that follow the "saveLogsToFile" setting hand it here, and
// it is applied only when it changed since it was last applied, or first in a connection: a
// view that is made again, or a dialog that opens, never undoes the user's command.
class FileLoggingSwitch : public QObject {
  Q_OBJECT
 public:
  using Setter = std::function<QCoro::Task<>(bool)>;

  explicit FileLoggingSwitch(QObject* parent = nullptr);

  // Without a setter the holder is switched directly.
  void setSetter(Setter setter) { setter_ = std::move(setter); }
  void setFallbackHolder(std::function<DeviceLiveDataBloc*()> bloc) { fallback_ = std::move(bloc); }

  // Applies the setting when it differs from the one last applied in this connection.
  QCoro::Task<> applySetting(bool saveLogsToFile);
  // The user started or stopped logging by hand in this connection. A view that hands the
  // setting over for the first time after that only notes it: the command stands until the
  // setting itself changes.
  void userCommanded() { userCommanded_ = true; }
  // A connection began or ended: the next setting applies whatever it is.
  void newConnection() {
    lastApplied_.reset();
    userCommanded_ = false;
  }
  const std::optional<bool>& lastApplied() const { return lastApplied_; }

 private:
  Setter setter_;
  std::function<DeviceLiveDataBloc*()> fallback_;
  std::optional<bool> lastApplied_;
  bool userCommanded_ = false;
};

}  // namespace oskro
