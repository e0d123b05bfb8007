/*
 * Runs the save and the discard of pending maps against abstract screen and unit interfaces. The
 * save looks up each pending map by id and sends it whole to the unit. A refused map is put back
 * to its snapshot and sent again. Afterwards the saved entries are cleared, the screen is rebuilt
 * and failures are reported. Only when every map succeeded does the save ask two confirmations,
 * write the configuration and start a reset. DeviceConfigurationUnit maps the unit interface onto
 * the cubit, the service locator and a configuration loader. A scoped SavingFlag holds the
 * controller's saving state for the length of the send loop.
 */
#include "features/map_tuning/domain/pending_maps_save.h"

#include <QHash>
#include <QStringList>
#include <exception>

#include "core/di/locator.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/map_data_table_model.h"
#include "model/controllers/map_list_model.h"

namespace oskro {

namespace {

// Null entries are skipped.
QHash<QString, MapDataTableModel*> mapsById(const std::vector<MapDataTableModel*>& maps) {
  QHash<QString, MapDataTableModel*> table;
  for (MapDataTableModel* map : maps)
    if (map) table.insert(map->meta().mapId, map);  // a later map with the same id wins
  return table;
}

// Clears the saving flag however the save ends.
struct SavingFlag {
  QPointer<MapTuningPendingChangesController> controller;
  explicit SavingFlag(QPointer<MapTuningPendingChangesController> c) : controller(std::move(c)) {
    // The controller must be alive here. savePendingMaps checks it before constructing this, with
    // no suspension in between.
    controller->setSaving(true);
  }
  ~SavingFlag() {
    // The destructor also runs on the early co_return after a link failure, so the flag never
    // stays set.
    if (controller) controller->setSaving(false);
  }
};

QString failureText(std::exception_ptr error) {
  try {
    // The exception is rethrown only to read its message. Anything not derived from std::exception
    // gets a fixed text.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown failure");
  }
}

}  // namespace

DeviceConfigurationUnit::DeviceConfigurationUnit(QPointer<DeviceConfigurationCubit> cubit,
                                                 std::function<std::shared_ptr<ConfigDeserialize>()> loaded)
    : cubit_(std::move(cubit)), loaded_(std::move(loaded)) {}

// A destroyed cubit reads as disconnected.
bool DeviceConfigurationUnit::isConnected() const { return cubit_ && cubit_->isConnected(); }

std::shared_ptr<ConfigDeserialize> DeviceConfigurationUnit::loadedConfiguration() const {
  // Without a loader there is no configuration, which savePendingMaps reports as nothing loaded.
  return loaded_ ? loaded_() : nullptr;
}

std::shared_ptr<IMapTunerRepository> DeviceConfigurationUnit::mapTuner() const {
  return locator().get<IMapTunerRepository>();
}

QCoro::Task<bool> DeviceConfigurationUnit::writeConfiguration(std::shared_ptr<ConfigDeserialize> config) {
  // A destroyed cubit counts as a failed write.
  if (!cubit_) co_return false;
  co_return co_await cubit_->writeConfiguration(std::move(config));
}

void DeviceConfigurationUnit::resetDevice() {
  if (!cubit_) return;
  // The cubit is passed as a parameter, so the detached coroutine's frame holds its own pointer
  // after this method returns. The pointer is checked there because the reset is not awaited.
  [](QPointer<DeviceConfigurationCubit> cubit) -> QCoro::Task<> {
    if (cubit) co_await cubit->resetDevice();
  }(cubit_);
}

std::vector<MapDataTableModel*> mapsOf(const ConfigDeserialize& config) {
  std::vector<MapDataTableModel*> maps;
  // The controllers' own list: the one a configuration write stores.
  for (IMapDataTableModel* map : config.controllerFactory().mapListModel().mapList())
    if (auto* table = dynamic_cast<MapDataTableModel*>(map)) maps.push_back(table);
  return maps;
}

QCoro::Task<> savePendingMaps(QPointer<MapTuningPendingChangesController> controller,
                              std::vector<MapDataTableModel*> maps, std::shared_ptr<PendingMapsScreen> screen,
                              std::shared_ptr<PendingMapsUnit> unit) {
  // A second call while a save is suspended in its awaits returns here, so two saves never
  // interleave.
  if (!controller || controller->isSaving() || !controller->hasPendingChanges()) co_return;
  if (!unit->isConnected()) {
    screen->showNotice(NotificationType::warning, QStringLiteral("Device not connected"),
                       QStringLiteral("Connect the device before saving pending map changes."));
    co_return;
  }
  // The loop works on a copy, so changes to the controller's list during the awaits do not disturb
  // it.
  const std::vector<PendingMapChange> pending = controller->pendingChanges();
  const QHash<QString, MapDataTableModel*> byId = mapsById(maps);
  QStringList savedIds;
  QStringList failedNames;
  QStringList unsyncedNames;  // refused, and their restored state refused too
  {
    SavingFlag saving(controller);
    for (const PendingMapChange& change : pending) {
      MapDataTableModel* map = byId.value(change.mapId, nullptr);
      if (!map) {
        // An unmatched map is reported as failed but not restored, and its entry stays pending.
        failedNames << change.mapName;
        continue;
      }
      if (!map->hasUnitMapId()) {
        // Under a locally numbered id the unit would change another map; the configuration
        // write stores this one.
        savedIds << change.mapId;
        continue;
      }
      std::exception_ptr failure;
      try {
        const bool sent = co_await updateDeviceMap(*map, *unit->mapTuner());
        if (sent) {
          savedIds << change.mapId;
          continue;
        }
        // Refused part way: the unit keeps what it accepted. Put the map back and send that
        // state, so that unit and configuration agree again.
        change.snapshot.restore(*map);
        failedNames << change.mapName;
        // If this resend throws, the catch below ends the save as a link failure.
        const bool restored = co_await updateDeviceMap(*map, *unit->mapTuner());
        if (!restored) unsyncedNames << change.mapName;
      } catch (...) {
        failure = std::current_exception();
      }
      // Entries already sent also stay pending, because the save returns before clearMaps is
      // reached.
      if (failure) {
        // The save ends here and every entry stays pending.
        if (screen->isShown())
          screen->showNotice(NotificationType::warning, QStringLiteral("Couldn't update all maps"),
                             QStringLiteral("Failed to save ") + change.mapName + QStringLiteral(": ") +
                                 failureText(failure) + QStringLiteral(". Pending changes were kept."));
        co_return;
      }
    }
  }
  // Once the screen is gone, even successfully sent entries stay pending.
  if (!screen->isShown()) co_return;
  // Failed maps keep their entries. They were restored to their snapshots, or were never found.
  if (controller) controller->clearMaps(savedIds);
  screen->rebuild();
  // Any failure skips the configuration write and the reset.
  if (!failedNames.isEmpty()) {
    QString text = QStringLiteral("Failed to save: ") + failedNames.join(QStringLiteral(", ")) +
                   QStringLiteral(". Those maps were reverted to the last synced state.");
    if (!unsyncedNames.isEmpty())
      text += QStringLiteral(" Sending the reverted state failed too for: ") + unsyncedNames.join(QStringLiteral(", ")) +
              QStringLiteral("; the device may hold part of the changes until the next configuration write.");
    screen->showNotice(NotificationType::warning, QStringLiteral("Couldn't update all maps"), text);
    co_return;
  }
  const std::shared_ptr<ConfigDeserialize> config = unit->loadedConfiguration();
  // The sent maps are already cleared at this point, even though nothing is written.
  if (!config) {
    screen->showNotice(NotificationType::warning, QStringLiteral("Configuration not written"),
                       QStringLiteral("Sent ") + QString::number(savedIds.size()) +
                           QStringLiteral(" map change(s), but no configuration is loaded, so nothing was "
                                          "written to the device and it was not restarted."));
    co_return;
  }
  const bool assignmentsAccepted =
      co_await screen->confirmControllerAssignments(config, QStringLiteral("Write Anyway"));
  // Each await may outlast the screen, so it is checked again after every step.
  if (!assignmentsAccepted || !screen->isShown()) co_return;
  const bool problemsAccepted = co_await screen->confirmWriteDespiteReadProblems(config);
  if (!problemsAccepted || !screen->isShown()) co_return;
  const bool written = co_await unit->writeConfiguration(config);
  // A failed write reports itself; the unit is not restarted without its configuration.
  if (!written || !screen->isShown()) co_return;
  // The reset is only started, and the success notice follows at once.
  unit->resetDevice();
  screen->showNotice(NotificationType::success, QStringLiteral("Pending changes saved"),
                     QStringLiteral("Saved ") + QString::number(savedIds.size()) +
                         QStringLiteral(" map change(s), wrote configuration, and restarted the device."));
}

void discardPendingMaps(MapTuningPendingChangesController& controller, const std::vector<MapDataTableModel*>& maps,
                        PendingMapsScreen& screen) {
  // Pending maps missing from `maps` are dropped without a restore. clearAll signals only if
  // entries existed, and the screen is rebuilt in every case.
  const QHash<QString, MapDataTableModel*> byId = mapsById(maps);
  for (const PendingMapChange& change : controller.pendingChanges())
    if (MapDataTableModel* map = byId.value(change.mapId, nullptr)) change.snapshot.restore(*map);
  controller.clearAll();
  screen.rebuild();
}

}  // namespace oskro
