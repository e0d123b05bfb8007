#pragma once

#include <QPointer>
#include <QWidget>

#include "components/window/close_confirmation.h"
#include <memory>
#include <optional>

#include "features/home/presentation/shell/shell_context.h"

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace oskro {

class AppConfigWatch;

class NavigationPane;
class Ticker;
class TitleBar;

// The frame around every screen but the login: the title bar with the device commands and the
// window buttons, the navigation pane, the page with the transmission bar under it, and the
// status strip. It owns the live-data ticker, confirms closing the window and releases the
// firmware loader's server link when the user leaves the loader page.
class MyHomePage : public QWidget {
  Q_OBJECT

 public:
  explicit MyHomePage(ShellContext& context, QWidget* parent = nullptr);
  ~MyHomePage() override;

  // Shows a routed screen in the page body (the previous one is deleted).
  void setChild(QWidget* child);
  QWidget* child() const { return child_; }

  TitleBar* titleBar() const { return titleBar_; }
  NavigationPane* pane() const { return pane_; }
  QWidget* commandArea() const { return commands_; }
  // The title-bar command with this label, or nullptr when not shown.
  QToolButton* command(const QString& label) const;
  QWidget* statusBarSlot() const { return statusSlot_; }
  QWidget* transmissionBarSlot() const { return transmissionSlot_; }
  Ticker* liveDataTicker() const { return ticker_.get(); }
  CloseConfirmationDialog* closeConfirmation() const { return confirmation_; }
  bool isClosing() const { return isClosing_; }
  const std::optional<QString>& lastRouteLocation() const { return lastRouteLocation_; }

  bool liveLogSaving() const { return liveLogSaving_; }
  void setLiveLogSaving(bool saving);
  bool offlineBackupLoaded() const { return offlineBackupLoaded_; }
  void setOfflineBackupLoaded(bool loaded);

  // Schedules the clean-up that belongs to leaving a location, for after the current frame.
  void scheduleRouteCleanup(const QString& location);

 signals:
  // The refresh-rate set-up has applied the stored rate.
  void refreshRateApplied(int intervalMs);
  // A route clean-up has been handled for this location.
  void routeHandled(const QString& location);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildCommands();
  void updateBody();
  void placePane();
  void applyTheme();
  void applyRefreshRate(int hz);
  void setUpRefreshRate();
  void handleRoute(const QString& location);
  void onCloseRequested();

  ShellContext& context_;
  TitleBar* titleBar_;
  QWidget* commands_;
  QHBoxLayout* commandsLayout_;
  NavigationPane* pane_;
  QWidget* paneSpace_;
  QWidget* topPaneHolder_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
  QWidget* child_ = nullptr;
  QWidget* transmissionSlot_;
  QWidget* statusSlot_;
  std::unique_ptr<Ticker> ticker_;
  std::unique_ptr<AppConfigWatch> refreshRateSubscription_;
  std::optional<QString> lastRouteLocation_;
  std::optional<QString> pendingRouteLocation_;
  bool isClosing_ = false;
  bool liveLogSaving_ = false;
  bool offlineBackupLoaded_ = false;
  QPointer<CloseConfirmationDialog> confirmation_;
};

}  // namespace oskro
