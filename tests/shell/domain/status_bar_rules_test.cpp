// The status bar's rules without widgets: status texts, CAN activity, the controller's gears.

#include <gtest/gtest.h>

#include "model/config/config_deserialize.h"
#include "shell/domain/can_alive.h"
#include "shell/domain/status_bar_rules.h"

namespace oskro {
namespace {

TEST(StatusBarRules, AdaptationStatusTexts) {
  const std::pair<AdaptationStatus, const char*> cases[] = {
      {AdaptationStatus::invalid, "Invalid"},
      {AdaptationStatus::idle, "Idle"},
      {AdaptationStatus::busy, "Busy"},
      {AdaptationStatus::outputWaiting, "Output Waiting"},
      {AdaptationStatus::outputAdaptation, "Output Adaptation"},
      {AdaptationStatus::controllerWaiting, "Controller Waiting"},
      {AdaptationStatus::controllerAdaptation, "Controller Adaptation"},
      {AdaptationStatus::dynamicAdaptationWaiting, "Dynamic Adaptation Waiting"},
      {AdaptationStatus::dynamicAdaptation, "Dynamic Adaptation"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(adaptationStatusText(status), text);
}

TEST(CanAlive, SeenWithinOneSecondOnTheSameBus) {
  CanAliveTable table;
  EXPECT_FALSE(table.isAlive(0x123, 1, 0)) << "never seen";
  table.record(0x123, 1, 5'000'000);
  EXPECT_TRUE(table.isAlive(0x123, 1, 5'000'000));
  EXPECT_TRUE(table.isAlive(0x123, 1, 6'000'000)) << "exactly one second ago";
  EXPECT_FALSE(table.isAlive(0x123, 1, 6'000'001)) << "one microsecond more";
  EXPECT_FALSE(table.isAlive(0x123, 2, 5'000'000)) << "the same identifier on another bus";
  EXPECT_FALSE(table.isAlive(0x124, 1, 5'000'000));
  table.record(0x123, 1, 7'000'000);  // seen again: the newest time counts
  EXPECT_TRUE(table.isAlive(0x123, 1, 7'500'000));
  // Identifiers of 29 bits and high bus numbers keep their own keys.
  table.record(0x1FFFFFFF, 0, 1);
  EXPECT_FALSE(table.isAlive(0x1FFFFFFF, 1, 1));
  EXPECT_EQ(table.size(), 2u);
  table.clear();
  EXPECT_FALSE(table.isAlive(0x123, 1, 7'500'000));
}

TEST(StatusBarRules, AnEmptyConfigurationHasNoPresetsAndNoGears) {
  const auto configuration = ConfigDeserialize::empty();
  EXPECT_TRUE(presetActivityItems(*configuration).empty());
  EXPECT_FALSE(controllerGearCount(*configuration));
}

}  // namespace
}  // namespace oskro
