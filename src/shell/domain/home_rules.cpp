/*
 * Holds the small rules of the home screen: the picture for a device type, which dropped file
 * names are accepted, and the progress, titles and row statuses of the restore dialog for a
 * dropped backup. Each function works only from its arguments; the sole shared data is the
 * constant word and suffix lists.
 */
#include "shell/domain/home_rules.h"

#include <QStringList>
#include <algorithm>

namespace oskro {

std::optional<QString> deviceTypeAssetPath(const ConfigDeviceType& type) {
  // Name and pattern are joined by a space and lower-cased, so a match may come from either one,
  // or from a word that spans the join.
  const QString text = (type.deviceName + QLatin1Char(' ') + type.pattern).toLower();
  // "zoz" is checked before the duv words, so a text that holds both gets the zoz picture.
  if (text.contains(QLatin1String("zoz"))) return QStringLiteral("assets/images/devices/zoz.png");
  static const QStringList duvWords = {QStringLiteral("iocan"), QStringLiteral("io can"),
                                       QStringLiteral("canbus gateway"), QStringLiteral("can bus gateway"),
                                       QStringLiteral("duv")};
  for (const QString& word : duvWords)
    if (text.contains(word)) return QStringLiteral("assets/images/devices/duv.png");
  return std::nullopt;
}

}  // namespace oskro

namespace oskro {

bool isSupportedGlobalDropName(const QString& name) {
  const QString lower = name.toLower();
  static const QStringList suffixes = {QStringLiteral(".conf"), QStringLiteral(".zoz"), QStringLiteral(".gcub"),
                                       QStringLiteral(".candump"), QStringLiteral(".log")};
  for (const QString& suffix : suffixes)
    if (lower.endsWith(suffix)) return true;
  return false;
}

// "Archive.Tar.GZ" gives "gz". A name with no dot gives the whole lower-cased name.
QString droppedFileExtension(const QString& name) { return name.toLower().split(QLatin1Char('.')).last(); }

}  // namespace oskro

namespace oskro {

namespace {
bool holds(const SegmentSet& set, SegmentType segment) {
  return std::find(set.begin(), set.end(), segment) != set.end();
}
}  // namespace

DroppedRestoreProgress droppedRestoreProgress(const DeviceBackupRestoreState& state, const SegmentSet& segments) {
  // A progress state is copied field by field into the dialog's own struct.
  if (const auto* p = std::get_if<DeviceBackupRestoreProgress>(&state))
    return {p->phase, p->total, p->done, p->current, p->doneSegments, p->failedSegments, p->message};
  DroppedRestoreProgress initial;
  initial.total = static_cast<int>(segments.size());
  initial.message = QStringLiteral("Preparing restore...");
  return initial;
}

QString droppedRestorePhaseTitle(BackupPhase phase) {
  switch (phase) {
    case BackupPhase::reading: return QStringLiteral("Reading segments");
    case BackupPhase::erasing: return QStringLiteral("Erasing segments");
    case BackupPhase::writing: return QStringLiteral("Writing segments");
  }
  // Reached only for a phase outside the listed cases.
  return QStringLiteral("Preparing restore");
}

SegmentStatus droppedRestoreRowStatus(const DroppedRestoreProgress& progress, SegmentType segment) {
  // Failure is checked before done and current, so a segment that is in both sets shows as an
  // error.
  if (holds(progress.failedSegments, segment)) return SegmentStatus::error;
  if (holds(progress.doneSegments, segment)) return SegmentStatus::done;
  if (progress.current == segment) return SegmentStatus::running;
  return SegmentStatus::pending;
}

}  // namespace oskro
