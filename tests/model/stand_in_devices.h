/*
 * Minimal device subclasses that tests hand to the model in place of real outputs, inputs, CAN
 * networks, CAN presets with their devices, and input groups. Each builds a root parameter,
 * sometimes with children whose pointers it keeps as public fields so a test can read or change
 * them directly, and answers the overridden queries with fixed strings and type codes. Serializing
 * configuration writes nothing and deserializing ignores the bytes, so these devices carry no
 * state through a save. StandInOutput and StandInInput count calls to detach so a test can check
 * that the model detached them, and the group forwards detach to each member it owns.
 */
#pragma once

// Small devices standing in for kinds that live elsewhere (outputs, CAN networks,
// CAN presets and their devices, CANX groups), with just the behaviour the model
// relies on.

#include <memory>
#include <vector>

#include "model/io_device.h"

namespace oskro::testing {

// An output whose id comes from the constructor; the default item name embeds it, so an output
// built with id 3 is named "Output 3".
class StandInOutput : public ODevice {
 public:
  explicit StandInOutput(qint64 outputId = 0) {
    makeRootParameter(ParameterKind::nothing, QStringLiteral("Output"));
    id = outputId;
  }
  QString deviceTypeName() const override { return QStringLiteral("Stand-in Output"); }
  QString defaultItemName() const override { return QStringLiteral("Output %1").arg(id); }
  int outputType() const override { return output_type::pwm; }
  QByteArray serializeConfig() const override { return {}; }
  void deserializeConfig(const QByteArray&) override {}
  // Only counts calls; a test reads detachCount to see how many times the model detached this
  // output, 0 meaning never.
  void detach() override { ++detachCount; }
  int detachCount = 0;
};

// An input that reports itself as a CAN-bus signal, with a fixed name and no parameters below its
// root.
class StandInInput : public IDevice {
 public:
  StandInInput() { makeRootParameter(ParameterKind::nothing, QStringLiteral("Input")); }
  QString deviceTypeName() const override { return QStringLiteral("Stand-in Input"); }
  QString defaultItemName() const override { return QStringLiteral("Input"); }
  int inputType() const override { return input_type::canbusSignal; }
  QByteArray serializeConfig() const override { return {}; }
  void deserializeConfig(const QByteArray&) override {}
  void detach() override { ++detachCount; }
  int detachCount = 0;
};

// A device created by a CAN preset: carries a CAN object id.
template <class Base>
class StandInPresetDevice : public Base {
 public:
  // A missing object id leaves the child parameter holding an empty ParameterValue instead of a
  // number.
  explicit StandInPresetDevice(std::optional<qint64> objectId) {
    auto* root = this->makeRootParameter(ParameterKind::nothing, QStringLiteral("Preset"));
    objectIdParam = root->addChildParameter(ParameterKind::integer, QStringLiteral("Object Id"),
                                            {.value = objectId ? ParameterValue{*objectId} : ParameterValue{}});
  }
  QString deviceTypeName() const override { return QStringLiteral("Preset device"); }
  QString defaultItemName() const override { return QStringLiteral("Preset device"); }
  QByteArray serializeConfig() const override { return {}; }
  void deserializeConfig(const QByteArray&) override {}
  // Reads the id back from the parameter rather than from the constructor argument, so a test that
  // changes objectIdParam changes the result; a parameter holding no integer yields 0, so this
  // never returns an empty optional.
  std::optional<qint64> presetObjectId() const override { return objectIdParam->intValue().value_or(0); }
  DeviceParameter* objectIdParam;
};

class StandInPresetInput : public StandInPresetDevice<IDevice> {
 public:
  using StandInPresetDevice::StandInPresetDevice;
  int inputType() const override { return input_type::preset; }
};

class StandInPresetOutput : public StandInPresetDevice<ODevice> {
 public:
  using StandInPresetDevice::StandInPresetDevice;
  int outputType() const override { return output_type::preset; }
};

// A CAN network whose number lives in the "CAN ID" child parameter; canbusNetworkId returns
// whatever that parameter holds, so a test sets canId to choose the network.
class StandInNetwork : public IODevice {
 public:
  StandInNetwork() {
    auto* root = makeRootParameter(ParameterKind::nothing, QStringLiteral("Canbus"));
    canId = root->addChildParameter(ParameterKind::integer, QStringLiteral("CAN ID"));
  }
  std::optional<qint64> canbusNetworkId() const override { return canId->intValue(); }
  DeviceParameter* canId;
  DeviceType deviceType() const override { return DeviceType::canbusNetwork; }
  QString deviceTypeName() const override { return QStringLiteral("Canbus Network"); }
  QString defaultItemName() const override { return QStringLiteral("Canbus"); }
  QByteArray serializeConfig() const override { return {}; }
  void deserializeConfig(const QByteArray&) override {}
};

// A CAN preset whose tree holds its devices at several depths and a reference to
// its network.
class StandInPreset : public IODevice {
 public:
  // The network number given here is what getPin reports, 1 when none is given; it is kept apart
  // from the canbusId parameter, which is added without a value argument.
  explicit StandInPreset(qint64 network = 1) : network_(network) {
    root = makeRootParameter(ParameterKind::nothing, QStringLiteral("Preset"));
    canbusId = root->addChildParameter(ParameterKind::canbusNetwork, QStringLiteral("CanbusId"));
    // Container parameter under which tests hang the preset's devices at whatever depth they need.
    fields = root->addChildParameter(ParameterKind::nothing, QStringLiteral("Fields"));
  }
  DeviceType deviceType() const override { return DeviceType::canbusPreset; }
  QString deviceTypeName() const override { return QStringLiteral("Canbus Preset"); }
  QString defaultItemName() const override { return QStringLiteral("Preset"); }
  qint64 getPin() const override { return network_; }
  QByteArray serializeConfig() const override { return {}; }
  void deserializeConfig(const QByteArray&) override {}
  DeviceParameter* root;
  DeviceParameter* canbusId;
  DeviceParameter* fields;

 private:
  qint64 network_;
};

// A group of inputs listed in place of its members.
class StandInInputGroup : public IODevice {
 public:
  // Builds count members, each a new StandInInput owned by the group; a count of 0 or less gives a
  // group with no members.
  explicit StandInInputGroup(int count) {
    auto* root = makeRootParameter(ParameterKind::nothing, QStringLiteral("Group"));
    for (int i = 0; i < count; ++i) members.push_back(std::make_unique<StandInInput>());
    (void)root;
  }
  DeviceType deviceType() const override { return DeviceType::input; }
  QString deviceTypeName() const override { return QStringLiteral("CANX Input Group"); }
  QString defaultItemName() const override { return QStringLiteral("Group"); }
  QByteArray serializeConfig() const override { return {}; }
  void deserializeConfig(const QByteArray&) override {}
  bool isInputGroup() const override { return true; }
  // Hands out non-owning pointers in member order; they stay valid only while the group lives and
  // its members vector is left unchanged.
  std::vector<IDevice*> groupedInputs() const override {
    std::vector<IDevice*> result;
    for (const auto& m : members) result.push_back(m.get());
    return result;
  }
  // Detaches each member in turn, so every member's detachCount rises by one; the group itself
  // keeps no count.
  void detach() override {
    for (auto& m : members) m->detach();
  }
  std::vector<std::unique_ptr<StandInInput>> members;
};

}  // namespace oskro::testing
