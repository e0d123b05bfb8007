/*
 * Shows live device data in a bar as gauges, labels or a list of user-chosen channels, and can
 * float that list as a movable panel over the window. TransmissionStatusBar listens to the
 * live-data, alert, serial-device, theme and settings sources, keeps the latest packet, and
 * coalesces updates into one queued refresh that pushes data to the views currently shown.
 * applyMode picks the content, builds it lazily, cross-fades it in and animates the body height,
 * while resizeEvent feeds scale and compact state into it. The custom slot list is loaded
 * asynchronously, changed by user actions and written through a store queue that skips unchanged
 * JSON. FloatingLiveValuePanel reads the bar's custom state, clamps and animates its own geometry,
 * handles dragging and grip resizing, and reports its geometry back to the bar.
 */
#include "features/live_data/presentation/transmission_status_bar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "components/controls/info_bar.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "core/base/timing.h"
#include "core/preferences/app_theme.h"
#include "core/storage/app_config_store.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/live_data/domain/file_logging_switch.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "features/live_data/presentation/custom_slots_view.h"
#include "features/live_data/presentation/live_value_views.h"
#include "features/live_data/presentation/live_view_motion.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/log/log_channel_builder.h"

namespace oskro {

namespace {

// Room kept around the body for its painted shadow while the body is shown.
constexpr int kShadowMargin = 8;

// Durations set through this helper pass through timing::scaledMs.
int ms(int durationMs) { return timing::scaledMs(std::chrono::milliseconds(durationMs)); }

// The light shade of the app theme colour, used for the shadows of both the body and the floating
// panel.
QColor lightAccent() { return argb(appTheme().color().light); }

}  // namespace

TransmissionStatusBar::TransmissionStatusBar(LiveDataHolders holders, Scales scales, QWidget* parent)
    : QWidget(parent),
      holders_(holders),
      scales_(scales),
      panel_(new QFrame(this)),
      hoverAnimation_(new QVariantAnimation(this)),
      heightAnimation_(new QVariantAnimation(this)),
      customStore_(new RecordStoreQueue(kCustomSlotsCategory, kCustomSlotsRecord, this)) {
  setObjectName("transmissionStatusBar");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel_);
  panel_->setObjectName("transmissionStatusBarBody");
  // Hover events on the body reach eventFilter, which animates the shadow.
  panel_->setAttribute(Qt::WA_Hover);
  panel_->installEventFilter(this);
  auto* inner = new QVBoxLayout(panel_);
  inner->setSpacing(0);
  // The body stays hidden until applyMode decides it should show.
  panel_->hide();

  // Changes of the body's size and decoration take 250 ms.
  hoverAnimation_->setDuration(ms(250));
  hoverAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
  // The hover amount, from 0 to 1, drives the shadow's opacity and spread in paintEvent.
  connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    hoverAmount_ = v.toDouble();
    update();
  });
  heightAnimation_->setDuration(ms(250));
  heightAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
  // Each animation step pins the body to a fixed height.
  connect(heightAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { panel_->setFixedHeight(v.toInt()); });
  // When the animation finishes, the fixed height is lifted so the layout sizes the body again.
  connect(heightAnimation_, &QVariantAnimation::finished, this, &TransmissionStatusBar::releaseBodyHeight);

  // lastStored_ holds the JSON the store confirmed; persistCustomSlots compares against it to skip
  // rewriting the same state.
  connect(customStore_, &RecordStoreQueue::stored, this, [this](const QString& json) { lastStored_ = json; });
  // On failure, lastQueued_ falls back to the confirmed JSON, so the failed state no longer
  // matches what is queued.
  connect(customStore_, &RecordStoreQueue::storeFailed, this, [this](const QString& message) {
    lastQueued_ = lastStored_;  // the next change tries again
    InfoBar::showOn(this, QStringLiteral("Custom live values could not be saved: ") + message,
                    InfoBarSeverity::warning);
  });

  // Each holder is optional; a missing one just leaves that source unwatched.
  if (holders_.liveData) {
    connect(holders_.liveData, &DeviceLiveDataBloc::stateChanged, this, &TransmissionStatusBar::onLiveState);
  }
  if (holders_.alerts) {
    connect(holders_.alerts, &LiveDataAlertCubit::stateChanged, this, &TransmissionStatusBar::onAlertState);
    // Alerts are seeded from the current state, so they apply before the first change arrives.
    alerts_ = activeAlertsByChannel(holders_.alerts->state());
  }
  if (holders_.serialDevice)
    connect(holders_.serialDevice, &SerialDeviceCubit::stateChanged, this, [this] { scheduleRefresh(); });
  // A theme change restyles the views and pushes the data again.
  connect(&appTheme(), &AppTheme::changed, this, [this] {
    applyLook();
    scheduleRefresh();
  });

  settingsWatch_ = AppConfigStore::watch();
  if (settingsWatch_) connect(settingsWatch_.get(), &AppConfigWatch::changed, this, [this] { loadConfigAndApply(); });
  // The first load runs whether or not a settings watch could be made.
  loadConfigAndApply();
  // Custom slots load alongside the settings.
  loadCustomSlots();
}

TransmissionStatusBar::~TransmissionStatusBar() {
  // The watch is dropped first so no settings change starts a load during teardown; the floating
  // panel is a child of the host window, not of this widget, so it has to be removed explicitly.
  settingsWatch_.reset();
  removeCustomOverlay();
}

QColor TransmissionStatusBar::accent() const { return ThemeColors::current().accentBrush; }

bool TransmissionStatusBar::storesIdle() const { return customStore_->idle(); }

// In custom mode the body shows only while the list is docked; in the other modes it shows only
// once a packet has arrived.
bool TransmissionStatusBar::bodyShown() const {
  if (hidden()) return false;
  if (customMode()) return !custom_.floating;
  return latest_.has_value();
}

// The take-up flag is only set for a connected device for which isZOZ holds.
bool TransmissionStatusBar::showTakeup() const {
  if (!holders_.serialDevice) return false;
  const SerialDeviceState& state = holders_.serialDevice->state();
  return isConnected(state) && isZOZ(state);
}

// --- settings ----------------------------------------------------------------------------------

QCoro::Task<> TransmissionStatusBar::loadConfigAndApply() {
  QPointer<TransmissionStatusBar> self(this);
  const quint64 generation = ++settingsGeneration_;
  const AppConfig config = co_await AppConfigStore::load();
  // The bar may have gone, or a later load started meanwhile: the latest started wins.
  if (!self || generation != settingsGeneration_) co_return;
  // The file-logging setting is applied before the display mode; self is checked again afterwards
  // before any member is touched.
  if (holders_.fileLogging) holders_.fileLogging->applySetting(config.saveLogsToFile);
  if (!self) co_return;
  mode_ = config.showLiveData;
  // settingsApplied_ is set before the mode is applied and the signal is emitted last, so
  // listeners see the finished state.
  settingsApplied_ = true;
  applyMode();
  syncCustomOverlay();
  emit settingsAppliedChanged();
}

// --- acquisition -----------------------------------------------------------------------------

void TransmissionStatusBar::onLiveState(const DeviceLiveDataState& state) {
  // A data packet rebuilds the latest model and the custom values. Started only marks the bar
  // live. Stopped drops the packet, so outside custom mode the body hides.
  if (const auto* received = std::get_if<DeviceLiveDataReceived>(&state)) {
    // A received state without a packet is ignored.
    if (!received->data) return;
    const ConfigurationState config =
        holders_.configuration ? holders_.configuration->state() : ConfigurationState{ConfigurationInitial{}};
    // The channel cache is refreshed first, because the ordering of capture channels below depends
    // on it.
    refreshChannelCache(config);
    const DeviceLiveDataChannels& requested = holders_.liveData->requestedChannels();
    const DeviceLiveDataChannels ordered = orderCaptureChannels(requested, resolvedCaptureChannels_);
    // Visibility is read before latest_ changes, so the first packet, which turns bodyShown true,
    // triggers applyMode.
    const bool wasShown = bodyShown();
    live_ = true;
    latest_ = DeviceLiveDataResponseModel::fromPacket(*received->data, ordered);
    customValues_ = buildCustomValues(*received->data, requested);
    ensureCustomSlots();
    if (bodyShown() != wasShown) applyMode();
    scheduleRefresh();
    return;
  }
  if (std::holds_alternative<DeviceLiveDataStarted>(state)) {
    if (!live_) {
      live_ = true;
      scheduleRefresh();
    }
    return;
  }
  if (std::holds_alternative<DeviceLiveDataStopped>(state)) {
    if (live_) {
      live_ = false;
      // The packet is cleared before applyMode, so bodyShown turns false outside custom mode.
      latest_.reset();
      applyMode();
      scheduleRefresh();
    }
  }
}

void TransmissionStatusBar::onAlertState(const LiveDataAlertState& state) {
  alerts_ = activeAlertsByChannel(state);
  scheduleRefresh();
}

void TransmissionStatusBar::refreshChannelCache(const ConfigurationState& state) {
  const std::shared_ptr<ConfigDeserialize> config = ConfigurationStateX::config(state);
  // A pointer match counts only if the cached weak pointer is alive exactly when a config exists,
  // so a freed config at a reused address, or a null config after a live one, forces a rebuild.
  const bool same = config.get() == cachedConfig_ && !cachedConfigAlive_.expired() == bool(config);
  // An empty resolved channel list is always resolved again.
  if (cacheValid_ && same && !resolvedCaptureChannels_.empty()) return;
  cacheValid_ = true;
  cachedConfig_ = config.get();
  cachedConfigAlive_ = config;
  availableChannels_.clear();
  LogChannelFlatOptions options;
  options.enabledOnly = true;
  // Only enabled channels are offered to the picker, as id and name.
  for (const LogChannel& c : LogChannelBuilder::flat(state, options))
    availableChannels_.push_back({int(c.channelId), c.name});
  resolvedCaptureChannels_ = resolveCaptureChannels(config.get());
  rpmRange_ = rpmGaugeRange(config.get());
  // An existing gauge view takes the new rpm range at once.
  if (gaugeView_) gaugeView_->setRpmRange(rpmRange_.max, rpmRange_.redZoneFrom);
}

void TransmissionStatusBar::scheduleRefresh() {
  // Any number of calls in one event-loop turn lead to a single refresh. The zero-delay timer has
  // this bar as context, so it is dropped if the bar is deleted.
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this] { refresh(); });
}

void TransmissionStatusBar::refresh() {
  refreshPending_ = false;
  // Hidden views are skipped; applyMode schedules a refresh whenever it shows one, so they catch
  // up then.
  if (latest_) {
    if (gaugeView_ && gaugeView_->isVisible()) gaugeView_->setData(*latest_, alerts_, showTakeup());
    if (labelView_ && labelView_->isVisible()) labelView_->setData(*latest_, alerts_);
  }
  if (dockedView_ && customHolder_ && customHolder_->isVisible()) dockedView_->setValues(customValues_, alerts_);
  if (overlay_) overlay_->refreshValues();
  emit refreshed();
}

// --- layout ------------------------------------------------------------------------------------

void TransmissionStatusBar::applyMode() {
  const bool shown = bodyShown();
  // Whether the body was shown is read from the panel, before setVisible changes it.
  const bool wasShown = !panel_->isHidden();
  // A hidden body counts as height 0, which makes animateBodyHeight skip.
  const int heightBefore = wasShown ? panel_->height() : 0;
  auto* outer = static_cast<QVBoxLayout*>(layout());
  // While shown, the bar keeps 8 pixels of shadow room left, right and below, and 2 pixels above;
  // when hidden it has no margins.
  outer->setContentsMargins(shown ? kShadowMargin : 0, shown ? 2 : 0, shown ? kShadowMargin : 0,
                            shown ? kShadowMargin : 0);
  panel_->setVisible(shown);
  if (!shown) {
    // An empty bar has no size at once.
    releaseBodyHeight();
    updateGeometry();
    return;
  }
  QWidget* wanted = nullptr;
  if (customMode()) {
    // The custom holder is built once: a float button above the docked list, whose add, edit and
    // remove actions call back into the bar.
    if (!customHolder_) {
      customHolder_ = new QWidget(panel_);
      auto* column = new QVBoxLayout(customHolder_);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      auto* button = new QToolButton(customHolder_);
      button->setObjectName("floatCustomButton");
      button->setToolTip(QStringLiteral("Float"));
      button->setAutoRaise(true);
      button->setIcon(themedIcon(Icon::openInNew, accent()));
      connect(button, &QToolButton::clicked, this, [this] { setCustomFloating(true); });
      floatButton_ = button;
      column->addWidget(button, 0, Qt::AlignRight);
      CustomView::Actions actions;
      actions.onAdd = [this] { addSlot(); };
      actions.onEdit = [this](int i) { changeSlot(i); };
      actions.onRemove = [this](int i) { removeSlot(i); };
      dockedView_ = new CustomView(true, actions, customHolder_);
      column->addWidget(dockedView_);
      panel_->layout()->addWidget(customHolder_);
    }
    dockedView_->setSlots(custom_.slotNames);
    wanted = customHolder_;
  } else if (gaugeMode() && !compact_) {
    if (!gaugeView_) {
      GaugeView::Scales s{scales_.clutchPressureMax, scales_.torqueMax, scales_.temperatureMax, scales_.speedMax,
                          rpmRange_.max, rpmRange_.redZoneFrom};
      gaugeView_ = new GaugeView(s, panel_);
      panel_->layout()->addWidget(gaugeView_);
    }
    wanted = gaugeView_;
  } else {
    if (!labelView_) {
      labelView_ = new LabelView(panel_);
      panel_->layout()->addWidget(labelView_);
    }
    wanted = labelView_;
  }
  QWidget* previous = content_;
  // Views other than the wanted one and the previous one are hidden at once; the previous one
  // stays so crossFade can fade it out.
  for (QWidget* w : {static_cast<QWidget*>(gaugeView_), static_cast<QWidget*>(labelView_), customHolder_})
    if (w && w != wanted && w != previous) w->hide();
  applyLook();
  if (wanted != content_) {
    content_ = wanted;
    // The old content fades out where it stood while the new one fades in; a body that was
    // already shown changes its height over 250 ms.
    crossFade(panel_, wanted, wasShown ? previous : nullptr, 300, false);
    // A body that was hidden has nothing to fade from, so the previous view is simply hidden.
    if (previous && !wasShown) previous->hide();
    animateBodyHeight(heightBefore);
  }
  scheduleRefresh();
  updateGeometry();
}

// Stops any running animation and frees the height so the natural target can be read. It skips a
// hidden start, an unknown target or an unchanged height; going from 120 to 180 pins 120 and grows
// to 180 over the scaled 250 ms.
void TransmissionStatusBar::animateBodyHeight(int from) {
  heightAnimation_->stop();
  releaseBodyHeight();
  const int to = panel_->sizeHint().height();
  if (from <= 0 || to <= 0 || from == to) return;
  panel_->setFixedHeight(from);
  heightAnimation_->setStartValue(from);
  heightAnimation_->setEndValue(to);
  heightAnimation_->start();
}

// setFixedHeight set both limits, so resetting the minimum and maximum undoes it.
void TransmissionStatusBar::releaseBodyHeight() {
  if (heightAnimation_->state() == QAbstractAnimation::Running) heightAnimation_->stop();
  panel_->setMinimumHeight(0);
  panel_->setMaximumHeight(QWIDGETSIZE_MAX);
}

void TransmissionStatusBar::applyLook() {
  const QColor a = accent();
  const double s = scale_;
  // Margins scale with the live-view scale, and compact drops the extra top margin: at scale 1
  // non-compact gives 20, 10, 20, 5, and compact gives 20, 5, 20, 5.
  panel_->layout()->setContentsMargins(int(20 * s), int(5 * s) + (compact_ ? 0 : int(5 * s)), int(20 * s), int(5 * s));
  if (gaugeView_) gaugeView_->setLook(a, s);
  if (labelView_) labelView_->setLook(a, s, compact_);
  if (dockedView_) dockedView_->setLook(a, s, compact_);
  if (auto* b = qobject_cast<QToolButton*>(floatButton_)) b->setIcon(themedIcon(Icon::openInNew, a));
  update();
}

// Scale and compact are taken from the width without the shadow margins; a widget 10 wide gives
// max(0, −6) = 0. Only a compact flip in gauge mode changes the content view; any other change
// only restyles.
void TransmissionStatusBar::resizeEvent(QResizeEvent*) {
  const double w = std::max(0, width() - 2 * kShadowMargin);
  const double s = liveViewScale(w);
  const bool c = liveViewCompact(w);
  if (s == scale_ && c == compact_) return;
  const bool modeChanges = c != compact_ && gaugeMode();
  scale_ = s;
  compact_ = c;
  if (modeChanges)
    applyMode();
  else
    applyLook();
}

// Each hover change restarts the animation from the current amount, so moving in and out quickly
// reverses smoothly.
bool TransmissionStatusBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel_ && (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)) {
    hovered_ = event->type() == QEvent::HoverEnter;
    hoverAnimation_->stop();
    hoverAnimation_->setStartValue(hoverAmount_);
    hoverAnimation_->setEndValue(hovered_ ? 1.0 : 0.0);
    hoverAnimation_->start();
  }
  // A resize of the host window re-clamps the floating panel without animation.
  if (watched == overlayHost_ && event->type() == QEvent::Resize && overlay_) overlay_->rebuild(false);
  return QWidget::eventFilter(watched, event);
}

void TransmissionStatusBar::paintEvent(QPaintEvent*) {
  // Nothing is painted while the body is hidden.
  if (!panel_->isVisible()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF body = QRectF(panel_->geometry());
  // The shadow in the light accent shade: 30 % (spread 3, blur 16) at rest, 60 % (spread 6,
  // blur 30) under the pointer, 4 pixels down.
  const double opacity = 0.3 + 0.3 * hoverAmount_;
  const double spread = 3 + 3 * hoverAmount_;
  QColor shade = lightAccent();
  const int steps = 6;
  // Six rounded layers, widest first, each add opacity/6. At rest the spread of 3 gives growths of
  // 3, 2.5 … 0.5 at 5 % each, shifted 4 down and clipped to the widget, so the shade is densest
  // near the body.
  for (int i = steps; i >= 1; --i) {
    const double grow = spread * i / steps;
    shade.setAlphaF(opacity / steps);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(body.adjusted(-grow, -grow + 4, grow, grow + 4).intersected(QRectF(rect())), 10 + grow,
                      10 + grow);
  }
  // The body is painted last, over its shadow.
  p.setBrush(ThemeColors::current().surface);
  p.drawRoundedRect(body, 10, 10);
}

// --- custom slots -----------------------------------------------------------------------------------

QCoro::Task<> TransmissionStatusBar::loadCustomSlots() {
  QPointer<TransmissionStatusBar> self(this);
  QList<NamedPerspective> records;
  bool ok = true;
  // A failed load is caught and treated like a missing record, so the current state stays.
  try {
    records = co_await PerspectiveStore::loadAll(QString::fromLatin1(kCustomSlotsCategory));
  } catch (const std::exception&) {
    ok = false;
  }
  if (!self) co_return;
  std::optional<CustomSlotsState> loaded;
  if (ok) {
    if (const auto record = pickRecord(records, QString::fromLatin1(kCustomSlotsRecord)))
      loaded = decodeCustomSlotsState(record->json, custom_);
  }
  // A change the user made while the record was read stands; it is stored once the load ends.
  if (loaded && !customChangedBeforeLoad_) {
    custom_ = *loaded;
    // The loaded state is re-encoded as both stored and queued, so persistCustomSlots will not
    // write it back.
    lastStored_ = encodeCustomSlotsState(custom_);
    lastQueued_ = lastStored_;
    if (dockedView_) dockedView_->setSlots(custom_.slotNames);
    applyMode();
    syncCustomOverlay();
  }
  customLoaded_ = true;
  // The store queue is told the load has ended before any pending user change is persisted.
  customStore_->markLoaded();
  if (customChangedBeforeLoad_) persistCustomSlots();
  emit customStateLoaded();
}

void TransmissionStatusBar::userChangedCustomState() {
  // Only changes made before the load finished are flagged; they win over the loaded record.
  if (!customLoaded_) customChangedBeforeLoad_ = true;
}

void TransmissionStatusBar::persistCustomSlots() {
  // JSON equal to what is queued or already stored is skipped, so repeated calls for one state
  // write it at most once.
  const QString json = encodeCustomSlotsState(custom_);
  if (json == lastQueued_ || json == lastStored_) return;
  lastQueued_ = json;
  customStore_->store(json);
}

void TransmissionStatusBar::persistCustomOverlayState() { persistCustomSlots(); }

void TransmissionStatusBar::ensureCustomSlots() {
  // Persists only while the slot list is empty, and persistCustomSlots still drops it when the
  // encoded state is unchanged.
  if (custom_.slotNames.isEmpty()) persistCustomSlots();
}

QCoro::Task<> TransmissionStatusBar::addSlot() { co_await changeSlot(-1); }

// Index −1 appends; any other index out of range returns before the picker opens. After the dialog
// the bar may be gone and the list may have changed, so both are checked again before the name is
// stored.
QCoro::Task<> TransmissionStatusBar::changeSlot(int index) {
  QPointer<TransmissionStatusBar> self(this);
  if (!holders_.configuration) co_return;
  const ConfigurationState state = holders_.configuration->state();
  if (!ConfigurationStateX::config(state)) co_return;
  refreshChannelCache(state);
  ensureCustomSlots();
  QStringList current;
  if (index >= 0 && index < custom_.slotNames.size()) current << custom_.slotNames[index];
  else if (index >= 0) co_return;
  const std::optional<QString> name =
      co_await showLiveChannelPickerDialog(this, custom_.slotNames, availableChannels_, current);
  if (!self || !name) co_return;
  userChangedCustomState();
  if (index < 0)
    custom_.slotNames << *name;
  else if (index < custom_.slotNames.size())
    custom_.slotNames[index] = *name;
  else
    co_return;
  if (dockedView_) dockedView_->setSlots(custom_.slotNames);
  if (overlay_) overlay_->rebuild();
  scheduleRefresh();
  persistCustomSlots();
}

void TransmissionStatusBar::removeSlot(int index) {
  if (index < 0 || index >= custom_.slotNames.size()) return;
  userChangedCustomState();
  custom_.slotNames.removeAt(index);
  if (dockedView_) dockedView_->setSlots(custom_.slotNames);
  if (overlay_) overlay_->rebuild();
  scheduleRefresh();
  persistCustomSlots();
}

void TransmissionStatusBar::setCustomFloating(bool floating) {
  if (floating == custom_.floating) return;
  userChangedCustomState();
  custom_.floating = floating;
  // Docking clears collapsed, so the next float starts expanded.
  if (!floating) custom_.collapsed = false;
  applyMode();
  syncCustomOverlay();
  persistCustomSlots();
}

void TransmissionStatusBar::toggleCustomCollapsed() {
  userChangedCustomState();
  const bool was = custom_.collapsed;
  custom_.collapsed = !was;
  // The right edge stays where it was.
  if (overlay_ && custom_.offset) {
    const QSizeF window = overlayHost_ ? QSizeF(overlayHost_->size()) : QSizeF(size());
    const QSizeF p = customPanelSize(custom_.size, window);
    const double newWidth = custom_.collapsed ? kCollapsedPanelSide : p.width();
    const double oldWidth = was ? kCollapsedPanelSide : p.width();
    const QSizeF shown = custom_.collapsed ? QSizeF(kCollapsedPanelSide, kCollapsedPanelSide) : p;
    custom_.offset = clampCustomOverlayOffset(QPointF(custom_.offset->x() + oldWidth - newWidth, custom_.offset->y()),
                                              shown, window);
  }
  if (overlay_) overlay_->rebuild();
  persistCustomSlots();
}

// The geometry is only recorded here; the drag and resize handlers persist it on release.
void TransmissionStatusBar::setOverlayGeometry(std::optional<QPointF> offset, std::optional<QSizeF> size,
                                               bool byUser) {
  if (byUser) userChangedCustomState();
  if (offset) custom_.offset = offset;
  if (size) custom_.size = size;
}

// --- floating panel ----------------------------------------------------------------------------

void TransmissionStatusBar::syncCustomOverlay() {
  // The panel exists only in custom mode while floating; in every other case it is removed.
  if (!customMode() || !custom_.floating) {
    removeCustomOverlay();
    return;
  }
  QWidget* host = window();
  // A bar that is its own window has no host to float over.
  if (!host || host == this) return;
  // A change of host window rebuilds the panel on the new one.
  if (overlay_ && overlayHost_ != host) removeCustomOverlay();
  if (!overlay_) {
    overlayHost_ = host;
    // The bar filters the host's events so that host resizes re-clamp the panel.
    host->installEventFilter(this);
    overlay_ = new FloatingLiveValuePanel(this, host);
    // A new panel is placed without animation, then refreshed with values.
    overlay_->rebuild(false);
    overlay_->show();
    scheduleRefresh();
    return;
  }
  overlay_->rebuild();
}

void TransmissionStatusBar::removeCustomOverlay() {
  // The panel is hidden at once and deleted later, so any event still being delivered to it can
  // finish.
  if (overlayHost_) overlayHost_->removeEventFilter(this);
  if (overlay_) {
    overlay_->hide();
    overlay_->deleteLater();
  }
  overlay_ = nullptr;
}

// --- FloatingLiveValuePanel --------------------------------------------------------------------

FloatingLiveValuePanel::FloatingLiveValuePanel(TransmissionStatusBar* bar, QWidget* host)
    : QFrame(host), bar_(bar), host_(host), moveAnimation_(new QVariantAnimation(this)),
      sizeAnimation_(new QVariantAnimation(this)) {
  setObjectName("floatingLiveValuePanel");
  setCursor(Qt::SizeAllCursor);
  // The panel paints its own rounded background in paintEvent.
  setAttribute(Qt::WA_StyledBackground, false);
  const QColor accent = bar->accent();

  expanded_ = new QWidget(this);
  auto* column = new QVBoxLayout(expanded_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new QWidget(expanded_);
  header_->setObjectName("floatingPanelHeader");
  header_->setFixedHeight(30);
  auto* row = new QHBoxLayout(header_);
  auto* icon = new QLabel(header_);
  icon->setPixmap(iconPixmap(Icon::dashboard, accent, 12, devicePixelRatioF()));
  row->addWidget(icon);
  auto* title = new QLabel(QStringLiteral("Tune Display"), header_);
  title->setObjectName("floatingPanelTitle");
  title->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(accent.name()));
  row->addWidget(title, 1);
  // Header buttons show the arrow cursor over a panel that otherwise shows the move cursor.
  auto makeButton = [&](Icon glyph, const QString& tip, const char* name, std::function<void()> action) {
    auto* b = new QToolButton(header_);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setIcon(themedIcon(glyph, accent));
    b->setIconSize(QSize(14, 14));
    b->setCursor(Qt::ArrowCursor);
    connect(b, &QToolButton::clicked, this, std::move(action));
    row->addWidget(b);
    return b;
  };
  // Callbacks hold a QPointer to the bar, so clicks after the bar is gone do nothing.
  QPointer<TransmissionStatusBar> owner(bar);
  collapse_ = makeButton(Icon::collapse, QStringLiteral("Collapse"), "collapseFloatingButton", [owner] {
    if (owner) owner->toggleCustomCollapsed();
  });
  dock_ = makeButton(Icon::dock, QStringLiteral("Dock"), "dockFloatingButton", [owner] {
    if (owner) owner->setCustomFloating(false);
  });
  column->addWidget(header_);
  CustomView::Actions actions;
  actions.onAdd = [owner] {
    if (owner) owner->addSlot();
  };
  actions.onEdit = [owner](int i) {
    if (owner) owner->changeSlot(i);
  };
  actions.onRemove = [owner](int i) {
    if (owner) owner->removeSlot(i);
  };
  view_ = new CustomView(false, actions, expanded_);
  column->addWidget(view_, 1);

  grip_ = new QLabel(this);
  grip_->setObjectName("floatingPanelGrip");
  static_cast<QLabel*>(grip_)->setPixmap(iconPixmap(Icon::resizeGrip, accent, 12, devicePixelRatioF()));
  grip_->setFixedSize(24, 24);
  static_cast<QLabel*>(grip_)->setAlignment(Qt::AlignCenter);
  grip_->setCursor(Qt::SizeFDiagCursor);
  // The grip's events go to the resize branch of eventFilter, and installDragFilters leaves it
  // out.
  grip_->installEventFilter(this);

  collapsedButton_ = new CollapsedLiveDataButton(accent, 0, false, [owner] {
    if (owner) owner->toggleCustomCollapsed();
  }, this);
  // The shadow is a sibling on the host, not a child, so it can extend outside the panel's mask;
  // the destructor deletes it.
  shadow_ = new ShapeShadow(host);

  moveAnimation_->setDuration(ms(220));
  moveAnimation_->setEasingCurve(QEasingCurve::OutCubic);
  // The move and size animations each update their own half of the geometry and set it from both
  // halves.
  connect(moveAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shownPos_ = v.toPoint();
    setGeometry(QRect(shownPos_, shownSize_));
  });
  sizeAnimation_->setDuration(ms(420));
  sizeAnimation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(sizeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shownSize_ = v.toSize();
    setGeometry(QRect(shownPos_, shownSize_));
  });
  installDragFilters();
}

FloatingLiveValuePanel::~FloatingLiveValuePanel() { delete shadow_; }

// Before the first rebuild, no face has been shown and the panel counts as expanded.
bool FloatingLiveValuePanel::collapsedFace() const { return shownCollapsed_.value_or(false); }

QSizeF FloatingLiveValuePanel::hostSize() const { return QSizeF(host_->size()); }

// Run again after every rebuild so that children created by the view also drag the panel.
void FloatingLiveValuePanel::installDragFilters() {
  installEventFilter(this);
  for (QWidget* w : findChildren<QWidget*>()) {
    if (w == grip_) continue;
    w->removeEventFilter(this);
    w->installEventFilter(this);
  }
}

// Derives size and clamped offset from the bar's state, writes the clamped offset back without
// marking a user change, swaps faces when the collapsed state changed, restyles the view, then
// moves to the target.
void FloatingLiveValuePanel::rebuild(bool animate) {
  if (!bar_) return;
  const CustomSlotsState& state = bar_->customState();
  const QSizeF window = hostSize();
  const QSizeF p = customPanelSize(state.size, window);
  const QSizeF shown = state.collapsed ? QSizeF(kCollapsedPanelSide, kCollapsedPanelSide) : p;
  const QPointF offset = clampCustomOverlayOffset(state.offset, shown, window);
  bar_->setOverlayGeometry(offset, std::nullopt, false);
  const double scale = liveViewScale(p.width());
  // Compact follows the host window's width, while the scale follows the panel's own width.
  const bool compact = liveViewCompact(window.width());
  const QColor accent = bar_->accent();

  if (shownCollapsed_ != state.collapsed) {
    // The first face is shown without a cross-fade.
    const bool first = !shownCollapsed_.has_value();
    shownCollapsed_ = state.collapsed;
    QWidget* face = state.collapsed ? static_cast<QWidget*>(collapsedButton_) : expanded_;
    QWidget* other = state.collapsed ? expanded_ : static_cast<QWidget*>(collapsedButton_);
    grip_->setVisible(!state.collapsed);
    // The faces fade and scale into each other over 360 ms.
    if (!first && animate && isVisible()) {
      crossFade(this, face, other, 360, true);
    } else {
      other->hide();
      face->show();
    }
  }
  view_->setSlots(state.slotNames);
  view_->setLook(accent, scale, compact);
  collapsedButton_->setCount(int(state.slotNames.size()));
  collapsedButton_->setLive(bar_->live());
  collapsedButton_->setAccent(accent);
  static_cast<QVBoxLayout*>(expanded_->layout())->setContentsMargins(0, 0, 0, int(12 * scale));
  header_->layout()->setContentsMargins(int(12 * scale), 0, int(12 * scale), 0);
  installDragFilters();
  // Kept above other widgets on the host.
  raise();
  animateTo(QRect(offset.toPoint(), shown.toSize()), animate);
}

void FloatingLiveValuePanel::animateTo(const QRect& target, bool animate) {
  target_ = target;
  // Jumps when not animating, when hidden, or before any size has been shown. Otherwise position
  // and size animate separately, over the scaled 220 and 420 ms, and only for the parts that
  // changed.
  if (!animate || !isVisible() || shownSize_.isEmpty()) {
    moveAnimation_->stop();
    sizeAnimation_->stop();
    shownPos_ = target.topLeft();
    shownSize_ = target.size();
    setGeometry(target);
  } else {
    if (target.topLeft() != shownPos_) {
      moveAnimation_->stop();
      moveAnimation_->setStartValue(shownPos_);
      moveAnimation_->setEndValue(target.topLeft());
      moveAnimation_->start();
    }
    if (target.size() != shownSize_) {
      sizeAnimation_->stop();
      sizeAnimation_->setStartValue(shownSize_);
      sizeAnimation_->setEndValue(target.size());
      sizeAnimation_->start();
    }
  }
  // Both faces take the target size at once; during a size animation the mask clips them to the
  // frame shown.
  const QRect inner(0, 0, target.width(), target.height());
  expanded_->setGeometry(inner);
  collapsedButton_->setGeometry(inner);
  grip_->move(target.width() - grip_->width(), target.height() - grip_->height());
  grip_->raise();
  updateShape();
}

// A circle while collapsed, else corners of 12; never more than half the shown side.
double FloatingLiveValuePanel::shapeRadius() const {
  const double radius = collapsedFace() ? kCollapsedPanelSide / 2 : 12;
  return std::min(radius, std::min(width(), height()) / 2.0);
}

// The face is clipped to the panel's shape as it is shown (also while its size animates), and
// the shadow follows: the light accent shade at 35 %, 8 pixels down, blur 20 and spread 1 while
// collapsed, else blur 26 and spread 3.
void FloatingLiveValuePanel::updateShape() {
  const double radius = shapeRadius();
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), radius, radius);
  // The mask is built from the rounded shape's fill polygon.
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
  if (!shadow_) return;
  ShapeShadow::Look look;
  look.color = lightAccent();
  look.color.setAlphaF(0.35f);
  look.radius = radius;
  look.blur = collapsedFace() ? 20 : 26;
  look.spread = collapsedFace() ? 1 : 3;
  look.offset = QPoint(0, 8);
  shadow_->follow(geometry(), look);
  shadow_->setVisible(isVisible());
  // The shadow stays directly under the panel in the host's stacking order.
  shadow_->stackUnder(this);
}

void FloatingLiveValuePanel::moveEvent(QMoveEvent* event) {
  QFrame::moveEvent(event);
  updateShape();
}

void FloatingLiveValuePanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  updateShape();
}

void FloatingLiveValuePanel::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  updateShape();
}

void FloatingLiveValuePanel::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  // The shadow is a separate widget, so it must be hidden together with the panel.
  if (shadow_) shadow_->hide();
}

void FloatingLiveValuePanel::refreshValues() {
  if (!bar_) return;
  // Values go only to the expanded face; the collapsed button shows just the live state.
  if (!collapsedFace()) view_->setValues(bar_->customValues(), bar_->activeAlerts());
  collapsedButton_->setLive(bar_->live());
}

bool FloatingLiveValuePanel::eventFilter(QObject* watched, QEvent* event) {
  // Once the bar is gone, the panel lets every event pass.
  if (!bar_) return false;
  auto* mouse = dynamic_cast<QMouseEvent*>(event);
  if (watched == grip_ && mouse) {
    // A left press on the grip starts a resize, measured in global positions.
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
      resizing_ = true;
      lastGlobal_ = mouse->globalPosition();
      return true;
    }
    if (event->type() == QEvent::MouseMove && resizing_) {
      const QPointF delta = mouse->globalPosition() - lastGlobal_;
      lastGlobal_ = mouse->globalPosition();
      const QSizeF window = hostSize();
      const QSizeF current = customPanelSize(bar_->customState().size, window);
      // Each move adds the pointer delta to the current size and clamps it to the window before
      // rebuilding without animation.
      const QSizeF size = clampCustomOverlaySize(current + QSizeF(delta.x(), delta.y()), window);
      bar_->setOverlayGeometry(std::nullopt, size, true);
      rebuild(false);
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && resizing_) {
      resizing_ = false;
      // The size is persisted once, on release.
      bar_->persistCustomOverlayState();
      return true;
    }
    return false;
  }
  if (!mouse) return false;
  // A press on the panel itself is consumed; a press on a child passes through, so buttons still
  // receive it.
  if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
    pressed_ = true;
    dragging_ = false;
    pressGlobal_ = lastGlobal_ = mouse->globalPosition();
    if (watched == this) return true;
    return false;
  }
  if (event->type() == QEvent::MouseMove && pressed_ && (mouse->buttons() & Qt::LeftButton)) {
    // Moves shorter than the start-drag distance from the press pass through, so a child button
    // can still click; past it the drag starts and any button held down is released visually.
    if (!dragging_ && (mouse->globalPosition() - pressGlobal_).manhattanLength() < QApplication::startDragDistance())
      return false;
    if (!dragging_) {
      dragging_ = true;
      if (auto* button = qobject_cast<QAbstractButton*>(watched)) button->setDown(false);
    }
    const QPointF delta = mouse->globalPosition() - lastGlobal_;
    lastGlobal_ = mouse->globalPosition();
    const CustomSlotsState& state = bar_->customState();
    const QSizeF window = hostSize();
    const QSizeF p = customPanelSize(state.size, window);
    const QSizeF shown = state.collapsed ? QSizeF(kCollapsedPanelSide, kCollapsedPanelSide) : p;
    // Before any offset is stored, the drag starts from the current position.
    const QPointF from = state.offset.value_or(QPointF(pos()));
    const QPointF offset = clampCustomOverlayOffset(from + delta, shown, window);
    bar_->setOverlayGeometry(offset, std::nullopt, true);
    // Dragging moves the panel directly: the move animation stops and target_ takes the new
    // position, so a later size animation keeps it.
    moveAnimation_->stop();
    shownPos_ = offset.toPoint();
    target_.moveTopLeft(shownPos_);
    move(shownPos_);
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease && pressed_) {
    pressed_ = false;
    // A release that ends a drag is consumed, so the child under the pointer gets no click.
    if (dragging_) {
      dragging_ = false;
      bar_->persistCustomOverlayState();
      return true;
    }
  }
  return false;
}

void FloatingLiveValuePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeColors colors = ThemeColors::current();
  // Falls back to the theme accent once the bar is gone.
  const QColor accent = bar_ ? bar_->accent() : colors.accentBrush;
  const double radius = shapeRadius();
  p.setBrush(colors.surface);
  QColor border = accent;
  border.setAlphaF(0.5);
  p.setPen(QPen(border, 1));
  // The half-pixel inset puts the 1-pixel border on pixel centres inside the mask.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

}  // namespace oskro
