#pragma once

// The peak-and-hold settings shared by the PWM and the current output.

#include "model/device_parameter.h"

namespace oskro::kind_support {

struct PeakAndHoldNodes {
  DeviceParameter* enable;
  DeviceParameter* peakValue;
  DeviceParameter* peakTime;
  DeviceParameter* holdValue;
  DeviceParameter* proportional;
};

// Adds "Peak And Hold Enable" with its four children below parent; the PWM output
// shows the units ("%", "ms"), the current output none.
inline PeakAndHoldNodes addPeakAndHold(DeviceParameter& parent, bool withSuffixes) {
  const QString percent = withSuffixes ? QStringLiteral("%") : QString();
  const QString ms = withSuffixes ? QStringLiteral("ms") : QString();
  PeakAndHoldNodes nodes{};
  nodes.enable =
      parent.addChildParameter(ParameterKind::flag, QStringLiteral("Peak And Hold Enable"), {.value = false});
  nodes.peakValue = nodes.enable->addChildParameter(ParameterKind::real, QStringLiteral("Peak value"),
                                                    {.value = 0.0, .parameterSuffix = percent});
  nodes.peakTime = nodes.enable->addChildParameter(ParameterKind::integer, QStringLiteral("Peak time"),
                                                   {.value = qint64{0}, .parameterSuffix = ms});
  nodes.holdValue = nodes.enable->addChildParameter(ParameterKind::real, QStringLiteral("Hold value"),
                                                    {.value = 0.0, .parameterSuffix = percent});
  nodes.proportional =
      nodes.enable->addChildParameter(ParameterKind::flag, QStringLiteral("Proportional hold"), {.value = false});
  return nodes;
}

}  // namespace oskro::kind_support
