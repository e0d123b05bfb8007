/*
 * Builds the application's folder paths from the platform's standard folders and creates each
 * folder before returning it. Most public paths pass through ensureFolder; the per-process
 * temporary folder uses ensurePrivateFolder instead. A process-wide DeviceSerialSource, installed
 * from outside, supplies the unit's serial number when a caller passes none. safeFolderName turns
 * that serial into a folder name, and _safeFilePart turns it into part of a file name.
 */
#include "core/storage/storage_paths.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/storage/atomic_file.h"
#include "core/storage/storage_error.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace oskro {

namespace {

const QString kSupportFolder = QStringLiteral("Zelvo Oskro");
const QString kDocumentsFolder = QStringLiteral("Tarnwick");

// Function-local static, so it exists on first use; it stays an empty function until
// setDeviceSerialSource is called.
DeviceSerialSource& serialSource() {
  static DeviceSerialSource source;
  return source;
}

// Creates the folder with all missing parents when it is not there yet.
QString ensureFolder(const QString& path) {
  // The error_code overloads keep these two calls from throwing. A failed create still counts as
  // success when the folder exists afterwards, for example when another process created it in
  // between.
  std::error_code ec;
  const std::filesystem::path fsPath(path.toStdU16String());
  if (std::filesystem::is_directory(fsPath, ec)) return path;
  std::filesystem::create_directories(fsPath, ec);
  if (ec && !std::filesystem::is_directory(fsPath)) {
    throw StorageError(QStringLiteral("Cannot create folder %1: %2")
                           .arg(path, QString::fromLocal8Bit(ec.message().c_str())));
  }
  return path;
}

#ifdef Q_OS_UNIX
QString osError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A folder that only this user can write: created with rights 0700, or, when it exists
// already, a real folder (not a link) owned by this user, narrowed to 0700.
QString ensurePrivateFolder(const QString& path) {
  // mkdir's 0700 is narrowed further by the umask, never widened. EEXIST is accepted, and the
  // checks below then decide whether the existing entry can be used.
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    throw StorageError(QStringLiteral("Cannot create folder %1: %2").arg(path, osError(errno)));
  }
  struct stat st {};
  // lstat rather than stat, so a symbolic link at the path is seen as a link and rejected by the
  // S_ISDIR test instead of being followed.
  if (::lstat(native.constData(), &st) != 0) {
    throw StorageError(QStringLiteral("Cannot inspect folder %1: %2").arg(path, osError(errno)));
  }
  // The owner is compared with the effective user id.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    throw StorageError(QStringLiteral("Folder %1 is not a folder of this user").arg(path));
  }
  // chmod runs only when group or other bits are set; for example, mode 0755 has group and other
  // bits 055 and is narrowed to 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
    throw StorageError(QStringLiteral("Cannot restrict folder %1: %2").arg(path, osError(errno)));
  }
  return path;
}
#else
// Outside Unix there is no owner or rights check, only creation.
QString ensurePrivateFolder(const QString& path) { return ensureFolder(path); }
#endif

QString documentsRoot() {
  return QDir(platform::standardFolders().documents()).filePath(kDocumentsFolder);
}

// Forbidden: codes below 0x20, DEL, and the nine characters listed.
bool isForbiddenInName(QChar c) {
  return c.unicode() < 0x20 || c == QChar(0x7F) || QStringLiteral("<>:\"/\\|?*").contains(c);
}

}  // namespace

// Replaces any earlier source; an empty function removes it.
void setDeviceSerialSource(DeviceSerialSource source) { serialSource() = std::move(source); }

// An installed source may itself return nothing.
std::optional<QString> currentDeviceSerial() {
  if (!serialSource()) return std::nullopt;
  return serialSource()();
}

QString getPersistentStoragePath(const QString& subFolder) {
  const QDir support(platform::standardFolders().applicationSupport());
  return ensureFolder(QDir(support.filePath(kSupportFolder)).filePath(subFolder));
}

// The process id gives concurrent instances separate folders. The temporary root is created
// normally, and the two levels under it are created privately, parent first.
QString getInstanceStoragePath() {
  const QString temp = platform::standardFolders().temporary();
  ensureFolder(temp);
  const QString instance = temp + QStringLiteral("/zelvo_oskro_") + QString::number(platform::processId());
  ensurePrivateFolder(instance);
  return ensurePrivateFolder(instance + QStringLiteral("/sqlite"));
}

QString getZelvoDocumentsDir(const QString& deviceSerial) {
  QString serial = deviceSerial;
  // An empty argument falls back to the installed source; when both are empty, the documents root
  // itself is returned.
  if (serial.isEmpty()) serial = currentDeviceSerial().value_or(QString());
  const QString root = documentsRoot();
  return ensureFolder(serial.isEmpty() ? root : QDir(root).filePath(safeFolderName(serial)));
}

QString getDeviceDocumentsDir(const QString& subFolder, const QString& deviceSerial) {
  return ensureFolder(QDir(getZelvoDocumentsDir(deviceSerial)).filePath(subFolder));
}

QString getDeviceLogPath() { return getDeviceDocumentsDir(QStringLiteral("logs")); }

QString getDeviceAlertsPath(const QString& deviceSerial) {
  return getDeviceDocumentsDir(QStringLiteral("alerts"), deviceSerial);
}

QString getConfigBackupPath(const QString& deviceSerial) {
  return getDeviceDocumentsDir(QStringLiteral("configBackup"), deviceSerial);
}

QString getDeviceBackupPath() { return getDeviceDocumentsDir(QStringLiteral("deviceBackup")); }

QString getCandumpPath() { return getDeviceDocumentsDir(QStringLiteral("candump")); }

void saveDownloadedConfigBackup(const QByteArray& config) noexcept {
  // The size test comes before anything else, so short data touches no folder.
  if (config.size() <= 15) return;
  try {
    // The serial is read once so that the file name and the folder agree. With no serial, the name
    // uses "device" and the folder has no serial level.
    const std::optional<QString> serial = currentDeviceSerial();
    const QString stamp = timing::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString name = _safeFilePart(serial.value_or(QStringLiteral("device"))) + QLatin1Char('-') + stamp +
                         QStringLiteral(".conf");
    const QString folder = ensureFolder(getConfigBackupPath(serial.value_or(QString())));
    writeFileAtomically(folder + QLatin1Char('/') + name, config);
  } catch (const std::exception& e) {
    qDebug() << "[saveDownloadedConfigBackup] skipped:" << e.what();
  } catch (...) {
    qDebug() << "[saveDownloadedConfigBackup] skipped";
  }
}

// Each run of white space from 0x20 upward becomes one "_". Tab and newline fail that test and,
// being forbidden, each become "_". DEL passes unchanged because of the explicit exception.
// Example: "ZOZ  7" followed by a tab gives "ZOZ_7_".
QString _safeFilePart(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool inSpace = false;
  for (const QChar c : text) {
    if (c.isSpace() && c.unicode() >= 0x20) {
      if (!inSpace) out += QLatin1Char('_');
      inSpace = true;
      continue;
    }
    inSpace = false;
    out += isForbiddenInName(c) && c != QChar(0x7F) ? QChar('_') : c;
  }
  out = out.trimmed();
  return out.isEmpty() ? QStringLiteral("device") : out;
}

// Each forbidden character becomes one "_", and runs are not merged; for example, "a//b" gives
// "a__b". An empty serial stays empty.
QString safeFolderName(const QString& serial) {
  QString out;
  out.reserve(serial.size());
  for (const QChar c : serial) out += isForbiddenInName(c) ? QChar('_') : c;
  // "." or ".." becomes "_" or "__", so the name can never point at the current or parent folder.
  if (!out.isEmpty() && out.count(QLatin1Char('.')) == out.size()) out.fill(QLatin1Char('_'));
  return out;
}

}  // namespace oskro
