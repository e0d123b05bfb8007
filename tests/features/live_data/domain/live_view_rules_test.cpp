// The rules behind the live views: gauge scales, texts of the value views, the transmission
// bar's channels, and the stored records of the custom slots and the bookmarks.

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "core/storage/perspective_store.h"
#include "features/live_data/domain/file_logging_switch.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "features/live_data/domain/live_view_records.h"
#include "features/live_data/domain/live_view_rules.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/controller_parameters.h"
#include "model/controllers/json_controller.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "support/reference_db.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::runTask;
// NaN and infinity drive the cases that check how gauges, bars and tick lists treat values that
// are not finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// --- gauges ------------------------------------------------------------------------------------

TEST(GaugeReading, KeepsTheValueInsideAUsableScale) {
  // One row per input pair: the value and full scale passed in, then the scale, shown value and
  // dial fraction expected back.
  struct Case {
    double value, max, wantMax, wantValue, wantFraction;
  };
  // The rows pin the rules. A full scale that is zero, negative, NaN or infinite becomes 1. The
  // value is clamped into [0, max], and a NaN or infinite value becomes 0. The fraction is value
  // over scale: 150 of 300 gives 0.5, and 400 of 300 clamps to 300 with fraction 1.0.
  const Case cases[] = {
      {150, 300, 300, 150, 0.5},     // inside
      {400, 300, 300, 300, 1.0},     // above the scale: full dial, max in figures
      {-20, 300, 300, 0, 0.0},       // below: 0
      {kNaN, 300, 300, 0, 0.0},      // not a number: 0
      {kInf, 300, 300, 0, 0.0},      // infinite: 0
      {0.5, 0, 1, 0.5, 0.5},         // max 0 uses 1
      {5, -10, 1, 1, 1.0},           // negative max uses 1
      {0.25, kNaN, 1, 0.25, 0.25},   // max not a number
      {0.25, kInf, 1, 0.25, 0.25},   // infinite max
  };
  // Each field is checked on its own, with the input pair in the message, so a failing row shows
  // which rule broke.
  for (const Case& c : cases) {
    const GaugeReading r = gaugeReading(c.value, c.max);
    EXPECT_DOUBLE_EQ(r.max, c.wantMax) << c.value << " / " << c.max;
    EXPECT_DOUBLE_EQ(r.value, c.wantValue) << c.value << " / " << c.max;
    EXPECT_DOUBLE_EQ(r.fraction, c.wantFraction) << c.value << " / " << c.max;
  }
}

// Angles are radians in screen axes where y grows downward, so 3π/2 points up. The sweep spans
// 3π/2: fraction 0.5 lands at 3π/4 + 3π/4 = 3π/2.
TEST(GaugeReading, AnglesRunFromLowerLeftOverTheTopToLowerRight) {
  EXPECT_DOUBLE_EQ(gaugeAngle(0), 3 * M_PI / 4);
  EXPECT_DOUBLE_EQ(gaugeAngle(0.5), 3 * M_PI / 2);  // straight up on the screen
  EXPECT_DOUBLE_EQ(gaugeAngle(1), 9 * M_PI / 4);
}

// Keeps the label text of labelled ticks only, in tick order, so a row can compare them as one
// space-joined string.
QStringList labels(const std::vector<GaugeTick>& ticks) {
  QStringList out;
  for (const GaugeTick& t : ticks)
    if (t.labelled) out << gaugeTickLabel(t.value);
  return out;
}

// Each row gives the full scale, whether every major tick is labelled, the expected tick count,
// the step between the first two ticks, and the joined labels.
TEST(GaugeTicks, StepsLabelsAndMinorTicksFollowTheFullScale) {
  struct Case {
    double max;
    bool all;
    int count;
    double step;
    QString labels;
  };
  // With all false only every other tick is labelled. For 300 the step of 20 gives 0 to 280,
  // fifteen ticks, plus a closing tick at 300, sixteen in all. The loop checks for each row that
  // the last tick is the scale itself even when it breaks the step, as 2001 shows. Labels drop the
  // fraction, so 100.5 reads 100.
  const Case cases[] = {
      {300, false, 16, 20, "0 40 80 120 160 200 240 280 300"},
      {100, true, 11, 10, "0 10 20 30 40 50 60 70 80 90 100"},
      {100.5, true, 7, 20, "0 20 40 60 80 100 100"},  // 100.5 cut to 100 in its label
      {2000, false, 11, 200, "0 400 800 1200 1600 2000"},
      {2001, true, 4, 1000, "0 1000 2000 2001"},
      {7000, true, 8, 1000, "0 1000 2000 3000 4000 5000 6000 7000"},
      {1, true, 2, 10, "0 1"},
  };
  for (const Case& c : cases) {
    const auto ticks = gaugeMajorTicks(c.max, c.all);
    ASSERT_EQ(int(ticks.size()), c.count) << c.max;
    // When the step exceeds the scale, as with scale 1 and step 10, the first gap is the scale
    // itself, hence the min.
    EXPECT_DOUBLE_EQ(ticks[1].value - ticks[0].value, std::min(c.step, c.max)) << c.max;
    EXPECT_DOUBLE_EQ(ticks.back().value, c.max);
    EXPECT_DOUBLE_EQ(ticks.back().position, 1.0);
    EXPECT_EQ(labels(ticks).join(' '), c.labels) << c.max;
  }
  // A zero or NaN scale yields no ticks, so there is nothing to draw.
  EXPECT_TRUE(gaugeMajorTicks(0, true).empty());
  EXPECT_TRUE(gaugeMajorTicks(kNaN, true).empty());

  // Minor ticks split each gap between majors evenly. For 8000 with one minor per gap there are
  // eight gaps, so minors run from 500 to 7500. Zero per gap gives none. Three per gap over the
  // ten gaps of scale 100 give 30 ticks spaced 2.5 apart, so the second sits at 5.
  const auto majors = gaugeMajorTicks(8000, true);
  const auto minors = gaugeMinorTicks(majors, 8000, 1);
  ASSERT_EQ(minors.size(), 8u);
  EXPECT_DOUBLE_EQ(minors.front().value, 500);
  EXPECT_DOUBLE_EQ(minors.back().value, 7500);
  EXPECT_TRUE(gaugeMinorTicks(majors, 8000, 0).empty());
  const auto three = gaugeMinorTicks(gaugeMajorTicks(100, true), 100, 3);
  EXPECT_EQ(three.size(), 30u);
  EXPECT_DOUBLE_EQ(three[1].value, 5);
}

// The red zone starts at the limiter as a fraction of the scale, and only when the limiter is
// below the scale. A limiter at or above the scale, no limiter, or a zero scale give nothing. A
// negative limiter clamps to 0.
TEST(GaugeTicks, RedZoneOnlyBelowTheFullScale) {
  EXPECT_NEAR(*gaugeRedZoneStart(6800.0, 7000), 6800.0 / 7000, 1e-12);
  EXPECT_FALSE(gaugeRedZoneStart(7000.0, 7000));
  EXPECT_FALSE(gaugeRedZoneStart(9000.0, 7000));
  EXPECT_FALSE(gaugeRedZoneStart(std::nullopt, 7000));
  EXPECT_DOUBLE_EQ(*gaugeRedZoneStart(-50.0, 7000), 0.0);
  EXPECT_FALSE(gaugeRedZoneStart(10.0, 0));
}

// The fill is value over max clamped into [0, 1], and 0 for a max of zero or below. The caption
// prints the value as a whole number, the max with at least one decimal, then the unit.
TEST(BarGauge, FillAndCaption) {
  struct Case {
    double value, max, fill;
    QString caption;
  };
  const Case cases[] = {
      {350, 1200, 350.0 / 1200, "350 / 1200.0 Nm"},
      {2500, 2000, 1.0, "2500 / 2000.0 Nm"},
      {-40, 2000, 0.0, "-40 / 2000.0 Nm"},
      {45, 100, 0.45, "45 / 100.0 Nm"},
      {10, 0, 0.0, "10 / 0.0 Nm"},    // a full scale of 0 leaves the bar empty
      {10, -5, 0.0, "10 / -5.0 Nm"},
      {1, 2.5, 0.4, "1 / 2.5 Nm"},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(barFillFraction(c.value, c.max), c.fill) << c.value << " / " << c.max;
    // The value passes through int() first, so the caption's first number never shows decimals.
    EXPECT_EQ(barCaption(int(c.value), c.max, "Nm"), c.caption);
  }
  // A NaN value leaves the bar empty instead of passing NaN on.
  EXPECT_DOUBLE_EQ(barFillFraction(kNaN, 10), 0.0);
}

// --- value views -------------------------------------------------------------------------------

TEST(LiveViewTexts, ScaleCompactPercentGearAndTakeup) {
  // A width of 600 gives 0.65, 960 gives 0.8 and 1800 gives 1.0. A width of 0 still gives 0.65, so
  // narrow views never shrink below that.
  for (auto [w, s] : {std::pair{600.0, 0.65}, {1800.0, 1.0}, {960.0, 0.8}, {0.0, 0.65}})
    EXPECT_DOUBLE_EQ(liveViewScale(w), s) << w;
  // The compact layout is used below a width of 820 and not at 820.
  EXPECT_TRUE(liveViewCompact(819));
  EXPECT_FALSE(liveViewCompact(820));

  // A raw 10-bit reading becomes a whole percent of 1024. 512 gives 50, and 1023 gives 99 because
  // the result is cut, not rounded. Readings outside 0 to 1024 clamp to 0 or 100.
  for (auto [raw, pct] : {std::pair{512, 50}, {1023, 99}, {1024, 100}, {2048, 100}, {-5, 0}, {0, 0}})
    EXPECT_EQ(percentOf10Bit(raw), pct) << raw;

  // Gear 555 reads N/A in any mode, so it is checked before the mode. Gear 1 in modes 0, 1 and 2
  // reads R, P and N. Mode 3 puts D before the gear number, mode 4 shows the bare number, and
  // other modes read just D.
  struct GearCase {
    int gear, mode;
    const char* text;
  };
  for (const GearCase& c : {GearCase{555, 3, "N/A"}, {555, 0, "N/A"}, {2, 3, "D2"}, {2, 4, "2"}, {2, 9, "D"},
                            {1, 0, "R"}, {1, 1, "P"}, {1, 2, "N"}, {1, -1, "D"}})
    EXPECT_EQ(gearText(c.gear, c.mode), c.text) << c.gear << "/" << c.mode;

  // Badge cases: 7 reads Drive on green, 0 Idle on white and 300 TU on blue. Other values, such as
  // 6 or -1, print the number on dark grey.
  struct TakeupCase {
    int value;
    const char* text;
    TakeupFill fill;
  };
  for (const TakeupCase& c : {TakeupCase{7, "Drive", TakeupFill::green}, {6, "6", TakeupFill::darkGrey},
                              {0, "Idle", TakeupFill::white}, {300, "TU", TakeupFill::blue},
                              {-1, "-1", TakeupFill::darkGrey}}) {
    EXPECT_EQ(takeupBadge(c.value).text, c.text);
    EXPECT_EQ(takeupBadge(c.value).fill, c.fill);
  }
  // Widths of 240, 500 and 1000 give 2, 4 and 5 columns. A width of 90 or 0 still gives one
  // column.
  for (auto [w, cols] : {std::pair{500.0, 4}, {90.0, 1}, {1000.0, 5}, {0.0, 1}, {240.0, 2}})
    EXPECT_EQ(boxGridColumns(w), cols) << w;
}

// Every alert made here sits on channel id 1, so alerts are told apart only by channel name and
// rule id. The value is the reading that tripped the rule.
LiveDataActiveAlert alertOn(const QString& channel, int value, LiveDataAlertOperator op, double threshold,
                            const QString& id = "r") {
  LiveDataAlertRule rule;
  rule.id = id;
  rule.channelId = 1;
  rule.channelName = channel;
  rule.op = op;
  rule.threshold = threshold;
  return {rule, value};
}

TEST(LiveViewTexts, AlertsByChannelLookupAndBadgeText) {
  LiveDataAlertState state;
  state.activeAlerts = {alertOn("Engine torque", 400, LiveDataAlertOperator::greaterThan, 350, "a"),
                        alertOn("Engine RPM", 12, LiveDataAlertOperator::greaterThan, 10.5, "b"),
                        alertOn("Engine torque", 401, LiveDataAlertOperator::greaterThanOrEqual, 10.0, "c")};
  // Two of the three alerts share a channel, so the result holds one entry per channel name.
  const ActiveAlertsByChannel byChannel = activeAlertsByChannel(state);
  ASSERT_EQ(byChannel.size(), 2u);
  // The later alert of a channel wins, and the channel keeps its first place.
  EXPECT_EQ(byChannel[0].first, "Engine torque");
  EXPECT_EQ(byChannel[0].second.rule.id, "c");
  // Names match regardless of case: "ENGINE torque" finds the entry stored as "Engine torque".
  const LiveDataActiveAlert* torque = findAlert(byChannel, "ENGINE torque");
  ASSERT_TRUE(torque);
  // The badge is reading, operator sign and threshold, with trailing zeros dropped: 10.0 prints as
  // 10, while 10.5 stays 10.5.
  EXPECT_EQ(alertBadgeText(*torque), "401 >= 10");
  EXPECT_EQ(alertBadgeText(*findAlert(byChannel, "engine rpm")), "12 > 10.5");
  // A channel with no active alert gives null, not an empty alert.
  EXPECT_FALSE(findAlert(byChannel, "Clutch pressure A"));
}

TEST(LiveViewTexts, LabelItems) {
  // Each field feeds one label, and mode and gear share the gear label as "4 3".
  DeviceLiveDataResponseModel d;
  d.mode = 4;
  d.gear = 3;
  d.clutchA = 7;
  d.clutchB = -2;
  d.torque = 350;
  d.temp = 85;
  d.speed = 120;
  QStringList shown;
  // Each item joins title, formatted value and the channel name an alert would be matched by. The
  // list pins order, units and decimals: pressures, temperature and speed get one decimal, torque
  // none.
  for (const LiveLabelItem& item : liveLabelItems(d)) shown << item.title + "=" + item.value + "@" + item.channel;
  EXPECT_EQ(shown, QStringList({"Gear=4 3@Current gear", "Clutch A=7.0 bar@Clutch pressure A",
                                "Clutch B=-2.0 bar@Clutch pressure B", "Torque=350 Nm@Engine torque",
                                "Temp=85.0 °C@Transmission temperature", "VSS=120.0 km/h@Vechicle speed"}));
}

TEST(LiveViewTexts, CustomValuesAndPickerCandidates) {
  auto packet = std::make_shared<DataLoggerDataModel>();
  // Pairs are channel then value. The pair with no channel is skipped, and channel 5 appears
  // twice, so its later value 11 wins over 10.
  packet->data = {{5, 10}, {std::nullopt, 99}, {7, 20}, {5, 11}};
  // Channel 8 has no data, so its name is left out of the result rather than given a default.
  const DeviceLiveDataChannels requested = {{5, "Engine RPM"}, {7, "OIL"}, {8, "MISSING"}};
  const auto values = buildCustomValues(*packet, requested);
  EXPECT_EQ(values, (std::map<QString, int>{{"Engine RPM", 11}, {"OIL", 20}}));
  EXPECT_EQ(latestValuesOf(*packet), (std::map<int, int>{{5, 11}, {7, 20}}));

  const DeviceLiveDataChannels channels = {{1, "A"}, {2, "B"}, {3, "C"}};
  // Candidates are the channel names not yet placed, in channel order. A name passed in the third
  // list stays offered even though it is placed, as B shows.
  EXPECT_EQ(pickerCandidates(channels, {"A", "B"}, {}), QStringList({"C"}));
  EXPECT_EQ(pickerCandidates(channels, {"A", "B"}, {"B"}), QStringList({"B", "C"}));
  EXPECT_TRUE(pickerCandidates(channels, {"A", "B", "C"}, {}).isEmpty());

  // Both lists carry channel 9. The result holds it once, under the second list's name, after AIN
  // 1.
  const DeviceLiveDataChannels ordered = orderCaptureChannels({{4, "AIN 1"}, {9, "X"}}, {{9, "Engine RPM"}});
  ASSERT_EQ(ordered.size(), 2u);
  EXPECT_EQ(ordered[0].name, "AIN 1");
  EXPECT_EQ(ordered[1].name, "Engine RPM");
}

// --- the controller's channels ---------------------------------------------------------------

class CaptureChannels : public ::testing::Test {
 protected:
  // Points the standard folders and the shipped database at the temporary directory before the
  // controller is made, so the test's files live there. Exactly one controller must exist
  // afterwards.
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
    const QString path = root.filePath("data.db");
    ASSERT_TRUE(test::buildShippedDatabase(path));
    DatabaseHelper::setShippedDatabasePath(path);
    config = ConfigDeserialize::empty();
    runTask(config->controllerFactory().createController("ZOZ 8-speed automatic"));
    ASSERT_EQ(config->controllerFactory().controllerList().size(), 1u);
  }
  // Undoes SetUp in reverse order, closing the database before its path and the folders are
  // cleared.
  void TearDown() override {
    DatabaseHelper::closeDatabase();
    DatabaseHelper::setShippedDatabasePath({});
    platform::setStandardFolders(nullptr);
  }
  // Looks up a leaf parameter of the single controller by name, ignoring case. A name that is not
  // found records a test failure and returns null.
  ControllerParameters* leaf(const QString& name) {
    auto* controller = dynamic_cast<ControllerBase*>(config->controllerFactory().controllerList().front());
    for (ControllerParameters* p : controller->getLeafParametersFromRoots())
      if (p->name().compare(name, Qt::CaseInsensitive) == 0) return p;
    ADD_FAILURE() << name.toStdString();
    return nullptr;
  }
  // The datalogger id is set equal to the channel, so the numbers in the expected capture list are
  // the ones passed here. The model takes the owning pointer, and the raw one is kept for binding.
  IODevice* device(int channel) {
    auto input = std::make_unique<AnalogInput>(channel);
    input->dataloggerId = channel;
    IODevice* raw = input.get();
    config->ioDeviceModel().addDevice(std::move(input));
    return raw;
  }
  void bind(const QString& name, IODevice* d) {
    ControllerParameters* p = leaf(name);
    // List-valued parameters, and Current gear by name, take a one-element device list. All others
    // take a single device reference.
    if (std::holds_alternative<DeviceRefList>(p->value()) || p->name() == "Current gear")
      p->setValue(DeviceRefList{DeviceRef(d)});
    else
      p->setValue(DeviceRef(d));
  }

  QTemporaryDir root;
  std::shared_ptr<ConfigDeserialize> config;
};

TEST_F(CaptureChannels, BindsCaptureNamesFirstItemWinsAnIdAndTorqueCalculationSkipsTorque) {
  IODevice* rpm = device(11);
  IODevice* torque = device(12);
  IODevice* gear = device(13);
  bind("Engine RPM", rpm);
  bind("Engine torque", torque);
  bind("Current gear", gear);
  bind("Brake", rpm);  // already taken by Engine RPM: not resolved again
  // Renders each channel as "id:name" so a whole resolved list compares as one string list.
  auto names = [](const DeviceLiveDataChannels& list) {
    QStringList out;
    for (const auto& c : list) out << QString::number(c.channelId) + ":" + c.name;
    return out;
  };
  // The controller's own status outputs (made with it, all on channel 0 until numbered): only
  // the first of them takes channel 0.
  EXPECT_EQ(names(resolveCaptureChannels(config.get())),
            QStringList({"12:Engine torque", "13:Current gear", "0:Gearbox mode", "11:Engine RPM"}));
  // A torque calculation method of 1 drops Engine torque from the list, and the rest keep their
  // order.
  leaf("Torque calculation method")->setValue(qint64(1));
  EXPECT_EQ(names(resolveCaptureChannels(config.get())),
            QStringList({"13:Current gear", "0:Gearbox mode", "11:Engine RPM"}));
  // A null config, or one with no controllers, gives an empty list.
  EXPECT_TRUE(resolveCaptureChannels(nullptr).empty());
  EXPECT_TRUE(resolveCaptureChannels(ConfigDeserialize::empty().get()).empty());
}

TEST_F(CaptureChannels, RpmRangeFromTheRevLimiter) {
  struct Case {
    std::optional<double> limiter;
    double max;
    std::optional<double> red;
  };
  // The scale is 7000 for a limiter of 6800 or 7000. It is 8000 for 7000.5, and for a negative,
  // zero or missing limiter. The red zone starts at the limiter only when the limiter is positive
  // and below the scale.
  const Case cases[] = {{6800, 7000, 6800}, {7000, 7000, std::nullopt}, {7000.5, 8000, 7000.5},
                        {-1, 8000, std::nullopt}, {0, 8000, std::nullopt}, {std::nullopt, 8000, std::nullopt}};
  for (const Case& c : cases) {
    // Whole limiters are stored as qint64 and fractional ones as double, so both numeric kinds are
    // read. A missing limiter is modelled as a text value.
    if (c.limiter && *c.limiter == std::floor(*c.limiter))
      leaf("Rev limiter")->setValue(qint64(*c.limiter));
    else if (c.limiter)
      leaf("Rev limiter")->setValue(*c.limiter);
    else
      leaf("Rev limiter")->setValue(QStringLiteral("fast"));
    const RpmRange r = rpmGaugeRange(config.get());
    EXPECT_DOUBLE_EQ(r.max, c.max) << c.limiter.value_or(-999);
    EXPECT_EQ(r.redZoneFrom, c.red) << c.limiter.value_or(-999);
  }
  // With no config the scale falls back to 8000.
  EXPECT_DOUBLE_EQ(rpmGaugeRange(nullptr).max, 8000);
}

// --- stored records ----------------------------------------------------------------------------

TEST(CustomSlotsRecord, EncodesByteExact) {
  CustomSlotsState state;
  // The keys come in a fixed order. Numbers always carry a decimal, as 420.0 shows, because the
  // expected text is compared byte for byte.
  EXPECT_EQ(encodeCustomSlotsState(state), R"({"slots":[],"overlay":{},"floating":true,"collapsed":false})");
  state.slotNames = {"Engine RPM", "Clutch pressure A"};
  state.offset = QPointF(420, 730);
  EXPECT_EQ(encodeCustomSlotsState(state),
            R"({"slots":["Engine RPM","Clutch pressure A"],"overlay":{"x":420.0,"y":730.0},"floating":true,"collapsed":false})");
  // Width and height join the overlay object only once a size is set.
  state.size = QSizeF(760.5, 142);
  state.floating = false;
  state.collapsed = true;
  EXPECT_EQ(encodeCustomSlotsState(state),
            R"({"slots":["Engine RPM","Clutch pressure A"],"overlay":{"x":420.0,"y":730.0,"width":760.5,"height":142.0},"floating":false,"collapsed":true})");
  // With an empty base, decoding the encoded text returns an equal state.
  EXPECT_EQ(decodeCustomSlotsState(encodeCustomSlotsState(state), {}), state);
}

TEST(CustomSlotsRecord, ReadsTolerantly) {
  // The base supplies fields the text lacks or gives in the wrong type. Its slot names survive
  // unless a slots array is present.
  CustomSlotsState base;
  base.slotNames = {"kept"};
  struct Case {
    const char* json;
    bool ok;
    QStringList slotNames;
    std::optional<QPointF> offset;
    std::optional<QSizeF> size;
    bool floating;
  };
  // Every element of a slots array becomes text, even numbers, booleans and null. A non-array
  // slots or a non-boolean floating falls back. An offset needs both x and y, and a size both
  // width and height, or the field is dropped. A text x, an overflowing width, a non-object,
  // truncated text or empty text reject the whole record.
  const Case cases[] = {
      {R"({"slots":["A",5,true,null]})", true, {"A", "5", "true", "null"}, {}, {}, true},
      {R"({"slots":"A","floating":"no"})", true, {"kept"}, {}, {}, true},
      {R"({"overlay":{"x":10}})", true, {"kept"}, {}, {}, true},  // x without y: placed afresh
      {R"({"overlay":{"x":1,"y":2,"width":null,"height":3},"floating":false})", true, {"kept"}, QPointF(1, 2), {}, false},
      {R"({"overlay":{"x":"1","y":2}})", false, {}, {}, {}, true},
      {R"({"overlay":{"width":1e999,"height":2}})", false, {}, {}, {}, true},
      {R"([1,2])", false, {}, {}, {}, true},
      {R"({"slots":[)", false, {}, {}, {}, true},
      {"", false, {}, {}, {}, true},
  };
  for (const Case& c : cases) {
    const auto state = decodeCustomSlotsState(c.json, base);
    ASSERT_EQ(state.has_value(), c.ok) << c.json;
    // A rejected record has no fields to compare.
    if (!state) continue;
    EXPECT_EQ(state->slotNames, c.slotNames) << c.json;
    EXPECT_EQ(state->offset, c.offset) << c.json;
    EXPECT_EQ(state->size, c.size) << c.json;
    EXPECT_EQ(state->floating, c.floating) << c.json;
  }
}

TEST(BookmarksRecord, EncodesAndReadsTolerantly) {
  // Encoding writes version 1, and reading accepts other versions. Numbers become text, and
  // repeats are dropped keeping first order. A non-array or missing bookmarks key, a non-object or
  // invalid text give nothing.
  EXPECT_EQ(encodeBookmarks({"RPM", "OIL"}), R"({"version":1,"bookmarks":["RPM","OIL"]})");
  EXPECT_EQ(decodeBookmarks(R"({"version":2,"bookmarks":[5,"OIL"]})"), QStringList({"5", "OIL"}));
  EXPECT_EQ(decodeBookmarks(R"({"bookmarks":["A","A","B"]})"), QStringList({"A", "B"}));
  EXPECT_FALSE(decodeBookmarks(R"({"bookmarks":"A"})"));
  EXPECT_FALSE(decodeBookmarks(R"({"version":1})"));
  EXPECT_FALSE(decodeBookmarks("[]"));
  EXPECT_FALSE(decodeBookmarks("not json"));

  // The record with the asked-for name is preferred, else the first record. An empty list gives
  // nothing.
  const QList<NamedPerspective> records = {{"newer", "{}", {}}, {"bookmarks", "[]", {}}};
  EXPECT_EQ(pickRecord(records, "bookmarks")->name, "bookmarks");
  EXPECT_EQ(pickRecord(records, "other")->name, "newer");
  EXPECT_FALSE(pickRecord({}, "bookmarks"));
}

// --- floating panel geometry -------------------------------------------------------------------

TEST(FloatingPanelGeometry, SizesAndPlaces) {
  const QSizeF window(1600, 900);
  // In a 1600 by 900 window the default panel is 760 by 142. It is placed at x (1600 - 760) / 2 =
  // 420, and at y 730, which leaves 28 below it.
  const QSizeF p = customPanelSize(std::nullopt, window);
  EXPECT_EQ(p, QSizeF(760, 142));
  EXPECT_EQ(clampCustomOverlayOffset(std::nullopt, p, window), QPointF(420, 730));
  // Collapsing keeps the right edge: x moves by the change of width.
  const QPointF collapsed = clampCustomOverlayOffset(QPointF(420 + 760 - 74, 730), QSizeF(74, 74), window);
  EXPECT_EQ(collapsed, QPointF(1106, 730));
  // Narrower windows change the default: 700 wide gives 560 by 168, and 400 wide gives 400 - 2 ×
  // 16 = 368 by 168.
  EXPECT_EQ(customPanelSize(std::nullopt, QSizeF(700, 900)), QSizeF(560, 168));
  EXPECT_EQ(customPanelSize(std::nullopt, QSizeF(400, 900)), QSizeF(368, 168));
  // A stored 2000 by 50 is cut to 1600 - 32 = 1568 wide and raised to 142 high.
  EXPECT_EQ(customPanelSize(QSizeF(2000, 50), window), QSizeF(1568, 142));
  // The offset is kept 16 inside the window: x -500 becomes 16, and y 5000 becomes 900 - 142 - 16
  // = 742.
  EXPECT_EQ(clampCustomOverlayOffset(QPointF(-500, 5000), p, window), QPointF(16, 742));
  // A window smaller than the panel: the panel sits at (16, 16).
  EXPECT_EQ(clampCustomOverlayOffset(QPointF(300, 300), QSizeF(760, 142), QSizeF(500, 120)), QPointF(16, 16));
  // The minimum of 280 by 142 wins over the smaller bound passed as the second size.
  EXPECT_EQ(clampCustomOverlaySize(QSizeF(100, 10), QSizeF(200, 100)), QSizeF(280, 142));
}

TEST(CustomGrid, ColumnsRowsAndHiddenItems) {
  // Docked, 12 slots and the add button, room for 5 per row: two rows, slots 1 to 10.
  const CustomGridMetrics docked = customGridMetrics(5 * 130, std::nullopt, 1.0, true, 13);
  EXPECT_EQ(docked.columns, 5);
  EXPECT_EQ(docked.maxRows, 2);
  EXPECT_EQ(docked.shown, 10);
  // Floating with 90 of height left (142 minus 52) fits one row. With no height given the row
  // count is effectively unbounded, marked by 999.
  const CustomGridMetrics floating = customGridMetrics(650, 142 - 52, 1.0, false, 13);
  EXPECT_EQ(floating.maxRows, 1);
  EXPECT_EQ(customGridMetrics(650, std::nullopt, 1.0, false, 13).maxRows, 999);
  // At scale 0.5 even a width of 10 gets one column, with a card width of 92 and a badge size of
  // 10.
  const CustomGridMetrics small = customGridMetrics(10, std::nullopt, 0.5, true, 3);
  EXPECT_EQ(small.columns, 1);
  EXPECT_DOUBLE_EQ(small.cardWidth, 92);
  EXPECT_DOUBLE_EQ(small.badgeSize, 10);
}

// --- one record's stores and the file-logging switch -------------------------------------------

class RecordStores : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
    // Resets the store on both sides of each test, so no record or pending write carries over
    // between tests.
    PerspectiveStore::resetForTests();
  }
  void TearDown() override {
    PerspectiveStore::resetForTests();
    platform::setStandardFolders(nullptr);
  }
  // Returns the text of the first record stored under transmission_custom, or an empty string when
  // loading fails or nothing is stored.
  QString stored() {
    const auto all = runTask(PerspectiveStore::loadAll("transmission_custom"));
    return !all.ok() || all.value->isEmpty() ? QString() : all.value->front().json;
  }
  QTemporaryDir root;
};

TEST_F(RecordStores, WaitForTheLoadAndTheLatestTextWins) {
  RecordStoreQueue queue("transmission_custom", "custom");
  QSignalSpy stored(&queue, &RecordStoreQueue::stored);
  // Stores made before markLoaded are held, and their tasks do not finish yet.
  auto first = queue.store("first");
  auto second = queue.store("second");
  QTest::qWait(50);
  EXPECT_EQ(stored.count(), 0);  // held until the record's load has ended
  EXPECT_TRUE(this->stored().isEmpty());
  // Releases the held texts. The third store then overtakes the first two.
  queue.markLoaded();
  auto third = queue.store("third");
  // Every caller's wait ends, the overtaken ones too.
  for (auto* task : {&first, &second, &third}) ASSERT_TRUE(runTask(std::move(*task)).ok());
  // The last write may still be running after every task has ended, so the test waits for idle
  // before reading back.
  ASSERT_TRUE(test::waitUntil([&] { return queue.idle(); }));
  EXPECT_EQ(this->stored(), "third");
  // Texts overtaken while another was written are left out.
  EXPECT_LE(stored.count(), 2);
  EXPECT_EQ(stored.last().at(0).toString(), "third");
}

TEST_F(RecordStores, AQueueGoneBeforeTheLoadEndsItsCallersWaitsAndWritesNothing) {
  auto queue = std::make_unique<RecordStoreQueue>("transmission_custom", "custom");
  auto held = queue->store("held");
  // Destroying the queue before markLoaded still ends the held task successfully, and nothing is
  // written.
  queue.reset();
  ASSERT_TRUE(runTask(std::move(held)).ok());
  EXPECT_TRUE(stored().isEmpty());
}

TEST(FileLoggingSwitchTest, AppliesASettingOnlyWhenItChangedInTheConnection) {
  // A setting is applied only when it differs from the last one in the current connection. The
  // first setting in a connection always applies, and newConnection forgets the last one, so true
  // applies again.
  FileLoggingSwitch fileLogging;
  QList<bool> applied;
  fileLogging.setSetter([&applied](bool on) -> QCoro::Task<> {
    applied << on;
    co_return;
  });
  runTask(fileLogging.applySetting(false));  // first in the connection
  runTask(fileLogging.applySetting(false));  // a new bar or an opened screen: nothing
  runTask(fileLogging.applySetting(true));   // the setting changed
  runTask(fileLogging.applySetting(true));
  fileLogging.newConnection();
  runTask(fileLogging.applySetting(true));
  EXPECT_EQ(applied, QList<bool>({false, true, true}));
}

// The user's command in a connection where no view has handed the setting over yet (the bar
// was made before the unit connected): the first view after it leaves the command standing,
// a changed setting applies again, and the next connection starts afresh.
TEST(FileLoggingSwitchTest, TheUsersCommandStandsUntilTheSettingChanges) {
  FileLoggingSwitch fileLogging;
  QList<bool> applied;
  fileLogging.setSetter([&applied](bool on) -> QCoro::Task<> {
    applied << on;
    co_return;
  });
  // After userCommanded, the first setting is only noted. The same setting again does nothing, a
  // changed setting applies, and a new connection applies the next setting afresh.
  fileLogging.newConnection();
  fileLogging.userCommanded();               // "Stop Logging"
  runTask(fileLogging.applySetting(true));   // a new bar: noted, not applied
  runTask(fileLogging.applySetting(true));
  runTask(fileLogging.applySetting(false));  // the setting changed
  fileLogging.newConnection();
  runTask(fileLogging.applySetting(true));
  EXPECT_EQ(applied, QList<bool>({false, true}));
}

}  // namespace
}  // namespace oskro
