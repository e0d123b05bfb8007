/*
 * Keeps one process-wide, replaceable StandardFolders object behind a function-local static.
 * standardFolders() reads it, and setStandardFolders() swaps it. The default implementation
 * answers from QStandardPaths and QDir, and a reference from standardFolders() refers to whatever
 * object was installed when it was called.
 */
#include "core/platform/standard_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace oskro::platform {

namespace {

class SystemStandardFolders : public StandardFolders {
 public:
  QString applicationSupport() const override {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  }
  QString documents() const override { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }
  QString temporary() const override { return QDir::tempPath(); }
};

std::shared_ptr<const StandardFolders>& current() {
  static std::shared_ptr<const StandardFolders> folders = std::make_shared<SystemStandardFolders>();
  return folders;
}

}  // namespace

const StandardFolders& standardFolders() { return *current(); }

void setStandardFolders(std::shared_ptr<const StandardFolders> folders) {
  // An empty pointer installs a fresh system implementation, so current() never holds null and
  // standardFolders() can always dereference it.
  current() = folders ? std::move(folders) : std::make_shared<SystemStandardFolders>();
}

qint64 processId() { return QCoreApplication::applicationPid(); }

}  // namespace oskro::platform
