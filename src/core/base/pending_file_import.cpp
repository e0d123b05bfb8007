#include "core/base/pending_file_import.h"

namespace oskro::pending_imports {

// Each hand-over is a function-local static made on the first call and never deleted, so
// references to it stay valid for the whole run.
PendingImportNotifier& canDump() {
  static auto* notifier = new PendingImportNotifier;
  return *notifier;
}

PendingImportNotifier& dataLogger() {
  static auto* notifier = new PendingImportNotifier;
  return *notifier;
}

}  // namespace oskro::pending_imports
