#pragma once

#include <QString>
#include <memory>

namespace oskro::platform {

// The platform's standard folders under which the application keeps its own data.
class StandardFolders {
 public:
  virtual ~StandardFolders() = default;
  virtual QString applicationSupport() const = 0;
  virtual QString documents() const = 0;
  virtual QString temporary() const = 0;
};

// The folders in use: the system's unless replaced.
const StandardFolders& standardFolders();
// Replaces them process-wide; nullptr restores the system's.
void setStandardFolders(std::shared_ptr<const StandardFolders> folders);

// All three under one root ("support", "documents", "temp"), for tests and portable runs.
class RootedStandardFolders : public StandardFolders {
 public:
  explicit RootedStandardFolders(QString root) : root_(std::move(root)) {}
  QString applicationSupport() const override { return root_ + QStringLiteral("/support"); }
  QString documents() const override { return root_ + QStringLiteral("/documents"); }
  QString temporary() const override { return root_ + QStringLiteral("/temp"); }

 private:
  QString root_;
};

// The operating system's id of this process.
qint64 processId();

}  // namespace oskro::platform
