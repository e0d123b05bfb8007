/*
 * Takes and releases an exclusive lock on a whole file, with LockFileEx on Windows and flock
 * elsewhere, both without waiting. tryAcquire opens the file (creating and truncating it), locks
 * it and hands the handle or descriptor to a new ExclusiveFileLock. release unlocks and closes it
 * once, and the destructor calls release, so a lock that is not released by hand is freed when its
 * object goes.
 */
#include "core/platform/file_lock.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace oskro {

namespace {
#ifndef Q_OS_WIN
QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }
#else
QString systemError(DWORD code) { return QStringLiteral("system error %1").arg(code); }
#endif
}  // namespace

std::unique_ptr<ExclusiveFileLock> ExclusiveFileLock::tryAcquire(const QString& path, Result* result,
                                                                  QString* error) {
  // Fills whichever of the two outputs was given and returns no lock object.
  auto fail = [&](Result r, const QString& text) -> std::unique_ptr<ExclusiveFileLock> {
    if (result) *result = r;
    if (error) *error = text;
    return nullptr;
  };
#ifdef Q_OS_WIN
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(Result::failed, systemError(GetLastError()));
  OVERLAPPED whole{};
  // Offset 0 with MAXDWORD for both halves of the length covers the whole range of the file.
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    const DWORD code = GetLastError();
    CloseHandle(h);
    // ERROR_LOCK_VIOLATION is the immediate failure when another handle holds the lock; any other
    // code counts as a real failure.
    return fail(code == ERROR_LOCK_VIOLATION ? Result::busy : Result::failed, systemError(code));
  }
  if (result) *result = Result::locked;
  return std::unique_ptr<ExclusiveFileLock>(new ExclusiveFileLock(reinterpret_cast<qintptr>(h)));
#else
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(Result::failed, systemError(errno));
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int code = errno;
    ::close(fd);
    // EWOULDBLOCK is what LOCK_NB reports when the lock is held elsewhere.
    return fail(code == EWOULDBLOCK ? Result::busy : Result::failed, systemError(code));
  }
  if (result) *result = Result::locked;
  return std::unique_ptr<ExclusiveFileLock>(new ExclusiveFileLock(fd));
#endif
}

bool ExclusiveFileLock::release(QString* error) {
  if (released_) return true;
  // Set before unlocking, so a second call, including the one from the destructor, never closes
  // the handle twice.
  released_ = true;
#ifdef Q_OS_WIN
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED whole{};
  const bool unlocked = UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole);
  const DWORD code = unlocked ? 0 : GetLastError();
  CloseHandle(h);
#else
  const int fd = static_cast<int>(handle_);
  const bool unlocked = ::flock(fd, LOCK_UN) == 0;
  const int code = unlocked ? 0 : errno;
  ::close(fd);
#endif
  if (!unlocked && error) *error = systemError(code);
  return unlocked;
}

ExclusiveFileLock::~ExclusiveFileLock() { release(nullptr); }

}  // namespace oskro
