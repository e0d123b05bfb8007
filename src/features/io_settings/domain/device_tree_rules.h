#pragma once

#include <QString>
#include <memory>
#include <set>
#include <vector>

#include "model/device_type.h"

namespace oskro {

class ConfigDeserialize;
class ControllerParameters;
class DeviceParameter;
class IODevice;
class IODeviceModel;
class JsonController;

// One tab of the I/O settings page.
struct DeviceCategory {
  DeviceType type;
  QString tabLabel;    // "Inputs"
  QString emptyLabel;  // "Input", after "Add new " in an empty tab
};

// The five tabs in their fixed order.
const std::vector<DeviceCategory>& deviceCategories();

// The devices of a category in model order, then sorted by kind name and then by name,
// both compared code unit by code unit (upper case before lower case).
std::vector<IODevice*> sortedDevicesInCategory(const IODeviceModel& model, DeviceType type);

// One top-level row of a tab: a CANX group, the inputs or outputs a CAN preset created,
// or a plain device.
struct CategoryEntry {
  enum class Kind { canxGroup, presetGroup, device };
  Kind kind = Kind::device;
  IODevice* device = nullptr;       // the group, the preset or the device
  std::vector<IODevice*> members;   // a group's rows, sorted by name
  int rowIndex = 0;                 // a device's place in the sorted category list
};

// The rows of a tab: CANX groups, then preset groups, then every other device.
std::vector<CategoryEntry> categoryEntries(const IODeviceModel& model, DeviceType type);

// A controller parameter that points to a device being deleted.
struct ControllerAssignment {
  QString controllerName;
  QString parameterPath;
  QString deviceName;
  bool operator==(const ControllerAssignment&) const = default;
  // controllerName / parameterPath -> deviceName
  QString line() const;
};

// The devices one controller parameter points to, by its kind and value.
std::vector<IODevice*> controllerAssignedDevices(const ControllerParameters& parameter);
// Every input and output held as a value anywhere in a preset's tree.
std::set<IODevice*> presetIODeviceTargets(DeviceParameter& root);
// The controller parameters pointing to the device, a CANX group's members or a preset's
// devices, by controller and then tree order.
std::vector<ControllerAssignment> controllerAssignmentsForDevice(
    IODevice* device, const std::vector<std::shared_ptr<JsonController>>& controllers);
// Keeps a device taken out of the configuration's model alive as long as the
// configuration: controller parameters hold weak references, and what still points at
// the device keeps naming it, for the assignment check to report.
void keepRemovedDevice(ConfigDeserialize& configuration, std::unique_ptr<IODevice> device);

// "This I/O is used in N controller parameter(s). Deleting it will mark those
// assignments invalid."
QString assignmentWarning(int count);

}  // namespace oskro
