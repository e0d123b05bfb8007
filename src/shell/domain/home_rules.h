#pragma once

#include <QString>
#include <optional>

#include "core/storage/database_models.h"
#include "features/device_backup_restore/domain/device_backup_restore_state.h"

namespace oskro {

// The picture of a device type in the device-type picker: the zoz picture when its name and
// pattern mention "zoz", else the duv picture for I/O CAN units, gateways and "duv", else none.
std::optional<QString> deviceTypeAssetPath(const ConfigDeviceType& type);

}  // namespace oskro

namespace oskro {

// A dropped file's name is taken when, lower-cased, it ends with ".conf", ".zoz", ".gcub",
// ".candump" or ".log".
bool isSupportedGlobalDropName(const QString& name);
// The lower-cased name's last "."-separated piece (the whole lower-cased name without ".").
QString droppedFileExtension(const QString& name);
// The warning for a drop that holds no such file.
inline QString unsupportedDropMessage() {
  return QStringLiteral("Drop a .conf, .zoz, .gcub, .candump, or .log file.");
}

}  // namespace oskro

namespace oskro {

// What the dropped backup's restore dialog shows.
struct DroppedRestoreProgress {
  BackupPhase phase = BackupPhase::erasing;
  int total = 0;
  int done = 0;
  std::optional<SegmentType> current;
  SegmentSet doneSegments;
  SegmentSet failedSegments;
  std::optional<QString> message;
};

// A progress state as it is; any other state is the restore about to start: erasing, the
// number of segments to restore as total, nothing done, "Preparing restore...".
DroppedRestoreProgress droppedRestoreProgress(const DeviceBackupRestoreState& state, const SegmentSet& segments);
// "Reading segments", "Erasing segments", "Writing segments".
QString droppedRestorePhaseTitle(BackupPhase phase);
// A row's status: error when failed, done when done, running when current, else pending.
SegmentStatus droppedRestoreRowStatus(const DroppedRestoreProgress& progress, SegmentType segment);

}  // namespace oskro
