/*
 * Turns one logger packet into the named transmission values and holds the fixed list of captures.
 * fromPacket first maps the packet's labelled values by channel id. Then, for each field, it finds
 * the requested channel of that name and takes the value labelled with its id, falling back to the
 * value at the channel's position in the request list.
 */
#include "features/live_data/domain/device_live_data_models.h"

#include <unordered_map>

namespace oskro {

const std::vector<CaptureItem>& listOfRequiredCapture() {
  // Built once on first use and shared by every caller; its order is the order the captures are
  // listed in.
  static const std::vector<CaptureItem> list{
      {QStringLiteral("Engine torque"), DeviceType::output},
      {QStringLiteral("Current gear"), DeviceType::output},
      {QStringLiteral("Gearbox mode"), DeviceType::output},
      {QStringLiteral("Transmission temperature"), DeviceType::output},
      {QStringLiteral("Takeup status"), DeviceType::output},
      {QStringLiteral("Adaptation status"), DeviceType::output},
      {QStringLiteral("Clutch pressure A"), DeviceType::output},
      {QStringLiteral("Clutch pressure B"), DeviceType::output},
      {QStringLiteral("Vechicle speed"), DeviceType::output},
      {QStringLiteral("Engine RPM"), DeviceType::input},
      {QStringLiteral("Brake"), DeviceType::input},
      {QStringLiteral("Clutch by wire"), DeviceType::input},
      {QStringLiteral("Pedal position"), DeviceType::input},
      {QStringLiteral("Adaptation Gear"), DeviceType::output},
      {QStringLiteral("No Intervertion"), DeviceType::input},
  };
  return list;
}

DeviceLiveDataResponseModel DeviceLiveDataResponseModel::fromPacket(const DataLoggerDataModel& packet,
                                                                    const DeviceLiveDataChannels& channels) {
  std::unordered_map<int, int> byId;
  for (const LogValue& v : packet.data) {
    if (v.id) byId[*v.id] = v.value;  // the later value wins
  }
  // Matches names in any letter case and stops at the first match, so a later channel of the same
  // name is never read.
  auto valueOf = [&](const char* channelName) -> int {
    const QString wanted = QString::fromUtf8(channelName).toLower();
    for (std::size_t i = 0; i < channels.size(); ++i) {
      if (channels[i].name.toLower() != wanted) continue;
      if (auto it = byId.find(channels[i].channelId); it != byId.end()) return it->second;
      // With no labelled value, the channel's index in the request picks the packet value.
      // Example: channels [{7, Engine RPM}] and data [{no id, 900}] give rpm 900; with data empty
      // they give 0.
      return i < packet.data.size() ? packet.data[i].value : 0;
    }
    return 0;
  };
  DeviceLiveDataResponseModel m;
  m.torque = valueOf("Engine torque");
  m.gear = valueOf("Current gear");
  m.mode = valueOf("Gearbox mode");
  m.temp = valueOf("Transmission temperature");
  m.takeup = valueOf("Takeup status");
  m.clutchA = valueOf("Clutch pressure A");
  m.clutchB = valueOf("Clutch pressure B");
  m.adaptation = valueOf("Adaptation status");
  m.speed = valueOf("Vechicle speed");
  // Any positive value counts as pressed; zero and negatives do not.
  m.brake = valueOf("Brake") > 0;
  m.clutchByWire = valueOf("Clutch by wire");
  m.pedal = valueOf("Pedal Position");
  m.adaptationGear = valueOf("Adaptation Gear");
  m.rpm = valueOf("Engine RPM");
  return m;
}

QString DeviceLiveDataResponseModel::toString() const {
  return QStringLiteral("torque: %1 Nm\ngear: %2\nmode: %3\ntemp: %4 °C\nclutchA: %5 bar\nclutchB: %6 bar\n"
                        "takeup: %7\nadaptation: %8")
      .arg(torque)
      .arg(gear)
      .arg(mode)
      .arg(temp)
      .arg(clutchA)
      .arg(clutchB)
      .arg(takeup)
      .arg(adaptation);
}

}  // namespace oskro
