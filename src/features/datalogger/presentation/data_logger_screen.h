#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/pending_file_import.h"
#include "features/datalogger/domain/data_logger_perspective.h"
#include "model/config/configuration_state.h"

class QMimeData;
class QStackedWidget;
class QTabBar;

namespace oskro {

class ConfigurationCubit;
class DataLoggerCubit;
class DataLoggerLastState;
class DataLoggerTabBody;
class DeviceLiveDataBloc;
class ExportLogsDialogs;
class LogDropHintPanel;
class LogDropOverlay;
class LogImportOverlay;
class LogParseTask;
class SerialDeviceCubit;

// A log chosen in the open dialog: its file name (without folders) and content.
struct PickedLogFile {
  QString name;
  QByteArray bytes;
};

// Where the data logger asks for files; the desktop's dialogs by default, tests answer them.
class LogFileDialogs {
 public:
  virtual ~LogFileDialogs() = default;
  // One ".csv", ".log" or ".txt" file with its content; none when cancelled.
  virtual QCoro::Task<std::optional<PickedLogFile>> openLog(QWidget* parent) = 0;
  // The save side of "Export Logs".
  virtual ExportLogsDialogs& exportDialogs(QWidget* parent) = 0;

  static std::shared_ptr<LogFileDialogs> shared();
  static void setShared(std::shared_ptr<LogFileDialogs> dialogs);
};

// One imported log in a tab of its own: its holder (showing a file) and time window.
struct LogTabSession {
  QString title;
  std::unique_ptr<DataLoggerCubit> holder;
  std::unique_ptr<SharedViewportController> viewport;
  bool axisScalingEnabled = false;
  int resetViewCount = 0;

  LogTabSession(QString title, std::unique_ptr<DataLoggerCubit> holder, std::unique_ptr<SharedViewportController> viewport);
  ~LogTabSession();
  // Closes the holder and ends the window's notifications.
  void dispose();
};

// The page's record that outlives the page: flags, tabs and the live window.
struct DataLoggerScreenSession {
  bool liveRunning = false;
  bool loggingArmed = false;
  bool isImporting = false;
  double importProgress = 0;
  std::optional<QString> importFileName;
  std::vector<std::shared_ptr<LogTabSession>> fileTabs;
  int selectedTabIndex = 0;
  bool axisScalingEnabled = false;
  // Live plot tabs, the live window and its reset counter.
  DataLoggerSession live;
  std::unique_ptr<SharedViewportController> liveViewport;

  DataLoggerScreenSession();
  ~DataLoggerScreenSession();
};

// One parse of an imported log that the page cancels when it goes: `ended` comes when the
// parse ends or, cancelled, once the page is gone.
class LogImportParse : public QObject {
  Q_OBJECT
 public:
  LogImportParse(QByteArray bytes, QObject* page, std::function<void(double)> onProgress);
  bool cancelled() const { return cancelled_; }
  LogParseTask* task() const { return task_; }
 signals:
  void ended();

 private:
  LogParseTask* task_;
  bool cancelled_ = false;
};

// A log read from a dropped item.
struct DroppedLog {
  QString name;
  QByteArray bytes;
};
// Whether a name ends with ".csv", ".log" or ".txt" (any case).
bool isSupportedLogFilename(const QString& name);
// Whether a drag offers anything a log can be read from (a file address, text, binary data or
// content of any other type).
bool dropHasReadableLog(const QMimeData* data);
// The logs of a drop, in the drop's order: content offered as csv, plain text or binary data
// when it names a supported file, else each supported file address read from disk. Items that
// yield nothing are skipped; a file that cannot be read throws std::runtime_error.
std::vector<DroppedLog> readDroppedLogs(const QMimeData* data);

// The data logger page: the "Live" tab over the application-wide holder with its live plot
// tabs, and one tab per imported log.
class DataLoggerScreen : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    DataLoggerCubit* live = nullptr;
    DeviceLiveDataBloc* liveData = nullptr;
    SerialDeviceCubit* serial = nullptr;
    ConfigurationCubit* configuration = nullptr;
  };
  static constexpr int kRefreshRates[] = {10, 30, 50, 60};

  explicit DataLoggerScreen(Services services, QWidget* parent = nullptr);
  ~DataLoggerScreen() override;

  // The page record, kept for the whole run.
  static DataLoggerScreenSession& session();
  static void resetSessionForTests();
  // The dropped-file hand-over from the main window.
  static PendingImportNotifier& pendingImportRequest() { return pending_imports::dataLogger(); }

  // Commands (the toolbar's and the tabs' actions).
  void selectTab(int index);
  void closeFileTab(int fileIndex);
  void toggleStartStop();
  void syncDeviceLoggingUnion();
  void onRefreshRateChanged(int hz);
  int refreshRateHz() const { return refreshRateHz_; }
  QCoro::Task<> importFromFileIntoNewTab();
  QCoro::Task<> importPendingDroppedLog(std::shared_ptr<const PendingFileImport> file);
  QCoro::Task<> importDroppedLogs(std::vector<DroppedLog> logs);
  // Re-reads every state and updates what is shown.
  void refresh();

  bool isDragOver() const { return isDragOver_; }
  bool unitConnected() const;
  QTabBar* tabBar() const { return tabBar_; }
  DataLoggerTabBody* currentBody() const;
  DataLoggerTabBody* liveBody() const { return liveBody_; }
  DataLoggerCubit& liveHolder() const { return *services_.live; }
  const Services& services() const { return services_; }
  const ConfigurationState* configurationState() const;
  LogImportOverlay* importOverlay() const { return importOverlay_; }
  LogDropOverlay* dropOverlay() const { return dropOverlay_; }
  LogDropHintPanel* dropHint() const { return dropHint_; }
  DataLoggerLastState* lastState() const { return lastState_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void onLiveDataState();
  void onConfiguration();
  void onPendingImportRequest();
  void placeOverlays();
  void syncTabs();
  bool beginImport();
  void endImport();
  QCoro::Task<> importLogContentIntoNewTab(QByteArray bytes, QString name);
  QCoro::Task<> showImportFailed(QString text);
  // The end of every import: its failure shown while the page exists, then the flag cleared.
  static QCoro::Task<> finishImport(QPointer<DataLoggerScreen> self, std::optional<QString> failure);

  Services services_;
  QTabBar* tabBar_;
  QStackedWidget* stack_;
  DataLoggerTabBody* liveBody_;
  std::map<LogTabSession*, DataLoggerTabBody*> fileBodies_;
  LogDropHintPanel* dropHint_;
  LogDropOverlay* dropOverlay_;
  LogImportOverlay* importOverlay_;
  DataLoggerLastState* lastState_;
  bool isDragOver_ = false;
  int refreshRateHz_ = 30;
  bool syncingTabs_ = false;
};

}  // namespace oskro
