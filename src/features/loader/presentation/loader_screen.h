#pragma once

#include <QPointer>
#include <QTextBrowser>
#include <QWidget>
#include <memory>
#include <optional>

#include "features/loader/domain/loader_state.h"
#include "link/discovery/serial_device_state.h"

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QVariantAnimation;

namespace oskro {

class CircularGradientProgress;
class ContentDialog;
class LoaderBloc;
class MultiSelectFlyout;
class SerialDeviceCubit;
class Ticker;


// Renders outside HTML with nothing outside reached: no resource is loaded (remote or local
// images stay blank), links are not followed and scripts are dropped.
class SafeHtmlBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  explicit SafeHtmlBrowser(QWidget* parent = nullptr);
  // The HTML without its script elements.
  static QString withoutScripts(const QString& html);
  void setSafeHtml(const QString& html);
  int resourceRequests() const { return resourceRequests_; }

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  int resourceRequests_ = 0;
};

// The log list: lines oldest first, each wrapped. It follows its end while the user has not
// scrolled away from it (less than 24 pixels from the end counts as at the end).
class ScrollableLog : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFollowDistance = 24;
  static constexpr int kScrollMs = 180;

  explicit ScrollableLog(QWidget* parent = nullptr);
  void setLines(const LogLines& lines);
  QListWidget* list() const { return list_; }
  bool followsEnd() const { return followEnd_; }

 private:
  void jumpToEnd();

  QListWidget* list_;
  bool followEnd_ = true;
  bool scrolling_ = false;  // our own animation moves the list
  QVariantAnimation* animation_;
};

// The grey layer over the page while the unit is switched or the upload runs, with the
// progress and "Cancel Flashing".
class ProgressOverlay : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressOverlay(QWidget* parent = nullptr);
  // Shows the overlay for the loaded state (hidden unless switching, waiting or uploading).
  void showFor(const LoaderLoaded& state);
  QString sentText() const;
  CircularGradientProgress* gauge() const { return gauge_; }
  QPushButton* cancelButton() const { return cancel_; }

 signals:
  void cancelRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* panel_;
  QStackedWidget* content_;
  CircularGradientProgress* gauge_;
  QLabel* sent_;
  QLabel* waiting_;
  QPushButton* cancel_;
};

// The page at "/firmware-loader": the unit's identity, the server's versions, the update with
// its agreement and progress, pinging, and the log. It owns its LoaderBloc (one per visit).
class LoaderScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPingIntervalMs = 1000;

  explicit LoaderScreen(SerialDeviceCubit* serialDevice, QWidget* parent = nullptr);
  ~LoaderScreen() override;

  LoaderBloc& bloc() const { return *bloc_; }
  bool isPinging() const { return pinging_; }
  ContentDialog* eulaDialog() const { return eulaDialog_; }
  ContentDialog* errorDialog() const { return errorDialog_; }
  ContentDialog* cancelDialog() const { return cancelDialog_; }
  ProgressOverlay* overlay() const { return overlay_; }
  ScrollableLog* log() const { return log_; }
  MultiSelectFlyout* versions() const { return versions_; }
  QLabel* summary() const { return summary_; }

  // The summary bar's HTML (the unit's name escaped).
  static QString summaryHtml(const QString& deviceName, DeviceMode mode, const QString& firmware);

 private:
  void onState(const LoaderState& state);
  void onConnection(const SerialDeviceState& state);
  void showLoaded(const LoaderLoaded& state);
  void showEula(const QString& html);
  void showError(const QString& message);
  void closeOwnDialogs();
  void askCancel();
  void startPing();
  void stopPing();
  void tick(std::chrono::microseconds elapsed);

  QPointer<SerialDeviceCubit> serialDevice_;
  std::unique_ptr<LoaderBloc> bloc_;
  std::unique_ptr<Ticker> ticker_;
  bool pinging_ = false;
  bool eulaShown_ = false;
  std::optional<QString> shownError_;  // the errorMessage last shown, so a state's copy does not show it again
  QStringList shownVersions_;
  bool versionsBuilt_ = false;

  QStackedWidget* body_;
  QWidget* components_;
  QLabel* summary_;
  QWidget* versionsSlot_;
  MultiSelectFlyout* versions_ = nullptr;
  QPushButton* upload_;
  QPushButton* ping_;
  QPushButton* clear_;
  ScrollableLog* log_;
  ProgressOverlay* overlay_;
  QPointer<ContentDialog> eulaDialog_;
  QPointer<ContentDialog> errorDialog_;
  QPointer<ContentDialog> cancelDialog_;
};

}  // namespace oskro
