#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace oskro {

// A dropped file handed to the page that imports it. Every hand-over is a new object.
struct PendingFileImport {
  QString name;
  QByteArray bytes;
};

// Holds the file waiting for one page, or nothing. Setting a value notifies listeners; a page
// takes the value (leaving nothing behind) before it imports, so a file is imported once.
class PendingImportNotifier : public QObject {
  Q_OBJECT
 public:
  const std::shared_ptr<const PendingFileImport>& value() const { return value_; }
  void set(std::shared_ptr<const PendingFileImport> file) {
    value_ = std::move(file);
    emit changed();
  }
  std::shared_ptr<const PendingFileImport> take() {
    auto file = std::move(value_);
    value_.reset();
    if (file) emit changed();
    return file;
  }

 signals:
  void changed();

 private:
  std::shared_ptr<const PendingFileImport> value_;
};

namespace pending_imports {
// The two application-wide hand-overs, made empty when first used and kept for the whole run.
PendingImportNotifier& canDump();
PendingImportNotifier& dataLogger();
}  // namespace pending_imports

}  // namespace oskro
