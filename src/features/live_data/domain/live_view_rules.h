#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "features/live_data/domain/device_live_data_models.h"
#include "features/live_data/domain/live_data_alert_rule.h"
#include "model/log/data_logger_data_model.h"

namespace oskro {

class ConfigDeserialize;
struct LiveDataAlertState;

// --- the dial and bar gauges -------------------------------------------------------------

// What a dial shows for a value and a full scale: the full scale used (1 when the given one is
// not a positive finite number), the value kept inside it (0 when not a finite number) and
// its position on the scale (0..1).
struct GaugeReading {
  double max = 1;
  double value = 0;
  double fraction = 0;
};
GaugeReading gaugeReading(double value, double max);

// The angle (radians, screen coordinates: 0 points right, clockwise) of a position 0..1 of
// the 270° scale, from lower left over the top to lower right.
double gaugeAngle(double position);
inline constexpr double kGaugeSweep = 4.71238898038469;  // 3π/2

// One tick of the scale at its position (0..1) and value.
struct GaugeTick {
  double value = 0;
  double position = 0;
  bool labelled = false;  // major ticks only
};
// The major ticks: every step (10 up to 100, 20 up to 300, 200 up to 2000, else 1000) below
// `max`, then `max` itself; labels on every tick with `showAllLabels`, else on every other
// tick and the last.
std::vector<GaugeTick> gaugeMajorTicks(double max, bool showAllLabels);
// `perGap` ticks evenly between each major tick and the next.
std::vector<GaugeTick> gaugeMinorTicks(const std::vector<GaugeTick>& majors, double max, int perGap);
// Where the red zone starts (0..1), or none when there is none below `max`.
std::optional<double> gaugeRedZoneStart(std::optional<double> redZoneFrom, double max);
// The tick label: the value cut to an integer.
QString gaugeTickLabel(double value);

// The filled part of a bar gauge (0..1); a full scale of 0 or less leaves the bar empty.
double barFillFraction(double value, double max);
// "350 / 1200.0 Nm"
QString barCaption(int value, double max, const QString& unit);

// --- the value views -------------------------------------------------------------------

// The size factor of a live view of this width (0.65..1.0) and whether it takes its compact form.
double liveViewScale(double width);
bool liveViewCompact(double width);
// A raw 10-bit position as a whole percent (0..100).
int percentOf10Bit(int raw);
// "N/A", "R", "P", "N", "D3", "3" or "D".
QString gearText(int gear, int mode);

enum class TakeupFill { white, green, blue, darkGrey };
struct TakeupBadge {
  QString text;
  TakeupFill fill = TakeupFill::darkGrey;
};
TakeupBadge takeupBadge(int takeup);

// The active alerts by channel name, in the order the names first occur; a later alert on
// the same name replaces the earlier one.
using ActiveAlertsByChannel = std::vector<std::pair<QString, LiveDataActiveAlert>>;
ActiveAlertsByChannel activeAlertsByChannel(const LiveDataAlertState& state);
// The first alert whose channel name equals `channel` in any letter case.
const LiveDataActiveAlert* findAlert(const ActiveAlertsByChannel& alerts, const QString& channel);
// "12 > 10.5": the measured value, the operator and the threshold, whole numbers without
// decimals, others with one.
QString alertBadgeText(const LiveDataActiveAlert& alert);

// The six labelled values of the label view.
struct LiveLabelItem {
  QString title;
  QString value;
  QString channel;
};
std::vector<LiveLabelItem> liveLabelItems(const DeviceLiveDataResponseModel& data);

// The columns of the box grid for this width (1..5).
int boxGridColumns(double width);

// --- the transmission bar's channels --------------------------------------------------------

// The full scale of the RPM dial and where its red zone starts, from the first controller's
// "rev limiter" parameter (8000 and none without a usable one).
struct RpmRange {
  double max = 8000.0;
  std::optional<double> redZoneFrom;
};
RpmRange rpmGaugeRange(const ConfigDeserialize* configuration);

// The logger channels the first controller binds to the capture names, as (channel id,
// capture name), first capture wins a channel id.
DeviceLiveDataChannels resolveCaptureChannels(const ConfigDeserialize* configuration);
// The requested channels in their order, each named by its capture name when resolved.
DeviceLiveDataChannels orderCaptureChannels(const DeviceLiveDataChannels& requested,
                                            const DeviceLiveDataChannels& captures);
// The packet's raw value per requested channel name.
std::map<QString, int> buildCustomValues(const DataLoggerDataModel& packet, const DeviceLiveDataChannels& requested);
// The value of each channel id in the packet; a later value for the same id wins.
std::map<int, int> latestValuesOf(const DataLoggerDataModel& packet);

// The channel picker's candidates: the channels on no slot, and those in `current`.
QStringList pickerCandidates(const DeviceLiveDataChannels& channels, const QStringList& slotNames,
                             const QStringList& current);

}  // namespace oskro
