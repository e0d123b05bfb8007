#pragma once

#include <QObject>
#include <QPointer>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "model/kinds/canbus_output.h"
#include "model/kinds/canbus_signal_input.h"

namespace oskro {

enum class CanInputFrameType { standard, extended };
enum class CanOutputFrameType { standard, extended };
QString toString(CanInputFrameType value);
QString toString(CanOutputFrameType value);

// Where one signal device sends or receives: its network, frame id and frame type.
// A new record holds the settings of a new device.
template <class Type>
struct CanFrameRecord {
  qint64 canNetwork = 1;
  qint64 frameId = 0x123;
  Type type = Type::standard;

  bool operator==(const CanFrameRecord&) const = default;
};
using CanInputFrameData = CanFrameRecord<CanInputFrameType>;
using CanOutputFrameData = CanFrameRecord<CanOutputFrameType>;

// One sent frame of the output summary; length and period are fixed.
struct FrameSummary {
  int count = 0;
  int frameLength = 8;
  int period = 10;

  bool operator==(const FrameSummary&) const = default;
};

// Frame id -> number of signal inputs, in the order the frame ids are first met.
using InputFrameCounts = std::vector<std::pair<qint64, int>>;
// Frame id -> summary of the outputs sent in it, in the same order.
using OutputFrameSummaries = std::vector<std::pair<qint64, FrameSummary>>;

namespace detail {

// An insertion-ordered table of signal devices (by identity) and their frame
// records. It refers to the devices, which the model owns.
template <class Device, class Type>
class CanFrameTable : public QObject {
 public:
  using Record = CanFrameRecord<Type>;

  // Stores a fresh record for the device, replacing any record of it in place.
  void add(Device* device) {
    if (!device) return;
    if (auto* e = find(device)) {
      e->record = Record{};
      e->device = device;
      return;
    }
    entries_.push_back(Entry{device, QPointer<Device>(device), Record{}});
  }
  void remove(const Device* device) {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [device](const Entry& e) { return e.key == device; }),
        entries_.end());
  }
  void updateFrameId(const Device* device, qint64 id) {
    if (auto* e = find(device)) e->record.frameId = id;
  }
  void updateCanNetwork(const Device* device, qint64 network) {
    if (auto* e = find(device)) e->record.canNetwork = network;
  }
  void updateFrameType(const Device* device, Type type) {
    if (auto* e = find(device)) e->record.type = type;
  }

  // The record as the change notifications have left it; none for a device
  // without record.
  std::optional<Record> record(const Device* device) const {
    for (const auto& e : entries_)
      if (e.key == device) return e.record;
    return std::nullopt;
  }
  bool contains(const Device* device) const { return record(device).has_value(); }
  int size() const { return static_cast<int>(entries_.size()); }

 protected:
  // Calls fn(frameId) for each registered device that lies on the network with
  // frames of that type. Uses the devices' settings of this moment, not the records:
  // a summary taken right after an edit must not miss a notification still queued.
  template <class Fn>
  void forEachFrame(qint64 network, Type type, Fn fn) const {
    for (const auto& e : entries_) {
      if (!e.device) continue;
      const Record current = currentRecord(*e.device);
      if (current.type == type && current.canNetwork == network) fn(current.frameId);
    }
  }

 private:
  static Record currentRecord(const Device& device) {
    return Record{device.canNetworkValue(), device.frameIdValue(),
                  device.frameTypeValue() == FrameType::ftExtended ? Type::extended : Type::standard};
  }
  struct Entry {
    const Device* key;
    QPointer<Device> device;
    Record record;
  };
  Entry* find(const Device* device) {
    for (auto& e : entries_)
      if (e.key == device) return &e;
    return nullptr;
  }
  std::vector<Entry> entries_;
};

}  // namespace detail

// The CAN signal inputs of one configuration and the frames they are read from.
class CanbusInputFrames : public detail::CanFrameTable<CanbusSignalInput, CanInputFrameType> {
 public:
  void addInputFrame(CanbusSignalInput* input) { add(input); }
  void removeInputFrame(const CanbusSignalInput* input) { remove(input); }
  InputFrameCounts getStandardFramesData(qint64 network) const;
  InputFrameCounts getExtendedFramesData(qint64 network) const;

 private:
  InputFrameCounts summary(qint64 network, CanInputFrameType type) const;
};

// The CAN outputs of one configuration and the frames they are sent in.
class CanbusOutputFrames : public detail::CanFrameTable<CanbusOutput, CanOutputFrameType> {
 public:
  void addOutputFrame(CanbusOutput* output) { add(output); }
  void removeOutputFrame(const CanbusOutput* output) { remove(output); }
  OutputFrameSummaries getStandardFramesData(qint64 network) const;
  OutputFrameSummaries getExtendedFramesData(qint64 network) const;

 private:
  OutputFrameSummaries summary(qint64 network, CanOutputFrameType type) const;
};

}  // namespace oskro
