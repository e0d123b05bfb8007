#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "components/window/close_confirmation.h"
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <functional>

#include "components/controls/info_bar.h"
#include "core/base/pending_work.h"
#include "components/dialogs/content_dialog.h"
#include "shell/presentation/progress_dialog.h"
#include "model/config/configuration_state.h"
#include "features/configuration/domain/device_configuration_state.h"
#include "link/discovery/serial_device_state.h"
#include "shell/presentation/shell_context.h"

class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace oskro {

class AppConfigWatch;
class ConfigDeserialize;
class ConfigurationCubit;
class DeviceConfigurationCubit;
class DeviceLiveDataBloc;
class LiveDataAlertCubit;

class AppUpdateCheck;
class GlobalFileDrop;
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
  // The drop region over the whole window.
  GlobalFileDrop* fileDrop() const { return fileDrop_; }
  // The update check, run once after the first frame.
  AppUpdateCheck* updateCheck() const { return updateCheck_; }
  // An info bar over this window while it is shown.
  void showInfoBar(const QString& message, InfoBarSeverity severity) { _showInfoBar(message, severity); }

  // Schedules the clean-up that belongs to leaving a location, for after the current frame.
  void scheduleRouteCleanup(const QString& location);

  // What the connection and transfer reactions show and hold (for tests and diagnostics).
  ProgressDialog* progressDialog() const { return loadingDialog_; }
  QString loadingMessage() const { return loadingMessage_; }
  ProgressDialog* restartingDialog() const { return restartingDialog_; }
  ContentDialog* mismatchDialog() const { return mismatchDialog_; }
  bool comparisonPending() const { return comparisonPending_; }
  bool downloadPromptOpen() const { return downloadPromptOpen_; }
  bool awaitingRestart() const { return awaitingRestart_; }

  static constexpr std::chrono::milliseconds kComparisonLimit{10000};
  static constexpr std::chrono::milliseconds kRestartLimit{5000};

 signals:
  // The refresh-rate set-up has applied the stored rate.
  void refreshRateApplied(int intervalMs);
  // A route clean-up has been handled for this location.
  void routeHandled(const QString& location);
  // An info bar went up.
  void infoBarShown(const QString& message, oskro::InfoBarSeverity severity);
  // A connection handler has run to its end (the greeting shown) for this unit.
  void connectionHandled(const QString& serialNumber);
  // A configuration read from the unit has been handed on (parsed, compared or dropped).
  void deviceConfigurationHandled();
  // The progress dialog shows this text (opened or changed).
  void progressShown(const QString& message);
  // The comparison at connect has begun (its time limit runs).
  void comparisonStarted();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildCommands();
  void updateBody();
  void placePane();
  void applyTheme();
  void applyRefreshRate(int hz);
  void setUpRefreshRate();
  void handleRoute(const QString& location);
  void onCloseRequested();
  void installDefaultActions();

  // Connection (my_home_page_connection.cpp).
  void _handleSerialDeviceStateChange(const SerialDeviceState& state);
  QCoro::Task<> handleConnected(SerialDevicePtr device, quint64 epoch);
  QCoro::Task<> handleDisconnected(SerialDevicePtr lastDevice, quint64 generation, bool announce);
  void handleConnectionError(const QString& message);
  bool connectionCurrent(quint64 epoch) const { return epoch == connectionEpoch_; }
  void _startLiveDataForLoadedConfig(const ConfigurationState& state);
  QCoro::Task<> _toggleLiveLogFileSaving();
  // Switches the device log file and the title bar's flag together (the file-logging switch's setter).
  static QCoro::Task<> applyLiveLogSaving(QPointer<MyHomePage> self, bool saving);
  QCoro::Task<> _applyThemeFromConfigOnStartup(bool useDefaults);

  // Comparison at connect.
  QCoro::Task<> _compareLocalAndDeviceConfiguration(std::shared_ptr<ConfigDeserialize> configuration);
  QCoro::Task<> _handleComparedDeviceConfiguration(QByteArray deviceBytes);
  void _resetPendingConfigComparison();
  void _showComparisonLoading();
  void _hideComparisonLoading();
  QCoro::Task<bool> _showDeviceConfigDifferentDialog();

  // Transfer feedback (my_home_page_transfer.cpp).
  void _handleDeviceConfigurationStateChange(const DeviceConfigurationState& state);
  void _handleConfigurationStateChange(const ConfigurationState& state);
  QCoro::Task<> handleDeviceConfigurationLoaded(QByteArray data, PendingWork::Token followUp);
  // Hands a configuration read from the connected unit, with its transmission segment, to
  // the configuration holder.
  QCoro::Task<> takeUnitConfiguration(QByteArray data, std::optional<QByteArray> transmission);
  // Opens the progress dialog with the message, or changes the open one's text; gives the
  // dialog only when this call opened it.
  ProgressDialog* loadingDialog(const QString& message = QStringLiteral("Please wait..."));
  bool progressDialogsAllowed() const;
  void _dismissDialogIfNeeded();
  void _showInfoBar(const QString& message, InfoBarSeverity severity);
  void _showRestartingDialog();
  void _hideRestartingDialog();
  void showWriteConfigurationFailed(const DeviceConfigurationWriteFailed& failed);

  ConfigurationCubit* configurationCubit() const;
  ConfigurationState configurationState() const;
  DeviceConfigurationCubit* deviceConfigurationCubit() const;
  DeviceLiveDataBloc* deviceLiveDataBloc() const;
  LiveDataAlertCubit* liveDataAlertCubit() const;
  const SerialDeviceState& connectionState() const;
  SerialDevicePtr connectedDevice() const;

  ShellContext& context_;
  TitleBar* titleBar_;
  QWidget* commands_;
  QScrollArea* commandScroller_;
  bool commandsRebuildPending_ = false;
  QHBoxLayout* commandsLayout_;
  NavigationPane* pane_;
  QWidget* paneSpace_;
  QWidget* scrim_;  // under a pane opened over the page: a press on it closes the pane
  QWidget* topPaneHolder_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
  QWidget* child_ = nullptr;
  QWidget* transmissionSlot_;
  QWidget* statusSlot_;
  GlobalFileDrop* fileDrop_ = nullptr;
  AppUpdateCheck* updateCheck_ = nullptr;
  std::unique_ptr<Ticker> ticker_;
  std::unique_ptr<AppConfigWatch> refreshRateSubscription_;
  std::optional<QString> lastRouteLocation_;
  std::optional<QString> pendingRouteLocation_;
  bool isClosing_ = false;
  bool liveLogSaving_ = false;
  bool offlineBackupLoaded_ = false;
  QPointer<CloseConfirmationDialog> confirmation_;

  // Connection. Every connection state but a republished `connected` of the unit being
  // handled starts a new epoch, which ends the running connection handler; a new connection
  // (loading, or connected to another unit) also starts a new generation, which ends the
  // tail of a running disconnect handler.
  quint64 connectionEpoch_ = 0;
  quint64 connectGeneration_ = 0;
  std::optional<std::pair<QString, QString>> handledUnit_;  // serial number, port
  bool unitWasConnected_ = false;  // a unit was connected since the last farewell
  bool downloadPromptOpen_ = false;
  bool awaitingRestart_ = false;
  std::optional<QString> restartSerial_;

  // Comparison at connect.
  bool comparisonPending_ = false;
  bool comparisonLoadingShown_ = false;
  QTimer comparisonTimer_;
  std::shared_ptr<ConfigDeserialize> pendingLocalConfig_;
  std::optional<QByteArray> pendingLocalCanonical_;
  QPointer<ProgressDialog> comparisonDialog_;
  // The comparison's read is still on its way after the time limit ended the comparison: its
  // answer is compared with this configuration (and asked about), never loaded unasked.
  bool comparisonReadInFlight_ = false;
  std::shared_ptr<ConfigDeserialize> lateLocalConfig_;
  std::optional<QByteArray> lateLocalCanonical_;

  // The shell's actions this window provided (emptied when it goes).
  std::vector<std::function<void()>*> installedActions_;

  // Transfer feedback.
  QPointer<ProgressDialog> loadingDialog_;
  QString loadingMessage_ = QStringLiteral("Please wait...");
  QPointer<ProgressDialog> restartingDialog_;
  QTimer restartTimer_;
  QPointer<ContentDialog> mismatchDialog_;
};

}  // namespace oskro
