#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <vector>

#include "core/utils/dyn_message.h"
#include "model/io_device.h"

namespace oskro {

class CanbusPresetAutoConnect;
class IODeviceModel;
struct PresetPlan;

// A CAN preset's description cannot be used: its file is missing or lies outside the
// assets, it is not JSON, or a key holds a value of the wrong kind. The text names the
// file and the key.
class PresetDescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Base of the CAN preset devices: a ready-made device of another product that the
// unit talks to on one of its CAN networks.
class CanbusPresetDevice : public IODevice {
  Q_OBJECT

 public:
  DeviceType deviceType() const override { return DeviceType::canbusPreset; }
  qint64 getDataloggerId() const override { return -1; }
};

// The asset path of a description named in the presets table: every "data/" becomes
// "assets/config-oskro-jsons/". Throws PresetDescriptionError when the result is not a
// plain path inside the assets folder.
QString presetDescriptionAsset(const QString& file);

// A CAN preset built from its JSON description: a parameter tree for editing (the
// network first, then the described fields) and a flat message layout in which the
// settings are stored (CanbusEntityHandler.config).
class CanbusPresetJson : public CanbusPresetDevice {
  Q_OBJECT

 public:
  // createDevices: a preset created new brings its own preset inputs and outputs into
  // the model; one rebuilt from a stored entity finds them by their CAN object ids.
  CanbusPresetJson(IODeviceModel& model, CanbusPresetAutoConnect& autoConnect, QString file, qint64 type,
                   qint64 category, bool createDevices);

  // Reads the description file and builds the tree and the message layout. Throws
  // PresetDescriptionError, or DynMessageError for an unknown "protoType"; a failed
  // build leaves no device of this preset in the model.
  QCoro::Task<> init();
  // The same from the description's text.
  void initFromText(const QByteArray& text);
  // The same from a parsed description.
  void initFromJson(const nlohmann::ordered_json& json);
  // The same from a description that never changes while it is shared (a shipped one
  // is parsed once per process): it is read into a plan once per process, and every
  // preset made from it is built from that plan.
  void initFromJson(std::shared_ptr<const nlohmann::ordered_json> json);

  QString deviceTypeName() const override { return presetName; }
  QString defaultItemName() const override { return presetName; }
  // The CAN ID of the network in "CanbusId"; 0 when it holds none.
  qint64 getPin() const override;
  // "CanbusId" becomes the first network of that CAN ID (none when there is none).
  void setPin(qint64 pin) override;
  // Throws DeviceConfigError when a setting cannot be stored in the message.
  QByteArray serializeConfig() const override;
  // Decodes and then gives every empty input or output field a new preset device.
  // Throws DeviceConfigError on bytes the message layout rejects.
  void deserializeConfig(const QByteArray& bytes) override;

  // The message bytes of a parameter tree.
  QByteArray encodeParametersToProto(DeviceParameter& parameter,
                                     const std::shared_ptr<const DynMessageDescriptor>& descriptor) const;
  // Applies message bytes to a parameter tree. Throws DynMessageError on bytes the
  // layout rejects.
  void decodeParametersFromProto(DeviceParameter& parameter,
                                 const std::shared_ptr<const DynMessageDescriptor>& descriptor,
                                 const QByteArray& bytes);
  // Every input field that holds no input device, and every output field without an
  // output device, gets a new preset device named "<preset> <field>".
  void addMissingIO(DeviceParameter& root);

  // What the last decoding could not restore (a stored number that matches none of a
  // field's options); empty when everything was restored.
  const QStringList& decodeProblems() const { return decodeProblems_; }

  IODeviceModel& model;
  CanbusPresetAutoConnect& autoConnect;
  const QString file;
  const qint64 type;
  const qint64 category;
  const bool createDevices;

  DeviceParameter* root = nullptr;
  DeviceParameter* canbusId = nullptr;
  std::shared_ptr<const DynMessageDescriptor> descriptor;
  QString presetName;

 private:
  void build(const PresetPlan& plan);

  QStringList decodeProblems_;
};

}  // namespace oskro
