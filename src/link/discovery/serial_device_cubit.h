#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "core/serial/serial_port_enumerator.h"
#include "link/discovery/serial_device_state.h"

namespace oskro {

// Holder of the unit connection: polls the serial ports, keeps the unit family's, opens the
// chosen unit's port, has the service container rebuilt around it, reconnects a unit that was
// unplugged and plugged in again, and publishes the connection as a SerialDeviceState.
class SerialDeviceCubit : public QObject {
  Q_OBJECT

 public:
  // Rebuilds the service container for a port, or for none (configureSerialPort).
  using ConfigurePort = std::function<QCoro::Task<>(std::shared_ptr<SerialPort>)>;
  // Asks the user whether to disconnect.
  using AskToDisconnect = std::function<QCoro::Task<bool>()>;

  static constexpr int kInitialRefreshMs = 1000;
  static constexpr int kMinRefreshMs = 500;
  static constexpr int kMaxRefreshMs = 1500;
  static constexpr std::chrono::milliseconds kBackToListDelay{1500};
  static const SerialLineSettings kConnectSettings;

  // Runs the first scan at once, then keeps polling.
  explicit SerialDeviceCubit(std::shared_ptr<SerialPortEnumerator> enumerator, ConfigurePort configure,
                             QObject* parent = nullptr);
  ~SerialDeviceCubit() override;

  const SerialDeviceState& state() const { return state_; }
  const SerialDeviceList& deviceList() const { return deviceList_; }
  const std::optional<QString>& connectedSerialNumber() const { return connectedSerialNumber_; }
  const std::optional<QString>& rememberedSerialNumber() const { return rememberedSerialNumber_; }
  const std::shared_ptr<SerialPort>& currentPort() const { return currentPort_; }
  bool isConnecting() const { return isConnecting_; }
  int refreshIntervalMs() const { return refreshIntervalMs_; }
  bool isClosed() const { return closed_; }

  QCoro::Task<bool> connect(const SerialDevice& device);
  // True when connected.
  QCoro::Task<bool> connectById(QString serialNumber);
  // Asks first; disconnects when the answer is yes and `view` still exists.
  QCoro::Task<> disconnect(AskToDisconnect ask, QPointer<QObject> view);
  void close();

  // The question shown before disconnecting.
  static QString disconnectTitle() { return QStringLiteral("Disconnect device"); }
  static QString disconnectQuestion() {
    return QStringLiteral("Are you sure you want to disconnect from the device?");
  }

 signals:
  void stateChanged(const oskro::SerialDeviceState& state);

 private:
  QCoro::Task<bool> _refreshDevices(bool initial);
  QCoro::Task<> refreshAndSchedule(bool initial);
  void _scheduleRefresh();
  void _closeCurrentPort();
  SerialDeviceError _errorState(const QString& message) const;
  void scheduleBackToList();
  void emitState(SerialDeviceState state);
  SerialDevicePtr listedBySerial(const QString& serial) const;

  std::shared_ptr<SerialPortEnumerator> enumerator_;
  ConfigurePort configure_;
  SerialDeviceState state_ = SerialDeviceLoading{};
  SerialDeviceList deviceList_;
  std::optional<QString> connectedSerialNumber_;
  std::optional<QString> rememberedSerialNumber_;
  std::shared_ptr<SerialPort> currentPort_;
  bool isConnecting_ = false;
  int refreshIntervalMs_ = kInitialRefreshMs;
  QTimer refreshTimer_;
  bool closed_ = false;
};

}  // namespace oskro
