#pragma once

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "components/icons/icons.h"
#include "link/discovery/serial_device_state.h"
#include "shell/presentation/shell_context.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace oskro {

class ActionTileButton;

// One action of a device action bar.
struct DeviceActionItem {
  Icon icon;
  QString title;
  QString subtitle;
  std::function<QCoro::Task<>()> onPressed;
  bool primary = false;
};

// The actions of the connected unit as 220-wide tiles in a centred wrap.
class DeviceActionBar : public QWidget {
  Q_OBJECT
 public:
  explicit DeviceActionBar(std::vector<DeviceActionItem> items, QWidget* parent = nullptr);
  ActionTileButton* tile(const QString& title) const;
};

// One discovered unit: picture, details, "Connect"/"Disconnect", and for the connected unit
// its four actions under a divider.
class DeviceTile : public QFrame {
  Q_OBJECT
 public:
  DeviceTile(const SerialDevice& device, bool connected, QWidget* parent = nullptr);
  bool isConnectedTile() const { return connected_; }
  const QString& serialNumber() const { return serial_; }
  QPushButton* connectButton() const { return button_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  friend class HomeScreen;
  QString serial_;
  bool connected_;
  bool hovered_ = false;
  QPushButton* button_ = nullptr;
};

// The page at "/": the configuration toolbar over the units found on the serial ports.
class HomeScreen : public QWidget {
  Q_OBJECT
 public:
  explicit HomeScreen(ShellContext& context, QWidget* parent = nullptr);

  ActionTileButton* toolbarTile(const QString& title) const;
  QList<DeviceTile*> deviceTiles() const;
  DeviceTile* deviceTile(const QString& serialNumber) const;
  DeviceActionBar* actionBar() const;
  QWidget* deviceArea() const { return deviceArea_; }

 signals:
  // The device area was rebuilt for a new state.
  void rebuilt();

 private:
  void rebuildToolbar();
  void rebuildDevices();
  QWidget* buildDeviceContent(const SerialDeviceState& state);
  DeviceTile* buildDeviceTile(const SerialDevicePtr& device, bool connected);
  QWidget* buildDeviceInfo(const SerialDevice& device);

  ShellContext& context_;
  QWidget* toolbar_;
  QScrollArea* scroller_;
  QWidget* deviceArea_ = nullptr;
  QVBoxLayout* deviceColumn_;
  bool saveEnabled_ = false;
};

}  // namespace oskro
