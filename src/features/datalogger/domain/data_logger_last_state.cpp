/*
 * Keeps the data logger's arrangement between runs. restoreIfNeeded runs once: it reads the stored
 * JSON, imports it into the live holder, and only then sets lastStateReady_, so any scheduleSave
 * before that point does nothing. After that, each scheduleSave restarts a single-shot debounce
 * timer, and saveNow exports the holder and session tabs and writes them without waiting. A live
 * import also announces itself and resets the view after a delay.
 */
#include "features/datalogger/domain/data_logger_last_state.h"

#include "core/base/timing.h"
#include "core/storage/perspective_store.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/domain/shared_viewport.h"

namespace oskro {

// --- last state ------------------------------------------------------------------------------

DataLoggerLastState::Store DataLoggerLastState::perspectiveStore() {
  // The store is two callables, so a different backend can be passed to the constructor in place
  // of PerspectiveStore.
  return Store{[](QString category, QString json) { return PerspectiveStore::saveLastState(category, json); },
               [](QString category) { return PerspectiveStore::getLastStateJson(category); }};
}

DataLoggerLastState::DataLoggerLastState(DataLoggerCubit& holder, DataLoggerSession& session, Store store,
                                         QObject* parent)
    : QObject(parent), holder_(&holder), session_(session), store_(std::move(store)) {
  saveTimer_.setSingleShot(true);
  connect(&saveTimer_, &QTimer::timeout, this, &DataLoggerLastState::saveNow);
}

DataLoggerLastState::~DataLoggerLastState() {
  // The page goes: a pending save is written, not dropped.
  if (saveTimer_.isActive()) {
    saveTimer_.stop();
    saveNow();
  }
}

void DataLoggerLastState::scheduleSave() {
  // Saving stays off until the stored arrangement has been read, so the current arrangement cannot
  // replace it first.
  if (!lastStateReady_) return;
  // Restarting on every call turns a burst of changes into one save, made kDebounceMs after the
  // last change.
  saveTimer_.stop();
  timing::start(saveTimer_, timing::Millis(kDebounceMs));
}

void DataLoggerLastState::saveNow() {
  if (!holder_ || holder_->isClosed()) return;
  const QString text = exportDataLoggerPerspective(*holder_, session_.tabs, false);
  // Written without waiting; the store orders its writes itself.
  [](Store store, QString json) -> QCoro::Task<> {
    try {
      co_await store.saveLastState(kCategory, json);
    } catch (const std::exception&) {
    }
  }(store_, text);
  emit saved();
}

QString DataLoggerLastState::exportPerspective(DataLoggerCubit& holder, bool fileHolder) {
  return exportDataLoggerPerspective(holder, session_.tabs, fileHolder);
}

std::optional<QString> DataLoggerLastState::importPerspective(DataLoggerCubit& holder, const QString& text,
                                                              bool fileHolder) {
  auto problem = importDataLoggerPerspective(holder, session_.tabs, text, fileHolder);
  if (problem) return problem;
  if (!fileHolder) {
    emit liveArrangementImported();
    // This call is not awaited; the view reset happens after kViewResetMs.
    resetLiveViewLater();
  }
  scheduleSave();
  return std::nullopt;
}

QCoro::Task<> DataLoggerLastState::resetLiveViewLater() {
  QPointer<DataLoggerLastState> self(this);
  co_await timing::sleep(timing::Millis(kViewResetMs));
  // The page may have gone during the sleep; the QPointer catches that before the session is
  // touched.
  if (!self) co_return;
  if (session_.viewport) session_.viewport->startFullRangeUntilUserInteracts();
  ++session_.resetViewCount;
  emit viewReset(session_.resetViewCount);
}

QCoro::Task<> DataLoggerLastState::restoreIfNeeded() {
  if (restoreAttempted_) co_return;
  restoreAttempted_ = true;
  QPointer<DataLoggerLastState> self(this);
  std::optional<QString> text;
  try {
    text = co_await store_.getLastStateJson(kCategory);
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  // The scheduleSave inside importPerspective does nothing here, because lastStateReady_ is still
  // false.
  if (text && !text->isEmpty() && holder_) importPerspective(*holder_, *text, false);
  // This is set even when reading failed or nothing was stored, so later changes are saved either
  // way.
  lastStateReady_ = true;
}

}  // namespace oskro
