// The rules of the adaptation views without widgets: the precondition, the required capture
// channels, and the gear view's tiles, order, live gears, statuses and texts.

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "../adaptation_test_config.h"
#include "core/storage/database_helper.h"
#include "features/adaptation/domain/adaptation_precondition.h"
#include "features/adaptation/domain/transmission_adaptation_controller.h"
#include "support/reference_db.h"
#include "support/task_result.h"

namespace oskro {
namespace {

using namespace gear_adaptation;
using P = AdaptationPrecondition;

// A live reading with only engine speed and brake set; the rules under test read nothing else.
DeviceLiveDataResponseModel reading(int rpm, bool brake) {
  DeviceLiveDataResponseModel r;
  r.rpm = rpm;
  r.brake = brake;
  return r;
}

TEST(AdaptationPreconditionRules, EachConditionOverEngineSpeedAndBrake) {
  struct Case {
    P precondition;
    int rpm;
    bool brake;
    bool rpmMet, brakeMet;
  };
  // From the cases: output needs the engine at 0 (1 and −5 fail) and has no brake rule; static_
  // needs it turning (1 and 900 pass, 0 fails) and the brake applied; touchpoint needs it turning
  // (800) and the brake released.
  const std::vector<Case> cases{
      {P::output, 0, true, true, true},       {P::output, 0, false, true, true},
      {P::output, 1, false, false, true},     {P::output, -5, false, false, true},
      {P::static_, 1, true, true, true},      {P::static_, 0, true, false, true},
      {P::static_, 900, false, true, false},  {P::touchpoint, 800, false, true, true},
      {P::touchpoint, 800, true, true, false}, {P::touchpoint, 0, false, false, true},
  };
  for (const auto& c : cases) {
    // Each case is checked row by row and as a whole: isMet is true only when both rows are.
    const auto r = std::optional(reading(c.rpm, c.brake));
    EXPECT_EQ(isRpmMet(c.precondition, r), c.rpmMet) << int(c.precondition) << " rpm " << c.rpm;
    EXPECT_EQ(isBrakeMet(c.precondition, r), c.brakeMet) << int(c.precondition) << " brake " << c.brake;
    EXPECT_EQ(isMet(c.precondition, r), c.rpmMet && c.brakeMet);
  }
  // Without a reading no precondition is met, not even output's brake row, which every reading
  // meets.
  for (P p : {P::output, P::static_, P::touchpoint}) {
    EXPECT_FALSE(isMet(p, std::nullopt));
    EXPECT_FALSE(isBrakeMet(p, std::nullopt)) << "no reading meets no row";
  }
  EXPECT_EQ(textsOf(P::touchpoint).title, "Prepare Touchpoint Adaptation");
  EXPECT_EQ(textsOf(P::output).instruction, "Engine must be off and ignition on. Waiting for RPM zero.");
  EXPECT_EQ(textsOf(P::static_).brakeRequirement, "Brake applied");
  EXPECT_EQ(textsOf(P::output).brakeRequirement, "No brake requirement");
}

TEST(AdaptationPreconditionRules, RequiredChannelNamesAreWholeNamesInAnyCase) {
  // Names match whole and in any case, and both engine speed and brake must be present.
  EXPECT_TRUE(hasRequiredAdaptationChannels({{1, "ENGINE RPM"}, {2, "brake"}}));
  // A longer name such as "Engine RPM filtered" does not count, so the brake alone is not enough.
  EXPECT_FALSE(hasRequiredAdaptationChannels({{1, "Engine RPM filtered"}, {2, "Brake"}}));
  EXPECT_FALSE(hasRequiredAdaptationChannels({{1, "Engine RPM"}}));
  EXPECT_FALSE(hasRequiredAdaptationChannels({}));
  // Missing required channels are added after the current ones, which stay.
  const DeviceLiveDataChannels merged = withRequiredChannels({{40, "Oil"}, {11, "Engine RPM"}}, {{11, "Engine RPM"}, {12, "Brake"}});
  // Channel 11 is in both lists, so it is kept once at its current place: Oil, Engine RPM, then
  // Brake make 3.
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].name, "Oil");
  EXPECT_EQ(merged[1].channelId, 11);
  EXPECT_EQ(merged[2].name, "Brake");
}

class RequiredCaptureChannels : public ::testing::Test {
 protected:
  // One reference database for the whole suite, installed before the first test and removed after
  // the last.
  static void SetUpTestSuite() { ASSERT_TRUE(test::SuiteReferenceDatabase::install()); }
  static void TearDownTestSuite() { test::SuiteReferenceDatabase::remove(); }
  // Runs the configuration coroutine to its end; a failure is reported and yields a null pointer,
  // which the tests then assert against.
  std::shared_ptr<ConfigDeserialize> build(test::AdaptationConfigOptions options = {}) {
    auto built = test::runTask(test::buildAdaptationConfig(options));
    EXPECT_TRUE(built.ok()) << built.error.value_or("");
    return built.value.value_or(nullptr);
  }
  // The logger channel of the device bound to "Adaptation Gear", or −1 when the leaf or its device
  // is missing.
  static int gearChannel(const ConfigDeserialize& config) {
    auto* leaf = test::leafNamed(*config.controllerFactory().controllers().front(), "Adaptation Gear");
    return leaf && leaf->deviceValue() ? int(leaf->deviceValue()->getDataloggerId()) : -1;
  }
  // Turns channels into "id:name" strings such as "11:Engine RPM", so id and name are compared
  // together.
  static QStringList names(const DeviceLiveDataChannels& channels) {
    QStringList out;
    for (const auto& c : channels) out << QStringLiteral("%1:%2").arg(c.channelId).arg(c.name);
    return out;
  }
};

TEST_F(RequiredCaptureChannels, FromTheControllersOwnLeavesInCaptureOrder) {
  const auto config = build();
  ASSERT_TRUE(config);
  // The default config puts engine speed on channel 11 and brake on 12, so those are the expected
  // pairs.
  const auto channels = requiredAdaptationCaptureChannels(config.get());
  // Every output leaf of the controller is a splitter output with its own channel; the
  // engine speed sits inside "Engine parameters", which this walk keeps.
  EXPECT_TRUE(names(channels).contains("11:Engine RPM"));
  EXPECT_TRUE(names(channels).contains("12:Brake"));
  EXPECT_TRUE(names(channels).contains(QStringLiteral("%1:Adaptation Gear").arg(gearChannel(*config))));
  EXPECT_TRUE(hasRequiredAdaptationChannels(channels));
  // In the order of the capture list.
  EXPECT_LT(names(channels).indexOf("11:Engine RPM"), names(channels).indexOf("12:Brake"));
  EXPECT_LT(names(channels).indexOf("12:Brake"),
            names(channels).indexOf(QStringLiteral("%1:Adaptation Gear").arg(gearChannel(*config))));
  // A null config and a config without a controller both give no channels.
  EXPECT_TRUE(requiredAdaptationCaptureChannels(nullptr).empty());
  EXPECT_TRUE(requiredAdaptationCaptureChannels(ConfigDeserialize::empty().get()).empty()) << "no controller";
}

TEST_F(RequiredCaptureChannels, OneRequestPerChannelNamedAfterTheFirstItemAndTorqueDroppedWhenCalculated) {
  // "Engine torque" comes first in the capture list: sharing the engine speed's channel, it
  // names the request, and "Engine RPM" is dropped with it.
  const auto shared = build({.torqueFromRpmDevice = true});
  // Both items sit on channel 11, and the request takes the name of the first in capture order.
  const QStringList sharedNames = names(requiredAdaptationCaptureChannels(shared.get()));
  EXPECT_TRUE(sharedNames.contains("11:Engine torque"));
  EXPECT_FALSE(sharedNames.contains("11:Engine RPM"));
  // One request per channel: only one entry starts with 11.
  EXPECT_EQ(sharedNames.filter(QRegularExpression("^11:")).size(), 1);

  // With a torque calculation method set, the torque item is not requested, so channel 11 takes
  // the engine speed's name again.
  const auto calculated = build({.torqueFromRpmDevice = true, .torqueMethod = 1});
  const QStringList calculatedNames = names(requiredAdaptationCaptureChannels(calculated.get()));
  EXPECT_TRUE(calculatedNames.contains("11:Engine RPM")) << "torque calculated: no torque request";
  EXPECT_FALSE(calculatedNames.join(',').contains("Engine torque"));

  // Without the brake bound there is no brake channel, and the required pair is incomplete.
  const auto noBrake = build({.brake = false});
  const auto channels = requiredAdaptationCaptureChannels(noBrake.get());
  EXPECT_FALSE(names(channels).join(',').contains("Brake"));
  EXPECT_FALSE(hasRequiredAdaptationChannels(channels));
}

// --- gear view rules --------------------------------------------------------------------

std::vector<GearAdaptItem> tiles(std::initializer_list<const char*> labels) {
  // Tiles labelled as given, each waiting and without a message.
  std::vector<GearAdaptItem> out;
  for (const char* l : labels) out.push_back({l, GearAdaptStatus::waiting, std::nullopt});
  return out;
}

QStringList labels(const std::vector<GearAdaptItem>& items) {
  QStringList out;
  for (const auto& i : items) out << i.label;
  return out;
}

// One word per tile, label=status plus /message when there is one, e.g. "R=Done/OK".
QString summary(const GearAdaptationState& s) {
  QStringList parts;
  for (const auto& g : s.gears)
    parts << g.label + QLatin1Char('=') + labelOf(g.status) + (g.message ? QLatin1Char('/') + *g.message : QString());
  return parts.join(' ');
}

TEST(GearAdaptationRules, InitialTilesAndOrder) {
  struct Case {
    std::vector<GearAdaptItem> gears;
    std::vector<int> order;
  };
  // With a leading "R" the order is R, then tiles 1, 3, 5, … and then 2, 4, 6, …; without it the
  // first, third, … tiles lead and the second, fourth, … follow, so "1 2 3 4" gives 0, 2, 1, 3.
  const std::vector<Case> cases{
      {makeInitialGears(6), {0, 1, 3, 5, 2, 4, 6}},
      {makeInitialGears(8), {0, 1, 3, 5, 7, 2, 4, 6, 8}},
      {makeInitialGears(0), {0}},
      {makeInitialGears(1), {0, 1}},
      {tiles({"1", "2", "3", "4"}), {0, 2, 1, 3}},
      {tiles({"1", "2", "3"}), {0, 2, 1}},
      {tiles({"r", "1", "2"}), {0, 2, 1}},  // only an upper-case "R" leads
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(buildOddThenEvenOrder(c.gears), c.order) << labels(c.gears).join(',').toStdString();
  // makeInitialGears(n) gives R plus 1..n, so 6 gives seven tiles.
  EXPECT_EQ(labels(makeInitialGears(6)), QStringList({"R", "1", "2", "3", "4", "5", "6"}));
  for (const auto& g : makeInitialGears(3)) {
    EXPECT_EQ(g.status, GearAdaptStatus::waiting);
    EXPECT_FALSE(g.message);
  }
}

TEST(GearAdaptationRules, TileOfAGearNumber) {
  const auto seven = makeInitialGears(6);
  const auto odd = tiles({"G1", "x", "R", "2nd", "12"});
  struct Case {
    const std::vector<GearAdaptItem>* gears;
    int gear;
    std::optional<int> tile;
  };
  // For the seven initial tiles, −1 finds R and 1..6 find their own tiles, while 0, 7 and −2 find
  // none; among the odd labels, 1 finds "G1", −1 finds "R", 2 finds "2nd" and 12 finds "12".
  const std::vector<Case> cases{
      {&seven, -1, 0}, {&seven, 1, 1}, {&seven, 6, 6}, {&seven, 0, std::nullopt}, {&seven, 7, std::nullopt},
      {&seven, -2, std::nullopt}, {&odd, 1, 0}, {&odd, -1, 2}, {&odd, 2, 3}, {&odd, 12, 4}, {&odd, 0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(indexForAdaptationGear(*c.gears, c.gear), c.tile) << c.gear;
}

TEST(GearAdaptationRules, TitlesAndPercentages) {
  // Only the labels 1, 2 and 3 get st, nd and rd; every other number gets th, 21 and 22 included,
  // and labels that are not numbers stay as they are.
  const std::vector<std::pair<QString, QString>> titles{
      {"R", "R"},     {"1", "1st"},   {"2", "2nd"},   {"3", "3rd"}, {"4", "4th"}, {"11", "11th"},
      {"12", "12th"}, {"21", "21th"}, {"22", "22th"}, {"0", "0th"}, {"N", "N"},   {"2x", "2x"},
  };
  for (const auto& [label, title] : titles) EXPECT_EQ(gearTitle(label), title) << label.toStdString();
  // Rounded to the nearest percent with halves up: 1/7 is 14.3 → 14%, 2/7 is 28.6 → 29%, 0.125 →
  // 13%, 0.005 → 1%, 0.004 → 0%.
  const std::vector<std::pair<double, QString>> percents{
      {0, "0%"}, {1.0 / 7, "14%"}, {2.0 / 7, "29%"}, {0.125, "13%"}, {0.005, "1%"}, {0.004, "0%"}, {1, "100%"},
  };
  for (const auto& [progress, text] : percents) EXPECT_EQ(percentText(progress), text) << progress;
}

TEST(GearAdaptationRules, LiveGearsMoveTheTilesAndTheProgress) {
  GearAdaptationState s;
  s.gears = makeInitialGears(6);  // seven tiles
  // Before beginRun no run is going, so the gear is not even remembered.
  applyLiveGear(s, -1);
  EXPECT_EQ(s.lastLiveGear, std::nullopt) << "not running: ignored";
  // beginRun with no last gear builds the display order over the seven tiles.
  beginRun(s, std::nullopt);
  ASSERT_EQ(s.order.size(), 7u);

  // Gear −1 is tile 0 (R), which starts running with 0 of 7 done.
  applyLiveGear(s, -1);
  EXPECT_EQ(s.gears[0].status, GearAdaptStatus::running);
  EXPECT_EQ(s.message, "Adapting R gear...");
  EXPECT_EQ(percentText(s.progress), "0%");
  // Moving to gear 1 finishes R with OK and runs tile 1 with Learning...; 1 of 7 done is 14%.
  applyLiveGear(s, 1);
  EXPECT_EQ(summary(s).left(26), "R=Done/OK 1=Running/Learni");
  EXPECT_EQ(percentText(s.progress), "14%");
  // Gear 3 finishes tile 1 and runs tile 3: 2 of 7 is 29%.
  applyLiveGear(s, 3);
  EXPECT_EQ(s.gears[1].status, GearAdaptStatus::done);
  EXPECT_EQ(s.gears[3].status, GearAdaptStatus::running);
  EXPECT_EQ(percentText(s.progress), "29%");
  EXPECT_EQ(s.doneCount, 2);

  // The same gear on a running tile changes nothing.
  const GearAdaptationState before = s;
  applyLiveGear(s, 3);
  EXPECT_EQ(s, before);
  applyLiveGear(s, std::nullopt);
  EXPECT_EQ(s, before);

  // Gear 0 after gear 3: 3rd is done, nothing runs, the message stays.
  applyLiveGear(s, 0);
  // The tile left behind counts as finished: doneCount goes from 2 to 3.
  EXPECT_EQ(s.gears[3].status, GearAdaptStatus::done);
  EXPECT_EQ(s.message, "Adapting 3 gear...");
  EXPECT_EQ(s.doneCount, 3);
  // A gear without a tile and then a tile: no previous tile to finish.
  applyLiveGear(s, 5);
  EXPECT_EQ(s.gears[5].status, GearAdaptStatus::running);
  // The last gear, 0, had no tile, so nothing is finished and doneCount stays 3.
  EXPECT_EQ(s.doneCount, 3);

  // The same gear again on a tile already done: every tile waits again (keeping its message),
  // the progress is 0, and that tile runs. Here: a finished run that the unit starts again
  // while it still reports the last gear.
  GearAdaptationState r;
  // Three tiles: R, 1 and 2.
  r.gears = makeInitialGears(2);
  beginRun(r, std::nullopt);
  applyLiveGear(r, 1);
  applyLiveGear(r, 2);
  // controllerAdaptation then idle ends the run, and finishing marks R, 1 and 2 done with OK, the
  // messages the summary below still shows.
  applyStatus(r, AdaptationStatus::controllerAdaptation);
  applyStatus(r, AdaptationStatus::idle);
  ASSERT_TRUE(r.finished);
  // A new controllerAdaptation restarts the run without beginRun while the last live gear is still
  // 2.
  applyStatus(r, AdaptationStatus::controllerAdaptation);
  ASSERT_TRUE(r.running);
  EXPECT_EQ(r.order, (std::vector<int>{0, 1, 2})) << "the order is kept";
  // Gear 2 again, now on a done tile, resets every tile and the counts, unlike the same gear on a
  // running tile, which changes nothing.
  applyLiveGear(r, 2);
  EXPECT_EQ(summary(r), "R=Waiting/OK 1=Waiting/OK 2=Running/Learning...");
  EXPECT_EQ(r.progress, 0);
  EXPECT_EQ(r.doneCount, 0);
}

TEST(GearAdaptationRules, StatusesStartRunAndFinish) {
  GearAdaptationState s;
  s.gears = makeInitialGears(2);
  // idle before any run starts nothing, finishes nothing and builds no order.
  applyStatus(s, AdaptationStatus::idle);
  EXPECT_FALSE(s.running);
  EXPECT_FALSE(s.finished);
  EXPECT_EQ(s.message, "Starting adaptation...");
  EXPECT_TRUE(s.order.empty());

  // controllerWaiting starts the run and builds the order R, 1, 2, i.e. 0, 1, 2.
  applyStatus(s, AdaptationStatus::controllerWaiting);
  EXPECT_TRUE(s.running);
  EXPECT_EQ(s.order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(s.message, "Starting adaptation...");
  applyStatus(s, AdaptationStatus::invalid);  // a failed query counts as running
  EXPECT_TRUE(s.running);
  EXPECT_EQ(s.message, "Starting adaptation...");
  // The first controllerAdaptation marks it seen and reports Started.
  applyStatus(s, AdaptationStatus::controllerAdaptation);
  EXPECT_TRUE(s.controllerAdaptationSeen);
  EXPECT_EQ(s.message, "Started");
  applyLiveGear(s, 1);
  // Once a gear is being adapted, a repeated controllerAdaptation keeps the gear message.
  applyStatus(s, AdaptationStatus::controllerAdaptation);
  EXPECT_EQ(s.message, "Adapting 1 gear...") << "kept while a gear is adapted";

  // At the finish a failed tile stays failed while the others become done with OK; doneCount still
  // counts all three tiles.
  s.gears[2].status = GearAdaptStatus::failed;
  applyStatus(s, AdaptationStatus::idle);
  EXPECT_TRUE(s.finished);
  EXPECT_FALSE(s.running);
  EXPECT_EQ(s.message, "Adaptation completed");
  // Finishing sets the progress to 1 whatever the tiles were.
  EXPECT_EQ(s.progress, 1);
  EXPECT_EQ(s.doneCount, 3);
  EXPECT_EQ(summary(s), "R=Done/OK 1=Done/OK 2=Failed");

  // A later run: not finished until controllerAdaptation is seen again.
  beginRun(s, 4);
  EXPECT_FALSE(s.controllerAdaptationSeen);
  EXPECT_EQ(s.lastLiveGear, 4);
  EXPECT_EQ(summary(s), "R=Waiting/OK 1=Waiting/OK 2=Waiting");
  // idle without a controllerAdaptation in this run neither finishes it nor leaves it running.
  applyStatus(s, AdaptationStatus::idle);
  EXPECT_FALSE(s.finished);
  EXPECT_FALSE(s.running);
}

TEST(GearAdaptationRules, ControllerKeepsStateAndHandles) {
  TransmissionAdaptationController controller;
  int notices = 0;
  QObject::connect(&controller, &TransmissionAdaptationController::changed, [&] { ++notices; });
  // Before any state, the controller shows the ready message.
  EXPECT_EQ(controller.state().message, "Ready to start adaptation");
  TransmissionAdaptationApi first, second;
  first.finished = true;
  // With a handle attached, isFinished follows the handle's flag.
  controller.attach(&first);
  EXPECT_TRUE(controller.isFinished());
  // Detaching a handle that is not attached leaves the attached one in place.
  controller.detach(&second);
  EXPECT_EQ(controller.attached(), &first) << "another handle is not forgotten";
  controller.detach(&first);
  EXPECT_EQ(controller.attached(), nullptr);
  EXPECT_FALSE(controller.isFinished()) << "no handle: the kept flag";
  GearAdaptationState s;
  s.finished = true;
  s.gears = makeInitialGears(1);
  // updateFromState takes the whole state, including finished, which isFinished reports when no
  // handle is attached.
  controller.updateFromState(s);
  EXPECT_TRUE(controller.isFinished());
  EXPECT_EQ(controller.state(), s);
  // Changes emit changed, four times in all across these calls.
  EXPECT_EQ(notices, 4);
  GearAdaptItem item{"3", GearAdaptStatus::running, QStringLiteral("Learning...")};
  // copyWith keeps the message when none is given and replaces it otherwise.
  EXPECT_EQ(item.copyWith(GearAdaptStatus::waiting).message, "Learning...");
  EXPECT_EQ(item.copyWith(GearAdaptStatus::done, QStringLiteral("OK")).message, "OK");
}

}  // namespace
}  // namespace oskro
