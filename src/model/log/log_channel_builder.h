#pragma once

#include <QList>
#include <QString>

#include "config.pb.h"
#include "core/storage/database_models.h"
#include "core/utils/insertion_ordered_map.h"
#include "model/config/configuration_state.h"
#include "model/log/log_channel.h"

namespace oskro {

class ConfigDeserialize;
class IODevice;

// Channel lists by group name, groups in the order in which they first occur.
using LogChannelGroups = InsertionOrderedMap<QString, QList<LogChannel>>;

struct LogChannelGroupedOptions {
  // Leave out the channels of devices that are not logged (negative channel id).
  bool enabledOnly = false;
  // Sort every group by name (by character codes).
  bool sortByName = true;
};

struct LogChannelFlatOptions {
  bool enabledOnly = false;
  bool sortByName = false;
};

// Turns the loaded configuration into the data-logger channels that screens offer:
// one per input, output and splitter output, plus the inputs of the unit's
// transmission configuration that no device logs. Keeps no state: call it again
// whenever the configuration is published again.
class LogChannelBuilder {
 public:
  static inline const QString kTransmissionGroup = QStringLiteral("Transmission Configuration");
  using GroupedOptions = LogChannelGroupedOptions;
  using FlatOptions = LogChannelFlatOptions;

  // Grouped by the devices' kind names, the transmission inputs last; empty unless a
  // configuration is loaded.
  static LogChannelGroups grouped(const ConfigurationState& state, GroupedOptions options = {});
  // The unsorted groups one after the other, then sorted by name when asked.
  static QList<LogChannel> flat(const ConfigurationState& state, FlatOptions options = {});

  // The device's channel: its current data-logger id and its name in upper case
  // with "_" shown as a blank.
  static LogChannel channelOf(const IODevice& device);
  // The transmission configuration's inputs on channels that no device uses, in
  // channel order.
  static QList<LogChannel> transmissionConfigChannels(const ConfigDeserialize& configuration);
  // "<alias or Input #id> - <kind> pin <connector pin number or the entry's pin>".
  static QString transmissionInputName(const config::Input& input, const ConnectorPin* connectorPin);
};

}  // namespace oskro
