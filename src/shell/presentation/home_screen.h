#pragma once

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "components/icons/icons.h"
#include "link/discovery/serial_device_state.h"
#include "shell/presentation/shell_context.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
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
  DeviceTile(const SerialDevice& device, bool connected, int width, QWidget* parent = nullptr);
  bool isConnectedTile() const { return connected_; }
  const QString& serialNumber() const { return serial_; }
  QPushButton* connectButton() const { return button_; }
  // What the tile shows; its height follows the tile's width.
  QWidget* content() const { return content_; }

  // The tile takes the place of the unit's tile in the other connection state: that tile's
  // picture fades out as this content fades in, and the size goes from that tile's to this
  // one's, over 250 ms.
  // `progress` above 0 takes up a change begun by a tile this one replaces.
  void switchFrom(const QPixmap& previous, QSize previousSize, double progress = 0);
  bool isSwitching() const { return switchProgress_ < 1; }
  double switchProgress() const { return switchProgress_; }
  // While switching: the look it comes from.
  const QPixmap& previousPicture() const { return previous_; }
  QSize previousSize() const { return from_; }
  // The size at rest.
  QSize naturalSize() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class HomeScreen;
  void placeContent();

  QString serial_;
  bool connected_;
  int width_;
  bool hovered_ = false;
  QPushButton* button_ = nullptr;
  QWidget* content_;
  QWidget* veil_ = nullptr;
  QVariantAnimation* switch_ = nullptr;
  QPixmap previous_;
  QSize from_;
  double switchProgress_ = 1;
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
  // The units' tiles as last shown, so that a tile in the other connection state can start
  // from them.
  struct TileLook {
    bool connected = false;
    QPixmap picture;
    QSize size;
    double progress = 0;
  };
  std::map<QString, TileLook> lastLooks_;
};

}  // namespace oskro
