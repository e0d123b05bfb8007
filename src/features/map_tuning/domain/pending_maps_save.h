#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "features/map_tuning/domain/map_tuning_pending_changes.h"
#include "model/device_type.h"

namespace oskro {

class ConfigDeserialize;
class DeviceConfigurationCubit;
class MapDataTableModel;

// What the save and the discard of pending maps need of the screen that runs them.
class PendingMapsScreen {
 public:
  virtual ~PendingMapsScreen() = default;
  // False once the screen is gone: later steps are skipped.
  virtual bool isShown() const = 0;
  // A transient notice with a close button.
  virtual void showNotice(NotificationType type, const QString& title, const QString& text) = 0;
  virtual void rebuild() = 0;
  // The controller-assignment check with its confirming button text; true: go on.
  virtual QCoro::Task<bool> confirmControllerAssignments(std::shared_ptr<ConfigDeserialize> config,
                                                         QString confirmText) = 0;
  // The read-problems question every configuration write asks; true: go on.
  virtual QCoro::Task<bool> confirmWriteDespiteReadProblems(std::shared_ptr<ConfigDeserialize> config) = 0;
};

// What they need of the unit and the loaded configuration.
class PendingMapsUnit {
 public:
  virtual ~PendingMapsUnit() = default;
  virtual bool isConnected() const = 0;
  virtual std::shared_ptr<ConfigDeserialize> loadedConfiguration() const = 0;
  // Looked up for every map, so that a change of port between maps is followed.
  virtual std::shared_ptr<IMapTunerRepository> mapTuner() const = 0;
  // True when the unit took the configuration.
  virtual QCoro::Task<bool> writeConfiguration(std::shared_ptr<ConfigDeserialize> config) = 0;
  // Started, not awaited.
  virtual void resetDevice() = 0;
};

// The unit through the application's DeviceConfigurationCubit and the map tuner repository of
// the service container; the loaded configuration comes from `loaded`.
class DeviceConfigurationUnit final : public PendingMapsUnit {
 public:
  DeviceConfigurationUnit(QPointer<DeviceConfigurationCubit> cubit,
                          std::function<std::shared_ptr<ConfigDeserialize>()> loaded);
  bool isConnected() const override;
  std::shared_ptr<ConfigDeserialize> loadedConfiguration() const override;
  std::shared_ptr<IMapTunerRepository> mapTuner() const override;
  QCoro::Task<bool> writeConfiguration(std::shared_ptr<ConfigDeserialize> config) override;
  void resetDevice() override;

 private:
  QPointer<DeviceConfigurationCubit> cubit_;
  std::function<std::shared_ptr<ConfigDeserialize>()> loaded_;
};

// The maps of a loaded configuration, as the save and the discard look them up.
std::vector<MapDataTableModel*> mapsOf(const ConfigDeserialize& config);

// "Save Pending": sends every pending map whole to the unit, then checks the controller
// assignments, writes the configuration and restarts the unit, with the notices of each
// outcome. A refused map is put back to its snapshot and that state is sent again, so that the
// unit and the configuration agree. A map that the unit knows under no id of its own (its
// controller was added since the last read or write) is not sent: the configuration write
// stores it. A link failure ends the save with a warning naming the map; every entry stays.
QCoro::Task<> savePendingMaps(QPointer<MapTuningPendingChangesController> controller,
                              std::vector<MapDataTableModel*> maps, std::shared_ptr<PendingMapsScreen> screen,
                              std::shared_ptr<PendingMapsUnit> unit);

// "Discard Pending": puts every pending map that is still among `maps` back to its snapshot and
// empties the list. Nothing goes to the unit.
void discardPendingMaps(MapTuningPendingChangesController& controller, const std::vector<MapDataTableModel*>& maps,
                        PendingMapsScreen& screen);

}  // namespace oskro
