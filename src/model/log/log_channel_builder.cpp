/*
 * Builds the data-logger channel list from a loaded configuration. Each input, output and splitter
 * output gets one channel, named from its upper-cased item name, and transmission inputs that no
 * device already covers get channels too. grouped keys the channels by device type name and adds a
 * transmission group; flat joins the groups and can sort across all of them. Transmission channels
 * are named from the alias, input kind and connector pin, and the id is appended when a name
 * repeats.
 */
#include "model/log/log_channel_builder.h"

#include <QSet>
#include <algorithm>
#include <optional>
#include <vector>

#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"
#include "model/kinds/splitter_output.h"

namespace oskro {

namespace {

// Every device that has a data-logger channel: inputs (groups expanded), outputs,
// then the splitter outputs of the controllers.
std::vector<const NumberedDevice*> loggedDevices(const IODeviceModel& model) {
  std::vector<const NumberedDevice*> devices;
  for (auto* d : model.inputDevices()) devices.push_back(d);
  for (auto* d : model.outputDevices()) devices.push_back(d);
  for (const auto& s : model.splitterOutputs()) devices.push_back(s.get());
  return devices;
}

void sortByName(QList<LogChannel>& channels) {
  std::stable_sort(channels.begin(), channels.end(),
                   [](const LogChannel& a, const LogChannel& b) { return a.name < b.name; });
}

// Maps a transmission input kind to the pin function used to find its connector pin; other kinds
// skip the lookup and show the raw pin number.
std::optional<PinIoType> pinFunction(int type) {
  switch (type) {
    case input_type::analog:
    case input_type::analogSwitch:
      return PinIoType::analogInput;
    case input_type::digital:
      return PinIoType::digitalInput;
    case input_type::frequency:
    case input_type::gearRatio:
    case input_type::clutchSlipCounter:
      return PinIoType::frequencyInput;
    default:
      return std::nullopt;
  }
}

QString kindLabel(int type) {
  switch (type) {
    case input_type::analog:
      return QStringLiteral("Analog");
    case input_type::digital:
      return QStringLiteral("Digital");
    case input_type::frequency:
      return QStringLiteral("Frequency");
    case input_type::analogSwitch:
      return QStringLiteral("Analog Switch");
    case input_type::gearRatio:
      return QStringLiteral("Gear Ratio");
    case input_type::clutchSlipCounter:
      return QStringLiteral("Clutch Slip");
    default:
      return QStringLiteral("Input");
  }
}

}  // namespace

LogChannel LogChannelBuilder::channelOf(const IODevice& device) {
  return LogChannel{
      device.getDataloggerId(), device.itemName().toUpper().replace(QLatin1Char('_'), QLatin1Char(' ')), {}};
}

LogChannelGroups LogChannelBuilder::grouped(const ConfigurationState& state, GroupedOptions options) {
  return maybeMap(
      state,
      [&](const ConfigurationLoaded& loaded) {
        LogChannelGroups groups;
        // A loaded state without a device yields no groups, and any other state yields none
        // through the fallback passed to maybeMap.
        if (!loaded.device) return groups;
        for (const auto* device : loggedDevices(loaded.device->ioDeviceModel())) {
          LogChannel channel = channelOf(*device);
          // A negative id marks an unlogged device, which is dropped only when enabledOnly is set.
          if (options.enabledOnly && channel.channelId < 0) continue;
          const QString group = device->deviceTypeName();
          if (auto* list = groups.find(group))
            list->append(std::move(channel));
          else
            groups.insertOrAssign(group, {std::move(channel)});
        }
        // A group already stored under kTransmissionGroup would be replaced, not merged.
        if (auto transmission = transmissionConfigChannels(*loaded.device); !transmission.isEmpty())
          groups.insertOrAssign(kTransmissionGroup, std::move(transmission));
        if (options.sortByName)
          for (const auto& key : groups.keys()) sortByName(*groups.find(key));
        return groups;
      },
      [] { return LogChannelGroups{}; });
}

QList<LogChannel> LogChannelBuilder::flat(const ConfigurationState& state, FlatOptions options) {
  QList<LogChannel> channels;
  // Groups stay unsorted here because flat sorts the joined list itself; the stable sort keeps
  // group order among equal names.
  for (const auto& [group, list] : grouped(state, {.enabledOnly = options.enabledOnly, .sortByName = false}))
    channels.append(list);
  if (options.sortByName) sortByName(channels);
  return channels;
}

QList<LogChannel> LogChannelBuilder::transmissionConfigChannels(const ConfigDeserialize& configuration) {
  QList<LogChannel> channels;
  const auto& transmission = configuration.transmissionConfigData;
  if (!transmission || transmission->inputs_size() == 0) return channels;

  std::vector<const ConnectorPin*> pins;
  for (const auto& connector : configuration.deviceType.connectors)
    for (const auto& pin : connector.pins) pins.push_back(&pin);

  // All device channels are collected, unlogged ones included, so that transmission inputs do not
  // reuse their ids or names.
  QSet<qint64> idsInUse;
  QSet<QString> namesInUse;
  for (const auto* device : loggedDevices(configuration.ioDeviceModel())) {
    const LogChannel channel = channelOf(*device);
    idsInUse.insert(channel.channelId);
    namesInUse.insert(channel.name);
  }

  for (const auto& input : transmission->inputs()) {
    const qint64 id = input.dataloggerchannel();
    // For example, a device on channel 5 hides a transmission input that is also on channel 5.
    if (id < 0 || idsInUse.contains(id)) continue;
    const ConnectorPin* connectorPin = nullptr;
    if (const auto function = pinFunction(input.type())) {
      for (const auto* pin : pins) {
        const auto it = pin->ioTypes.find(*function);
        // A pin matches when it offers the function and its number for that function equals the
        // input's pin.
        if (it != pin->ioTypes.end() && it->second == static_cast<qint64>(input.pin())) {
          connectorPin = pin;
          break;
        }
      }
    }
    QString name = transmissionInputName(input, connectorPin);
    // A repeated name gets its id appended, as in "Input #2 - Analog pin 4 [7]"; a new name is
    // recorded so that a later duplicate is tagged as well.
    if (namesInUse.contains(name))
      name += QStringLiteral(" [%1]").arg(id);
    else
      namesInUse.insert(name);
    channels.append(LogChannel{id, name, {}});
  }
  // The stable sort orders channels by id while equal ids keep message order.
  std::stable_sort(channels.begin(), channels.end(),
                   [](const LogChannel& a, const LogChannel& b) { return a.channelId < b.channelId; });
  return channels;
}

QString LogChannelBuilder::transmissionInputName(const config::Input& input, const ConnectorPin* connectorPin) {
  QString alias = QString::fromStdString(input.alias()).trimmed();
  // A blank or whitespace-only alias falls back to "Input #" and the input id.
  if (alias.isEmpty()) alias = QStringLiteral("Input #%1").arg(input.id());
  // Without a matched connector pin, the raw pin number from the message is shown.
  const QString pin = connectorPin ? connectorPin->pinNumber : QString::number(input.pin());
  return alias + QStringLiteral(" - ") + kindLabel(input.type()) + QStringLiteral(" pin ") + pin;
}

}  // namespace oskro
