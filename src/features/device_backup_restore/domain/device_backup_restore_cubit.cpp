/*
 * Runs device backups and restores as coroutines and publishes their progress as states.
 * backupDevice reads each chosen segment once and returns the bytes read. restoreDevice validates
 * the map with backup_file's checks, takes the unit operation gate, erases each chosen segment,
 * writes them back only if every erase succeeded, and then resets the device. Both publish through
 * emitState, which drops states equal to the last one and everything after close(). Each coroutine
 * publishes through a QPointer, so it runs to its end even if the cubit is destroyed meanwhile;
 * only its publishing stops.
 */
#include "features/device_backup_restore/domain/device_backup_restore_cubit.h"

#include <QPointer>
#include <algorithm>
#include <exception>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "features/device_backup_restore/data/backup_file.h"
#include "link/unit_operation_gate.h"

namespace oskro {

namespace {

// Keeps a segment list free of duplicates while keeping first-seen order.
void addOnce(SegmentSet& set, SegmentType segment) {
  if (std::find(set.begin(), set.end(), segment) == set.end()) set.push_back(segment);
}

// Gives a std::exception's what(), else "Unknown error", also for a null pointer.
QString failureText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("Unknown error");
}

}  // namespace

const QString DeviceBackupRestoreCubit::kNoBackupFiles =
    QStringLiteral("No backup files found in the device backup folder.");
const QString DeviceBackupRestoreCubit::kNothingToRestore =
    QStringLiteral("The backup holds nothing to restore for the selected segments; the device was not changed.");

DeviceBackupRestoreCubit::DeviceBackupRestoreCubit(QObject* parent) : QObject(parent) {}

DeviceBackupRestoreCubit::~DeviceBackupRestoreCubit() = default;

// Looked up on each call, so each step uses the repository the locator holds at that moment.
std::shared_ptr<DeviceRepository> DeviceBackupRestoreCubit::repository() { return locator().get<DeviceRepository>(); }

QString DeviceBackupRestoreCubit::failedSegmentsText(bool isRestore, std::size_t count) {
  return (isRestore ? QStringLiteral("Restore finished with ") : QStringLiteral("Backup finished with ")) +
         QString::number(count) + QStringLiteral(" failed segment(s).");
}

// A state equal to the last one is not emitted again.
void DeviceBackupRestoreCubit::emitState(DeviceBackupRestoreState state) {
  if (closed_ || state == state_) return;
  state_ = std::move(state);
  emit stateChanged(state_);
}

// Always shows the no-backup-files message, whatever the cause.
void DeviceBackupRestoreCubit::showError() {
  emitState(DeviceBackupRestoreShowNotification{NotificationType::error, kNoBackupFiles});
}

// Running coroutines go on after this; only their states stop being published.
void DeviceBackupRestoreCubit::close() { closed_ = true; }

QCoro::Task<SegmentMap> DeviceBackupRestoreCubit::backupDevice(SegmentSet segments) {
  // Only `self` is used after a wait: the holder may be gone by then.
  QPointer<DeviceBackupRestoreCubit> self(this);
  auto publish = [self](DeviceBackupRestoreState state) {
    if (self) self->emitState(std::move(state));
  };
  SegmentSet order;
  // An empty request means all segments; duplicates are dropped, so {config, config} gives one
  // read and a total of 1.
  for (SegmentType s : segments.empty() ? allSegmentTypes() : segments) addOnce(order, s);
  const int total = static_cast<int>(order.size());
  DeviceBackupRestoreProgress progress{false, BackupPhase::reading, total, 0, std::nullopt, {}, {}, {}};
  SegmentMap result;

  progress.message = QStringLiteral("Reading...");
  publish(progress);
  co_await timing::sleep(kBackupStartPause);
  for (int i = 0; i < total; ++i) {
    const SegmentType segment = order[static_cast<std::size_t>(i)];
    progress.done = i;
    progress.current = segment;
    progress.message = QStringLiteral("Reading ") + segmentName(segment) + QStringLiteral("...");
    publish(progress);
    co_await timing::sleep(kStepPause);
    try {
      // A refused read raises too: its bytes are not the segment, and saving them would put
      // an empty or wrong segment in the file that a restore later writes back.
      QByteArray bytes = co_await repository()->readConfiguration(segment);
      // Only successful reads enter the result, so a failed segment is missing from the returned
      // map rather than empty.
      result.insertOrAssign(segment, std::move(bytes));
      addOnce(progress.doneSegments, segment);
    } catch (...) {
      addOnce(progress.failedSegments, segment);
    }
    progress.done = i + 1;
    progress.current.reset();
    progress.message = QStringLiteral("Read ") + QString::number(i + 1) + QLatin1Char('/') + QString::number(total);
    publish(progress);
    co_await timing::sleep(kStepPause);
  }
  // A partial backup still ends in Success with the segments that were read, published after the
  // warning.
  if (!progress.failedSegments.empty()) {
    publish(DeviceBackupRestoreShowNotification{NotificationType::warning,
                                                failedSegmentsText(false, progress.failedSegments.size())});
  }
  publish(DeviceBackupRestoreSuccess{false, result});
  co_return result;
}

QCoro::Task<RestoreOutcome> DeviceBackupRestoreCubit::restoreDevice(SegmentMap segments,
                                                                    std::optional<SegmentSet> onlySegments) {
  QPointer<DeviceBackupRestoreCubit> self(this);
  auto publish = [self](DeviceBackupRestoreState state) {
    if (self) self->emitState(std::move(state));
  };
  RestoreOutcome outcome;
  SegmentSet entries;
  // Empty segments are recorded as skipped; the check below skips them as well.
  for (SegmentType s : segmentsToRestore(segments, onlySegments)) {
    if (segments.find(s)->isEmpty())
      outcome.skipped.push_back(s);  // an empty segment would only wipe the unit's data
    else
      entries.push_back(s);
  }
  try {
    // Validation comes before the gate is taken, so a damaged backup is refused without touching
    // the unit.
    checkSegmentsForRestore(segments, onlySegments);
  } catch (const BackupFileError& e) {
    outcome.refused = e.text();
    publish(DeviceBackupRestoreShowNotification{NotificationType::error, e.text()});
    co_return outcome;
  }
  // Reached when every selected segment is empty; outcome.skipped then lists them.
  if (entries.empty()) {
    outcome.refused = kNothingToRestore;
    publish(DeviceBackupRestoreShowNotification{NotificationType::warning, kNothingToRestore});
    co_return outcome;
  }
  // The lease is a local held for the rest of the coroutine, covering erase, write and reset.
  auto lease = UnitOperationGate::tryAcquire(QStringLiteral("the backup restore"));
  if (!lease) {
    outcome.refused = UnitBusyError::textFor(UnitOperationGate::running().value_or(QString()));
    publish(DeviceBackupRestoreShowNotification{NotificationType::error, *outcome.refused});
    co_return outcome;
  }

  const int total = static_cast<int>(entries.size());
  DeviceBackupRestoreProgress progress{true, BackupPhase::erasing, total, 0, std::nullopt, {}, {}, {}};
  SegmentSet erased;
  progress.message = QStringLiteral("Erasing...");
  publish(progress);
  for (int i = 0; i < total; ++i) {
    const SegmentType segment = entries[static_cast<std::size_t>(i)];
    progress.done = i;
    progress.current = segment;
    progress.message = QStringLiteral("Erasing ") + segmentName(segment) + QStringLiteral("...");
    publish(progress);
    co_await timing::sleep(kStepPause);
    bool ok = false;
    try {
      const ResponseStatus status = co_await repository()->eraseConfiguration(segment);
      ok = status.isSuccess();
    } catch (...) {
    }
    if (ok)
      erased.push_back(segment);
    else
      addOnce(progress.failedSegments, segment);
    progress.done = i + 1;
    progress.current.reset();
    progress.message = QStringLiteral("Erased ") + QString::number(i + 1) + QLatin1Char('/') + QString::number(total);
    publish(progress);
    co_await timing::sleep(kStepPause);
  }
  progress.phase = BackupPhase::writing;
  progress.done = 0;
  progress.message = QStringLiteral("Writing...");
  publish(progress);
  // Any failed erase ends the restore before writing: leftErased lists the segments that were
  // erased and not rewritten, and no reset is sent.
  if (!progress.failedSegments.empty()) {
    outcome.failed = progress.failedSegments;
    outcome.leftErased = erased;
    outcome.warning = failedSegmentsText(true, outcome.failed.size());
    publish(DeviceBackupRestoreShowNotification{NotificationType::warning, *outcome.warning});
    co_return outcome;
  }
  for (int j = 0; j < total; ++j) {
    const SegmentType segment = entries[static_cast<std::size_t>(j)];
    progress.done = j;
    progress.current = segment;
    progress.message = QStringLiteral("Writing ") + segmentName(segment) + QStringLiteral("...");
    publish(progress);
    co_await timing::sleep(kStepPause);
    bool ok = false;
    try {
      // The stored bytes are written as they are, header and any trailer included.
      const ResponseStatus status = co_await repository()->writeConfiguration(*segments.find(segment), segment);
      ok = status.isSuccess();
    } catch (...) {
    }
    if (ok) {
      addOnce(progress.doneSegments, segment);
      outcome.restored.push_back(segment);
    } else {
      addOnce(progress.failedSegments, segment);
      // A failed write leaves its segment erased on the unit.
      outcome.leftErased.push_back(segment);
    }
    progress.done = j + 1;
    progress.current.reset();
    progress.message = QStringLiteral("Wrote ") + QString::number(j + 1) + QLatin1Char('/') + QString::number(total);
    publish(progress);
  }
  outcome.failed = progress.failedSegments;
  // The reset is attempted even when some writes failed.
  std::optional<QString> resetFailure;
  try {
    co_await repository()->resetDevice();
    outcome.reset = true;
  } catch (...) {
    resetFailure = failureText(std::current_exception());
    outcome.resetError = resetFailure;
  }
  if (!outcome.failed.empty()) outcome.warning = failedSegmentsText(true, outcome.failed.size());
  // A reset failure turns the whole message into an error; failed writes alone give a warning;
  // only a run with no failures publishes Success.
  if (resetFailure) {
    const QString text = QStringLiteral("The device could not be restarted after the restore: ") + *resetFailure;
    outcome.warning = outcome.warning ? *outcome.warning + QLatin1Char(' ') + text : text;
    publish(DeviceBackupRestoreShowNotification{NotificationType::error, *outcome.warning});
  } else if (outcome.warning) {
    publish(DeviceBackupRestoreShowNotification{NotificationType::warning, *outcome.warning});
  } else {
    publish(DeviceBackupRestoreSuccess{true, std::nullopt});
  }
  co_return outcome;
}

}  // namespace oskro
