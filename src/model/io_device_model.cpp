/*
 * Keeps one configuration's devices in an ordered, owning list, beside the saved splitter entries
 * and the splitter outputs built from them. addDevice numbers new inputs against every channel
 * already in use. removeDevice and replaceDevice call detach before a device leaves the list, and
 * a removed CAN preset takes its created devices along. The lookups walk the list in order and
 * give the first match. Groups of inputs are expanded into their members only by forEachInput and
 * contains.
 */
#include "model/io_device_model.h"

#include <algorithm>
#include <set>

#include "model/kinds/splitter_output.h"

namespace oskro {

IODeviceModel::IODeviceModel() = default;

IODeviceModel::~IODeviceModel() {
  // Splitters refer to devices of the list; drop them first.
  splitterOutputs_.clear();
  devices_.clear();
}

IODevice* IODeviceModel::addDevice(std::unique_ptr<IODevice> device) {
  if (!device) return nullptr;
  // Only an input still on channel 0 is numbered. Outputs and inputs that already carry a channel
  // are appended as they are.
  if (auto* input = qobject_cast<IDevice*>(device.get()); input && input->dataloggerId == 0) {
    // The channels in use are gathered once: a configuration of n inputs is read in
    // n additions, not n times n look-ups of every device.
    std::set<qint64> used;
    // The search starts at the number of inputs already present. Example: inputs on channels 0 and
    // 2 give a start of 2; 2 is taken, so the new input gets 3.
    qint64 channel = 0;
    forEachInput([&](IDevice* existing) {
      used.insert(existing->dataloggerId);
      ++channel;
      return false;
    });
    for (const auto& d : devices_)
      if (d->deviceType() == DeviceType::output)
        if (const auto* output = qobject_cast<const ODevice*>(d.get())) used.insert(output->dataloggerId);
    for (const auto& splitter : splitterOutputs_) used.insert(splitter->dataloggerId);
    while (used.count(channel)) ++channel;
    input->newDataloggerId = channel;
    // This also copies newId into id, so the caller must set newId before adding.
    input->applyNewId();
  }
  devices_.push_back(std::move(device));
  return devices_.back().get();
}

template <class Fn>
IDevice* IODeviceModel::forEachInput(Fn&& fn) const {
  for (const auto& d : devices_) {
    if (d->deviceType() != DeviceType::input) continue;
    // A group never reaches fn itself; only its members do, in group order.
    if (d->isInputGroup()) {
      for (auto* member : d->groupedInputs())
        if (fn(member)) return member;
    } else if (auto* input = qobject_cast<IDevice*>(d.get())) {
      if (fn(input)) return input;
    }
  }
  return nullptr;
}

std::unique_ptr<IODevice> IODeviceModel::replaceDevice(IODevice* device, std::unique_ptr<IODevice> replacement) {
  if (!device || !replacement) return nullptr;
  // Only the device list is searched; a splitter output cannot be replaced here.
  auto it = std::find_if(devices_.begin(), devices_.end(), [device](const auto& d) { return d.get() == device; });
  if (it == devices_.end()) return nullptr;
  // Only the outgoing device is detached; the replacement is inserted as it is, keeping its ids.
  device->detach();
  std::unique_ptr<IODevice> old = std::move(*it);
  *it = std::move(replacement);
  return old;
}

std::unique_ptr<IODevice> IODeviceModel::removeDevice(IODevice* device) {
  if (!device) return nullptr;
  // detach runs even when the model turns out not to hold the device.
  device->detach();

  std::unique_ptr<IODevice> removed;
  if (auto it = std::find_if(devices_.begin(), devices_.end(), [device](const auto& d) { return d.get() == device; });
      it != devices_.end()) {
    removed = std::move(*it);
    devices_.erase(it);
  }

  // A splitter output is deleted through here; it is removed as itself, never by an
  // id that another splitter may carry after a renumbering.
  if (auto it = std::find_if(splitterOutputs_.begin(), splitterOutputs_.end(),
                             [device](const auto& s) { return s.get() == device; });
      it != splitterOutputs_.end()) {
    // A device found in both lists would come back as the splitter, and the list entry would be
    // destroyed here.
    removed = std::move(*it);
    splitterOutputs_.erase(it);
  }

  // Only CAN presets with a tree pull other devices along; every other kind is removed alone.
  if (device->deviceType() == DeviceType::canbusPreset && device->deviceParameter()) {
    // The preset inputs and outputs that the preset created, wherever its tree holds
    // them; references to other devices (its CAN network) are left alone.
    std::vector<IODevice*> created;
    // The preset itself and devices without a preset object id are skipped, and duplicates are
    // collected once, so each created device is moved only once.
    const auto collect = [&](IODevice* d) {
      if (d && d != device && d->presetObjectId().has_value() &&
          std::find(created.begin(), created.end(), d) == created.end())
        created.push_back(d);
    };
    device->deviceParameter()->forEachNode([&](DeviceParameter& node) {
      collect(node.deviceValue());
      for (const auto& ref : node.deviceListValue()) collect(ref.data());
    });
    // They go with the preset: whoever keeps the removed preset keeps them, so settings
    // that still refer to them keep naming them.
    for (IODevice* d : created) {
      auto it = std::find_if(devices_.begin(), devices_.end(), [d](const auto& x) { return x.get() == d; });
      // A created device no longer in the list, for example one removed earlier, is skipped.
      if (it == devices_.end()) continue;
      (*it)->detach();
      (*it).release()->setParent(removed ? removed.get() : nullptr);
      devices_.erase(it);
      // With no removed preset to own it, the device is destroyed right away.
      if (!removed) delete d;
    }
  }
  return removed;
}

std::vector<IODevice*> IODeviceModel::devicesInCategory(DeviceType type) const {
  std::vector<IODevice*> result;
  // Returns the devices in list order. A group of inputs appears here as itself, not as its
  // members.
  for (const auto& d : devices_)
    if (d->deviceType() == type) result.push_back(d.get());
  return result;
}

std::vector<IDevice*> IODeviceModel::inputDevices() const {
  std::vector<IDevice*> result;
  forEachInput([&](IDevice* input) {
    result.push_back(input);
    return false;
  });
  return result;
}

std::vector<ODevice*> IODeviceModel::outputDevices() const {
  std::vector<ODevice*> result;
  for (const auto& d : devices_)
    if (d->deviceType() == DeviceType::output)
      if (auto* output = qobject_cast<ODevice*>(d.get())) result.push_back(output);
  return result;
}

std::vector<IODevice*> IODeviceModel::canbusRouters() const { return devicesInCategory(DeviceType::canbusRouter); }

std::vector<IODevice*> IODeviceModel::canbusNetworkDevices() const {
  return devicesInCategory(DeviceType::canbusNetwork);
}

IODevice* IODeviceModel::canbusNetworkById(qint64 id) const {
  for (auto* network : canbusNetworkDevices())
    if (network->canbusNetworkId() == id) return network;
  return nullptr;
}

std::vector<IODevice*> IODeviceModel::canbusPresetsDevices(qint64 canbusId) const {
  std::vector<IODevice*> result;
  // A preset's pin holds its network number, so this selects the presets of one network.
  for (auto* d : devicesInCategory(DeviceType::canbusPreset))
    if (d->getPin() == canbusId) result.push_back(d);
  return result;
}

IDevice* IODeviceModel::inputById(qint64 id) const {
  // Returns the first input in inputDevices() order whose id matches, searching group members as
  // well.
  return forEachInput([id](IDevice* input) { return input->id == id; });
}

ODevice* IODeviceModel::outputById(qint64 id) const {
  // Any device that is an ODevice is checked, whatever its deviceType reports.
  for (const auto& d : devices_)
    if (auto* output = qobject_cast<ODevice*>(d.get()); output && output->id == id) return output;
  return nullptr;
}

IDevice* IODeviceModel::presetInputByObjectId(qint64 id) const {
  // Group members are not searched here. Since an unset object id reads 0, an id of 0 matches the
  // first preset-created input without one.
  for (const auto& d : devices_)
    if (auto* input = qobject_cast<IDevice*>(d.get()); input && input->presetObjectId() == id) return input;
  return nullptr;
}

ODevice* IODeviceModel::presetOutputByObjectId(qint64 id) const {
  for (const auto& d : devices_)
    if (auto* output = qobject_cast<ODevice*>(d.get()); output && output->presetObjectId() == id) return output;
  return nullptr;
}

void IODeviceModel::setupSplitterOutput(qint64 id, qint64 dataloggerChannel, QList<qint64> outputIds) {
  // The entry is stored even when none of the ids names an output yet; splitterOutput filters them
  // later.
  splitterConfigs_[id] = SplitterConfig{dataloggerChannel, std::move(outputIds)};
}

SplitterOutput* IODeviceModel::splitterOutput(qint64 id) {
  // The splitter is created with the model, which therefore must outlive it.
  auto splitter = std::make_unique<SplitterOutput>(this);
  // For id 0 or below, the splitter keeps its initial ids and an unset parameter value, and no
  // entry is written.
  if (id > 0) {
    splitter->newId = id;
    DeviceRefList outputs;
    QList<qint64> foundIds;
    const auto entry = splitterConfigs_.find(id);
    if (entry != splitterConfigs_.end()) {
      for (qint64 outputId : entry->second.outputIds) {
        // Ids of outputs missing from the device list are dropped silently.
        if (auto* output = outputById(outputId)) {
          outputs.append(DeviceRef(output));
          foundIds.append(outputId);
        }
      }
    } else if (auto* output = outputById(id)) {
      outputs.append(DeviceRef(output));
      foundIds.append(id);
    }
    splitter->deviceParameter()->setValue(ParameterValue{outputs});
    // Without a saved entry, the splitter gets channel 0. It is written only to newDataloggerId,
    // so applyNewId must run before it takes effect.
    const qint64 channel = entry != splitterConfigs_.end() ? entry->second.dataloggerChannel : 0;
    splitter->newDataloggerId = channel;
    // The entry is rewritten with the ids actually found. Example: a saved entry {7, {4, 9}} with
    // only output 4 present becomes {7, {4}}, and an id without an entry gains one.
    splitterConfigs_[id] = SplitterConfig{channel, foundIds};
  }
  splitterOutputs_.push_back(std::move(splitter));
  return splitterOutputs_.back().get();
}

bool IODeviceModel::contains(const IODevice* device) const {
  if (!device) return false;
  for (const auto& d : devices_) {
    if (d.get() == device) return true;
    // Members of a group count as held even though the list owns only the group.
    if (d->isInputGroup()) {
      for (auto* member : d->groupedInputs())
        if (member == device) return true;
    }
  }
  for (const auto& s : splitterOutputs_)
    if (s.get() == device) return true;
  return false;
}

}  // namespace oskro
