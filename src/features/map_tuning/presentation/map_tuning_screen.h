#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace oskro {

class ConfigDeserialize;
class ConfigurationCubit;
class DeviceConfigurationCubit;
class DockHostView;
class MapDataTableModel;
class MapTuningCubit;
class MapTuningPendingChangesController;
class Router;
class SerialDeviceCubit;
struct MapTuningState;

// The screens "Add Screen" docks into the workspace; a missing one docks nothing.
struct MapTuningCustomScreens {
  std::function<QWidget*(QWidget*)> controller;
  std::function<QWidget*(QWidget*)> ioSettings;
  std::function<QWidget*(QWidget*)> dataLogger;
};

// The map tuning workspace: a command bar over a docking area in which every open map is a panel
// with its tuner page. It follows the loaded configuration, saves and discards the pending map
// changes, loads and saves "mapTune" perspectives, and restores and keeps storing the workspace's
// last state.
class MapTuningScreen : public QWidget {
  Q_OBJECT
 public:
  struct Holders {
    MapTuningCubit* mapTuning = nullptr;
    ConfigurationCubit* configuration = nullptr;
    DeviceConfigurationCubit* deviceConfiguration = nullptr;
    SerialDeviceCubit* serialDevice = nullptr;
    // Where a finding of the controller assignment check leads; none leaves it at closing.
    Router* router = nullptr;
    MapTuningCustomScreens customScreens;
  };
  explicit MapTuningScreen(Holders holders, QWidget* parent = nullptr);
  ~MapTuningScreen() override;

  MapTuningPendingChangesController* pendingChanges() const { return pending_; }
  DockHostView* dockHost() const { return host_; }
  QLineEdit* filterBox() const { return filter_; }
  bool perspectiveLoading() const { return loadingOverlay_ != nullptr; }
  // The maps of the loaded configuration (none while nothing is loaded).
  std::vector<MapDataTableModel*> loadedMaps() const;
  std::shared_ptr<ConfigDeserialize> loadedConfiguration() const;

  // Opens the map tree flyout below the tree button.
  void openMapTree();
  void openAddScreenDialog();
  void savePending();
  void discardPending();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void onState(const MapTuningState& state);
  void onConfiguration();
  void rebuildCommandBar();
  void rebuildContent();
  void syncWithMaps(const std::vector<MapDataTableModel*>& maps);
  void syncLoadedMapsAndRestoreIfNeeded();
  QCoro::Task<> restoreLastStateIfNeeded(std::vector<MapDataTableModel*> maps);
  void importWithLoading(const QString& text, const std::vector<MapDataTableModel*>& maps, bool lastState);
  void scheduleLastStateSave();
  void startLastStatePolling();
  void saveLastStateIfChanged(bool force);
  void showPerspectiveMenu(QToolButton* anchor);
  void loadPerspective();
  void savePerspective();
  QWidget* buildMapPanel(const QString& mapId, QWidget* parent);
  void showLoadingOverlay(bool shown);

  Holders holders_;
  MapTuningPendingChangesController* pending_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  QWidget* commandBar_ = nullptr;
  QWidget* content_ = nullptr;
  DockHostView* host_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QWidget* loadingOverlay_ = nullptr;
  qint64 shownRevision_ = -1;
  bool restoreAttempted_ = false;
  bool pollingStarted_ = false;
  bool lastStateReady_ = false;
  QTimer* debounce_ = nullptr;
  QTimer* check_ = nullptr;
  std::optional<QString> lastSaved_;
  std::optional<QString> mapsSignature_;
  QString lastFilterText_;
};

}  // namespace oskro
