/*
 * Renders the backup/restore state variant and its two enums as debug text, and gives
 * content-based equality to the segment sets and segment maps the states carry. Progress and
 * success states compare those collections by membership rather than by position, so two states
 * listing the same segments in a different order are equal. The variant-wide toString dispatches
 * to each alternative's own text, and isBusy counts only a progress state as busy.
 */
#include "features/device_backup_restore/domain/device_backup_restore_state.h"

#include <QStringList>
#include <algorithm>

namespace oskro {

namespace {

// Lists segments in their stored order, for example "{a, b}" for a set holding a then b.
QString setText(const SegmentSet& set) {
  QStringList parts;
  for (SegmentType s : set) parts << oskro::toString(s);
  return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString bytesText(const QByteArray& bytes) {
  QStringList parts;
  // Each byte goes through uint8_t so values above 127 print as 128..255 rather than as negatives;
  // the bytes 0x01 and 0xFF give "[1, 255]".
  for (char c : bytes) parts << QString::number(static_cast<std::uint8_t>(c));
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString mapText(const std::optional<SegmentMap>& map) {
  // An absent map prints as "null", matching the style used for the other optional fields.
  if (!map) return QStringLiteral("null");
  QStringList parts;
  for (const auto& [segment, bytes] : *map) parts << oskro::toString(segment) + QStringLiteral(": ") + bytesText(bytes);
  return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace

QString toString(BackupPhase phase) {
  switch (phase) {
    case BackupPhase::reading: return QStringLiteral("BackupPhase.reading");
    case BackupPhase::erasing: return QStringLiteral("BackupPhase.erasing");
    case BackupPhase::writing: return QStringLiteral("BackupPhase.writing");
  }
  return {};
}

QString toString(SegmentStatus status) {
  switch (status) {
    case SegmentStatus::pending: return QStringLiteral("SegmentStatus.pending");
    case SegmentStatus::running: return QStringLiteral("SegmentStatus.running");
    case SegmentStatus::done: return QStringLiteral("SegmentStatus.done");
    case SegmentStatus::error: return QStringLiteral("SegmentStatus.error");
  }
  return {};
}

// Order is ignored: after the sizes match, every member of a only has to occur somewhere in b, so
// {a, b} equals {b, a}.
bool sameSegments(const SegmentSet& a, const SegmentSet& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(a.begin(), a.end(), [&](SegmentType s) { return std::find(b.begin(), b.end(), s) != b.end(); });
}

// Entries match by key and by equal bytes, whatever their order; a key missing from b makes find
// return null and the maps unequal.
bool sameSegmentMaps(const SegmentMap& a, const SegmentMap& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [segment, bytes] : a) {
    const QByteArray* other = b.find(segment);
    if (!other || *other != bytes) return false;
  }
  return true;
}

// Both segment sets are compared with sameSegments, so the order in which segments finished or
// failed does not affect equality.
bool DeviceBackupRestoreProgress::operator==(const DeviceBackupRestoreProgress& o) const {
  return isRestore == o.isRestore && phase == o.phase && total == o.total && done == o.done &&
         current == o.current && sameSegments(doneSegments, o.doneSegments) &&
         sameSegments(failedSegments, o.failedSegments) && message == o.message;
}

// The first arg call fills %1 and %2; each later single arg fills the lowest placeholder still
// open, so total lands in %3 and done in %4, and the final multi-argument call fills %5 to %8.
QString DeviceBackupRestoreProgress::toString() const {
  return QStringLiteral("DeviceBackupRestoreState.progress(isRestore: %1, phase: %2, total: %3, done: %4, "
                        "current: %5, doneSegments: %6, failedSegments: %7, message: %8)")
      .arg(isRestore ? QStringLiteral("true") : QStringLiteral("false"), oskro::toString(phase))
      .arg(total)
      .arg(done)
      .arg(current ? oskro::toString(*current) : QStringLiteral("null"), setText(doneSegments), setText(failedSegments),
           message.value_or(QStringLiteral("null")));
}

// Two successes match when both lack a map, or both have maps with the same entries; a map on one
// side only makes them unequal.
bool DeviceBackupRestoreSuccess::operator==(const DeviceBackupRestoreSuccess& o) const {
  if (isRestore != o.isRestore || segments.has_value() != o.segments.has_value()) return false;
  return !segments || sameSegmentMaps(*segments, *o.segments);
}

QString DeviceBackupRestoreSuccess::toString() const {
  return QStringLiteral("DeviceBackupRestoreState.success(isRestore: %1, segments: %2)")
      .arg(isRestore ? QStringLiteral("true") : QStringLiteral("false"), mapText(segments));
}

QString DeviceBackupRestoreShowNotification::toString() const {
  return QStringLiteral("DeviceBackupRestoreState.showNotification(type: %1, message: %2)")
      .arg(oskro::toString(type), message);
}

QString toString(const DeviceBackupRestoreState& state) {
  return std::visit([](const auto& s) { return s.toString(); }, state);
}

// Only an operation in progress counts as busy; initial, success and notification states do not.
bool isBusy(const DeviceBackupRestoreState& state) {
  return std::holds_alternative<DeviceBackupRestoreProgress>(state);
}

}  // namespace oskro
