#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "model/log/log_channel.h"

namespace oskro {

// One plot of the plot column: its id ("plot-" and a number when the holder made it), its title,
// the channels it shows (a set that keeps the order of insertion), its share of the column's
// height and the last filter text of the channel picker.
struct PlotSpec {
  QString id;
  QString title;
  QStringList selectedChannels;  // no duplicates
  double ratio = 0.0;
  QString lastFilter;

  // The set as given, duplicates dropped (first occurrence wins).
  static QStringList channelSet(const QStringList& names);
  bool hasChannel(const QString& name) const { return selectedChannels.contains(name); }

  // The channels compare as sets.
  bool operator==(const PlotSpec& other) const;
  QString toString() const;

  // {"id", "title", "selectedChannels", "ratio", "lastFilter"} in this order.
  nlohmann::ordered_json toJson() const;
  // None when a field has the wrong type: "id" and "title" must be texts; "selectedChannels"
  // missing/null or a list of texts; "ratio" missing/null (0.33) or a number; "lastFilter"
  // missing/null ("") or a text.
  static std::optional<PlotSpec> fromJson(const nlohmann::ordered_json& object);
};

// {"t": the ISO-8601 text of the time, "v": the value as a number}.
nlohmann::ordered_json logSampleToJson(const LogSample& sample);
// {"channelId", "name", "logs"}.
nlohmann::ordered_json logChannelToJson(const LogChannel& channel);

}  // namespace oskro
