#pragma once

#include <QColor>
#include <QFrame>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "core/preferences/app_config.h"
#include "features/live_data/domain/device_live_data_models.h"
#include "features/live_data/domain/device_live_data_state.h"
#include "features/live_data/domain/live_view_records.h"
#include "features/live_data/domain/live_view_rules.h"
#include "features/live_data/presentation/live_view_motion.h"
#include "model/config/configuration_state.h"

class QVariantAnimation;

namespace oskro {

class AppConfigWatch;
class ConfigDeserialize;
class CollapsedLiveDataButton;
class ConfigurationCubit;
class CustomView;
class DeviceLiveDataBloc;
class FileLoggingSwitch;
class FloatingLiveValuePanel;
class GaugeView;
class LabelView;
class LiveDataAlertCubit;
class SerialDeviceCubit;
struct LiveDataAlertState;

// The application-wide holders the live views follow. Any may be missing (tests, no unit).
struct LiveDataHolders {
  DeviceLiveDataBloc* liveData = nullptr;
  LiveDataAlertCubit* alerts = nullptr;
  ConfigurationCubit* configuration = nullptr;
  SerialDeviceCubit* serialDevice = nullptr;
  FileLoggingSwitch* fileLogging = nullptr;
};

// The strip of live transmission values under the page: gauges, labels, the user's custom
// slots (docked, or in a floating panel over the window), or nothing, after the "showLiveData"
// setting, applied again at every change of the settings. New packets and alert states update
// the shown values in place, at most once per turn of the event loop.
class TransmissionStatusBar : public QWidget {
  Q_OBJECT
 public:
  struct Scales {
    double clutchPressureMax = 2000.0;
    double torqueMax = 1200.0;
    double temperatureMax = 160.0;
    double speedMax = 300.0;
    double rpmMax = 8000.0;
  };
  TransmissionStatusBar(LiveDataHolders holders, Scales scales, QWidget* parent = nullptr);
  ~TransmissionStatusBar() override;

  // State, for the views and for tests.
  LiveDataDisplayMode mode() const { return mode_; }
  bool hidden() const { return mode_ == LiveDataDisplayMode::hide; }
  bool gaugeMode() const { return mode_ == LiveDataDisplayMode::showAsGauge; }
  bool customMode() const { return mode_ == LiveDataDisplayMode::custom; }
  bool live() const { return live_; }
  bool hovered() const { return hovered_; }
  const std::optional<DeviceLiveDataResponseModel>& latest() const { return latest_; }
  const DeviceLiveDataChannels& availableChannels() const { return availableChannels_; }
  const DeviceLiveDataChannels& resolvedCaptureChannels() const { return resolvedCaptureChannels_; }
  const std::map<QString, int>& customValues() const { return customValues_; }
  const CustomSlotsState& customState() const { return custom_; }
  const std::optional<QString>& lastStoredCustomState() const { return lastStored_; }
  double scale() const { return scale_; }
  bool compact() const { return compact_; }
  bool bodyShown() const;
  bool settingsApplied() const { return settingsApplied_; }
  bool customLoaded() const { return customLoaded_; }
  bool storesIdle() const;

  // The views (nullptr until first shown).
  GaugeView* gaugeView() const { return gaugeView_; }
  LabelView* labelView() const { return labelView_; }
  CustomView* dockedCustomView() const { return dockedView_; }
  QWidget* body() const { return panel_; }
  QWidget* floatButton() const { return floatButton_; }
  FloatingLiveValuePanel* floatingPanel() const { return overlay_; }

  // The custom slot actions (the same from the bar and from the floating panel).
  QCoro::Task<> addSlot();
  QCoro::Task<> changeSlot(int index);
  void removeSlot(int index);
  void setCustomFloating(bool floating);
  void toggleCustomCollapsed();
  // The floating panel's geometry changed by a drag or a resize.
  // `byUser`: a drag or a resize (not the limiting of a build).
  void setOverlayGeometry(std::optional<QPointF> offset, std::optional<QSizeF> size, bool byUser);
  void persistCustomOverlayState();

  const ActiveAlertsByChannel& activeAlerts() const { return alerts_; }
  QColor accent() const;

 signals:
  // The settings were applied (after each load).
  void settingsAppliedChanged();
  // The stored custom state was loaded (or found missing).
  void customStateLoaded();
  // The values shown were brought up to date.
  void refreshed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<> loadConfigAndApply();
  QCoro::Task<> loadCustomSlots();
  void onLiveState(const DeviceLiveDataState& state);
  void onAlertState(const LiveDataAlertState& state);
  void refreshChannelCache(const ConfigurationState& state);
  void scheduleRefresh();
  void refresh();
  void applyMode();
  void applyLook();
  void animateBodyHeight(int from);
  void releaseBodyHeight();
  void syncCustomOverlay();
  void removeCustomOverlay();
  void persistCustomSlots();
  void ensureCustomSlots();
  void userChangedCustomState();
  bool showTakeup() const;

  LiveDataHolders holders_;
  Scales scales_;
  LiveDataDisplayMode mode_ = LiveDataDisplayMode::showAsGauge;
  bool live_ = false;
  bool hovered_ = false;
  double hoverAmount_ = 0;
  std::optional<DeviceLiveDataResponseModel> latest_;
  const ConfigDeserialize* cachedConfig_ = nullptr;
  std::weak_ptr<ConfigDeserialize> cachedConfigAlive_;
  bool cacheValid_ = false;
  DeviceLiveDataChannels availableChannels_;
  DeviceLiveDataChannels resolvedCaptureChannels_;
  RpmRange rpmRange_;
  std::map<QString, int> customValues_;
  CustomSlotsState custom_;
  std::optional<QString> lastStored_;
  std::optional<QString> lastQueued_;
  bool customLoaded_ = false;
  bool customChangedBeforeLoad_ = false;
  ActiveAlertsByChannel alerts_;
  double scale_ = 1;
  bool compact_ = false;
  bool settingsApplied_ = false;
  quint64 settingsGeneration_ = 0;
  bool refreshPending_ = false;

  QFrame* panel_;
  QWidget* content_ = nullptr;
  QWidget* floatButton_ = nullptr;
  QWidget* customHolder_ = nullptr;
  GaugeView* gaugeView_ = nullptr;
  LabelView* labelView_ = nullptr;
  CustomView* dockedView_ = nullptr;
  QVariantAnimation* hoverAnimation_;
  QVariantAnimation* heightAnimation_;
  std::unique_ptr<AppConfigWatch> settingsWatch_;
  RecordStoreQueue* customStore_;
  QPointer<FloatingLiveValuePanel> overlay_;
  QPointer<QWidget> overlayHost_;
};

// The custom slots floating over the window: "Tune Display" with a collapse and a dock button,
// the slot grid and a resize grip; or, collapsed, a 74 x 74 circle with the slot count. Dragged
// anywhere inside the window; kept 16 pixels inside its edges at every build. Its shadow is a
// sibling just below it, so that the panel's own shape clips its face and nothing else.
class FloatingLiveValuePanel : public QFrame {
  Q_OBJECT
 public:
  FloatingLiveValuePanel(TransmissionStatusBar* bar, QWidget* host);
  ~FloatingLiveValuePanel() override;
  // Recomputes size and place, and updates the face.
  void rebuild(bool animate = true);
  void refreshValues();

  CustomView* customView() const { return view_; }
  CollapsedLiveDataButton* collapsedButton() const { return collapsedButton_; }
  QWidget* grip() const { return grip_; }
  QWidget* header() const { return header_; }
  QWidget* collapseButton() const { return collapse_; }
  QWidget* dockButton() const { return dock_; }
  // Where the panel is heading (the end of a running move).
  QRect targetGeometry() const { return target_; }
  bool collapsedFace() const;
  ShapeShadow* shadow() const { return shadow_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void installDragFilters();
  double shapeRadius() const;
  void updateShape();
  void animateTo(const QRect& target, bool animate);
  QSizeF hostSize() const;

  QPointer<TransmissionStatusBar> bar_;
  QWidget* host_;
  QWidget* expanded_;
  QWidget* header_;
  QWidget* collapse_;
  QWidget* dock_;
  CustomView* view_;
  QWidget* grip_;
  CollapsedLiveDataButton* collapsedButton_;
  QPointer<ShapeShadow> shadow_;
  QRect target_;
  QVariantAnimation* moveAnimation_;
  QVariantAnimation* sizeAnimation_;
  QPoint shownPos_;
  QSize shownSize_;
  bool dragging_ = false;
  bool pressed_ = false;
  QPointF pressGlobal_;
  QPointF lastGlobal_;
  bool resizing_ = false;
  std::optional<bool> shownCollapsed_;
};

}  // namespace oskro
