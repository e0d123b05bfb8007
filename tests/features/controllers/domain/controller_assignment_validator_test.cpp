/*
 * Tests the check that walks every controller's parameter tree in a loaded configuration and
 * reports each parameter whose device reference points at a device that is no longer in the I/O
 * model. Fixture builds the configuration, adds named devices, and turns some into deleted ones by
 * adding and then removing them while keeping the removed objects alive. Each finding holds the
 * controller index, the path of child indices, the controller name, the parameter names joined by
 * " / ", a kind label and the device name. The last test turns findings into router locations,
 * where the path is joined by commas and the commas are percent-encoded.
 */
#include "features/controllers/domain/controller_assignment_validator.h"

#include <gtest/gtest.h>

#include "core/routing/app_routes.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/json_controller.h"
#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canx_input_group.h"
#include "model/kinds/digital_output.h"
#include "model/kinds/pwm_output.h"
#include "model/kinds/splitter_output.h"

namespace oskro {
namespace {

// A loaded configuration whose controllers refer to kept and to deleted devices. The
// deleted ones are out of the model but still alive, as after a delete in the I/O
// settings.
struct Fixture {
  std::shared_ptr<ConfigDeserialize> config = ConfigDeserialize::empty();
  IODeviceModel& model = config->ioDeviceModel();
  // Owns the devices taken out of the model; the DeviceRefs set in the tests hold raw pointers to
  // them, so dropping these would destroy what those references point at.
  std::vector<std::unique_ptr<IODevice>> deleted;

  template <class T>
  T* add(std::unique_ptr<T> device, const char* name) {
    device->setItemName(QString::fromUtf8(name));
    // The model takes ownership and hands back the typed pointer, which the tests wrap in
    // DeviceRef.
    return model.addDevice(std::move(device));
  }
  template <class T>
  T* addDeleted(std::unique_ptr<T> device, const char* name) {
    // The device is named and added first, so removeDevice gives ownership back as the model would
    // after a delete.
    T* raw = add(std::move(device), name);
    deleted.push_back(model.removeDevice(raw));
    return raw;
  }
  JsonController* controller(const char* description) {
    // Each controller is appended to the factory's list, and its position there is the controller
    // index in a finding: the first controller made is 0, the next is 1, and so on.
    auto c = std::make_shared<JsonController>(model, config->autoConnect(), 1, true);
    c->loadDefinitionText(QByteArray(description));
    config->controllerFactory().controllers().push_back(c);
    return c.get();
  }
  // Runs the validator over the whole configuration, in the same form the application would use.
  QList<InvalidControllerAssignment> findings() const { return invalidControllerAssignments(*config); }
};

// Follows child indices from the root; for example, {1, 1} is the second child of the second
// child.
ControllerParameters* at(ControllerParameters* node, std::initializer_list<int> path) {
  for (int i : path) node = node->child(i);
  return node;
}

// An empty configuration gives nothing. Live devices, an input left unset, an int field and an
// empty DeviceRef inside a list also give no finding.
TEST(ControllerAssignmentValidator, NothingToReportWithoutControllersOrWithLiveDevicesOnly) {
  Fixture f;
  EXPECT_TRUE(f.findings().isEmpty());
  auto* input = f.add(std::make_unique<AnalogInput>(1), "oil");
  auto* output = f.add(std::make_unique<PWMOutput>(), "valve");
  auto* c = f.controller(R"({"name": "Shift", "fields": [
      {"name": "In", "type": "input"}, {"name": "Out", "type": "output"}, {"name": "Valves", "type": "outputList"},
      {"name": "Unset", "type": "input"}, {"name": "Count", "type": "int", "default": 3}]})");
  at(c->parameters(), {0})->setValue(DeviceRef(input));
  at(c->parameters(), {1})->setValue(DeviceRef(output));
  // An outputList field keeps its device list on the inner parameter of its splitter value.
  at(c->parameters(), {2})->splitterValue()->parameter()->setValue(DeviceRefList{DeviceRef(output), DeviceRef()});
  EXPECT_TRUE(f.findings().isEmpty());
}

TEST(ControllerAssignmentValidator, FindsEveryReferenceToADeletedDeviceInTreeOrder) {
  Fixture f;
  auto* keptInput = f.add(std::make_unique<AnalogInput>(1), "oil");
  auto* goneInput = f.addDeleted(std::make_unique<AnalogInput>(2), "speed_in");
  auto* keptOutput = f.add(std::make_unique<PWMOutput>(), "line");
  auto* goneA = f.addDeleted(std::make_unique<PWMOutput>(), "valve A");
  auto* goneB = f.addDeleted(std::make_unique<DigitalOutput>(), "lamp");
  // A member of a CANX group counts as an input of the model.
  std::vector<std::unique_ptr<CanbusSignalInput>> members;
  // The member is created through the CANBus factory and handed to the group. Only the group is
  // added to the model, yet the reference to the member gives no finding.
  members.push_back(f.config->canbusFactory().createCanbusInput());
  auto* member = members[0].get();
  member->setItemName(QStringLiteral("rpm"));
  f.model.addDevice(std::make_unique<CanxInputGroup>(QStringLiteral("ECU"), std::move(members)));

  auto* shift = f.controller(R"({"name": "Shift", "fields": [
      {"name": "Inputs", "type": "group", "fields": [
         {"name": "Pressure", "type": "input"}, {"name": "Speed", "type": "input"}, {"name": "Engine", "type": "input"}]},
      {"name": "Outputs", "type": "group", "fields": [
         {"name": "Main", "type": "output"}, {"name": "Solenoids", "type": "outputList"}]},
      {"name": "Mixed"},
      {"name": "Count", "type": "int"}]})");
  auto* root = shift->parameters();
  at(root, {0, 0})->setValue(DeviceRef(keptInput));
  at(root, {0, 1})->setValue(DeviceRef(goneInput));
  at(root, {0, 2})->setValue(DeviceRef(member));
  at(root, {1, 0})->setValue(DeviceRef(goneA));
  // This list yields two findings on the same path {1, 1}, in list order: "lamp" (goneB), then
  // "valve A" (goneA). The kept output and the empty reference add nothing.
  at(root, {1, 1})
      ->splitterValue()
      ->parameter()
      ->setValue(DeviceRefList{DeviceRef(goneB), DeviceRef(keptOutput), DeviceRef(), DeviceRef(goneA)});
  // A list of devices on any other node: only deleted outputs count.
  at(root, {2})->setValue(DeviceRefList{DeviceRef(goneInput), DeviceRef(goneB), DeviceRef(keptOutput)});
  // A parameter's own finding comes before those of its children.
  at(root, {1})->setValue(DeviceRefList{DeviceRef(goneA)});

  auto* unnamed = f.controller(R"({"fields": [{"name": "Lever", "type": "input"}]})");
  // With its name cleared, the controller is reported under the name "Controller", as the expected
  // list shows.
  unnamed->setName(QString());
  at(unnamed->parameters(), {0})->setValue(DeviceRef(goneInput));
  // A kind that does not match the parameter's value type is left alone.
  auto* mismatched = f.controller(R"({"name": "Odd", "fields": [{"name": "Out", "type": "output"}]})");
  // Controller 2 gets no finding, so index 2 does not appear in the expected list.
  at(mismatched->parameters(), {0})->setValue(DeviceRef(goneInput));

  // Fields are: controller index, child path, controller name, joined parameter names, kind label
  // and device name. The order is controller first, then tree order, with a parent's own finding
  // before its children's.
  const QList<InvalidControllerAssignment> expected = {
      {0, {0, 1}, "Shift", "Inputs / Speed", "Controller Input", "speed_in"},
      {0, {1}, "Shift", "Outputs", "Controller Output", "valve A"},
      {0, {1, 0}, "Shift", "Outputs / Main", "Controller Output", "valve A"},
      {0, {1, 1}, "Shift", "Outputs / Solenoids", "Controller Output", "lamp"},
      {0, {1, 1}, "Shift", "Outputs / Solenoids", "Controller Output", "valve A"},
      {0, {2}, "Shift", "Mixed", "Controller Output", "lamp"},
      {1, {0}, "Controller", "Lever", "Controller Input", "speed_in"},
  };
  const auto found = f.findings();
  ASSERT_EQ(found.size(), expected.size());
  // Each mismatch prints the finding's toString, so a failure shows which entry differs.
  for (qsizetype i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], expected[i]) << found[i].toString().toStdString();
  // The overload that takes a controller list and a model gives the same list as the one that
  // takes the configuration.
  EXPECT_EQ(invalidControllerAssignmentsFor(f.config->controllerFactory().controllers(), f.model), found);
  // The display line joins the controller name with the parameter path, then "->", the kind and
  // the device name.
  EXPECT_EQ(found[0].displayLine(), "Shift / Inputs / Speed -> Controller Input: speed_in");

  // Adding the devices back to the model ends the findings.
  for (auto& d : f.deleted) f.model.addDevice(std::move(d));
  // The references were never changed, so findings depend only on whether the device is in the
  // model.
  EXPECT_TRUE(f.findings().isEmpty());
}

TEST(ControllerAssignmentValidator, LocationOfAFinding) {
  struct Case {
    int controller;
    QList<int> path;
    const char* location;
  };
  // For example, the path {0, 3, 2} joins to "0,3,2", and each comma is encoded as %2C in the
  // query.
  const Case cases[] = {
      {0, {4}, "/device/controllers?controller=0&param=4"},
      {1, {0, 3, 2}, "/device/controllers?controller=1&param=0%2C3%2C2"},
      {12, {10, 0}, "/device/controllers?controller=12&param=10%2C0"},
  };
  Router router(routes::mainWindowRoutes(), [](const RouterLocation&) { return std::nullopt; });
  for (const auto& c : cases) {
    // The names and the kind are the same in every case, so the expected location differs only by
    // controller index and path.
    InvalidControllerAssignment finding{c.controller, c.path, "C", "P", kControllerInputKind, "D"};
    EXPECT_EQ(controllerAssignmentLocation(finding), c.location);
    // Navigation must reach the same full location, match the controllers route, and decode
    // "param" back to the plain comma list.
    navigateToControllerAssignment(router, finding);
    EXPECT_EQ(router.location().full(), c.location);
    EXPECT_EQ(router.matchedRoute(), routes::controllers);
    EXPECT_EQ(router.location().queryParameter("param"), [&] {
      QStringList parts;
      for (int i : c.path) parts << QString::number(i);
      return parts.join(',');
    }());
  }
}

}  // namespace
}  // namespace oskro
