#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

#include "features/device_backup_restore/domain/device_backup_restore_state.h"
#include "link/device_repository.h"

namespace oskro {

// How a restore ended, for its caller. Segments are listed in the order they were handled.
struct RestoreOutcome {
  SegmentSet restored;    // erased and written back
  SegmentSet skipped;     // empty in the backup: neither erased nor written
  SegmentSet failed;      // whose erase or write failed (refused, unanswered, cut off)
  SegmentSet leftErased;  // erased on the unit and not written back
  bool reset = false;     // the reset command went out
  std::optional<QString> resetError;  // why the reset could not be sent
  // The warning shown at the end; none when everything went through.
  std::optional<QString> warning;
  // Why nothing was touched (a damaged backup, another operation running); none otherwise.
  std::optional<QString> refused;
  bool succeeded() const { return !refused && !warning; }
  bool operator==(const RestoreOutcome&) const = default;
};

// Backs up chosen storage segments of the unit into memory and restores segments of a backup
// into the unit, one segment at a time, publishing the progress as states. Every segment call
// goes to the DeviceRepository registered in the service container at that moment.
//
// A restore holds the process-wide UnitOperationGate for its whole length. Segments that are
// empty in the backup are left alone on the unit. Before the first erase every segment to
// restore is checked (BackupFileError's text is published and nothing is touched). A refused
// erase or write counts as a failure like one that raises. After `close` no state is
// published; an operation still running then finishes its steps unseen.
class DeviceBackupRestoreCubit : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kBackupStartPause{500};
  static constexpr std::chrono::milliseconds kStepPause{350};
  static const QString kNoBackupFiles;
  // A restore whose chosen segments are all empty in the backup (or none chosen).
  static const QString kNothingToRestore;

  explicit DeviceBackupRestoreCubit(QObject* parent = nullptr);
  ~DeviceBackupRestoreCubit() override;

  const DeviceBackupRestoreState& state() const { return state_; }
  bool isClosed() const { return closed_; }

  // The repository registered now (raises the container's failure when there is none).
  static std::shared_ptr<DeviceRepository> repository();

  // Reads the segments in the given order (all six in their fixed order for an empty set).
  // Always ends in success, whose map it also returns: reads that failed are left out.
  QCoro::Task<SegmentMap> backupDevice(SegmentSet segments);

  // Restores the entries of `segments` whose key is in `onlySegments` (all when none), in map
  // order: all erases first, then, when every erase went through, all writes and a reset.
  // With nothing to write the unit is left alone: no erase, no reset, and the warning
  // kNothingToRestore instead of a success.
  QCoro::Task<RestoreOutcome> restoreDevice(SegmentMap segments, std::optional<SegmentSet> onlySegments = std::nullopt);

  // The notification "No backup files found in the device backup folder.".
  void showError();
  void close();

  static QString failedSegmentsText(bool isRestore, std::size_t count);

 signals:
  void stateChanged(const oskro::DeviceBackupRestoreState& state);

 private:
  void emitState(DeviceBackupRestoreState state);

  DeviceBackupRestoreState state_ = DeviceBackupRestoreInitial{};
  bool closed_ = false;
};

}  // namespace oskro
