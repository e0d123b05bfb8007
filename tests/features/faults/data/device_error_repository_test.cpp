/*
 * Tests the repository that reads, counts and clears a unit's faults over a link to a simulated
 * unit, and the mock that answers without one. The fixture checks that the shipped database is
 * present, connects a UnitLink to the SimulatedUnit and seeds three faults. Each test drives a
 * repository task to completion with runTask and then checks either its value or its error text.
 * The failure test switches the unit's misbehaviour per command, so the same repository calls run
 * against refusals, silence and a hang-up.
 */
#include "features/faults/data/device_error_repository.h"

#include <gtest/gtest.h>


#include "core/base/timing.h"
#include "core/di/locator.h"
#include "support/simulated_unit.h"
#include "support/unit_link.h"
#include "support/task_result.h"

namespace oskro {
namespace {

using test::SimulatedUnit;
using Misbehaviour = SimulatedUnit::Misbehaviour;

// Builds one fault item; type, mode and category default to 1, 2 and 3, and a single parameter of
// -5 is always added.
cmd::FaultItem fault(std::uint32_t id, std::uint32_t component, std::uint32_t type = 1, std::uint32_t mode = 2,
                     std::uint32_t category = 3) {
  cmd::FaultItem item;
  item.set_faultid(id);
  item.set_componentid(component);
  item.set_type(type);
  item.set_mode(mode);
  item.set_category(category);
  item.add_parameters(-5);
  return item;
}

class DeviceErrorRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An assertion in SetUp ends the test early, so no test runs without the database the texts
    // come from.
    ASSERT_TRUE(database.ok());
    link = std::make_unique<test::UnitLink>(unit);
    // Three faults: id 3 on component 1 has both texts, id 999 on component 0 has no database row,
    // and id 1 on component 77 has a description but no component label.
    unit.setFaults({fault(3, 1), fault(999, 0), fault(1, 77, 4, 5, 6)});
  }

  // Members are built in declaration order and destroyed in reverse, so the 0.02 timing scale is
  // in force for the whole life of the unit, link and repository.
  timing::ScaleGuard fast{0.02};
  test::ShippedDatabaseRoot database;
  SimulatedUnit unit;
  // Held by pointer so it can be made in SetUp, after the database check has passed.
  std::unique_ptr<test::UnitLink> link;
  DeviceErrorRepositoryImpl repository;  // looks the data source up on every call
};

// The expected order is 3, 999, 1, which is the order the unit sent, not sorted by id.
TEST_F(DeviceErrorRepositoryTest, ListsFaultsInTheUnitsOrderWithTheDatabaseTexts) {
  const auto faults = test::runTask(repository.getFaults());
  ASSERT_TRUE(faults.ok()) << faults.error.value_or("");
  ASSERT_EQ(faults.value->size(), 3);
  const FaultModel& first = (*faults.value)[0];
  EXPECT_EQ(first.faultId, 3);
  EXPECT_EQ(first.description, "Short circuit to battery");
  EXPECT_EQ(first.componentLabel, "Pressure regulator A");
  EXPECT_EQ((*faults.value)[1].description, std::nullopt) << "an id without a row gives none";
  EXPECT_EQ((*faults.value)[1].componentLabel, std::nullopt);
  const FaultModel& third = (*faults.value)[2];
  EXPECT_EQ(third.description, "Open circuit");
  EXPECT_EQ(third.componentLabel, std::nullopt);
  // Type 4, mode 5, category 6 and component 77 come through unchanged from the item.
  EXPECT_EQ(std::tuple(third.type, third.mode, third.category, third.componentId), std::tuple(4, 5, 6, 77));
  // The last command the unit received is checked, so the list came from a get-faults request.
  const auto& sent = unit.commands().back();
  EXPECT_TRUE(sent.has_faultgetfaults());
}

TEST_F(DeviceErrorRepositoryTest, CountsAndClears) {
  // The inactive count is set to 9 but the count reads 3, so the count follows the fault list and
  // not this value.
  unit.setInactiveFaultCount(9);
  EXPECT_EQ(test::runTask(repository.getFaultsCount()).value, 3);
  EXPECT_EQ(test::runTask(repository.clearFaults()).value, true);
  EXPECT_TRUE(unit.faults().empty());
  EXPECT_EQ(test::runTask(repository.getFaultsCount()).value, 0);
  EXPECT_TRUE(test::runTask(repository.getFaults()).value->isEmpty());
}

// Every operation raises the link's failure to its caller.
TEST_F(DeviceErrorRepositoryTest, FailuresReachTheCaller) {
  struct Case {
    Misbehaviour how;
    std::string error;
  } cases[] = {{Misbehaviour::refuse, "Timeout for Command"}, {Misbehaviour::silent, "Timeout for Command"}};
  for (const Case& c : cases) {
    unit.setMisbehaviour([how = c.how](const cmd::Command&) { return how; });
    EXPECT_EQ(test::runTask(repository.getFaults()).error, c.error);
    EXPECT_EQ(test::runTask(repository.getFaultsCount()).error, c.error);
    EXPECT_EQ(test::runTask(repository.clearFaults()).error, c.error);
    // A failed clear leaves all three seeded faults on the unit.
    EXPECT_EQ(unit.faults().size(), 3u);
  }
  // After a hang-up only the presence of an error is checked for the read; the next call then
  // fails with the port-open error.
  unit.setMisbehaviour([](const cmd::Command&) { return Misbehaviour::hangUp; });
  const auto cut = test::runTask(repository.getFaults());
  ASSERT_TRUE(cut.error.has_value());
  EXPECT_EQ(test::runTask(repository.getFaultsCount()).error, "Serial port open failed");
}

// Runs without any fixture or unit; the mock gives an empty list, a count of 0 and a successful
// clear.
TEST(DeviceErrorRepositoryMockTest, AnswersAtOnceWithoutAUnit) {
  DeviceErrorRepositoryMock mock;
  EXPECT_TRUE(test::runTask(mock.getFaults()).value->isEmpty());
  EXPECT_EQ(test::runTask(mock.getFaultsCount()).value, 0);
  EXPECT_EQ(test::runTask(mock.clearFaults()).value, true);
}

TEST(FaultModelTest, FromProtoKeepsTheFieldsAndTexts) {
  // The label is passed and the description left empty, so both text slots are checked in one
  // case.
  const FaultModel model = FaultModel::fromProto(fault(7, 2, 8, 9, 10), "label", std::nullopt);
  EXPECT_EQ(model.faultId, 7);
  EXPECT_EQ(model.componentId, 2);
  EXPECT_EQ(std::tuple(model.type, model.mode, model.category), std::tuple(8, 9, 10));
  EXPECT_EQ(model.componentLabel, "label");
  EXPECT_EQ(model.description, std::nullopt);
}

}  // namespace
}  // namespace oskro
