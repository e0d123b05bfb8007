#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace oskro {

// Folders of the application's own data. Every operation creates its folder, with all
// missing parents, before it returns it, and deletes nothing; a folder that cannot be
// created throws StorageError with the file system's reason.
//
//   application support/"Zelvo Oskro"/<sub-folder>          getPersistentStoragePath
//   documents/"Tarnwick"[/<unit serial>]                      getZelvoDocumentsDir
//   documents/"Tarnwick"[/<unit serial>]/<sub-folder>         getDeviceDocumentsDir
//   temp/"zelvo_oskro_"<process id>/"sqlite"                 getInstanceStoragePath
//
// The unit's serial number comes from outside (the unit's USB descriptor); as a folder
// name it passes through safeFolderName, which leaves ordinary serial numbers unchanged.

// The USB serial number of the connected unit's port, or nothing while no unit's data
// source is registered. The device link installs the source; nullptr removes it.
using DeviceSerialSource = std::function<std::optional<QString>()>;
void setDeviceSerialSource(DeviceSerialSource source);
std::optional<QString> currentDeviceSerial();

QString getPersistentStoragePath(const QString& subFolder);

// This process's private folder for its copy of the reference database: only this user
// can write it (created with owner-only rights; an existing one must be a real folder
// owned by this user and is narrowed to owner-only, anything else fails).
QString getInstanceStoragePath();

// An empty serial number counts as none: then the connected unit's is used, and with no
// unit the path ends at "Tarnwick".
QString getZelvoDocumentsDir(const QString& deviceSerial = {});
QString getDeviceDocumentsDir(const QString& subFolder, const QString& deviceSerial = {});
QString getDeviceLogPath();
QString getDeviceAlertsPath(const QString& deviceSerial);
QString getConfigBackupPath(const QString& deviceSerial);
QString getDeviceBackupPath();
QString getCandumpPath();

// Keeps a copy of a configuration just read from the unit in its "configBackup" folder as
// "<serial>-<yyyyMMdd-HHmmss>.conf" ("device" without a serial number). Data of 15 bytes
// or fewer is ignored. Best effort: every failure is swallowed.
void saveDownloadedConfigBackup(const QByteArray& config) noexcept;

// A text made safe inside a file name: < > : " / \ | ? * and control characters become
// "_", every run of white space one "_"; trimmed; an empty result gives "device".
QString _safeFilePart(const QString& text);

// A serial number made safe as one folder name: separators, the characters no file system
// accepts and control characters become "_", and a name of dots only ("." or "..") becomes
// underscores. Anything else, blanks included ("ZOZ 7"), stays as it is.
QString safeFolderName(const QString& serial);

}  // namespace oskro
