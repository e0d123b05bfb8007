#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "docking/model/dock_layout.h"
#include "docking/model/dock_panel_registry.h"
#include "docking/model/dock_persistence.h"

namespace oskro {

class MapDataTableModel;

// The view state of the map tuning workspace. Equality and the hash read revision, filterText,
// expandedKeys (as a set) and fitHeatmapToTab: layout and registry are objects shared with the
// docking area, changed in place, and a change of them shows as a new revision.
struct MapTuningState {
  std::shared_ptr<DockLayout> layout;
  std::shared_ptr<DockPanelRegistry> registry;
  QString filterText;
  QStringList expandedKeys;  // a set, in insertion order
  bool fitHeatmapToTab = true;
  qint64 revision = 0;

  // A new empty registry, an empty layout over it, no filter, no expanded keys, fitted, 0.
  static MapTuningState initial();

  struct Changes {
    std::optional<std::shared_ptr<DockLayout>> layout;
    std::optional<std::shared_ptr<DockPanelRegistry>> registry;
    std::optional<QString> filterText;
    std::optional<QStringList> expandedKeys;
    std::optional<bool> fitHeatmapToTab;
  };
  MapTuningState copyWith(qint64 newRevision, Changes changes = {}) const;

  bool operator==(const MapTuningState& other) const;
  QString toString() const;
};

size_t qHash(const MapTuningState& state, size_t seed = 0);

// What the panels show: the screens of map tuning build them, this holder only registers them.
class MapTuningPanelBuilders {
 public:
  virtual ~MapTuningPanelBuilders() = default;
  // The live panel of a map, found by its text id in the loaded configuration when built.
  virtual DockPanelBuilder livePanel(const QString& mapId) = 0;
  // The tuner page of this map object.
  virtual DockPanelBuilder tunerPage(MapDataTableModel* map) = 0;
};

// The state holder of the map tuning workspace: which map panels exist and where they sit, the
// map filter, the expanded tree groups and the fit switch, and their last-state text. One for
// the whole application; stateChanged publishes every new state.
class MapTuningCubit : public QObject {
  Q_OBJECT

 public:
  explicit MapTuningCubit(std::shared_ptr<MapTuningPanelBuilders> builders = nullptr, QObject* parent = nullptr);

  const MapTuningState& state() const { return state_; }
  void setPanelBuilders(std::shared_ptr<MapTuningPanelBuilders> builders) { builders_ = std::move(builders); }
  bool lastStateRestored() const { return lastStateRestored_; }
  void markLastStateRestored() { lastStateRestored_ = true; }

  // The ids in the containers of the tree, depth first (auto-hidden panels are not open).
  QStringList collectOpenPanelIds() const;

  void toggleMapTab(MapDataTableModel& map, const QString& treeKey);
  void openMapAsTab(MapDataTableModel& map, const QString& treeKey);
  void ensurePanelRegistered(MapDataTableModel& map, const QString& treeKey);
  // Brings the open panels in line with a freshly loaded configuration: panels of maps it lacks
  // close (custom screens too), the others show its map object.
  void syncOpenTabsWithLatestMaps(const std::vector<MapDataTableModel*>& maps, const QSet<QString>& pendingMapIds);
  // Docks a screen as a centre tab under its class name ("DataLoggerScreen" titled
  // "DataLogger"). A screen already docked is activated where it is.
  void openCustomScreen(const QString& className, DockPanelBuilder builder);

  void setFilterText(const QString& text);
  void clearFilter() { setFilterText(QString()); }
  void toggleExpanded(const QString& key);
  void setFitHeatmapToTab(bool value);
  void resetLayout();

  // {"version":1,"layout":{...},"filterText":"...","expandedKeys":[...],"fitHeatmapToTab":true},
  // compact.
  QString exportLastState() const;
  // Reads a last state; text that is no JSON object is read as a perspective. Errors of the
  // layout reader propagate and leave the state as it was.
  void importLastState(const QString& text, const std::vector<MapDataTableModel*>& maps,
                       const QSet<QString>& pendingMapIds);
  void importPerspective(const QString& text, const std::vector<MapDataTableModel*>& maps,
                         const QSet<QString>& pendingMapIds);

 signals:
  void stateChanged(const oskro::MapTuningState& state);

 private:
  void publish(MapTuningState::Changes changes = {});
  void removePanelCompletely(const QString& id);
  DockPanelResolver resolverFor(const std::vector<MapDataTableModel*>& maps) const;
  DockPanelBuilder livePanel(const QString& mapId) const;

  std::shared_ptr<MapTuningPanelBuilders> builders_;
  MapTuningState state_ = MapTuningState::initial();
  bool lastStateRestored_ = false;
};

}  // namespace oskro
