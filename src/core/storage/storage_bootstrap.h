#pragma once

#include <QCoro/QCoroTask>

namespace oskro {

// The one start of the application's storage: roots the key-value store at the
// settings folder and starts the settings store and the perspective store together.
// Process-wide; all calls run on the event loop's thread.
class StorageBootstrap {
 public:
  enum class Phase { notStarted, starting, ready };

  // Waits for the shared start, beginning it when there is none. Callers arriving while
  // it runs share it; after a failure the next call starts afresh.
  static QCoro::Task<> initForDevice();
  // Waits for the shared start; fails at once with a StorageError when none exists.
  static QCoro::Task<> ensureReady();

  static Phase phase();
  // How many starts have begun in this process (diagnostics and tests).
  static int startsBegun();
  // Forgets the shared start and the count (tests).
  static void resetForTests();
};

}  // namespace oskro
