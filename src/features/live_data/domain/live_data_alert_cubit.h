#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/completion.h"
#include <deque>
#include "model/log/data_logger_data_model.h"
#include "features/live_data/domain/live_data_alert_evaluator.h"
#include "features/live_data/domain/live_data_alert_rule.h"

namespace oskro {

class LiveDataAlertFileStore;

// The rules of the connected unit and the alerts active for the latest packet. States have no
// value equality: every published state is new to the listeners.
struct LiveDataAlertState {
  std::vector<LiveDataAlertRule> rules;          // in the user's order
  std::vector<LiveDataActiveAlert> activeAlerts;  // in the order of the rules
  bool loaded = false;
  // Why the rules file could not be written after the latest edit; none when it was.
  std::optional<QString> saveFailure;

  bool hasActiveAlerts() const { return !activeAlerts.empty(); }
  int activeCount() const { return int(activeAlerts.size()); }
  QString toString() const;
};

// Holds the alert rules of the connected unit, edits and stores them, and evaluates every
// accepted packet against them.
//
// Rules belong to one unit: a load that finishes after another unit was chosen is dropped,
// and an edit made while a load runs changes the memory only (the loaded rules replace it),
// so one unit's rules never land in another unit's file. Saves run one at a time in the order
// of the edits; a save overtaken by a newer one for the same unit is left out, so the file
// ends with the list of the last edit.
class LiveDataAlertCubit : public QObject {
  Q_OBJECT

 public:
  explicit LiveDataAlertCubit(std::shared_ptr<LiveDataAlertFileStore> store = nullptr,
                              LiveDataAlertEvaluator evaluator = {}, QObject* parent = nullptr);
  ~LiveDataAlertCubit() override;

  const LiveDataAlertState& state() const { return state_; }
  const std::optional<QString>& deviceSerial() const { return deviceSerial_; }

  // Loads the rules of this unit; none or empty drops the rules (loaded, without a unit).
  // Loading the unit whose rules are loaded does nothing.
  QCoro::Task<> loadForDevice(std::optional<QString> serial);
  QCoro::Task<> addRule(LiveDataAlertRule rule);
  // Replaces every rule with the same id, in place; active alerts wait for the next packet.
  QCoro::Task<> updateRule(LiveDataAlertRule rule);
  // Removes every rule with this id and its active alerts.
  QCoro::Task<> removeRule(QString id);

  void evaluate(const DataLoggerDataModel& packet);
  void clearActiveAlerts();

 signals:
  void stateChanged(const oskro::LiveDataAlertState& state);

 private:
  QCoro::Task<> applyEdit(std::vector<LiveDataAlertRule> rules, std::vector<LiveDataActiveAlert> active);
  void emitState(LiveDataAlertState state);

  std::shared_ptr<LiveDataAlertFileStore> store_;
  LiveDataAlertEvaluator evaluator_;
  LiveDataAlertState state_;
  std::optional<QString> deviceSerial_;
  quint64 loadGeneration_ = 0;  // numbers the loads; a finished load applies only when still current
  bool loading_ = false;
  // Saves waiting to be written, one writer at a time; shared with the writer, which finishes
  // the queue even when the holder goes first.
  struct SaveJob {
    QString serial;
    std::vector<LiveDataAlertRule> rules;
    Completion<std::optional<QString>> done;  // the failure text, none when written or overtaken
  };
  struct SaveQueue {
    std::deque<SaveJob> jobs;
    bool running = false;
  };
  static QCoro::Task<> runSaves(std::shared_ptr<SaveQueue> queue, std::shared_ptr<LiveDataAlertFileStore> store);
  std::shared_ptr<SaveQueue> saves_ = std::make_shared<SaveQueue>();
};

}  // namespace oskro
