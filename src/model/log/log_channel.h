#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <variant>

#include "model/log/log_series.h"

namespace oskro {

// A channel of the unit's data logger: its channel id (negative when the device is not
// logged), its display name and the samples it carries, if any.
struct LogChannel {
  qint64 channelId = 0;
  QString name;
  LogSeries logs;

  bool operator==(const LogChannel&) const = default;
  QString toString() const;
};

}  // namespace oskro
