/*
 * Decides whether engine and brake readings meet the precondition of an output, static or
 * touchpoint adaptation, and fetches a fresh live reading for that check. Channel selection maps
 * named capture items to the data logger ids of the devices bound to the first controller's leaf
 * parameters. readFreshAdaptationLiveData merges those channels into the live data holder's
 * request when rpm or brake is missing, polls until a channel list appears, then asks for one
 * packet and decodes it against the holder's channel list.
 */
#include "features/adaptation/domain/adaptation_precondition.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QPointer>
#include <set>

#include "core/base/timing.h"
#include "core/utils/signal_wait.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/json_controller.h"
#include "model/io_device.h"

namespace oskro {

namespace {

// The device a controller parameter is bound to: the device, or the first device of a list.
IODevice* boundDevice(const ControllerParameters& parameter) {
  const ParameterValue& value = parameter.value();
  // A single device reference gives its device directly. For a list, the first non-null entry is
  // used.
  if (const auto* device = std::get_if<DeviceRef>(&value)) return device->data();
  if (const auto* list = std::get_if<DeviceRefList>(&value)) {
    for (const auto& device : *list)
      if (device) return device.data();
  }
  return nullptr;
}

// The value counts as one whether it is stored as an integer, a double or an enum member whose
// index is 1.
bool isOne(const ParameterValue& value) {
  if (const auto* n = std::get_if<qint64>(&value)) return *n == 1;
  if (const auto* d = std::get_if<double>(&value)) return *d == 1.0;
  if (const auto* e = std::get_if<EnumMember>(&value)) return e->index == 1;
  return false;
}

}  // namespace

const AdaptationPreconditionTexts& textsOf(AdaptationPrecondition precondition) {
  static const AdaptationPreconditionTexts output{
      QStringLiteral("Prepare Output Adaptation"),
      QStringLiteral("Engine must be off and ignition on. Waiting for RPM zero."), QStringLiteral("RPM zero"),
      QStringLiteral("No brake requirement")};
  static const AdaptationPreconditionTexts statics{
      QStringLiteral("Prepare Static Adaptation"), QStringLiteral("Engine must be running and brake must be applied."),
      QStringLiteral("RPM above zero"), QStringLiteral("Brake applied")};
  static const AdaptationPreconditionTexts touchpoint{
      QStringLiteral("Prepare Touchpoint Adaptation"),
      QStringLiteral("Engine must be running and brake must be released."), QStringLiteral("RPM above zero"),
      QStringLiteral("Brake released")};
  switch (precondition) {
    case AdaptationPrecondition::output: return output;
    case AdaptationPrecondition::static_: return statics;
    case AdaptationPrecondition::touchpoint: return touchpoint;
  }
  // Fallback for a value outside the three enumerators.
  return output;
}

bool isRpmMet(AdaptationPrecondition precondition, const std::optional<DeviceLiveDataResponseModel>& reading) {
  if (!reading) return false;
  // Output adaptation needs the engine stopped, so rpm must be exactly 0; the other two need rpm
  // above 0.
  return precondition == AdaptationPrecondition::output ? reading->rpm == 0 : reading->rpm > 0;
}

bool isBrakeMet(AdaptationPrecondition precondition, const std::optional<DeviceLiveDataResponseModel>& reading) {
  if (!reading) return false;
  switch (precondition) {
    // Output adaptation has no brake requirement, so any reading passes.
    case AdaptationPrecondition::output: return true;
    case AdaptationPrecondition::static_: return reading->brake;
    case AdaptationPrecondition::touchpoint: return !reading->brake;
  }
  return false;
}

bool isMet(AdaptationPrecondition precondition, const std::optional<DeviceLiveDataResponseModel>& reading) {
  return isRpmMet(precondition, reading) && isBrakeMet(precondition, reading);
}

DeviceLiveDataChannels requiredAdaptationCaptureChannels(const ConfigDeserialize* config) {
  if (!config) return {};
  const auto& controllers = config->controllerFactory().controllers();
  // A missing config or missing first controller yields no channels, which makes
  // readFreshAdaptationLiveData give no reading.
  if (controllers.empty() || !controllers.front()) return {};
  const std::vector<ControllerParameters*> leaves = controllers.front()->getLeafParametersFromRoots();
  bool torqueCalculated = false;
  for (const ControllerParameters* leaf : leaves) {
    // The torque flag is found by a case-insensitive whole-name match on the leaf name.
    if (leaf->name().toLower() == QLatin1String("torque calculation method") && isOne(leaf->value()))
      torqueCalculated = true;
  }
  DeviceLiveDataChannels out;
  std::set<qint64> taken;
  for (const CaptureItem& item : listOfRequiredCapture()) {
    const QString wanted = item.name.toLower();
    if (torqueCalculated && wanted == QLatin1String("engine torque")) continue;
    const ControllerParameters* match = nullptr;
    for (const ControllerParameters* leaf : leaves) {
      if (leaf->name().toLower() == wanted) {
        match = leaf;
        break;
      }
    }
    if (!match) continue;
    const IODevice* device = boundDevice(*match);
    if (!device) continue;
    const qint64 id = device->getDataloggerId();
    // Negative logger ids are skipped. A second item bound to an id already taken is dropped, so
    // the earlier item in the capture list names that channel.
    if (id < 0 || !taken.insert(id).second) continue;
    out.push_back({static_cast<int>(id), item.name});
  }
  return out;
}

bool hasRequiredAdaptationChannels(const DeviceLiveDataChannels& channels) {
  bool rpm = false;
  bool brake = false;
  for (const auto& channel : channels) {
    const QString name = channel.name.toLower();
    // Whole-name comparison after lowercasing: "Engine RPM" matches, "Engine RPM 2" does not.
    rpm = rpm || name == QLatin1String("engine rpm");
    brake = brake || name == QLatin1String("brake");
  }
  return rpm && brake;
}

DeviceLiveDataChannels withRequiredChannels(const DeviceLiveDataChannels& current,
                                            const DeviceLiveDataChannels& required) {
  // Current channels keep their order, and only new ids are appended. With current ids {3, 7} and
  // required {7, 9}, the result is {3, 7, 9}.
  DeviceLiveDataChannels out = current;
  std::set<int> ids;
  for (const auto& channel : current) ids.insert(channel.channelId);
  for (const auto& channel : required)
    if (ids.insert(channel.channelId).second) out.push_back(channel);
  return out;
}

QCoro::Task<std::optional<DeviceLiveDataResponseModel>> readFreshAdaptationLiveData(
    DeviceLiveDataBloc* liveData, std::function<std::shared_ptr<ConfigDeserialize>()> config) {
  QPointer<DeviceLiveDataBloc> holder(liveData);
  if (!holder) co_return std::nullopt;
  const DeviceLiveDataChannels current = holder->requestedChannels();
  // The setup step is skipped when both rpm and brake are already requested.
  if (current.empty() || !hasRequiredAdaptationChannels(current)) {
    const std::shared_ptr<ConfigDeserialize> loaded = config ? config() : nullptr;
    const DeviceLiveDataChannels required = requiredAdaptationCaptureChannels(loaded.get());
    if (required.empty()) co_return std::nullopt;
    holder->add(DeviceLiveDataStart{withRequiredChannels(current, required), false});
    for (int look = 0; look < AdaptationLiveDataTiming::kChannelLooks; ++look) {
      co_await timing::sleep(AdaptationLiveDataTiming::kChannelLookPause);
      if (!holder) co_return std::nullopt;
      // Polling stops as soon as any channel list appears. Whether it holds rpm and brake is
      // checked after the loop.
      if (!holder->requestedChannels().empty()) break;
    }
  }
  if (!hasRequiredAdaptationChannels(holder->requestedChannels())) co_return std::nullopt;
  // Listening starts before the request goes out, so its answer cannot be missed.
  auto firstPacket =
      waitForSignal(holder.data(), &DeviceLiveDataBloc::liveData, timing::scaled(AdaptationLiveDataTiming::kPacketTimeout));
  holder->add(DeviceLiveDataRequestLogData{});
  const auto packet = co_await std::move(firstPacket);
  if (!holder || !packet || !*packet) co_return std::nullopt;
  // The packet is decoded against the channel list as it stands when the packet arrives.
  co_return DeviceLiveDataResponseModel::fromPacket(**packet, holder->requestedChannels());
}

}  // namespace oskro
