// A dynamic adaptation segment is read from the unit: any bytes must decode or give the one
// clear error, and a decoded segment must give a learning state and either a touchpoint reset
// image that decodes again (with a matching checksum) or an error with a text.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "features/configuration/domain/dynamic_adaptation_segment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using oskro::DynamicAdaptationSegment;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::optional<DynamicAdaptationSegment> segment;
  try {
    segment = DynamicAdaptationSegment::decode(bytes);
  } catch (const oskro::DynamicAdaptationError& e) {
    if (std::strcmp(e.what(), "Dynamic adaptation segment is invalid.") != 0) std::abort();
    return 0;
  }
  (void)DynamicAdaptationSegment::learningState(segment);
  try {
    const QByteArray image = DynamicAdaptationSegment::withTouchpointReset(segment).image();
    const auto again = DynamicAdaptationSegment::decode(image);
    if (!again || again->checksum != DynamicAdaptationSegment::Checksum::matches) std::abort();
    if (DynamicAdaptationSegment::learningState(again) == oskro::DynamicAdaptationLearningState::learnt) std::abort();
  } catch (const oskro::DynamicAdaptationError& e) {
    if (std::strlen(e.what()) == 0) std::abort();
  }
  return 0;
}
