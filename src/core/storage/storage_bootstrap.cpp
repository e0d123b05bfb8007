/*
 * Runs the storage start once per process and lets every caller await the same outcome. A
 * function-local BootstrapState holds the current SharedOutcome and a count of starts begun.
 * initForDevice creates an outcome when the slot is empty and calls runStart without awaiting it.
 * runStart roots the key-value store, runs both stores' starts at once and finishes the outcome
 * with the first failure. A failed start empties the slot, so the next initForDevice begins again,
 * while ensureReady only waits on an outcome that already exists.
 */
#include "core/storage/storage_bootstrap.h"

#include <QDebug>

#include "core/storage/app_config_store.h"
#include "core/storage/async_gate.h"
#include "core/storage/kv_store.h"
#include "core/storage/perspective_store.h"
#include "core/storage/storage_error.h"
#include "core/storage/storage_paths.h"

namespace oskro {

namespace {

// start is null before any start and after a failed one; begun only grows, except in
// resetForTests.
struct BootstrapState {
  std::shared_ptr<SharedOutcome> start;
  int begun = 0;
};

BootstrapState& state() {
  static BootstrapState s;
  return s;
}

// Null error means the task succeeded.
struct Outcome {
  std::exception_ptr error;
};

// Waits for a task and gives its failure instead of throwing it.
QCoro::Task<Outcome> outcomeOf(QCoro::Task<> task) {
  Outcome outcome;
  try {
    co_await std::move(task);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  co_return outcome;
}

// Always ends by finishing the given outcome, with a null error on success.
QCoro::Task<> runStart(std::shared_ptr<SharedOutcome> start) {
  std::exception_ptr error;
  try {
    KvStore::setRoot(getPersistentStoragePath(QStringLiteral("hive_settings")));
    // Both start before either is awaited.
    auto settings = outcomeOf(AppConfigStore::init());
    auto perspectives = outcomeOf(PerspectiveStore::init());
    // Both tasks are awaited even when the first failed; when both fail, the settings store's
    // failure is kept and the other is dropped.
    const std::exception_ptr settingsError = (co_await std::move(settings)).error;
    const std::exception_ptr perspectivesError = (co_await std::move(perspectives)).error;
    error = settingsError ? settingsError : perspectivesError;
  } catch (...) {
    // Catches failures before the stores start, such as a StorageError from creating the settings
    // folder.
    error = std::current_exception();
  }
  if (error) {
    // Cleared first, so that the next call begins a fresh attempt.
    if (state().start == start) state().start.reset();
    // Rethrown only to read its text for the log; the waiters receive the error through finish.
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      qDebug() << "[StorageBootstrap.initForDevice] storage start failed:" << e.what();
    } catch (...) {
    }
  }
  start->finish(error);
}

}  // namespace

// An existing outcome is reused whether it is still running or has succeeded; only an empty slot
// creates and counts a new one.
QCoro::Task<> StorageBootstrap::initForDevice() {
  std::shared_ptr<SharedOutcome> start = state().start;
  if (!start) {
    start = std::make_shared<SharedOutcome>();
    state().start = start;
    ++state().begun;
    // Not awaited here: the start runs on its own, so callers arriving meanwhile find the slot
    // filled and share it.
    runStart(start);
  }
  co_await SharedOutcome::wait(start);
}

QCoro::Task<> StorageBootstrap::ensureReady() {
  std::shared_ptr<SharedOutcome> start = state().start;
  if (!start) {
    throw StorageError(QStringLiteral(
        "Storage not initialized yet. Call StorageBootstrap.initForDevice(...) after device connect."));
  }
  co_await SharedOutcome::wait(start);
}

// A failed outcome has already left the slot, so ready means a start that succeeded.
StorageBootstrap::Phase StorageBootstrap::phase() {
  const auto& start = state().start;
  if (!start) return Phase::notStarted;
  return start->isDone() ? Phase::ready : Phase::starting;
}

int StorageBootstrap::startsBegun() { return state().begun; }

// A start still running is not stopped; on failure it sees the slot changed and leaves it alone.
void StorageBootstrap::resetForTests() {
  state().start.reset();
  state().begun = 0;
}

}  // namespace oskro
