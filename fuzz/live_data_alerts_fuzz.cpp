// Feeds arbitrary bytes to the reader of the alert rules file. Every input must either be
// refused with AlertRulesFormatError or give rules that are valid (an id, a channel id of 0 or
// more, a finite threshold) and that write out and read back to the same text.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "features/live_data/domain/live_data_alert_rule.h"

using namespace oskro;

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<LiveDataAlertRule> rules;
  try {
    rules = decodeAlertRules(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  } catch (const AlertRulesFormatError&) {
    return 0;
  }
  for (const auto& rule : rules) {
    check(!rule.id.isEmpty());
    check(rule.channelId >= 0);
    check(std::isfinite(rule.threshold));
    (void)rule.conditionText();
  }
  const QString text = encodeAlertRules(rules);
  const auto again = decodeAlertRules(text);
  check(again.size() == rules.size());
  check(encodeAlertRules(again) == text);
  return 0;
}
