/*
 * For each enabled rule, finds the packet value labelled with the rule's channel and keeps the
 * rule when its comparison holds. The labelled values are sorted by id once, and each rule then
 * takes the last entry of its id by binary search.
 */
#include "features/live_data/domain/live_data_alert_evaluator.h"

#include <algorithm>
#include <utility>

namespace oskro {

namespace {

bool holds(LiveDataAlertOperator op, double value, double threshold) {
  switch (op) {  // any comparison with NaN is false
    case LiveDataAlertOperator::greaterThan: return value > threshold;
    case LiveDataAlertOperator::greaterThanOrEqual: return value >= threshold;
    case LiveDataAlertOperator::lessThan: return value < threshold;
    case LiveDataAlertOperator::lessThanOrEqual: return value <= threshold;
  }
  // Reached only for an operator outside the four cases, which never alerts.
  return false;
}

}  // namespace

std::vector<LiveDataActiveAlert> LiveDataAlertEvaluator::evaluate(const DataLoggerDataModel& packet,
                                                                  const std::vector<LiveDataAlertRule>& rules) const {
  std::vector<LiveDataActiveAlert> alerts;
  if (rules.empty() || packet.data.empty()) return alerts;

  // Channel id -> value, sorted by id; among equal ids the later value comes last.
  std::vector<std::pair<int, int>> byId;
  byId.reserve(packet.data.size());
  for (const LogValue& v : packet.data) {
    if (v.id) byId.emplace_back(*v.id, v.value);
  }
  // Stable, so the last entry of an id is its later packet value. Example: [(5,10),(2,7),(5,12)]
  // sorts to [(2,7),(5,10),(5,12)], and a rule on 5 reads 12.
  std::stable_sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  for (const LiveDataAlertRule& rule : rules) {
    if (!rule.enabled) continue;
    auto after = std::upper_bound(byId.begin(), byId.end(), rule.channelId,
                                  [](int id, const auto& entry) { return id < entry.first; });
    if (after == byId.begin() || std::prev(after)->first != rule.channelId) continue;
    const int value = std::prev(after)->second;
    if (holds(rule.op, double(value), rule.threshold)) alerts.push_back(LiveDataActiveAlert{rule, value});
  }
  return alerts;
}

}  // namespace oskro
