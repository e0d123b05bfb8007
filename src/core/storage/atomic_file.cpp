/*
 * Writes a file so that readers see either its old contents or its new ones. writeFileAtomically
 * fills a temporary file, forces it to disk with syncToDisk, and then renameOver moves it onto the
 * target in one step. Every failure after the temporary file is opened removes that file before
 * StorageError is thrown.
 */
#include "core/storage/atomic_file.h"

#include <QFile>

#include "core/storage/storage_error.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#endif

namespace oskro {

namespace {

bool syncToDisk(QFile& file) {
#ifdef Q_OS_WIN
  // Qt's handle is a C runtime descriptor, so it is converted into the Win32 handle that
  // FlushFileBuffers needs.
  return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))) != 0;
#else
  return ::fsync(file.handle()) == 0;
#endif
}

// Moves `from` over `to` in one step; an existing `to` is replaced, never deleted first.
void renameOver(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
  if (!MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw StorageError(QStringLiteral("Cannot replace %1 (error %2)").arg(to).arg(GetLastError()));
  }
#else
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
    throw StorageError(QStringLiteral("Cannot replace %1: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno))));
  }
#endif
}

}  // namespace

void writeFileAtomically(const QString& target, const QByteArray& bytes, const QString& tempPath,
                         QFileDevice::Permissions permissions) {
  const QString temp = tempPath.isEmpty() ? target + QStringLiteral(".tmp") : tempPath;
  QFile file(temp);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw StorageError(QStringLiteral("Cannot write %1: %2").arg(temp, file.errorString()));
  }
  if (permissions && !file.setPermissions(permissions)) {
    const QString error = file.errorString();
    file.close();
    QFile::remove(temp);
    throw StorageError(QStringLiteral("Cannot restrict %1: %2").arg(temp, error));
  }
  // flush only hands Qt's buffer to the operating system; syncToDisk makes the bytes durable
  // before the rename makes them visible.
  if (file.write(bytes) != bytes.size() || !file.flush() || !syncToDisk(file)) {
    const QString error = file.errorString();
    file.close();
    QFile::remove(temp);
    throw StorageError(QStringLiteral("Cannot write %1: %2").arg(temp, error));
  }
  file.close();
  try {
    renameOver(temp, target);
  } catch (...) {
    QFile::remove(temp);
    throw;
  }
}

}  // namespace oskro
