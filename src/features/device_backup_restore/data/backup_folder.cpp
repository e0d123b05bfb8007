/*
 * Lists the backup files in a folder, newest first, and groups and labels them for a list
 * sectioned by date. recentBackupFiles feeds groupBackupFilesByDate, which titles each group
 * through backupDateTitle. backupFileSubtitle formats one file's row.
 */
#include "features/device_backup_restore/data/backup_folder.h"

#include <QDir>
#include <algorithm>

namespace oskro {

QList<QFileInfo> recentBackupFiles(const QString& folder) {
  QList<QFileInfo> files;
  const QDir dir(folder);
  if (!dir.exists()) return files;
  // Hidden and system files are listed too; the extension test is lower-cased, so ".GCUB" matches.
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
    if (entry.isFile() && !entry.isSymLink() && entry.filePath().toLower().endsWith(QStringLiteral(".gcub")))
      files << entry;
  }
  // The stable sort keeps directory order among files with the same modification time.
  std::stable_sort(files.begin(), files.end(),
                   [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
  return files;
}

QString backupDateTitle(const QDate& date, const QDate& today) {
  if (date == today) return QStringLiteral("Today");
  if (date == today.addDays(-1)) return QStringLiteral("Yesterday");
  return date.toString(QStringLiteral("d/MM/yyyy"));
}

QList<BackupFileGroup> groupBackupFilesByDate(const QList<QFileInfo>& files, const QDateTime& now) {
  const QDate today = now.toLocalTime().date();
  QList<BackupFileGroup> groups;
  for (const QFileInfo& file : files) {
    const QDate date = file.lastModified().toLocalTime().date();
    // Groups are created in the order their dates are first seen, and files keep the input order
    // within a group.
    auto it = std::find_if(groups.begin(), groups.end(), [&](const BackupFileGroup& g) { return g.date == date; });
    if (it == groups.end()) {
      groups << BackupFileGroup{date, backupDateTitle(date, today), {}};
      it = groups.end() - 1;
    }
    it->files << file;
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const BackupFileGroup& a, const BackupFileGroup& b) { return a.date > b.date; });
  return groups;
}

QString backupFileSubtitle(const QFileInfo& file) {
  // Example: 5,120 bytes give 5.0, shown as "5.0 KB"; 20,480 bytes give 20, shown as "20 KB".
  const double kb = std::max(0.0, static_cast<double>(file.size()) / 1024.0);
  const QString size = kb < 10 ? QString::number(kb, 'f', 1) : QString::number(kb, 'f', 0);
  return file.lastModified().toLocalTime().toString(QStringLiteral("HH:mm")) + QStringLiteral("  -  ") + size +
         QStringLiteral(" KB");
}

}  // namespace oskro
