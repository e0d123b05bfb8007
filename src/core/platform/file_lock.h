#pragma once

#include <QString>
#include <memory>

namespace oskro {

// An exclusive lock on a whole file, shared by every process of the machine, taken
// without waiting. The file is opened for writing (created when missing, emptied).
class ExclusiveFileLock {
 public:
  enum class Result { locked, busy, failed };

  // Opens the file and requests the lock. On `busy` (another process holds it) and
  // `failed`, `error` receives the system's text and no lock object is returned.
  static std::unique_ptr<ExclusiveFileLock> tryAcquire(const QString& path, Result* result, QString* error);

  // Releases the lock and closes the file. Gives false, with the system's text in
  // `error`, when the release failed; the file is closed all the same.
  bool release(QString* error);
  ~ExclusiveFileLock();

  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

 private:
  explicit ExclusiveFileLock(qintptr handle) : handle_(handle) {}
  qintptr handle_;
  bool released_ = false;
};

}  // namespace oskro
