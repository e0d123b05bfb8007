/*
 * Shows the main window's bottom strip as a row of HoverableStatusItem widgets that rebuild()
 * discards and recreates from the current states each time. Cubit and theme signals are merged by
 * scheduleRebuild into one rebuild per event-loop turn. A one-second poll asks the unit for its
 * adaptation status and opens or closes the adaptation dialog. A CAN frame subscription fills
 * lastSeen_, which colours the preset items, and a second timer repaints those colours. The
 * coroutines hold a QPointer to the bar so they stop if it is destroyed, and in-flight flags keep
 * each request kind to one at a time.
 */
#include "shell/presentation/status_bar.h"

#include <QDialog>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <exception>

#include "components/controls/info_bar.h"
#include "components/dialogs/dialog_end.h"
#include "components/theme/theme_colors.h"
#include "core/base/firmware_upload_flag.h"
#include "core/base/monotonic_us.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/preferences/app_theme.h"
#include "features/adaptation/domain/transmission_adaptation_controller.h"
#include "features/adaptation/presentation/adaptation_entry.h"
#include "features/can_dump/data/can_repository.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/faults/data/device_error_repository.h"
#include "features/faults/presentation/errors_dialog.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "features/uds/presentation/uds_parameters_dialog.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_deserialize.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/status_bar_rules.h"
#include "shell/presentation/live_data_entry.h"

namespace oskro {

namespace {

const QColor kGreen(0x10, 0x7c, 0x10);
const QColor kRed(0xc4, 0x2b, 0x1c);
const QColor kPurple(0x6b, 0x2f, 0xa0);
const QColor kYellow(0xff, 0xd3, 0x3d);
const QColor kAmber(0xff, 0xc1, 0x07);
const QColor kUds(0x98, 0x04, 0xae);
const QColor kDarkBar(0x00, 0x7a, 0xcc);

// Shared by the bar and each item, so every item fills the bar's full height.
constexpr int kHeight = 25;

bool darkLook() { return appTheme().brightness() == Brightness::dark; }

// In the dark look the bar uses a fixed colour instead of the theme's title-bar colour. rebuild
// also uses this colour as the background of a zero-error item, so that item blends into the bar.
QColor barColor() { return darkLook() ? kDarkBar : ThemeColors::current().titleBar; }

// Returns nullptr instead of calling get() for an unregistered type; callers treat nullptr as "no
// service" and skip their work.
template <typename T>
std::shared_ptr<T> registered() {
  return locator().isRegistered<T>() ? locator().get<T>() : nullptr;
}

}  // namespace

HoverableStatusItem::HoverableStatusItem(std::optional<Icon> icon, const QString& text, std::optional<QColor> color,
                                         std::optional<QColor> background, bool blink, std::function<void()> onTap,
                                         QWidget* parent)
    : QWidget(parent),
      icon_(icon),
      text_(text),
      color_(color),
      background_(background),
      blink_(blink),
      onTap_(std::move(onTap)) {
  setFixedHeight(kHeight);
  // The pointing-hand cursor appears only when a tap action exists.
  setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Opacity runs between 1.0 and 0.65 over 700 ms, looping without end (loop count -1).
  if (blink_) {
    pulse_ = new QVariantAnimation(this);
    pulse_->setStartValue(1.0);
    pulse_->setEndValue(0.65);
    pulse_->setDuration(700);
    pulse_->setLoopCount(-1);
    pulse_->setEasingCurve(QEasingCurve::InOutSine);
    // Back and forth: down over one run, up over the next.
    connect(pulse_, &QVariantAnimation::currentLoopChanged, this, [this](int loop) {
      // Loop 0 runs forward (1.0 to 0.65) and loop 1 runs backward (0.65 to 1.0), so the pulse
      // never jumps back to full opacity.
      pulse_->setDirection(loop % 2 ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
    });
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      // paintEvent applies this opacity to the whole painting, so the background and the text fade
      // together.
      opacity_ = v.toReal();
      update();
    });
    pulse_->start();
  }
}

// Without an explicit colour, the theme's text colour is read when the item paints.
QColor HoverableStatusItem::foreground() const { return color_ ? *color_ : ThemeColors::current().text; }

std::optional<QColor> HoverableStatusItem::shownBackground() const {
  if (!background_) return std::nullopt;
  if (!hovered_) return background_;
  // Black at 15 % over the background.
  const QColor b = *background_;
  // For example, a background of (200, 100, 0) shows as (170, 85, 0) while hovered; alpha is kept.
  return QColor(int(b.red() * 0.85), int(b.green() * 0.85), int(b.blue() * 0.85), b.alpha());
}

QSize HoverableStatusItem::sizeHint() const {
  QFont bold = font();
  bold.setPixelSize(12);
  bold.setWeight(QFont::Bold);
  const int textWidth = QFontMetrics(bold).horizontalAdvance(text_);
  // Must match paintEvent's layout: 10 px left padding, a 12 px icon plus a 6 px gap, the text in
  // the same bold 12 px font, and 10 px right padding. With an icon and 50 px of text: 10+18+50+10
  // = 88.
  return {10 + (icon_ ? 12 + 6 : 0) + textWidth + 10, kHeight};
}

void HoverableStatusItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(opacity_);
  if (const auto fill = shownBackground()) painter.fillRect(rect(), *fill);
  int x = 10;
  const QColor fg = foreground();
  if (icon_) {
    // The icon is centred vertically: (25 - 12) / 2 = 6.5 px from the top.
    paintIcon(painter, *icon_, QRectF(x, (height() - 12) / 2.0, 12, 12), fg);
    x += 12 + 6;
  }
  QFont bold = font();
  bold.setPixelSize(12);
  bold.setWeight(QFont::Bold);
  painter.setFont(bold);
  painter.setPen(fg);
  painter.drawText(QRect(x, 0, width() - x - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
}

void HoverableStatusItem::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}
void HoverableStatusItem::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}
void HoverableStatusItem::mouseReleaseEvent(QMouseEvent* event) {
  // The tap fires on release only if the pointer is still inside the item, so dragging a press off
  // the item cancels it.
  if (event->button() == Qt::LeftButton && onTap_ && rect().contains(event->position().toPoint())) onTap_();
}

StatusBar::StatusBar(ShellContext& context, QWidget* parent)
    : QWidget(parent), context_(context), adaptationController_(new TransmissionAdaptationController(this)) {
  setObjectName("statusBar");
  setAttribute(Qt::WA_StyledBackground, true);
  setFixedHeight(kHeight);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  auto& holders = *context_.holders;
  // A serial change affects both the shown items and whether the CAN listener may start.
  connect(&holders.serialDeviceCubit(), &SerialDeviceCubit::stateChanged, this, [this] {
    scheduleRebuild();
    onConfigurationState();
  });
  // The configuration cubit may be absent; loadedConfig() then always returns nullptr.
  if (auto* configuration = holders.configurationCubit())
    connect(configuration, &ConfigurationCubit::stateChanged, this, [this] {
      onConfigurationState();
      scheduleRebuild();
    });
  connect(&holders.deviceConfigurationCubit(), &DeviceConfigurationCubit::stateChanged, this, &StatusBar::scheduleRebuild);
  connect(&holders.liveDataAlertCubit(), &LiveDataAlertCubit::stateChanged, this, &StatusBar::scheduleRebuild);
  connect(&appTheme(), &AppTheme::changed, this, &StatusBar::scheduleRebuild);
  // The timer runs without pause; poll() itself returns early while the bar is hidden or the unit
  // can't be asked.
  connect(&pollTimer_, &QTimer::timeout, this, [this] { poll(); });
  timing::start(pollTimer_, kPollInterval);
  // Started by startCanAliveListenerOnce. Repainting on each tick turns a preset red once its
  // frames stop, because liveness is checked against the current time.
  connect(&canTick_, &QTimer::timeout, this, [this] {
    if (isVisible() && unitConnected()) rebuild();
  });
  // Sets the starting point for the load-to-unload check in onConfigurationState. The constructor
  // doesn't start the CAN listener; the first state change does.
  wasLoaded_ = loadedConfig() != nullptr;
  rebuild();
  refreshFaultCount();
}

StatusBar::~StatusBar() {
  // Drops the frame subscription and the CAN tick along with the poll timer.
  pollTimer_.stop();
  stopCanAliveListener();
}

std::shared_ptr<ConfigDeserialize> StatusBar::loadedConfig() const {
  auto* configuration = context_.holders->configurationCubit();
  // Returns nullptr when there is no configuration cubit; otherwise returns what the configuration
  // state holds.
  return configuration ? ConfigurationStateX::config(configuration->state()) : nullptr;
}

bool StatusBar::unitConnected() const {
  // Asks DeviceRepository directly, whereas rebuild reads connection from the serial cubit's
  // state.
  const auto repository = registered<DeviceRepository>();
  return repository && repository->isConnected();
}

// Several signals in one turn produce a single rebuild and fault refresh. The flag is cleared
// before rebuild, so a signal raised during the rebuild schedules another.
void StatusBar::scheduleRebuild() {
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QTimer::singleShot(0, this, [this] {
    rebuildPending_ = false;
    rebuild();
    refreshFaultCount();
  });
}

HoverableStatusItem* StatusBar::item(const QString& name) const { return findChild<HoverableStatusItem*>(name); }

QStringList StatusBar::itemTexts() const {
  QStringList texts;
  // Goes in layout order and skips spacers and stretches, which have no widget.
  for (int i = 0; i < row_->count(); ++i)
    if (auto* item = qobject_cast<HoverableStatusItem*>(row_->itemAt(i)->widget())) texts << item->text();
  return texts;
}

void StatusBar::rebuild() {
  // Empties the row, spacers included. Old widgets are hidden and deleted later instead of at
  // once, so an item whose tap led here is not destroyed while its handler still runs.
  while (QLayoutItem* old = row_->takeAt(0)) {
    if (QWidget* w = old->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete old;
  }
  const QColor bar = barColor();
  // The style sheet is reapplied on each rebuild, so a theme change (which schedules a rebuild)
  // recolours the bar.
  setStyleSheet(QStringLiteral("#statusBar { background: %1; }").arg(bar.name()));
  const SerialDeviceState& serial = context_.holders->serialDeviceCubit().state();
  const bool connected = isConnected(serial);
  const auto config = loadedConfig();
  const bool loaded = config != nullptr;
  const auto add = [&](const QString& name, HoverableStatusItem* item) {
    item->setObjectName(name);
    row_->addWidget(item);
    item->show();
    return item;
  };
  // Taps capture a QPointer to the bar, so a tap that runs after the bar is destroyed does
  // nothing.
  QPointer<StatusBar> self(this);
  ShellContext* context = &context_;

  // The connection item blinks only while disconnected.
  add("connection", new HoverableStatusItem(connected ? Icon::usbConnected : Icon::usbOff,
                                            connected ? QStringLiteral("Connected") : QStringLiteral("Not Connected"),
                                            Qt::white, connected ? kGreen : kRed, !connected));
  row_->addSpacing(12);
  if (const SerialDevicePtr device = currentDevice(serial)) add("device", new HoverableStatusItem(Icon::usb, device->name));
  if (loaded && connected)
    add("liveData", new HoverableStatusItem(Icon::speed, QStringLiteral("Live Data"), Qt::white, kPurple, false,
                                            [self, context] {
                                              if (self) openLiveDataDialog(*context, self->window());
                                            }));
  const auto& alerts = context_.holders->liveDataAlertCubit().state();
  if (alerts.hasActiveAlerts())
    add("alerts", new HoverableStatusItem(Icon::bell, QStringLiteral("Alerts: %1").arg(alerts.activeCount()), Qt::white,
                                          kRed, true, [self, context] {
                                            if (self) openLiveDataAlertsDialog(*context, self->window());
                                          }));
  // Together with the stretch below, this centres the preset group between the left and right
  // items.
  row_->addStretch(1);
  if (loaded && connected) {
    const qint64 now = timing::monotonicUs();
    int index = 0;
    for (const PresetActivityItem& preset : presetActivityItems(*config)) {
      // A preset is green only if the repository reports a connection and a recent frame is
      // recorded for its identifier on its bus. Items are named preset0, preset1 and so on in the
      // order of presetActivityItems.
      const bool alive = unitConnected() && lastSeen_.isAlive(preset.identifier, preset.bus, now);
      add(QStringLiteral("preset%1").arg(index++),
          new HoverableStatusItem(Icon::controller, preset.label, Qt::white, alive ? kGreen : kRed));
      row_->addSpacing(3);
    }
  }
  row_->addStretch(1);
  // The status text comes from lastStatus_, which poll updates. Idle shows white on green; any
  // other status shows black on yellow.
  if (connected && isZOZ(serial)) {
    const bool idle = lastStatus_ == AdaptationStatus::idle;
    add("adaptation", new HoverableStatusItem(Icon::controller, adaptationStatusText(lastStatus_),
                                              idle ? QColor(Qt::white) : QColor(Qt::black), idle ? kGreen : kYellow,
                                              false, [self] {
                                                if (self) self->showAdaptationProgress();
                                              }));
  }
  if (connected && isIOCan(serial))
    add("uds", new HoverableStatusItem(Icon::car, QStringLiteral("UDS"), std::nullopt, kUds, false, [self] {
          if (self) showUdsParametersDialog(self->window());
        }));
  if (connected) {
    const int count = faultCount_;
    std::function<void()> tap;
    // A zero count gets no tap, so the item has an arrow cursor and the bar's own background.
    if (count != 0)
      tap = [self] {
        if (!self) return;
        const auto repository = registered<DeviceErrorRepository>();
        if (!repository) return;
        // After the dialog, the count is fetched again so that cleared faults show.
        showErrorsDialog(self->window(), repository, [self] {
          if (self) self->refreshFaultCount();
        });
      };
    add("errors", new HoverableStatusItem(Icon::warning, QStringLiteral("Errors: %1").arg(count),
                                          count != 0 ? QColor(Qt::black) : ThemeColors::current().text,
                                          count != 0 ? kAmber : bar, false, tap));
  }
  // Readiness depends only on a loaded configuration, not on the connection.
  add("ready", new HoverableStatusItem(Icon::checkCircle, loaded ? QStringLiteral("Ready") : QStringLiteral("Not ready")));
  row_->addSpacing(12);
  emit rebuilt();
}

QCoro::Task<> StatusBar::refreshFaultCount() {
  // One request at a time; none while a firmware upload owns the unit.
  if (faultRequestInFlight_ || !isConnected(context_.holders->serialDeviceCubit().state()) || !unitPollingAllowed())
    co_return;
  const auto repository = registered<DeviceErrorRepository>();
  if (!repository) co_return;
  // The flag is set before the await. If the bar is destroyed meanwhile, the coroutine returns
  // without touching members.
  faultRequestInFlight_ = true;
  QPointer<StatusBar> self(this);
  std::optional<int> count;
  try {
    count = co_await repository->getFaultsCount();
  } catch (const std::exception&) {
    // The last count stays.
  }
  if (!self) co_return;
  faultRequestInFlight_ = false;
  // The bar rebuilds only when the count changes. For example, 3 to 0 turns the item plain and
  // removes its tap, while 3 to 3 does nothing.
  if (count && *count != faultCount_) {
    faultCount_ = *count;
    rebuild();
  }
}

QCoro::Task<> StatusBar::poll() {
  if (!isVisible() || pollInFlight_ || !unitPollingAllowed()) co_return;
  const auto repository = registered<DeviceRepository>();
  // A unit in bootloader mode is not asked for its status.
  if (!repository || !repository->isConnected() || repository->getDeviceMode() == DeviceMode::bootloader) co_return;
  pollInFlight_ = true;
  QPointer<StatusBar> self(this);
  std::optional<AdaptationStatus> answer;
  try {
    answer = co_await repository->adaptationStatus();
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  pollInFlight_ = false;
  if (answer) {
    if (*answer != lastStatus_) {
      lastStatus_ = *answer;
      // The progress dialog opens by itself only when the status changes to a non-idle value while
      // a configuration is loaded, so repeating the same status doesn't reopen it.
      if (*answer != AdaptationStatus::idle && loadedConfig()) showAdaptationProgress();
    }
    // Returning to idle closes the dialog this bar opened.
    if (*answer == AdaptationStatus::idle && dialogOpen_) {
      dialogOpen_ = false;
      closeAdaptationDialog();
    }
    // Each answered poll rebuilds, even with an unchanged status. polled is also emitted when the
    // request failed, but not after an early return.
    rebuild();
    refreshFaultCount();
  }
  emit polled();
}

// The reject is deferred with the dialog as context, so it is dropped if the dialog is already
// gone. The handle is cleared at once.
void StatusBar::closeAdaptationDialog() {
  // Closed by its own handle, never as whatever is on top.
  if (QPointer<QDialog> dialog = adaptationDialog_) QTimer::singleShot(0, dialog, [dialog] {
      if (dialog) dialog->reject();
    });
  adaptationDialog_ = nullptr;
}

QCoro::Task<> StatusBar::showAdaptationProgress() {
  QPointer<StatusBar> self(this);
  // Takes a snapshot, so a poll that changes lastStatus_ during the awaits can't alter this run.
  const AdaptationStatus status = lastStatus_;
  // The dialog reads the current configuration through the bar, and gets nullptr once the bar is
  // gone.
  AdaptationContext adaptation{&context_.holders->deviceConfigurationCubit(), &context_.holders->deviceLiveDataBloc(),
                               [self]() -> std::shared_ptr<ConfigDeserialize> {
                                 return self ? self->loadedConfig() : nullptr;
                               }};
  // An idle status opens an untracked dialog with zero gears and no end action, so each tap on an
  // idle item opens one.
  if (status == AdaptationStatus::idle) {
    QCoro::Task<QPointer<QDialog>> opening =
        openAdaptationDialogFor(this, adaptation, status, adaptationController_, 0, adaptationStatusText(status), {});
    co_await std::move(opening);
    co_return;
  }
  // Only one tracked progress dialog exists at a time.
  if (dialogOpen_) co_return;
  int gearCount = 0;
  // Controller statuses need a gear count from the configuration; without one, an error bar is
  // shown and no dialog opens. Output statuses use 0 gears, and any other status opens nothing.
  if (status == AdaptationStatus::controllerWaiting || status == AdaptationStatus::controllerAdaptation) {
    const auto config = loadedConfig();
    const std::optional<int> gears = config ? controllerGearCount(*config) : std::nullopt;
    if (!gears) {
      InfoBar::showOn(this, QStringLiteral("Please configure controller"), InfoBarSeverity::error);
      co_return;
    }
    gearCount = *gears;
  } else if (status != AdaptationStatus::outputWaiting && status != AdaptationStatus::outputAdaptation) {
    co_return;
  }
  // Set before the dialog opens, so a poll arriving during the await can't open a second dialog.
  dialogOpen_ = true;
  QCoro::Task<QPointer<QDialog>> opening = openAdaptationDialogFor(
      this, adaptation, status, adaptationController_, gearCount, adaptationStatusText(status), [self] {
        if (!self) return;
        self->dialogOpen_ = false;
        self->lastStatus_ = AdaptationStatus::idle;
        self->closeAdaptationDialog();
      });
  const QPointer<QDialog> dialog = co_await std::move(opening);
  if (!self) co_return;
  // The dialog didn't open, so the slot is released for the next attempt.
  if (!dialog) {
    dialogOpen_ = false;
    co_return;
  }
  adaptationDialog_ = dialog;
  co_await untilDialogEnded(dialog.data());
  if (!self) co_return;
  dialogOpen_ = false;
  // The handle is cleared only if it still points to this dialog, so a newer dialog's handle is
  // kept.
  if (adaptationDialog_ == dialog) adaptationDialog_ = nullptr;
}

void StatusBar::onConfigurationState() {
  const auto config = loadedConfig();
  const bool loaded = config != nullptr;
  // After an unload, the listener stops and the remembered configuration is forgotten.
  if (!loaded) {
    if (wasLoaded_) {
      stopCanAliveListener();
      listenedConfig_ = nullptr;
    }
    wasLoaded_ = false;
    return;
  }
  wasLoaded_ = true;
  // The configuration is compared by address; a new object restarts the listener, so the table
  // holds only frames seen since that configuration.
  if (config.get() != listenedConfig_) {
    stopCanAliveListener();
    listenedConfig_ = config.get();
  }
  startCanAliveListenerOnce();
}

QCoro::Task<> StatusBar::startCanAliveListenerOnce() {
  // canStarted_ makes the start happen at most once until stopCanAliveListener resets it. It also
  // needs the device configuration to be connected.
  if (canStarted_ || !context_.holders->deviceConfigurationCubit().isConnected()) co_return;
  const auto repository = registered<CanRepository>();
  if (!repository) co_return;
  canStarted_ = true;
  QPointer<StatusBar> self(this);
  // Subscribes before starting capture so early frames are not missed. Frames are recorded only
  // while the repository reports a connection.
  frameSubscription_ = connect(repository.get(), &CanRepository::frameReceived, this, [this](const CanFrame& frame) {
    if (unitConnected()) lastSeen_.record(frame.msgId, frame.canId, timing::monotonicUs());
  });
  canTick_.stop();
  timing::start(canTick_, kPollInterval);
  bool started = false;
  try {
    started = co_await repository->startCandump();
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  // If the capture fails or throws, the listener is torn down, so a later state change tries
  // again.
  if (!started) stopCanAliveListener();
}

void StatusBar::stopCanAliveListener() {
  disconnect(frameSubscription_);
  canTick_.stop();
  // Clearing the table makes every preset show red until frames arrive again.
  lastSeen_.clear();
  canStarted_ = false;
}

}  // namespace oskro
