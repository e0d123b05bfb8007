#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "link/device_repository.h"
#include "model/device_type.h"

namespace oskro {

// The phase of a progress state: reading (backup), erasing and writing (restore).
enum class BackupPhase { reading, erasing, writing };
// The display state of one segment row; derived from a progress state, never stored.
enum class SegmentStatus { pending, running, done, error };

QString toString(BackupPhase phase);
QString toString(SegmentStatus status);

// Segments in the order they were added, each at most once. Compared by content.
using SegmentSet = std::vector<SegmentType>;
bool sameSegments(const SegmentSet& a, const SegmentSet& b);
bool sameSegmentMaps(const SegmentMap& a, const SegmentMap& b);

struct DeviceBackupRestoreInitial {
  bool operator==(const DeviceBackupRestoreInitial&) const = default;
  QString toString() const { return QStringLiteral("DeviceBackupRestoreState.initial()"); }
};

struct DeviceBackupRestoreProgress {
  bool isRestore = false;
  BackupPhase phase = BackupPhase::reading;
  int total = 0;
  int done = 0;                       // handled so far in this phase, failed ones included
  std::optional<SegmentType> current;  // the segment whose request is about to run or runs
  SegmentSet doneSegments;             // finished without failure
  SegmentSet failedSegments;
  std::optional<QString> message;
  bool operator==(const DeviceBackupRestoreProgress& o) const;
  QString toString() const;
};

struct DeviceBackupRestoreSuccess {
  bool isRestore = false;
  std::optional<SegmentMap> segments;  // a backup's segments in reading order
  bool operator==(const DeviceBackupRestoreSuccess& o) const;
  QString toString() const;
};

struct DeviceBackupRestoreShowNotification {
  NotificationType type = NotificationType::info;
  QString message;
  bool operator==(const DeviceBackupRestoreShowNotification&) const = default;
  QString toString() const;
};

using DeviceBackupRestoreState = std::variant<DeviceBackupRestoreInitial, DeviceBackupRestoreProgress,
                                              DeviceBackupRestoreSuccess, DeviceBackupRestoreShowNotification>;

QString toString(const DeviceBackupRestoreState& state);

// Calls `progress` with the eight progress fields for a progress state, `orElse` otherwise.
template <typename Progress, typename OrElse>
auto maybeWhen(const DeviceBackupRestoreState& state, Progress&& progress, OrElse&& orElse) {
  if (const auto* p = std::get_if<DeviceBackupRestoreProgress>(&state)) {
    return progress(p->isRestore, p->phase, p->total, p->done, p->current, p->doneSegments, p->failedSegments,
                    p->message);
  }
  return orElse();
}

// Calls the callback of a success or notification state and gives its result; none for the
// other states. Callbacks returning nothing make it return nothing.
template <typename Success, typename Notification>
auto whenOrNull(const DeviceBackupRestoreState& state, Success&& success, Notification&& showNotification) {
  using R = std::invoke_result_t<Success, bool, const std::optional<SegmentMap>&>;
  if constexpr (std::is_void_v<R>) {
    if (const auto* s = std::get_if<DeviceBackupRestoreSuccess>(&state)) success(s->isRestore, s->segments);
    if (const auto* n = std::get_if<DeviceBackupRestoreShowNotification>(&state)) showNotification(n->type, n->message);
  } else {
    if (const auto* s = std::get_if<DeviceBackupRestoreSuccess>(&state))
      return std::optional<R>(success(s->isRestore, s->segments));
    if (const auto* n = std::get_if<DeviceBackupRestoreShowNotification>(&state))
      return std::optional<R>(showNotification(n->type, n->message));
    return std::optional<R>();
  }
}

bool isBusy(const DeviceBackupRestoreState& state);

}  // namespace oskro
