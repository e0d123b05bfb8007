#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "model/controllers/controller_parameters.h"
#include "model/device_parameter.h"

namespace oskro {

class IDevice;

// Parameters of one side registered under a text key, in insertion order; a later
// registration under a key already present replaces the parameter in its place.
// The parameters belong to their controllers and presets: an entry whose parameter
// has been destroyed counts as absent and is never dereferenced.
template <class Node>
class TextKeyedRegistry {
 public:
  void insert(const QString& key, Node* node) {
    Entry entry{key, node, node ? node->lifetime() : std::weak_ptr<const void>{}};
    const auto it = find(key);
    if (it != entries_.end())
      *it = std::move(entry);
    else
      entries_.push_back(std::move(entry));
  }

  // The parameter under the key, or null (also when it no longer exists).
  Node* value(const QString& key) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    return it == entries_.end() ? nullptr : it->live();
  }
  bool contains(const QString& key) const { return value(key) != nullptr; }

  QStringList keys() const {
    QStringList result;
    for (const Entry& e : entries_) result << e.key;
    return result;
  }
  int size() const { return static_cast<int>(entries_.size()); }

  // Calls fn for every entry whose parameter still exists, in order.
  void forEach(const std::function<void(const QString&, Node&)>& fn) const {
    for (const Entry& e : entries_)
      if (Node* node = e.live()) fn(e.key, *node);
  }

  // Removes the entries whose parameter satisfies the predicate (or no longer exists).
  void removeIf(const std::function<bool(Node&)>& predicate) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) {
                                    Node* node = e.live();
                                    return node == nullptr || predicate(*node);
                                  }),
                   entries_.end());
  }

 private:
  struct Entry {
    QString key;
    Node* node;
    std::weak_ptr<const void> alive;
    Node* live() const { return node != nullptr && !alive.expired() ? node : nullptr; }
  };
  typename std::vector<Entry>::iterator find(const QString& key) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  }
  std::vector<Entry> entries_;
};

// Binds the inputs that CAN presets bring into a configuration to the controller
// parameters that read the same signal. Both sides register their parameters under
// a shared text key (a preset field's "connectTo", a controller field's "protoName");
// a preset's input device is copied into the controller parameter of the same key.
// One object per configuration, shared by its presets and controllers.
class CanbusPresetAutoConnect {
 public:
  TextKeyedRegistry<ControllerParameters>& controllerRegisterIO() { return controllerRegisterIO_; }
  const TextKeyedRegistry<ControllerParameters>& controllerRegisterIO() const { return controllerRegisterIO_; }
  TextKeyedRegistry<DeviceParameter>& presetRegisterIO() { return presetRegisterIO_; }
  const TextKeyedRegistry<DeviceParameter>& presetRegisterIO() const { return presetRegisterIO_; }

  // When both sides know the key and the preset parameter holds an input device, the
  // controller parameter gets that device (whatever its own kind) and publishes it.
  void connectIO(const QString& key);

  // For every preset key, in registration order: a controller parameter of kind
  // input device gets the preset parameter's input device. Returns how many were set.
  int connectAllInputs();

  // The controller parameter registered as "inWakeup" when it is of kind input device
  // and holds an input device; otherwise null.
  ControllerParameters* getControllerInput() const;

  // For a preset being removed: forgets every registered parameter of its tree and
  // clears every controller parameter that holds one of the devices its tree refers
  // to. Returns how many controller parameters were cleared.
  int disconnectPresetIO(DeviceParameter& root);

 private:
  TextKeyedRegistry<ControllerParameters> controllerRegisterIO_;
  TextKeyedRegistry<DeviceParameter> presetRegisterIO_;
};

}  // namespace oskro
