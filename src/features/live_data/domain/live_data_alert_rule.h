#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

namespace oskro {

// How a rule compares a channel's value with its threshold. Stored by its name.
enum class LiveDataAlertOperator { greaterThan, greaterThanOrEqual, lessThan, lessThanOrEqual };

const std::vector<LiveDataAlertOperator>& allLiveDataAlertOperators();
QString operatorName(LiveDataAlertOperator op);    // "greaterThan"
QString operatorSymbol(LiveDataAlertOperator op);  // ">"
QString operatorLabel(LiveDataAlertOperator op);   // "greater than"
// The operator of that name; greaterThanOrEqual for any other text or none.
LiveDataAlertOperator operatorFromName(const std::optional<QString>& name);
QString toString(LiveDataAlertOperator op);  // "LiveDataAlertOperator.greaterThan"

// A threshold or value as shown: a whole number without decimals, any other with exactly two,
// "NaN" for a threshold that is not a number.
QString formatAlertNumber(double value);

// One threshold rule on a logger channel. Rules have no value equality; they are replaced and
// removed by `id`.
struct LiveDataAlertRule {
  QString id;
  int channelId = -1;
  QString channelName;
  LiveDataAlertOperator op = LiveDataAlertOperator::greaterThanOrEqual;
  double threshold = 0;
  bool enabled = true;

  LiveDataAlertRule copyWith(bool newEnabled) const {
    LiveDataAlertRule copy = *this;
    copy.enabled = newEnabled;
    return copy;
  }
  // "Oil > 100"
  QString conditionText() const;

  // One rule object of the rules file, keys in the file's order.
  nlohmann::ordered_json toJson() const;
  // Missing or null members read as "", -1, greaterThanOrEqual, 0 and enabled; a "channelId"
  // or "threshold" that is present but no number fails with AlertRulesFormatError.
  static LiveDataAlertRule fromJson(const nlohmann::ordered_json& json);
};

// The id of a new rule on the channel: the channel id, "-" and the wall clock in microseconds
// since the epoch, one that none of `rules` has.
QString newAlertRuleId(int channelId, const std::vector<LiveDataAlertRule>& rules);

// A rule whose comparison holds for the latest packet, with the value that triggered it.
struct LiveDataActiveAlert {
  LiveDataAlertRule rule;
  int value = 0;
  // "Oil: 120 > 100"
  QString message() const;
};

// The rules file could not be decoded.
class AlertRulesFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The rules file: {"version":1,"rules":[...]} written compact. Thresholds that are not finite
// numbers have no JSON form: encoding refuses them with AlertRulesFormatError.
QString encodeAlertRules(const std::vector<LiveDataAlertRule>& rules);
// Tolerant reading: a top level that is no object or "rules" that is no list gives no rules;
// list elements that are no objects are skipped; rules with an empty id or a negative channel
// id are dropped. A "channelId" or "threshold" that is present but no number, a number too
// large for a real, or text that is no JSON, fails with AlertRulesFormatError.
std::vector<LiveDataAlertRule> decodeAlertRules(const QString& text);
std::vector<LiveDataAlertRule> decodeAlertRules(const QByteArray& utf8);

}  // namespace oskro
