#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/domain/data_logger_perspective.h"

namespace oskro {

// Keeps the last state of the data logger page in the perspective store (category
// "datalogger"): restores it once per page after a configuration is loaded, then saves the
// arrangement 350 ms after the last change. A save still pending when the page goes is written.
class DataLoggerLastState : public QObject {
  Q_OBJECT
 public:
  static inline const QString kCategory = QStringLiteral("datalogger");
  static constexpr int kDebounceMs = 350;
  static constexpr int kViewResetMs = 1000;

  // Store functions (the perspective store by default).
  struct Store {
    std::function<QCoro::Task<>(QString, QString)> saveLastState;
    std::function<QCoro::Task<std::optional<QString>>(QString)> getLastStateJson;
  };
  static Store perspectiveStore();

  DataLoggerLastState(DataLoggerCubit& holder, DataLoggerSession& session, Store store = perspectiveStore(),
                      QObject* parent = nullptr);
  ~DataLoggerLastState() override;

  bool restoreAttempted() const { return restoreAttempted_; }
  bool lastStateReady() const { return lastStateReady_; }
  bool savePending() const { return saveTimer_.isActive(); }

  // (Re)starts the debounce; nothing while the last state is not ready.
  void scheduleSave();
  // Once per page: reads the stored state and applies it; then saving is allowed.
  QCoro::Task<> restoreIfNeeded();
  // Applies a document to the live holder (or a file holder) as the page does on load.
  std::optional<QString> importPerspective(DataLoggerCubit& holder, const QString& text, bool fileHolder);
  QString exportPerspective(DataLoggerCubit& holder, bool fileHolder);

 signals:
  // The live arrangement was replaced: the page arms device logging for the new union.
  void liveArrangementImported();
  // One second after an import the live view shows the full range (resetViewCount went up).
  void viewReset(int resetViewCount);
  void saved();

 private:
  void saveNow();
  QCoro::Task<> resetLiveViewLater();

  QPointer<DataLoggerCubit> holder_;
  DataLoggerSession& session_;
  Store store_;
  QTimer saveTimer_;
  bool restoreAttempted_ = false;
  bool lastStateReady_ = false;
};

}  // namespace oskro
