#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <vector>

#include "features/live_data/domain/live_data_alert_rule.h"

namespace oskro {

// The rules file of one unit: "live_data_alerts.json" in the unit's "alerts" folder.
// Both operations complete on a later turn of the event loop.
class LiveDataAlertFileStore {
 public:
  static constexpr auto kFileName = "live_data_alerts.json";

  virtual ~LiveDataAlertFileStore() = default;

  // The path of the unit's rules file; creates its folder.
  static QString filePath(const QString& serial);

  // The unit's rules; none for an empty serial number, a missing file, or a file that cannot
  // be read or decoded.
  virtual QCoro::Task<std::vector<LiveDataAlertRule>> load(QString serial);
  // Replaces the unit's rules file atomically; nothing for an empty serial number. Failures
  // (StorageError, AlertRulesFormatError) reach the caller.
  virtual QCoro::Task<> save(QString serial, std::vector<LiveDataAlertRule> rules);
};

}  // namespace oskro
