// What the I/O settings tabs list and in which order, and which controller parameters a
// delete reports, on real devices, presets and controllers.

#include "features/io_settings/domain/device_tree_rules.h"

#include <gtest/gtest.h>

#include <QPointer>

#include "../support_fixture.h"
#include "features/controllers/domain/controller_assignment_validator.h"
#include "model/controllers/io_map_widget.h"
#include "model/controllers/controller_parameters.h"
#include "model/kinds/splitter_output.h"

namespace oskro {
namespace {

using test::IoFixture;

// Renders each entry as one line: a plain device gives its name and "#rowIndex", and a CAN group
// or preset gives its name and its members in brackets, e.g. "ECU [canx:rpm,load]".
QStringList describe(const std::vector<CategoryEntry>& entries) {
  QStringList lines;
  for (const CategoryEntry& e : entries) {
    QString line = e.device->itemName();
    if (e.kind != CategoryEntry::Kind::device) {
      line += e.kind == CategoryEntry::Kind::canxGroup ? " [canx:" : " [preset:";
      QStringList names;
      for (IODevice* m : e.members) names << m->itemName();
      line += names.join(",") + "]";
    } else {
      line += QStringLiteral(" #%1").arg(e.rowIndex);
    }
    lines << line;
  }
  return lines;
}

// Follows child indexes down from node; {0, 1} is the second child of the first child.
ControllerParameters* at(ControllerParameters* node, std::initializer_list<int> path) {
  for (int i : path) node = node->child(i);
  return node;
}

TEST(DeviceTreeRules, TabsListGroupsFirstThenDevicesByKindAndName) {
  IoFixture f;
  // Added in an order that differs from the expected listing, so the test shows that sorting
  // happens.
  f.add<AnalogInput>("oil");
  f.add<AnalogInput>("Speed");
  f.add<DigitalInput>("Kick");
  f.add<MathInput>("alpha", f.model);
  f.canxGroup("ECU", {"rpm", "load"});
  f.canxGroup("Brake", {"pad"});
  f.preset("Keypad");
  f.add<PWMOutput>("line");
  // A CAN bus network of its own kind, which appears on neither the input nor the output tab.
  f.add<CanbusNetwork>(nullptr);

  // Kind names first ("Analog Input" < "Digital Input" < "Math Input"), then names by
  // code unit: "Speed" before "oil".
  EXPECT_EQ(describe(categoryEntries(f.model, DeviceType::input)),
            QStringList({"Brake [canx:pad]", "ECU [canx:rpm,load]", "Keypad [preset:Brake,Lever]", "Speed #0", "oil #1",
                         "Kick #4", "alpha #5"}));
  EXPECT_EQ(describe(categoryEntries(f.model, DeviceType::output)), QStringList({"Keypad [preset:Lamp]", "line #0"}))
      << "\"PWM Output\" sorts before \"Preset Output\"";
  // The preset is listed as a plain device on its own tab, while the router tab stays empty.
  EXPECT_EQ(describe(categoryEntries(f.model, DeviceType::canbusPreset)), QStringList({"Keypad #0"}));
  EXPECT_TRUE(categoryEntries(f.model, DeviceType::canbusRouter).empty());

  const auto& tabs = deviceCategories();
  // Five tabs, each with a tab label and a label used when it is empty.
  ASSERT_EQ(tabs.size(), 5u);
  QStringList labels;
  for (const auto& t : tabs) labels << t.tabLabel + "/" + t.emptyLabel;
  EXPECT_EQ(labels, QStringList({"Inputs/Input", "Outputs/Output", "CAN bus network/CAN bus network",
                                 "CAN bus preset/CAN bus preset", "CAN bus router/CAN bus router"}));
}

TEST(DeviceTreeRules, AssignmentsCoverGroupMembersPresetDevicesListsAndUnnamedControllers) {
  IoFixture f;
  auto* oil = f.add<AnalogInput>("oil");
  auto* other = f.add<AnalogInput>("other");
  auto* line = f.add<PWMOutput>("line");
  auto* group = f.canxGroup("ECU", {"rpm", "load"});
  auto* preset = f.preset("Keypad");
  // The preset's output, taken as the last output device, which the listing shows as "Lamp".
  IODevice* lamp = f.model.outputDevices().back();
  // Shift has a group holding two inputs, an output list and a single output, so nested paths,
  // lists and kind mismatches are all covered.
  auto* shift = f.controller(R"({"name": "Shift", "fields": [
      {"name": "Inputs", "type": "group", "fields": [
         {"name": "Pressure", "type": "input"}, {"name": "Speed", "type": "input"}]},
      {"name": "Solenoids", "type": "outputList"},
      {"name": "Main", "type": "output"}]})");
  at(shift->parameters(), {0, 0})->setValue(DeviceRef(oil));
  // Assigns the group's second member, "load", so a group is reported through the member it holds.
  at(shift->parameters(), {0, 1})->setValue(DeviceRef(group->groupedInputs()[1]));
  // An output list is set through its splitter value's parameter, here with the preset's Lamp and
  // the PWM line.
  at(shift->parameters(), {1})->splitterValue()->parameter()->setValue(DeviceRefList{DeviceRef(lamp), DeviceRef(line)});
  at(shift->parameters(), {2})->setValue(DeviceRef(oil));  // an input on an output node: not counted
  auto* unnamed = f.controller(R"({"fields": [{"name": "Lever", "type": "input"}]})");
  // The name is cleared, so the report shows the fallback "Controller".
  unnamed->setName(QString());
  at(unnamed->parameters(), {0})->setValue(DeviceRef(oil));
  const auto& controllers = f.config->controllerFactory().controllers();

  // oil appears in Shift's nested Pressure field and in the unnamed controller; its use on the
  // Main output node is not reported.
  EXPECT_EQ(controllerAssignmentsForDevice(oil, controllers),
            (std::vector<ControllerAssignment>{{"Shift", "Inputs / Pressure", "oil"}, {"Controller", "Lever", "oil"}}));
  EXPECT_EQ(controllerAssignmentsForDevice(group, controllers),
            (std::vector<ControllerAssignment>{{"Shift", "Inputs / Speed", "load"}}));
  EXPECT_EQ(controllerAssignmentsForDevice(preset, controllers),
            (std::vector<ControllerAssignment>{{"Shift", "Solenoids", "Lamp"}}));
  // A device that nothing uses gives no assignments at all.
  EXPECT_TRUE(controllerAssignmentsForDevice(other, controllers).empty());
  EXPECT_EQ(ControllerAssignment({"Shift", "Inputs / Pressure", "oil"}).line(), "Shift / Inputs / Pressure -> oil");
  EXPECT_EQ(assignmentWarning(1),
            "This I/O is used in 1 controller parameter. Deleting it will mark those assignments invalid.");
  // The count picks the singular "parameter" for 1 and the plural for 3.
  EXPECT_EQ(assignmentWarning(3),
            "This I/O is used in 3 controller parameters. Deleting it will mark those assignments invalid.");
}

TEST(DeviceTreeRules, RemovedDevicesStayNamedUntilTheConfigurationGoes) {
  IoFixture f;
  auto* oil = f.add<AnalogInput>("oil");
  auto* group = f.canxGroup("ECU", {"rpm"});
  auto* preset = f.preset("Keypad");
  IODevice* brake = nullptr;
  // The preset's own input is found by its name.
  for (IDevice* d : f.model.inputDevices())
    if (d->itemName() == "Brake") brake = d;
  ASSERT_NE(brake, nullptr);
  auto* c = f.controller(R"({"name": "Shift", "fields": [
      {"name": "A", "type": "input"}, {"name": "B", "type": "input"}, {"name": "C", "type": "input"}]})");
  at(c->parameters(), {0})->setValue(DeviceRef(oil));
  at(c->parameters(), {1})->setValue(DeviceRef(group->groupedInputs()[0]));
  at(c->parameters(), {2})->setValue(DeviceRef(brake));

  // Becomes null once the object is deleted, which shows when the removed preset finally goes.
  QPointer<IODevice> watchBrake(brake);
  // The casts give the initializer list a single element type.
  for (IODevice* d : {static_cast<IODevice*>(oil), static_cast<IODevice*>(group), static_cast<IODevice*>(preset)})
    keepRemovedDevice(*f.config, f.model.removeDevice(d));
  ASSERT_TRUE(watchBrake) << "a preset's own input lives on with the removed preset";
  QStringList gone;
  for (const auto& finding : invalidControllerAssignments(*f.config)) gone << finding.deviceName;
  // A group's member and a preset's input are named as they were, in the controller's field order
  // A, B, C.
  EXPECT_EQ(gone, QStringList({"oil", "rpm", "Brake"}));

  // Dropping the configuration frees the kept devices, and the pointer goes null.
  f.config.reset();
  EXPECT_FALSE(watchBrake);
}

}  // namespace
}  // namespace oskro
