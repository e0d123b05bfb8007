#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "components/icons/icons.h"
#include "link/device_repository.h"
#include "shell/domain/can_alive.h"
#include "shell/presentation/shell_context.h"

class QDialog;
class QHBoxLayout;
class QVariantAnimation;

namespace oskro {

class CanRepository;
class ConfigDeserialize;
class TransmissionAdaptationController;

// One item of the status bar: icon and text on an optional background, darker while hovered,
// clickable with a tap action, pulsing with blink.
class HoverableStatusItem : public QWidget {
  Q_OBJECT
 public:
  HoverableStatusItem(std::optional<Icon> icon, const QString& text, std::optional<QColor> color = std::nullopt,
                      std::optional<QColor> background = std::nullopt, bool blink = false,
                      std::function<void()> onTap = nullptr, QWidget* parent = nullptr);

  QString text() const { return text_; }
  std::optional<QColor> background() const { return background_; }
  QColor foreground() const;
  bool blinks() const { return blink_; }
  bool hasTap() const { return static_cast<bool>(onTap_); }
  qreal opacity() const { return opacity_; }
  // The background as drawn now (hover included).
  std::optional<QColor> shownBackground() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<Icon> icon_;
  QString text_;
  std::optional<QColor> color_;
  std::optional<QColor> background_;
  bool blink_;
  std::function<void()> onTap_;
  bool hovered_ = false;
  qreal opacity_ = 1.0;
  QVariantAnimation* pulse_ = nullptr;
};

// The strip along the bottom of the main window: connection, unit, live data, alerts, CAN
// preset activity, adaptation status, UDS, error count and readiness. Every second it asks a
// connected unit for its adaptation status (one request at a time); while a configuration is
// loaded and a unit connected it starts the unit's CAN capture once and marks presets alive.
class StatusBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kPollInterval{1000};

  explicit StatusBar(ShellContext& context, QWidget* parent = nullptr);
  ~StatusBar() override;

  HoverableStatusItem* item(const QString& name) const;
  QStringList itemTexts() const;
  AdaptationStatus lastAdaptationStatus() const { return lastStatus_; }
  bool adaptationDialogOpen() const { return dialogOpen_; }
  bool canListenerStarted() const { return canStarted_; }
  int faultCount() const { return faultCount_; }
  const CanAliveTable& lastSeen() const { return lastSeen_; }

  // What a tap on the adaptation status opens for the last status.
  QCoro::Task<> showAdaptationProgress();

 signals:
  // The bar was rebuilt.
  void rebuilt();
  // One adaptation poll has ended.
  void polled();

 private:
  void rebuild();
  void scheduleRebuild();
  QCoro::Task<> poll();
  QCoro::Task<> refreshFaultCount();
  void onConfigurationState();
  QCoro::Task<> startCanAliveListenerOnce();
  void stopCanAliveListener();
  std::shared_ptr<ConfigDeserialize> loadedConfig() const;
  bool unitConnected() const;
  void closeAdaptationDialog();

  ShellContext& context_;
  QHBoxLayout* row_;
  QTimer pollTimer_;
  bool pollInFlight_ = false;
  AdaptationStatus lastStatus_ = AdaptationStatus::idle;
  bool dialogOpen_ = false;
  QPointer<QDialog> adaptationDialog_;
  TransmissionAdaptationController* adaptationController_;
  int faultCount_ = 0;
  bool faultRequestInFlight_ = false;
  // CAN activity.
  CanAliveTable lastSeen_;
  QMetaObject::Connection frameSubscription_;
  QTimer canTick_;
  bool canStarted_ = false;
  const void* listenedConfig_ = nullptr;
  bool wasLoaded_ = false;
  bool rebuildPending_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oskro
