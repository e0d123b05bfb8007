/*
 * Keeps the alert rules of one unit in memory, publishes every change through stateChanged, and
 * writes edits to the file store. Loads are numbered so only the newest one lands. Each edit is
 * published at once, then queued as a save job that one static writer drains in order, and the
 * editing call awaits its own job to report a save failure. For each packet, evaluate swaps in
 * fresh active alerts from the evaluator.
 */
#include "features/live_data/domain/live_data_alert_cubit.h"

#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "features/live_data/data/live_data_alert_file_store.h"

namespace oskro {

QString LiveDataAlertState::toString() const {
  QStringList ruleTexts;
  for (const auto& r : rules) ruleTexts << r.conditionText();
  QStringList alertTexts;
  for (const auto& a : activeAlerts) alertTexts << a.message();
  return QStringLiteral("LiveDataAlertState(rules: [%1], activeAlerts: [%2], loaded: %3, saveFailure: %4)")
      .arg(ruleTexts.join(QStringLiteral(", ")), alertTexts.join(QStringLiteral(", ")),
           loaded ? QStringLiteral("true") : QStringLiteral("false"), saveFailure.value_or(QStringLiteral("null")));
}

// A null store is replaced by a default-constructed one, so store_ is never null.
LiveDataAlertCubit::LiveDataAlertCubit(std::shared_ptr<LiveDataAlertFileStore> store, LiveDataAlertEvaluator evaluator,
                                       QObject* parent)
    : QObject(parent),
      store_(store ? std::move(store) : std::make_shared<LiveDataAlertFileStore>()),
      evaluator_(evaluator) {}

LiveDataAlertCubit::~LiveDataAlertCubit() = default;

void LiveDataAlertCubit::emitState(LiveDataAlertState state) {
  state_ = std::move(state);
  emit stateChanged(state_);
}

QCoro::Task<> LiveDataAlertCubit::loadForDevice(std::optional<QString> serial) {
  if (!serial || serial->isEmpty()) {
    deviceSerial_.reset();
    ++loadGeneration_;  // a load still running belongs to a unit that is gone
    loading_ = false;
    emitState(LiveDataAlertState{{}, {}, true, std::nullopt});
    co_return;
  }
  // While this unit's load runs, loaded is false, so a repeat call starts a new load and the
  // earlier one is dropped.
  if (deviceSerial_ == serial && state_.loaded) co_return;

  deviceSerial_ = serial;
  const quint64 generation = ++loadGeneration_;
  loading_ = true;
  // The previous rules stay on show, marked not loaded, until the load ends; their alerts go at
  // once.
  LiveDataAlertState pending = state_;
  pending.activeAlerts.clear();
  pending.loaded = false;
  emitState(std::move(pending));

  // The cubit may be destroyed while the load is awaited, so the guard is checked afterwards; the
  // local copy keeps the store alive meanwhile.
  QPointer<LiveDataAlertCubit> self(this);
  auto store = store_;
  std::vector<LiveDataAlertRule> rules;
  try {
    rules = co_await store->load(*serial);
  } catch (const std::exception&) {
    rules.clear();
  }
  if (!self || generation != self->loadGeneration_) co_return;  // another unit was chosen meanwhile
  self->loading_ = false;
  self->emitState(LiveDataAlertState{std::move(rules), {}, true, std::nullopt});
}

QCoro::Task<> LiveDataAlertCubit::applyEdit(std::vector<LiveDataAlertRule> rules,
                                           std::vector<LiveDataActiveAlert> active) {
  LiveDataAlertState next{std::move(rules), std::move(active), state_.loaded, std::nullopt};
  // While a load runs the rules on show belong to the previous unit: they are not written into
  // the file of the unit being loaded.
  const std::optional<QString> serial = loading_ ? std::nullopt : deviceSerial_;
  std::vector<LiveDataAlertRule> toSave = next.rules;
  emitState(std::move(next));
  // Without a unit, or during a load, the edit stays in memory and nothing is saved.
  if (!serial || serial->isEmpty()) co_return;

  QPointer<LiveDataAlertCubit> self(this);
  Completion<std::optional<QString>> done;
  saves_->jobs.push_back(SaveJob{*serial, std::move(toSave), done});
  if (!saves_->running) runSaves(saves_, store_);  // not awaited: it ends when the queue is empty
  const std::optional<QString> failure = co_await done;
  // A failure is set on the state current at that time, which may already hold later edits.
  if (!self || !failure) co_return;
  LiveDataAlertState failed = self->state_;
  failed.saveFailure = failure;
  self->emitState(std::move(failed));
}

// Static, and holding both queue and store by shared pointer, so draining continues after the
// cubit is gone. Example: jobs [unit A list 1, unit B, unit A list 2] write B and A list 2; A list
// 1 is resolved with no failure and left unwritten.
QCoro::Task<> LiveDataAlertCubit::runSaves(std::shared_ptr<SaveQueue> queue,
                                          std::shared_ptr<LiveDataAlertFileStore> store) {
  queue->running = true;
  while (!queue->jobs.empty()) {
    SaveJob job = std::move(queue->jobs.front());
    queue->jobs.pop_front();
    // A newer list of the same unit is waiting: it is the one to write.
    const bool overtaken = std::any_of(queue->jobs.begin(), queue->jobs.end(),
                                       [&](const SaveJob& later) { return later.serial == job.serial; });
    std::optional<QString> failure;
    if (!overtaken) {
      try {
        co_await store->save(job.serial, std::move(job.rules));
      } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
      }
    }
    // Every job is resolved, overtaken ones with no failure, so each awaiting edit resumes.
    job.done.resolve(failure);
  }
  queue->running = false;
}

QCoro::Task<> LiveDataAlertCubit::addRule(LiveDataAlertRule rule) {
  if (!std::isfinite(rule.threshold)) {
    // No file can hold it; the rules stay as they are.
    LiveDataAlertState refused = state_;
    refused.saveFailure = QStringLiteral("Threshold is not a finite number");
    emitState(std::move(refused));
    co_return;
  }
  std::vector<LiveDataAlertRule> rules = state_.rules;
  // Rules are updated and removed by id: a new one never shares it with another.
  if (rule.id.isEmpty() || std::any_of(rules.begin(), rules.end(), [&](const auto& r) { return r.id == rule.id; }))
    rule.id = newAlertRuleId(rule.channelId, rules);
  rules.push_back(std::move(rule));
  co_await applyEdit(std::move(rules), state_.activeAlerts);
}

QCoro::Task<> LiveDataAlertCubit::updateRule(LiveDataAlertRule rule) {
  if (!std::isfinite(rule.threshold)) {
    LiveDataAlertState refused = state_;
    refused.saveFailure = QStringLiteral("Threshold is not a finite number");
    emitState(std::move(refused));
    co_return;
  }
  std::vector<LiveDataAlertRule> rules = state_.rules;
  for (auto& r : rules) {
    // With no rule of this id the list is unchanged, yet it is still published and saved.
    if (r.id == rule.id) r = rule;
  }
  co_await applyEdit(std::move(rules), state_.activeAlerts);
}

// An id that no rule has still republishes the state and queues a save.
QCoro::Task<> LiveDataAlertCubit::removeRule(QString id) {
  std::vector<LiveDataAlertRule> rules;
  for (const auto& r : state_.rules) {
    if (r.id != id) rules.push_back(r);
  }
  std::vector<LiveDataActiveAlert> active;
  for (const auto& a : state_.activeAlerts) {
    if (a.rule.id != id) active.push_back(a);
  }
  co_await applyEdit(std::move(rules), std::move(active));
}

void LiveDataAlertCubit::evaluate(const DataLoggerDataModel& packet) {
  LiveDataAlertState next = state_;
  // Runs even during a load, against the previous unit's rules still on show.
  next.activeAlerts = evaluator_.evaluate(packet, state_.rules);
  emitState(std::move(next));
}

void LiveDataAlertCubit::clearActiveAlerts() {
  if (state_.activeAlerts.empty()) return;
  LiveDataAlertState next = state_;
  next.activeAlerts.clear();
  emitState(std::move(next));
}

}  // namespace oskro
