#pragma once

#include <QList>
#include <map>
#include <memory>
#include <vector>

#include "model/io_device.h"

namespace oskro {

class SplitterOutput;

// A splitter output as read from the configuration blob: its data-logger channel
// and the ids of the outputs it drives.
struct SplitterConfig {
  qint64 dataloggerChannel = 0;
  QList<qint64> outputIds;

  bool operator==(const SplitterConfig&) const = default;
};

// Every device of one configuration in one ordered list, the saved splitter entries
// and the splitter outputs that controllers created. Owns its devices. Publishes no
// events of its own: settings publish through their parameter nodes.
class IODeviceModel {
 public:
  IODeviceModel();
  ~IODeviceModel();
  IODeviceModel(const IODeviceModel&) = delete;
  IODeviceModel& operator=(const IODeviceModel&) = delete;

  const std::vector<std::unique_ptr<IODevice>>& devices() const { return devices_; }
  const std::map<qint64, SplitterConfig>& splitterConfigs() const { return splitterConfigs_; }
  const std::vector<std::unique_ptr<SplitterOutput>>& splitterOutputs() const { return splitterOutputs_; }

  // Appends a device. A new input (data-logger channel 0) first takes the
  // provisional channel n, its place among the inputs, or the next channel after n
  // that no input, output or splitter output of the model uses; then its pending
  // id and channel are applied.
  IODevice* addDevice(std::unique_ptr<IODevice> device);
  template <class T>
  T* addDevice(std::unique_ptr<T> device) {
    T* raw = device.get();
    addDevice(std::unique_ptr<IODevice>(std::move(device)));
    return raw;
  }

  // Removes a device and what hangs on it: the device is taken out of the frame
  // tables it registered in, a splitter output out of the splitter list, and a CAN
  // preset's own preset inputs and outputs out of the device list. Returns the
  // removed device (none when the model did not hold it); the preset's devices are
  // destroyed.
  std::unique_ptr<IODevice> removeDevice(IODevice* device);
  // Puts the replacement at the place of a device of the device list (which leaves its frame
  // tables) and returns that device; nullptr, and nothing changed, when the list does not hold
  // it. The replacement keeps its own ids.
  std::unique_ptr<IODevice> replaceDevice(IODevice* device, std::unique_ptr<IODevice> replacement);

  std::vector<IODevice*> devicesInCategory(DeviceType type) const;
  // Inputs in model order, a group of inputs replaced by its members.
  std::vector<IDevice*> inputDevices() const;
  std::vector<ODevice*> outputDevices() const;
  std::vector<IODevice*> canbusRouters() const;
  std::vector<IODevice*> canbusNetworkDevices() const;
  // The CAN presets whose network number is canbusId.
  std::vector<IODevice*> canbusPresetsDevices(qint64 canbusId) const;

  IDevice* inputById(qint64 id) const;
  // Searches the device list only, never the splitter outputs.
  ODevice* outputById(qint64 id) const;
  // The first CAN network whose CAN ID is id; a network without CAN ID never matches.
  IODevice* canbusNetworkById(qint64 id) const;
  IDevice* presetInputByObjectId(qint64 id) const;
  ODevice* presetOutputByObjectId(qint64 id) const;

  // Stores the saved entry of a splitter output, replacing an earlier one.
  void setupSplitterOutput(qint64 id, qint64 dataloggerChannel, QList<qint64> outputIds);
  // A new splitter output for the splitter with that id, filled from its saved
  // entry (or from the output of that id when there is none) and registered in the
  // splitter list, also when id <= 0.
  SplitterOutput* splitterOutput(qint64 id);

  // Whether the device is one the model holds: in the device list, a member of a
  // group of inputs there, or a splitter output.
  bool contains(const IODevice* device) const;

 private:
  // Calls fn with every input in the order of inputDevices() until it returns true;
  // gives that input, or null when it never did.
  template <class Fn>
  IDevice* forEachInput(Fn&& fn) const;

  std::vector<std::unique_ptr<IODevice>> devices_;
  std::map<qint64, SplitterConfig> splitterConfigs_;
  std::vector<std::unique_ptr<SplitterOutput>> splitterOutputs_;
};

}  // namespace oskro
