#pragma once

#include <vector>

#include "model/log/data_logger_data_model.h"
#include "features/live_data/domain/live_data_alert_rule.h"

namespace oskro {

// Compares a packet's labelled values with the rules: one alert per enabled rule whose
// channel is in the packet and whose comparison holds, in the order of the rules. A channel
// that occurs twice in the packet counts with its later value; a threshold that is not a
// number never holds.
class LiveDataAlertEvaluator {
 public:
  std::vector<LiveDataActiveAlert> evaluate(const DataLoggerDataModel& packet,
                                            const std::vector<LiveDataAlertRule>& rules) const;
};

}  // namespace oskro
