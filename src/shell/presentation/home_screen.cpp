/*
 * Builds the home screen: a toolbar of configuration action tiles above a scrolling area listing
 * the serial devices. The toolbar is rebuilt when a configuration is loaded or unloaded. The
 * device area is rebuilt whole on each serial-device or configuration state change. Before a
 * rebuild, each visible device tile is snapshotted by serial number. A tile that switched between
 * connected and not connected then cross-fades from that snapshot while its size is interpolated.
 * A connected tile is wider and carries its own bar of device actions. Each action is a coroutine
 * that checks guarded pointers after every wait.
 */
#include "shell/presentation/home_screen.h"

#include <QDebug>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "components/controls/action_tile_button.h"
#include "components/controls/elided_label.h"
#include "components/controls/flow_layout.h"
#include "components/controls/progress_ring.h"
#include "components/theme/theme_colors.h"
#include "core/preferences/app_theme.h"
#include "core/routing/app_routes.h"
#include "core/base/timing.h"
#include "core/routing/router.h"
#include "core/storage/asset_path.h"
#include "features/configuration/domain/transmission_config_cubit.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/configuration/presentation/configuration_dialogs.h"
#include "features/controllers/presentation/invalid_controller_assignments_dialog.h"
#include "link/discovery/serial_device_cubit.h"
#include "shell/domain/app_holders.h"
#include "shell/presentation/device_picker_dialog.h"
#include "shell/presentation/navigation_pane.h"

namespace oskro {

namespace {

// The fixed width of every action tile. Other widths derive from it: two tiles side by side take 2
// × (220 + 8) + 8 = 464.
constexpr int kTileWidth = 220;

// The items in rows of at most `maxWidth`, the block centred; at least `minWidth` wide.
QWidget* centredWrap(QWidget* parent, const std::vector<QWidget*>& items, int maxWidth, int minWidth = 0) {
  auto* holder = new QWidget(parent);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  auto* wrap = new QWidget(holder);
  wrap->setMaximumWidth(maxWidth);
  // The minimum is clamped to the maximum, so a minimum larger than the maximum cannot conflict
  // with it.
  wrap->setMinimumWidth(std::min(minWidth, maxWidth));
  auto* flow = new FlowLayout(wrap, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (QWidget* item : items) {
    // Items are moved into the wrap, whatever parent they were created with.
    item->setParent(wrap);
    flow->addWidget(item);
  }
  // The 1:100:1 stretches centre the wrap once the row is wider than its maximum width.
  row->addStretch(1);
  row->addWidget(wrap, 100);
  row->addStretch(1);
  return holder;
}

// The object name is the title, so tile() and toolbarTile() find a tile by its title with
// findChild. Titles must differ within the searched parent.
ActionTileButton* makeTile(const DeviceActionItem& item, QWidget* parent) {
  auto* tile = new ActionTileButton(item.icon, item.title, item.subtitle, item.onPressed, appTheme().color(),
                                    item.primary, parent);
  tile->setObjectName(item.title);
  tile->setFixedWidth(kTileWidth);
  return tile;
}

// Long names end in an ellipsis, so that the tile's button keeps its room.
ElidedLabel* infoLine(const QString& label, const QString& value, QWidget* parent) {
  auto* line = new ElidedLabel(label + QStringLiteral(": ") + value, 1, parent);
  // The tooltip keeps the full text when the label is elided.
  line->setToolTip(line->text());
  QFont font = line->font();
  font.setPixelSize(11);
  line->setFont(font);
  // The application's style sheet sets label colours: the grey goes the same way.
  line->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().secondaryText.name()));
  return line;
}

// Null when there are no holders or no configuration cubit. configurationStateOf then falls back
// to a default state, which holds no configuration.
ConfigurationCubit* configurationOf(ShellContext& context) {
  return context.holders ? context.holders->configurationCubit() : nullptr;
}

ConfigurationState configurationStateOf(ShellContext& context) {
  auto* cubit = configurationOf(context);
  return cubit ? cubit->state() : ConfigurationState{};
}

// The toolbar's actions. Each stops quietly when the screen went while it waited.
QCoro::Task<> openConfig(ShellContext* context, QPointer<QWidget> screen) {
  auto* cubit = configurationOf(*context);
  if (!cubit) co_return;
  QPointer<ConfigurationCubit> holder(cubit);
  // With a connected unit, its serial number chooses the file's device; otherwise the user picks a
  // device type.
  if (const SerialDevicePtr unit = currentDevice(context->holders->serialDeviceCubit().state())) {
    holder->pickAndLoadFile(unit->serialNumber);  // started, not awaited
    co_return;
  }
  const std::optional<ConfigDeviceType> type = co_await showDevicePickerDialog(screen);
  // A cancelled picker, or a cubit destroyed while the picker was open, ends the action.
  if (!type || !holder) co_return;
  holder->pickAndLoadFile(type->deviceName);
}

QCoro::Task<> saveAs(ShellContext* context, QPointer<QWidget> screen) {
  auto* cubit = configurationOf(*context);
  if (!cubit) co_return;
  QPointer<ConfigurationCubit> holder(cubit);
  // The configuration is taken before the dialog, so the one that gets checked is the one that
  // gets saved. With none loaded, nothing happens.
  const auto configuration = ConfigurationStateX::config(cubit->state());
  if (!configuration) co_return;
  // Calls are made before they are awaited: no temporaries live across a suspension.
  QCoro::Task<bool> asking = showInvalidControllerAssignmentsDialog(screen, configuration, QStringLiteral("Save Anyway"),
                                                                    QPointer<Router>(context->router));
  const bool accepted = co_await std::move(asking);
  // Saving goes on only when the dialog returns true.
  if (!accepted || !holder) co_return;
  QCoro::Task<> saving = holder->saveConfigFile(configuration);
  co_await std::move(saving);
}

QCoro::Task<> createNew(ShellContext* context, QPointer<QWidget> screen) {
  auto* cubit = configurationOf(*context);
  if (!cubit) co_return;
  QPointer<ConfigurationCubit> holder(cubit);
  const std::optional<ConfigDeviceType> type = co_await showDevicePickerDialog(screen);
  if (!type || !holder) co_return;
  QCoro::Task<> creating = holder->createNewConfiguration(*type);
  co_await std::move(creating);
  // The screen may have been hidden or destroyed while creating. Navigation happens only if it is
  // still shown; the transmission setup is then initialised after the route change.
  if (!screen || !screen->isVisible()) co_return;
  context->router->go(routes::configuration);
  // The transmission setup of the new configuration starts afresh.
  if (TransmissionConfigCubit* setup = context->holders->transmissionConfigCubit()) {
    QCoro::Task<> initialising = setup->init();
    co_await std::move(initialising);
  }
}

// A coroutine only so that it fits the tiles' Task-returning callback type.
QCoro::Task<> goAdvanced(ShellContext* context) {
  context->router->go(routes::advanced);
  co_return;
}

QCoro::Task<> readConfiguration(ShellContext* context, QPointer<QWidget> screen) {
  QPointer<DeviceConfigurationCubit> transfer(&context->holders->deviceConfigurationCubit());
  // The dialog's boolean result is not used.
  QCoro::Task<bool> asking = dialogForDownloadFirmwareFromDevice(configurationStateOf(*context), screen, transfer);
  co_await std::move(asking);
}

QCoro::Task<> writeConfiguration(ShellContext* context, QPointer<QWidget> screen) {
  QPointer<DeviceConfigurationCubit> transfer(&context->holders->deviceConfigurationCubit());
  // The write and erase dialogs get the current configuration state and a guarded pointer to the
  // device-configuration cubit, which may go while they are open.
  QCoro::Task<> asking =
      confirmWriteDialog(configurationStateOf(*context), screen, transfer, QPointer<Router>(context->router));
  co_await std::move(asking);
}

QCoro::Task<> eraseConfiguration(ShellContext* context, QPointer<QWidget> screen) {
  QPointer<DeviceConfigurationCubit> transfer(&context->holders->deviceConfigurationCubit());
  QCoro::Task<> asking = confirmEraseDialog(configurationStateOf(*context), screen, transfer);
  co_await std::move(asking);
}

QCoro::Task<> restartDevice(ShellContext* context) {
  // The reset's boolean result is not used.
  QCoro::Task<bool> resetting = context->holders->deviceConfigurationCubit().resetDevice();
  co_await std::move(resetting);
}

}  // namespace

// Each tile sits in a box with a 4 px margin. The wrap's minimum and maximum are both the pair
// width, so the tiles always lay out two per row: 220 + 8 per tile, twice, plus 8 spacing = 464.
DeviceActionBar::DeviceActionBar(std::vector<DeviceActionItem> items, QWidget* parent) : QWidget(parent) {
  setObjectName("deviceActionBar");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  std::vector<QWidget*> tiles;
  for (const auto& item : items) {
    auto* box = new QWidget;
    auto* margin = new QVBoxLayout(box);
    margin->setContentsMargins(4, 4, 4, 4);
    margin->addWidget(makeTile(item, box));
    tiles.push_back(box);
  }
  const int pair = 2 * (kTileWidth + 8) + 8;  // two tiles with their space, side by side
  column->addWidget(centredWrap(this, tiles, pair, pair));
}

// Searches by object name, which makeTile sets to the title.
ActionTileButton* DeviceActionBar::tile(const QString& title) const { return findChild<ActionTileButton*>(title); }

namespace {

// The picture of the tile being replaced, fading out over the new content.
class TileVeil : public QWidget {
 public:
  // Lets the mouse through, so the new content under the veil stays clickable during the fade.
  TileVeil(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
    setObjectName("deviceTileVeil");
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setOpacity(double opacity) {
    opacity_ = opacity;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.drawPixmap(0, 0, picture_);
  }

 private:
  QPixmap picture_;
  double opacity_ = 1;
};

}  // namespace

// The size policy is fixed, so the tile's size follows sizeHint. The content child is placed by
// hand rather than by a layout. The event filter follows the content's layout requests.
DeviceTile::DeviceTile(const SerialDevice& device, bool connected, int width, QWidget* parent)
    : QFrame(parent), serial_(device.serialNumber), connected_(connected), width_(width), content_(new QWidget(this)) {
  setObjectName("deviceTile");
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  content_->setObjectName("deviceTileContent");
  content_->installEventFilter(this);
}

QSize DeviceTile::naturalSize() const {
  // The height for the fixed width when the content supports height-for-width, and never less than
  // its minimum size hint.
  const int height = content_->hasHeightForWidth() ? content_->heightForWidth(width_) : content_->sizeHint().height();
  return {width_, std::max(height, content_->minimumSizeHint().height())};
}

QSize DeviceTile::sizeHint() const {
  const QSize to = naturalSize();
  if (!isSwitching()) return to;
  // Linear interpolation from the old size by the animated progress. From 470×120 to 504×300 at t
  // = 0.5 gives 487×210. The easing is already in the progress values.
  const double t = switchProgress_;
  return {static_cast<int>(std::lround(from_.width() + (to.width() - from_.width()) * t)),
          static_cast<int>(std::lround(from_.height() + (to.height() - from_.height()) * t))};
}

void DeviceTile::placeContent() {
  // The content keeps its size at rest; while the tile grows or shrinks it is cut at the edge.
  content_->setGeometry(QRect(QPoint(0, 0), naturalSize()));
  // The veil covers the tile's current rect, not the content's natural one.
  if (veil_) veil_->setGeometry(rect());
}

void DeviceTile::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  placeContent();
}

bool DeviceTile::eventFilter(QObject* watched, QEvent* event) {
  // A change in the content's layout can change its natural size. The tile asks its layout again
  // and re-places the content; the event still goes on to the base class.
  if (watched == content_ && event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    placeContent();
  }
  return QFrame::eventFilter(watched, event);
}

// Picks up a switch at a given progress, clamped to 0.99 at most, so some animation always
// remains. The content fades in while the veil fades out, and the two opacities always add up to
// 1. The time left is the scaled 250 ms times what remains: at 0.4, 150 ms before scaling, and
// never below 1 ms.
void DeviceTile::switchFrom(const QPixmap& previous, QSize previousSize, double progress) {
  previous_ = previous;
  from_ = previousSize;
  switchProgress_ = std::clamp(progress, 0.0, 0.99);
  auto* fade = new QGraphicsOpacityEffect(content_);
  fade->setOpacity(switchProgress_);
  content_->setGraphicsEffect(fade);
  auto* veil = new TileVeil(previous, this);
  veil_ = veil;
  veil->setOpacity(1 - switchProgress_);
  veil->setGeometry(rect());
  veil->raise();
  veil->show();
  switch_ = new QVariantAnimation(this);
  switch_->setStartValue(switchProgress_);
  switch_->setEndValue(1.0);
  switch_->setEasingCurve(QEasingCurve::InOutCubic);
  switch_->setDuration(std::max(1, static_cast<int>(std::lround(timing::scaledMs(timing::Millis(250)) * (1 - switchProgress_)))));
  connect(switch_, &QVariantAnimation::valueChanged, this, [this, fade, veil](const QVariant& value) {
    switchProgress_ = value.toDouble();
    fade->setOpacity(switchProgress_);
    veil->setOpacity(1 - switchProgress_);
    // Each step re-asks the layout, so sizeHint's interpolated size is applied.
    updateGeometry();
  });
  // The animation is deleted later, since this runs inside its own finished signal. The veil, the
  // snapshot and the effect are all dropped, leaving the content alone.
  connect(switch_, &QVariantAnimation::finished, this, [this] {
    switchProgress_ = 1;
    previous_ = QPixmap();
    content_->setGraphicsEffect(nullptr);
    delete veil_;
    veil_ = nullptr;
    switch_->deleteLater();
    switch_ = nullptr;
    updateGeometry();
  });
  updateGeometry();
  switch_->start();
}

void DeviceTile::paintEvent(QPaintEvent*) {
  const ThemeColors colors = ThemeColors::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
  QColor fill = colors.card;
  // When connected or hovered, the card colour is painted first and the accent tint over it: 0.10
  // when connected, 0.06 for hover alone.
  if (connected_ || hovered_) {
    QColor tint = colors.accentBrush;
    tint.setAlphaF(connected_ ? 0.10 : 0.06);
    painter.fillPath(path, fill);
    fill = tint;
  }
  painter.fillPath(path, fill);
  // Hovering gives an accent border 1.5 px wide; otherwise a faint 1 px stroke.
  const QColor border = hovered_ ? colors.accentBrush : colors.faintStroke;
  painter.strokePath(path, QPen(border, hovered_ ? 1.5 : 1.0));
}

void DeviceTile::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}
void DeviceTile::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

// The device column's 80 px bottom margin leaves room under the last tile. Serial changes rebuild
// only the devices; configuration changes rebuild both parts. saveEnabled_ is set before the first
// rebuildToolbar, which builds anyway because the toolbar is still empty.
HomeScreen::HomeScreen(ShellContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName("homeScreen");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 0);
  column->setSpacing(12);
  toolbar_ = new QWidget(this);
  new QVBoxLayout(toolbar_);
  toolbar_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(toolbar_);
  scroller_ = new QScrollArea(this);
  scroller_->setObjectName("homeDeviceScroller");
  scroller_->setWidgetResizable(true);
  scroller_->setFrameShape(QFrame::NoFrame);
  auto* scrolled = new QWidget;
  scrolled->setObjectName("homeDeviceColumn");
  deviceColumn_ = new QVBoxLayout(scrolled);
  deviceColumn_->setContentsMargins(0, 0, 0, 80);
  scroller_->setWidget(scrolled);
  column->addWidget(scroller_, 1);

  auto& serial = context_.holders->serialDeviceCubit();
  connect(&serial, &SerialDeviceCubit::stateChanged, this, [this] { rebuildDevices(); });
  if (auto* configuration = configurationOf(context_)) {
    connect(configuration, &ConfigurationCubit::stateChanged, this, [this] {
      rebuildToolbar();
      rebuildDevices();
    });
    saveEnabled_ = ConfigurationStateX::config(configuration->state()) != nullptr;
  }
  rebuildToolbar();
  rebuildDevices();
}

void HomeScreen::rebuildToolbar() {
  const bool loaded = ConfigurationStateX::config(configurationStateOf(context_)) != nullptr;
  // The tiles stay while nothing they show changes, so a running action keeps its tile.
  if (toolbar_->layout()->count() > 0 && loaded == saveEnabled_) return;
  saveEnabled_ = loaded;
  // The old tiles are removed from the layout and deleted later, not at once.
  while (QLayoutItem* item = toolbar_->layout()->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  ShellContext* context = &context_;
  QPointer<QWidget> self(this);
  // Save As gets no action while no configuration is loaded. A change in that state rebuilds the
  // toolbar and swaps it in.
  std::vector<DeviceActionItem> items = {
      {Icon::download, QStringLiteral("Open Config"), QStringLiteral("Load a saved configuration file"),
       [context, self] { return openConfig(context, self); }, true},
      {Icon::upload, QStringLiteral("Save As"), QStringLiteral("Export current configuration"),
       loaded ? std::function<QCoro::Task<>()>([context, self] { return saveAs(context, self); }) : nullptr, false},
      {Icon::add, QStringLiteral("Create New"), QStringLiteral("Start with a blank configuration"),
       [context, self] { return createNew(context, self); }, false},
      {Icon::dashboard, QStringLiteral("Advanced"), QStringLiteral("Open advanced home"),
       [context] { return goAdvanced(context); }, false},
  };
  std::vector<QWidget*> tiles;
  for (const auto& item : items) tiles.push_back(makeTile(item, toolbar_));
  // The maximum width fits four tiles of 228 px in one row (912 px).
  toolbar_->layout()->addWidget(centredWrap(toolbar_, tiles, 4 * (kTileWidth + 8)));
}

void HomeScreen::rebuildDevices() {
  // Each visible tile is recorded by serial number: a settled tile as its connected flag, a grab
  // of itself, its size and progress 0. A tile in the middle of a switch is recorded as the look
  // it comes from, with the opposite flag, so the new tile sees a change and continues at the same
  // progress.
  std::map<QString, TileLook> shown;
  for (auto* tile : deviceTiles()) {
    if (!tile->isVisible()) continue;
    // A tile under way is remembered by where it comes from, so that its successor goes on.
    if (tile->isSwitching())
      shown[tile->serialNumber()] = {!tile->isConnectedTile(), tile->previousPicture(), tile->previousSize(), tile->switchProgress()};
    else
      shown[tile->serialNumber()] = {tile->isConnectedTile(), tile->grab(), tile->size(), 0};
  }
  // When no tile was visible, for example while the loading ring shows, the looks from the last
  // rebuild that had tiles are kept. A tile that comes back then still switches from them.
  if (!shown.empty()) lastLooks_ = std::move(shown);
  if (deviceArea_) {
    deviceColumn_->removeWidget(deviceArea_);
    // Hidden at once, so the old area never shows beside the new one before it is deleted.
    deviceArea_->hide();
    deviceArea_->deleteLater();
  }
  deviceArea_ = buildDeviceContent(context_.holders->serialDeviceCubit().state());
  deviceColumn_->insertWidget(0, deviceArea_);
  // The stretch is added only on the first build. Later builds insert at index 0, so the area
  // stays above it at the top.
  if (deviceColumn_->count() == 1) deviceColumn_->addStretch(1);
  // A unit's tile that changed between connected and not connected goes over from its old look.
  for (auto* tile : deviceTiles())
    if (const auto it = lastLooks_.find(tile->serialNumber()); it != lastLooks_.end() && it->second.connected != tile->isConnectedTile())
      tile->switchFrom(it->second.picture, it->second.size, it->second.progress);
  emit rebuilt();
}

// Maps the device state to content. Loading shows a ring; empty and error show the no-devices
// view. Success and disconnected list every device. Connected shows one wide tile centred. Any
// other state shows a plain label.
QWidget* HomeScreen::buildDeviceContent(const SerialDeviceState& state) {
  auto* area = new QWidget;
  area->setObjectName("homeDeviceArea");
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(12);
  const auto emptyView = [&] {
    auto* icon = new QLabel(area);
    icon->setObjectName("noDevicesIcon");
    icon->setPixmap(iconPixmap(Icon::usbOff, QColor(Qt::gray), 64, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(QStringLiteral("❌ No devices found"), area);
    text->setObjectName("noDevicesText");
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(text);
  };
  const auto listView = [&](const SerialDeviceList& devices) {
    auto* heading = new QLabel(QStringLiteral("Available Devices"), area);
    heading->setObjectName("availableDevicesHeading");
    QFont font = heading->font();
    font.setPixelSize(18);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    std::vector<QWidget*> tiles;
    for (const auto& device : devices) tiles.push_back(buildDeviceTile(device, false));
    // At most two tiles per row, each 470 px wide: two give 2 × 470 + 8 = 948 px, one gives 470.
    const int columns = std::min<int>(2, int(tiles.size()));
    column->addWidget(centredWrap(area, tiles, columns * 470 + (columns - 1) * 8, 470));
  };
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, SerialDeviceLoading>) {
          column->addWidget(new ProgressRing(32, area), 0, Qt::AlignHCenter);
        } else if constexpr (std::is_same_v<T, SerialDeviceEmpty> || std::is_same_v<T, SerialDeviceError>) {
          emptyView();
        } else if constexpr (std::is_same_v<T, SerialDeviceSuccess> || std::is_same_v<T, SerialDeviceDisconnected>) {
          listView(s.devices);
        } else if constexpr (std::is_same_v<T, SerialDeviceConnected>) {
          auto* row = new QHBoxLayout;
          row->addStretch(1);
          // A connected state with no device leaves only the empty centred row.
          if (s.device) row->addWidget(buildDeviceTile(s.device, true));
          row->addStretch(1);
          column->addLayout(row);
        } else {
          column->addWidget(new QLabel(QStringLiteral("Unknown state"), area));
        }
      },
      state);
  return area;
}

DeviceTile* HomeScreen::buildDeviceTile(const SerialDevicePtr& device, bool connected) {
  // A connected tile is 504 px (464 + 32 + 8) wide, so its action bar's 464 px pair fits inside
  // the content's 16 px side margins. A listed tile is 470 px.
  auto* tile = new DeviceTile(*device, connected, connected ? 2 * (kTileWidth + 8) + 8 + 32 + 8 : 470);
  auto* column = new QVBoxLayout(tile->content());
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(10);
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  auto* picture = new QLabel(tile->content());
  picture->setObjectName("devicePicture");
  QPixmap photo(assetPath(DeviceToPicture::getDevicePhoto(*device)));
  // The label keeps its 60 px width even when the photo fails to load, so the text lines up either
  // way.
  if (!photo.isNull()) picture->setPixmap(photo.scaledToWidth(60, Qt::SmoothTransformation));
  picture->setFixedWidth(60);
  row->addWidget(picture, 0, Qt::AlignTop);
  row->addWidget(buildDeviceInfo(*device), 1);
  auto* button = new QPushButton(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"), tile->content());
  button->setObjectName("connectButton");
  button->setIcon(themedIcon(connected ? Icon::unplug : Icon::plug, Qt::white));
  // Red for disconnect, green for connect. Hover lightens the colour by 115, and press darkens it
  // by 120.
  const QString base = connected ? QStringLiteral("#c42b1c") : QStringLiteral("#0f7b0f");
  const QColor baseColor(base);
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 5px;"
                                       " padding: 6px 14px; font-weight: 600; }"
                                       "QPushButton:hover { background: %2; }"
                                       "QPushButton:pressed { background: %3; }")
                            .arg(base, baseColor.lighter(115).name(), baseColor.darker(120).name()));
  button->setCursor(Qt::PointingHandCursor);
  tile->button_ = button;
  SerialDeviceCubit* cubit = &context_.holders->serialDeviceCubit();
  QPointer<QWidget> self(this);
  if (connected) {
    connect(button, &QPushButton::clicked, this, [cubit, self] {
      // Disconnecting asks first. The guarded screen pointer stops the question when the screen
      // has gone.
      if (self) disconnectAfterQuestion(*cubit, self);
    });
  } else {
    // The device's shared pointer is captured, so it stays valid after the list is rebuilt.
    connect(button, &QPushButton::clicked, this, [cubit, device] { cubit->connect(*device); });
  }
  row->addWidget(button, 0, Qt::AlignTop);
  column->addLayout(row);
  if (connected) {
    auto* divider = new QFrame(tile->content());
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName("deviceTileDivider");
    column->addWidget(divider);
    ShellContext* context = &context_;
    // Only a connected tile gets the divider and the four device actions below its row.
    std::vector<DeviceActionItem> items = {
        {Icon::download, QStringLiteral("Read Configuration"), QStringLiteral("Download settings from device"),
         [context, self] { return readConfiguration(context, self); }, true},
        {Icon::upload, QStringLiteral("Write Configuration"), QStringLiteral("Upload current settings"),
         [context, self] { return writeConfiguration(context, self); }, false},
        {Icon::trash, QStringLiteral("Erase Configuration"), QStringLiteral("Clear memory segments"),
         [context, self] { return eraseConfiguration(context, self); }, false},
        {Icon::restart, QStringLiteral("Restart Device"), QStringLiteral("Reboot hardware"),
         [context] { return restartDevice(context); }, false},
    };
    column->addWidget(new DeviceActionBar(std::move(items), tile->content()));
  }
  return tile;
}

// The name, then serial, port and manufacturer lines, where a missing value reads Unknown. The
// Unit line appears only when a product name is present.
QWidget* HomeScreen::buildDeviceInfo(const SerialDevice& device) {
  auto* info = new QWidget;
  auto* column = new QVBoxLayout(info);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* name = new ElidedLabel(device.name, 1, info);
  name->setObjectName("deviceName");
  name->setToolTip(device.name);
  QFont font = name->font();
  font.setWeight(QFont::DemiBold);
  name->setFont(font);
  column->addWidget(name);
  const auto orUnknown = [](const std::optional<QString>& value) {
    return value && !value->isEmpty() ? *value : QStringLiteral("Unknown");
  };
  column->addWidget(infoLine(QStringLiteral("Serial"), device.serialNumber, info));
  column->addWidget(infoLine(QStringLiteral("Port"), device.description.isEmpty() ? QStringLiteral("Unknown") : device.description, info));
  column->addWidget(infoLine(QStringLiteral("Manufacturer"), orUnknown(device.manufacturer), info));
  if (device.product && !device.product->isEmpty()) column->addWidget(infoLine(QStringLiteral("Unit"), *device.product, info));
  column->addStretch(1);
  return info;
}

ActionTileButton* HomeScreen::toolbarTile(const QString& title) const {
  return toolbar_->findChild<ActionTileButton*>(title);
}

QList<DeviceTile*> HomeScreen::deviceTiles() const {
  // Empty before the first device area exists.
  return deviceArea_ ? deviceArea_->findChildren<DeviceTile*>() : QList<DeviceTile*>{};
}

DeviceTile* HomeScreen::deviceTile(const QString& serialNumber) const {
  // Returns the first tile with that serial number, or null.
  for (auto* tile : deviceTiles())
    if (tile->serialNumber() == serialNumber) return tile;
  return nullptr;
}

DeviceActionBar* HomeScreen::actionBar() const {
  // Only a connected tile carries an action bar, so this is null otherwise.
  return deviceArea_ ? deviceArea_->findChild<DeviceActionBar*>() : nullptr;
}

}  // namespace oskro
