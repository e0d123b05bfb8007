/*
 * Pure helpers behind the live data views: dial and bar gauge geometry and labels, size factors,
 * the text of gears, takeup and alerts, and the logger channels derived from the loaded
 * configuration. The configuration helpers read only the first controller's leaf parameters,
 * matched by lower-cased name. resolveCaptureChannels binds capture names to logger ids,
 * orderCaptureChannels renames requested channels with them, and buildCustomValues keys a packet's
 * raw values by those names.
 */
#include "features/live_data/domain/live_view_rules.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "features/live_data/domain/live_data_alert_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/controller_parameters.h"
#include "model/controllers/json_controller.h"
#include "model/io_device.h"
#include "model/parameter_value.h"

namespace oskro {

GaugeReading gaugeReading(double value, double max) {
  GaugeReading r;
  // A max of NaN or 0 becomes 1, and value 150 on max 100 gives value 100 and fraction 1.
  r.max = (std::isfinite(max) && max > 0) ? max : 1.0;
  r.value = std::isfinite(value) ? std::clamp(value, 0.0, r.max) : 0.0;
  r.fraction = std::clamp(r.value / r.max, 0.0, 1.0);
  return r;
}

// Position 0 is 3π/4, lower left with y pointing down. 0.5 gives 3π/2, straight up, and 1 gives
// 9π/4, lower right.
double gaugeAngle(double position) { return 3.0 * M_PI / 4.0 + position * kGaugeSweep; }

std::vector<GaugeTick> gaugeMajorTicks(double max, bool showAllLabels) {
  std::vector<GaugeTick> ticks;
  if (!(max > 0) || !std::isfinite(max)) return ticks;
  const double step = max <= 100 ? 10 : max <= 300 ? 20 : max <= 2000 ? 200 : 1000;
  // For max 8000 the step is 1000, giving ticks 0..7000 and then 8000, nine in all, with labels on
  // 0, 2000, 4000, 6000 and 8000. A max off the step, such as 250, puts 240 and 250 side by side.
  for (double v = 0; v < max; v += step) ticks.push_back({v, std::clamp(v / max, 0.0, 1.0), false});
  ticks.push_back({max, 1.0, false});
  for (std::size_t i = 0; i < ticks.size(); ++i)
    ticks[i].labelled = showAllLabels || i % 2 == 0 || i + 1 == ticks.size();
  return ticks;
}

std::vector<GaugeTick> gaugeMinorTicks(const std::vector<GaugeTick>& majors, double max, int perGap) {
  std::vector<GaugeTick> ticks;
  if (perGap <= 0 || !(max > 0)) return ticks;
  // Each gap is split on its own, so a short last gap gets finer ticks: majors 240 and 250 with
  // perGap 3 give 242.5, 245 and 247.5.
  for (std::size_t i = 0; i + 1 < majors.size(); ++i) {
    const double from = majors[i].value;
    const double gap = (majors[i + 1].value - from) / (perGap + 1);
    for (int j = 1; j <= perGap; ++j) {
      const double v = from + j * gap;
      ticks.push_back({v, std::clamp(v / max, 0.0, 1.0), false});
    }
  }
  return ticks;
}

std::optional<double> gaugeRedZoneStart(std::optional<double> redZoneFrom, double max) {
  // A start at or above max, or a max that is not positive, gives none.
  if (!redZoneFrom || !(max > 0) || !(*redZoneFrom < max)) return std::nullopt;
  return std::clamp(*redZoneFrom / max, 0.0, 1.0);
}

// The cast truncates toward zero, so 99.9 gives 99.
QString gaugeTickLabel(double value) { return QString::number(static_cast<qint64>(value)); }

double barFillFraction(double value, double max) {
  if (!(max > 0) || !std::isfinite(value)) return 0.0;
  return std::clamp(value / max, 0.0, 1.0);
}

QString barCaption(int value, double max, const QString& unit) {
  return QString::number(value) + QStringLiteral(" / ") + realToString(max) + QLatin1Char(' ') + unit;
}

// Width 600 gives 0.5, which is raised to 0.65; 1200 and wider give 1.
double liveViewScale(double width) { return std::clamp(width / 1200.0, 0.65, 1.0); }
bool liveViewCompact(double width) { return width < 820; }

// 512 gives 50, 1023 gives 99.9 cut to 99, and negatives give 0.
int percentOf10Bit(int raw) { return static_cast<int>(std::clamp(raw / 1024.0 * 100.0, 0.0, 100.0)); }

QString gearText(int gear, int mode) {
  // Gear 555 gives N/A whatever the mode. Mode 3 with gear 4 gives D4, and modes outside 0..4 give
  // D.
  if (gear == 555) return QStringLiteral("N/A");
  switch (mode) {
    case 0: return QStringLiteral("R");
    case 1: return QStringLiteral("P");
    case 2: return QStringLiteral("N");
    case 3: return QStringLiteral("D") + QString::number(gear);
    case 4: return QString::number(gear);
    default: return QStringLiteral("D");
  }
}

TakeupBadge takeupBadge(int takeup) {
  switch (takeup) {
    case 0: return {QStringLiteral("Idle"), TakeupFill::white};
    case 7: return {QStringLiteral("Drive"), TakeupFill::green};
    case 300: return {QStringLiteral("TU"), TakeupFill::blue};
    default: return {QString::number(takeup), TakeupFill::darkGrey};
  }
}

ActiveAlertsByChannel activeAlertsByChannel(const LiveDataAlertState& state) {
  ActiveAlertsByChannel result;
  for (const LiveDataActiveAlert& alert : state.activeAlerts) {
    // Names are compared exactly here but without letter case in findAlert, so Oil and oil stay
    // two entries and findAlert returns the first.
    auto it = std::find_if(result.begin(), result.end(),
                           [&](const auto& entry) { return entry.first == alert.rule.channelName; });
    if (it != result.end())
      it->second = alert;
    else
      result.emplace_back(alert.rule.channelName, alert);
  }
  return result;
}

const LiveDataActiveAlert* findAlert(const ActiveAlertsByChannel& alerts, const QString& channel) {
  const QString wanted = channel.toLower();
  for (const auto& [name, alert] : alerts)
    if (name.toLower() == wanted) return &alert;
  return nullptr;
}

namespace {

QString badgeNumber(double value) {
  // Whole finite numbers print without decimals and others are rounded to one: 120.0 gives 120,
  // 10.46 gives 10.5.
  if (std::isfinite(value) && value == std::round(value)) return QString::number(static_cast<qint64>(value));
  return QString::number(value, 'f', 1);
}

}  // namespace

QString alertBadgeText(const LiveDataActiveAlert& alert) {
  return badgeNumber(alert.value) + QLatin1Char(' ') + operatorSymbol(alert.rule.op) + QLatin1Char(' ') +
         badgeNumber(alert.rule.threshold);
}

std::vector<LiveLabelItem> liveLabelItems(const DeviceLiveDataResponseModel& d) {
  // Raw integers get a fixed .0, so 85 gives 85.0; no scaling is applied.
  auto oneDecimal = [](int v) { return QString::number(double(v), 'f', 1); };
  return {
      {QStringLiteral("Gear"), QString::number(d.mode) + QLatin1Char(' ') + QString::number(d.gear),
       QStringLiteral("Current gear")},
      {QStringLiteral("Clutch A"), oneDecimal(d.clutchA) + QStringLiteral(" bar"), QStringLiteral("Clutch pressure A")},
      {QStringLiteral("Clutch B"), oneDecimal(d.clutchB) + QStringLiteral(" bar"), QStringLiteral("Clutch pressure B")},
      {QStringLiteral("Torque"), QString::number(d.torque) + QStringLiteral(" Nm"), QStringLiteral("Engine torque")},
      {QStringLiteral("Temp"), oneDecimal(d.temp) + QStringLiteral(" °C"), QStringLiteral("Transmission temperature")},
      {QStringLiteral("VSS"), oneDecimal(d.speed) + QStringLiteral(" km/h"), QStringLiteral("Vechicle speed")},
  };
}

// A width of 1200 gives 10, cut to 5; a width under 120 gives 0, raised to 1.
int boxGridColumns(double width) { return std::clamp(static_cast<int>(width / 120.0), 1, 5); }

namespace {

// The leaf parameters of the configuration's first controller; empty without one.
std::vector<ControllerParameters*> firstControllerLeaves(const ConfigDeserialize* configuration) {
  if (!configuration) return {};
  const std::vector<IJsonController*> controllers = configuration->controllerFactory().controllerList();
  if (controllers.empty()) return {};
  // Later controllers are never consulted. A first controller that is no ControllerBase, or has no
  // parameters, gives nothing.
  auto* controller = dynamic_cast<ControllerBase*>(controllers.front());
  if (!controller || !controller->parameters()) return {};
  return controller->getLeafParametersFromRoots();
}

// lowerName must already be lower case; only the leaf's name is lowered.
ControllerParameters* leafNamed(const std::vector<ControllerParameters*>& leaves, const QString& lowerName) {
  for (ControllerParameters* p : leaves)
    if (p->name().toLower() == lowerName) return p;
  return nullptr;
}

std::optional<double> numberOf(const ParameterValue& value) {
  // Only integer and real values count; any other alternative gives none.
  if (const auto* i = std::get_if<qint64>(&value)) return double(*i);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  return std::nullopt;
}

// The device a parameter is bound to: the device itself, or the first of a list of outputs.
IODevice* boundDevice(const ParameterValue& value) {
  if (const auto* ref = std::get_if<DeviceRef>(&value)) return ref->data();
  // The first non-null reference of the list wins.
  if (const auto* list = std::get_if<DeviceRefList>(&value))
    for (const DeviceRef& ref : *list)
      if (ref) return ref.data();
  return nullptr;
}

}  // namespace

RpmRange rpmGaugeRange(const ConfigDeserialize* configuration) {
  const auto leaves = firstControllerLeaves(configuration);
  ControllerParameters* limiter = leafNamed(leaves, QStringLiteral("rev limiter"));
  if (!limiter) return {};
  const std::optional<double> value = numberOf(limiter->value());
  if (!value || !std::isfinite(*value) || *value <= 0) return {};
  // The value is rounded up to the next thousand: 6500 gives max 7000 with the red zone from 6500,
  // while exactly 7000 gives max 7000 and no red zone.
  const double ceiling = std::ceil(*value / 1000.0) * 1000.0;
  if (*value < ceiling) return {ceiling, *value};
  return {*value, std::nullopt};
}

DeviceLiveDataChannels resolveCaptureChannels(const ConfigDeserialize* configuration) {
  DeviceLiveDataChannels result;
  const auto leaves = firstControllerLeaves(configuration);
  if (leaves.empty()) return result;
  bool torqueCalculated = false;
  for (ControllerParameters* p : leaves) {
    // Any leaf of that name holding 1 marks torque as calculated, which drops the engine torque
    // capture below.
    if (p->name().toLower() != QStringLiteral("torque calculation method")) continue;
    if (const auto n = numberOf(p->value()); n && *n == 1) torqueCalculated = true;
  }
  QSet<int> taken;
  // Captures are tried in listOfRequiredCapture order. One without a matching leaf or a bound
  // device is skipped.
  for (const CaptureItem& item : listOfRequiredCapture()) {
    ControllerParameters* p = leafNamed(leaves, item.name.toLower());
    if (!p) continue;
    IODevice* device = boundDevice(p->value());
    if (!device) continue;
    if (torqueCalculated && item.name.toLower() == QStringLiteral("engine torque")) continue;
    const int id = static_cast<int>(device->getDataloggerId());
    // A logger id taken by an earlier capture is not listed again.
    if (taken.contains(id)) continue;
    taken.insert(id);
    result.push_back({id, item.name});
  }
  return result;
}

DeviceLiveDataChannels orderCaptureChannels(const DeviceLiveDataChannels& requested,
                                            const DeviceLiveDataChannels& captures) {
  std::map<int, QString> names;
  // If captures repeat an id, the later name wins; requested ids missing here keep their own name.
  for (const auto& c : captures) names[c.channelId] = c.name;
  DeviceLiveDataChannels result;
  result.reserve(requested.size());
  for (const auto& r : requested) {
    const auto it = names.find(r.channelId);
    result.push_back({r.channelId, it != names.end() ? it->second : r.name});
  }
  return result;
}

std::map<int, int> latestValuesOf(const DataLoggerDataModel& packet) {
  std::map<int, int> values;
  for (const LogValue& v : packet.data)
    if (v.id) values[*v.id] = v.value;
  return values;
}

std::map<QString, int> buildCustomValues(const DataLoggerDataModel& packet, const DeviceLiveDataChannels& requested) {
  const std::map<int, int> byId = latestValuesOf(packet);
  // Channels absent from the packet are absent from the map. When two requested channels share a
  // name, the later one's value is kept.
  std::map<QString, int> values;
  for (const auto& channel : requested)
    if (const auto it = byId.find(channel.channelId); it != byId.end()) values[channel.name] = it->second;
  return values;
}

QStringList pickerCandidates(const DeviceLiveDataChannels& channels, const QStringList& slotNames,
                             const QStringList& current) {
  QStringList result;
  // Channels already on a slot are left out unless they are in current, so the slot being edited
  // still offers its own channel.
  for (const auto& c : channels)
    if (current.contains(c.name) || !slotNames.contains(c.name)) result << c.name;
  return result;
}

}  // namespace oskro
