/*
 * Names the two CAN frame types and builds the per-network frame summaries from the two frame
 * tables. Each summary walks the devices' current settings through forEachFrame, grouping them by
 * frame id.
 */
#include "model/kinds/canbus_frames.h"

namespace oskro {

QString toString(CanInputFrameType value) {
  // Any value other than standard gives the extended name.
  return value == CanInputFrameType::standard ? QStringLiteral("CanInputFrameType.standard")
                                              : QStringLiteral("CanInputFrameType.extended");
}

QString toString(CanOutputFrameType value) {
  return value == CanOutputFrameType::standard ? QStringLiteral("CanOutputFrameType.standard")
                                               : QStringLiteral("CanOutputFrameType.extended");
}

// A linear search keeps frame ids in the order first met. For example, ids 0x100, 0x200, 0x100
// give [(0x100, 2), (0x200, 1)].
InputFrameCounts CanbusInputFrames::summary(qint64 network, CanInputFrameType type) const {
  InputFrameCounts result;
  forEachFrame(network, type, [&result](qint64 frameId) {
    auto it = std::find_if(result.begin(), result.end(), [frameId](const auto& e) { return e.first == frameId; });
    if (it == result.end()) {
      result.emplace_back(frameId, 1);
    } else {
      ++it->second;
    }
  });
  return result;
}

InputFrameCounts CanbusInputFrames::getStandardFramesData(qint64 network) const {
  return summary(network, CanInputFrameType::standard);
}

InputFrameCounts CanbusInputFrames::getExtendedFramesData(qint64 network) const {
  return summary(network, CanInputFrameType::extended);
}

OutputFrameSummaries CanbusOutputFrames::summary(qint64 network, CanOutputFrameType type) const {
  OutputFrameSummaries result;
  forEachFrame(network, type, [&result](qint64 frameId) {
    auto it = std::find_if(result.begin(), result.end(), [frameId](const auto& e) { return e.first == frameId; });
    // A new frame starts from FrameSummary's defaults: count 0, length 8 and period 10. The count
    // is then raised to 1.
    if (it == result.end()) it = result.insert(result.end(), {frameId, FrameSummary{}});
    ++it->second.count;
  });
  return result;
}

OutputFrameSummaries CanbusOutputFrames::getStandardFramesData(qint64 network) const {
  return summary(network, CanOutputFrameType::standard);
}

OutputFrameSummaries CanbusOutputFrames::getExtendedFramesData(qint64 network) const {
  return summary(network, CanOutputFrameType::extended);
}

}  // namespace oskro
