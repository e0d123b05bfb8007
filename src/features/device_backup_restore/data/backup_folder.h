#pragma once

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QString>

namespace oskro {

// The ".gcub" files directly in the folder (any letter case; links not followed), newest
// first. Empty when the folder does not exist.
QList<QFileInfo> recentBackupFiles(const QString& folder);

struct BackupFileGroup {
  QDate date;     // the local calendar date of the files' modification times
  QString title;  // "Today", "Yesterday" or "d/MM/yyyy"
  QList<QFileInfo> files;  // newest first
};

// Groups by the local calendar date of each file's modification time, newest date first.
// Dates are compared as calendar days, so a day with a daylight-saving change is still one day.
QList<BackupFileGroup> groupBackupFilesByDate(const QList<QFileInfo>& files, const QDateTime& now);

QString backupDateTitle(const QDate& date, const QDate& today);

// "HH:mm  -  <size> KB": one decimal below 10 KB, none from 10 KB up.
QString backupFileSubtitle(const QFileInfo& file);

}  // namespace oskro
