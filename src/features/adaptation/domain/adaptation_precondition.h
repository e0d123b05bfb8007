#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "features/live_data/domain/device_live_data_models.h"

namespace oskro {

class ConfigDeserialize;
class DeviceLiveDataBloc;

// The state of engine and brake that a procedure needs before it starts.
enum class AdaptationPrecondition { output, static_, touchpoint };

struct AdaptationPreconditionTexts {
  QString title;
  QString instruction;
  QString rpmRequirement;
  QString brakeRequirement;
};
const AdaptationPreconditionTexts& textsOf(AdaptationPrecondition precondition);

// Each column of the condition on its own; nothing is met without a reading.
bool isRpmMet(AdaptationPrecondition precondition, const std::optional<DeviceLiveDataResponseModel>& reading);
bool isBrakeMet(AdaptationPrecondition precondition, const std::optional<DeviceLiveDataResponseModel>& reading);
bool isMet(AdaptationPrecondition precondition, const std::optional<DeviceLiveDataResponseModel>& reading);

// The logger channels an adaptation needs, from the first controller's leaf parameters: one
// request per channel id, named after the first capture item bound to it, in the order of
// the capture list; "Engine torque" is left out when the controller calculates the torque.
DeviceLiveDataChannels requiredAdaptationCaptureChannels(const ConfigDeserialize* config);
// Both "engine rpm" and "brake" among the names, letter case ignored (whole names).
bool hasRequiredAdaptationChannels(const DeviceLiveDataChannels& channels);
// The current channels followed by the required ones whose ids they lack: the live screen,
// the data logger and the log file keep what they acquire.
DeviceLiveDataChannels withRequiredChannels(const DeviceLiveDataChannels& current,
                                            const DeviceLiveDataChannels& required);

// Reads fresh live values for a precondition check: makes sure the live data holder acquires
// the required channels (waiting up to 20 x 100 ms for its channel list), then asks for one
// packet, listening before asking, and gives its reading; none after 2 s, without the
// channels, or when the holder goes away.
QCoro::Task<std::optional<DeviceLiveDataResponseModel>> readFreshAdaptationLiveData(
    DeviceLiveDataBloc* liveData, std::function<std::shared_ptr<ConfigDeserialize>()> config);

struct AdaptationLiveDataTiming {
  static constexpr int kChannelLooks = 20;
  static constexpr std::chrono::milliseconds kChannelLookPause{100};
  static constexpr std::chrono::milliseconds kPacketTimeout{2000};
};

}  // namespace oskro
