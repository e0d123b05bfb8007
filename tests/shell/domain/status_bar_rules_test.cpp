// The status bar's rules without widgets: status texts, CAN activity, the controller's gears.

#include <gtest/gtest.h>

#include "model/config/config_deserialize.h"
#include "shell/domain/can_alive.h"
#include "shell/domain/status_bar_rules.h"
#include "support/can_preset_fixture.h"

namespace oskro {
namespace {

// Each adaptation status has its own display text; a new enum value without a text would go
// unnoticed unless it is added here.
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

// Times are in microseconds and the key is the identifier together with the bus. Recorded at 5 000
// 000, the entry is alive at 6 000 000, where the gap is exactly 1 000 000, and dead at 6 000 001.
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
  // Two keys: 0x123 on bus 1, recorded twice, and 0x1FFFFFFF on bus 0. A repeat record replaces
  // the time and does not add a key.
  EXPECT_EQ(table.size(), 2u);
  table.clear();
  EXPECT_FALSE(table.isAlive(0x123, 1, 7'500'000));
}

// An empty configuration gives no activity items, and controllerGearCount tests false, so there
// are no gears to show.
TEST(StatusBarRules, AnEmptyConfigurationHasNoPresetsAndNoGears) {
  const auto configuration = ConfigDeserialize::empty();
  EXPECT_TRUE(presetActivityItems(*configuration).empty());
  EXPECT_FALSE(controllerGearCount(*configuration));
}

// Two CAN networks are added, on buses 1 and 3, and four presets are added to them. The items come
// out per network in the order the networks were added: both bus-1 presets come before the bus-3
// one, although that preset was added between them.
TEST(StatusBarRules, PresetsAreListedPerNetworkWithTheirFirstIdentifierAndBus) {
  const auto configuration = ConfigDeserialize::empty();
  IODevice* first = test::addCanNetwork(*configuration, 1);
  IODevice* second = test::addCanNetwork(*configuration, 3);
  using test::identifierField;
  // The node before its children, children in order: the grouped identifier comes first.
  test::addPreset(*configuration, first, 5,
                  "[{\"name\": \"Block\", \"type\": \"group\", \"fields\": [" + identifierField(0x111, "Inner", 1) + "]}, " +
                      identifierField(0x222, "Outer", 2) + "]");
  test::addPreset(*configuration, second, 4, "[" + identifierField(0x18FF0010) + "]");
  test::addPreset(*configuration, first, 7, "[" + identifierField(0x333) + "]");
  // Its only field carries no identifier, so this preset adds no item.
  test::addPreset(*configuration, first, 5, R"([{"name": "Plain", "type": "int", "protoTag": 1, "protoType": "uint32"}])");

  struct Expected {
    const char* label;
    std::uint32_t identifier;
    int bus;
  };
  // Each preset contributes only its first identifier in tree order, so 0x222 "Outer" is dropped
  // in favour of the grouped 0x111.
  const std::vector<Expected> expected = {{"ECU", 0x111, 1}, {"Preset", 0x333, 1}, {"Shifter", 0x18FF0010, 3}};
  const auto items = presetActivityItems(*configuration);
  ASSERT_EQ(items.size(), expected.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].label, expected[i].label) << i;
    EXPECT_EQ(items[i].identifier, expected[i].identifier) << i;
    EXPECT_EQ(items[i].bus, expected[i].bus) << i;
  }
}

}  // namespace
}  // namespace oskro
