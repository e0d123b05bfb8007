/*
 * Gives the four alert operators their stored names, symbols and labels, formats rules and alerts
 * as text, and reads and writes the rules file. The file is a JSON object with version 1 and a
 * rules array. Writing throws AlertRulesFormatError on a non-finite threshold. Reading throws it
 * on unparsable JSON or a mistyped channelId or threshold, while any other odd content yields
 * fewer rules rather than an error.
 */
#include "features/live_data/domain/live_data_alert_rule.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "core/base/timing.h"

namespace oskro {

using Json = nlohmann::ordered_json;

// The order in which operatorFromName searches; it holds each of the four operators once.
const std::vector<LiveDataAlertOperator>& allLiveDataAlertOperators() {
  static const std::vector<LiveDataAlertOperator> all{
      LiveDataAlertOperator::greaterThan, LiveDataAlertOperator::greaterThanOrEqual,
      LiveDataAlertOperator::lessThan, LiveDataAlertOperator::lessThanOrEqual};
  return all;
}

QString operatorName(LiveDataAlertOperator op) {
  switch (op) {
    case LiveDataAlertOperator::greaterThan: return QStringLiteral("greaterThan");
    case LiveDataAlertOperator::greaterThanOrEqual: return QStringLiteral("greaterThanOrEqual");
    case LiveDataAlertOperator::lessThan: return QStringLiteral("lessThan");
    case LiveDataAlertOperator::lessThanOrEqual: return QStringLiteral("lessThanOrEqual");
  }
  return {};
}

QString operatorSymbol(LiveDataAlertOperator op) {
  switch (op) {
    case LiveDataAlertOperator::greaterThan: return QStringLiteral(">");
    case LiveDataAlertOperator::greaterThanOrEqual: return QStringLiteral(">=");
    case LiveDataAlertOperator::lessThan: return QStringLiteral("<");
    case LiveDataAlertOperator::lessThanOrEqual: return QStringLiteral("<=");
  }
  return {};
}

QString operatorLabel(LiveDataAlertOperator op) {
  switch (op) {
    case LiveDataAlertOperator::greaterThan: return QStringLiteral("greater than");
    case LiveDataAlertOperator::greaterThanOrEqual: return QStringLiteral("greater or equal");
    case LiveDataAlertOperator::lessThan: return QStringLiteral("less than");
    case LiveDataAlertOperator::lessThanOrEqual: return QStringLiteral("less or equal");
  }
  return {};
}

// Exact, case-sensitive match on the stored name; a missing or unknown name falls back to greater
// or equal.
LiveDataAlertOperator operatorFromName(const std::optional<QString>& name) {
  if (name) {
    for (LiveDataAlertOperator op : allLiveDataAlertOperators()) {
      if (operatorName(op) == *name) return op;
    }
  }
  return LiveDataAlertOperator::greaterThanOrEqual;
}

QString toString(LiveDataAlertOperator op) { return QStringLiteral("LiveDataAlertOperator.") + operatorName(op); }

// Whole values print without decimals, others with two: 3.0 gives 3, and 2.5 gives 2.50.
QString formatAlertNumber(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (value == std::round(value)) return QString::number(value, 'f', 0);
  return QString::number(value, 'f', 2);
}

// Example: channel Engine RPM, >= and 3000 give "Engine RPM >= 3000".
QString LiveDataAlertRule::conditionText() const {
  return channelName + QLatin1Char(' ') + operatorSymbol(op) + QLatin1Char(' ') + formatAlertNumber(threshold);
}

// Example: a value of 3200 for that rule gives "Engine RPM: 3200 >= 3000".
QString LiveDataActiveAlert::message() const {
  return rule.channelName + QStringLiteral(": ") + formatAlertNumber(value) + QLatin1Char(' ') +
         operatorSymbol(rule.op) + QLatin1Char(' ') + formatAlertNumber(rule.threshold);
}

// --- rules file ------------------------------------------------------------------------------

namespace {

// The text form of a member: a string as it is, none for a missing or null member, anything
// else as its JSON text.
std::optional<QString> textOf(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  // Invalid UTF-8 is replaced rather than thrown; a numeric id 12 reads as 12.
  return QString::fromStdString(it->dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Clamps any JSON number into int, truncating fractions toward zero: -3.7 gives -3, and 1e12 gives
// the int maximum.
int truncatedInt(const Json& number) {
  if (number.is_number_unsigned()) {
    const auto u = number.get<std::uint64_t>();
    return u > std::uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(u);
  }
  if (number.is_number_integer()) {
    const auto i = number.get<std::int64_t>();
    if (i > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (i < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(i);
  }
  const double d = std::trunc(number.get<double>());
  // The negated test also sends NaN to the maximum.
  if (!(d < double(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
  if (d < double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(d);
}

}  // namespace

// JSON has no NaN or infinity, so such a threshold throws instead of being written.
Json LiveDataAlertRule::toJson() const {
  if (!std::isfinite(threshold)) {
    throw AlertRulesFormatError("Threshold of rule " + id.toStdString() + " is not a finite number");
  }
  Json json = Json::object();
  json["id"] = id.toStdString();
  json["channelId"] = channelId;
  json["channelName"] = channelName.toStdString();
  json["operator"] = operatorName(op).toStdString();
  json["threshold"] = threshold;
  json["enabled"] = enabled;
  return json;
}

// Missing or null members keep the rule's defaults; a string channelId or threshold throws, which
// aborts decoding of the whole file.
LiveDataAlertRule LiveDataAlertRule::fromJson(const Json& json) {
  LiveDataAlertRule rule;
  rule.id = textOf(json, "id").value_or(QString());
  rule.channelName = textOf(json, "channelName").value_or(QString());
  rule.op = operatorFromName(textOf(json, "operator"));
  if (auto it = json.find("channelId"); it != json.end() && !it->is_null()) {
    if (!it->is_number()) throw AlertRulesFormatError("channelId is not a number");
    rule.channelId = truncatedInt(*it);
  }
  if (auto it = json.find("threshold"); it != json.end() && !it->is_null()) {
    if (!it->is_number()) throw AlertRulesFormatError("threshold is not a number");
    rule.threshold = it->get<double>();
  }
  auto enabled = json.find("enabled");
  // Only an explicit false disables the rule: a missing, null or non-boolean enabled, such as 0,
  // leaves it on.
  rule.enabled = !(enabled != json.end() && enabled->is_boolean() && !enabled->get<bool>());
  return rule;
}

// Throws through toJson when any threshold is not finite, so no partial file text is produced.
QString encodeAlertRules(const std::vector<LiveDataAlertRule>& rules) {
  Json root = Json::object();
  root["version"] = 1;
  Json list = Json::array();
  for (const auto& rule : rules) list.push_back(rule.toJson());
  root["rules"] = std::move(list);
  return QString::fromStdString(root.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::vector<LiveDataAlertRule> decodeAlertRules(const QByteArray& utf8) {
  Json root;
  try {
    // Parser errors become AlertRulesFormatError carrying the parser's message.
    root = Json::parse(utf8.constData(), utf8.constData() + utf8.size());
  } catch (const Json::exception& e) {
    throw AlertRulesFormatError(e.what());
  }
  std::vector<LiveDataAlertRule> rules;
  // A root that is not an object, or has no rules array, gives an empty list without error;
  // elements that are not objects are skipped.
  if (!root.is_object()) return rules;
  auto list = root.find("rules");
  if (list == root.end() || !list->is_array()) return rules;
  for (const Json& element : *list) {
    if (!element.is_object()) continue;
    LiveDataAlertRule rule = LiveDataAlertRule::fromJson(element);
    // The parser refuses numbers beyond the reals; a threshold that is not finite never gets here.
    if (rule.id.isEmpty() || rule.channelId < 0 || !std::isfinite(rule.threshold)) continue;
    rules.push_back(std::move(rule));
  }
  return rules;
}

std::vector<LiveDataAlertRule> decodeAlertRules(const QString& text) { return decodeAlertRules(text.toUtf8()); }

// An id is the channel id, a dash and a microsecond stamp, drawn again until none of the given
// rules has it: channel 7 gives 7-<stamp>.
QString newAlertRuleId(int channelId, const std::vector<LiveDataAlertRule>& rules) {
  std::set<QString> taken;
  for (const auto& r : rules) taken.insert(r.id);
  const QString prefix = QString::number(channelId) + QLatin1Char('-');
  QString id;
  do {
    id = prefix + QString::number(timing::uniqueEpochMicros());
  } while (taken.count(id));
  return id;
}

}  // namespace oskro
