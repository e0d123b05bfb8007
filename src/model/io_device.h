#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "model/device_parameter.h"
#include "model/device_type.h"

namespace oskro {

class IDevice;

// Type numbers of the input kinds in the configuration blob (Input.type).
namespace input_type {
inline constexpr int analog = 0;
inline constexpr int digital = 2;
inline constexpr int frequency = 3;
inline constexpr int canbusSignal = 4;
inline constexpr int analogSwitch = 5;
inline constexpr int constant = 6;
inline constexpr int compare = 7;
inline constexpr int math = 8;
inline constexpr int map = 11;
inline constexpr int ahrs = 12;
inline constexpr int rbc = 13;
inline constexpr int preset = 14;
inline constexpr int gearRatio = 15;
inline constexpr int clutchSlipCounter = 16;
inline constexpr int system = 17;
}  // namespace input_type

// Type numbers of the output kinds in the configuration blob (Output.type).
namespace output_type {
inline constexpr int pwm = 0;
inline constexpr int dac = 1;
inline constexpr int canbus = 2;
inline constexpr int current = 3;
inline constexpr int map = 4;
inline constexpr int splitter = 5;
inline constexpr int preset = 7;
inline constexpr int digital = 10;
}  // namespace output_type

// A device's settings cannot be converted to or from its configuration message
// (a mapped setting without value, a number that does not fit its field, bytes that
// are not the kind's message). The text says which device and which setting.
class DeviceConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Base of every device of the model: name handling, the parameter tree and the
// conversion to and from the device's configuration bytes.
class IODevice : public QObject {
  Q_OBJECT

 public:
  ~IODevice() override;

  virtual DeviceType deviceType() const = 0;
  // Display name of the kind ("Analog Input", ...), also the group of its log channel.
  virtual QString deviceTypeName() const = 0;
  // Name generated from the current settings; computed anew on every read.
  virtual QString defaultItemName() const = 0;
  // The default name while isDefaultName is set, else the stored name.
  virtual QString itemName() const;
  // A non-empty text becomes the stored name; an empty text returns to the default name.
  void setItemName(const QString& name);
  const QString& storedItemName() const { return storedItemName_; }
  bool isDefaultName() const { return isDefaultName_; }

  // The connector pin (CAN kinds: the network number); 0 for kinds without a pin.
  virtual qint64 getPin() const { return 0; }
  // Stores the pin into the pin node; kinds without a pin ignore it.
  virtual void setPin(qint64 pin) {}

  // The kind's configuration message. Throws DeviceConfigError when a setting cannot
  // be written.
  virtual QByteArray serializeConfig() const = 0;
  // Reads such bytes into the parameter tree. Throws DeviceConfigError on bytes that
  // are not the kind's message.
  virtual void deserializeConfig(const QByteArray& bytes) = 0;

  // Looks up again the references to other devices that the last deserializeConfig
  // could not find because the device is stored later in the blob; the reader calls
  // it once every device of the blob is in the model. Kinds without references
  // ignore it.
  virtual void resolveReferences() {}

  // Root of the parameter tree.
  DeviceParameter* deviceParameter() const { return root_.get(); }

  // The data-logger channel; -1 for devices without one.
  virtual qint64 getDataloggerId() const { return -1; }

  // What the model needs to know of particular kinds without depending on them.
  // A group of inputs listed in place of its members (a CANX input group).
  virtual std::vector<IDevice*> groupedInputs() const { return {}; }
  virtual bool isInputGroup() const { return false; }
  // The CAN object id of a device created by a CAN preset (0 when unset); none for
  // every other kind.
  virtual std::optional<qint64> presetObjectId() const { return std::nullopt; }
  // The CAN ID of a CAN network; none while it is unset and for every other kind.
  virtual std::optional<qint64> canbusNetworkId() const { return std::nullopt; }
  // Takes the device out of anything it registered itself in (CAN frame tables)
  // before the model drops it.
  virtual void detach() {}

 protected:
  IODevice();
  // Creates the root node of the tree, owned by the device.
  DeviceParameter* makeRootParameter(ParameterKind kind, QString name, ParameterOptions options = {});
  // Creates a node that stands outside the root (owned by the device as well).
  DeviceParameter* makeDetachedParameter(ParameterKind kind, QString name, ParameterOptions options = {});

  // Helpers for kinds: the value of a node, or a DeviceConfigError naming it.
  qint64 requireInt(const DeviceParameter* node) const;
  double requireReal(const DeviceParameter* node) const;
  bool requireFlag(const DeviceParameter* node) const;
  [[noreturn]] void failMissing(const DeviceParameter* node) const;

 private:
  QString storedItemName_;
  bool isDefaultName_ = true;
  std::unique_ptr<DeviceParameter> root_;
  std::vector<std::unique_ptr<DeviceParameter>> detached_;
};

// The numbering shared by inputs and outputs: the current id and data-logger
// channel, and the pending ones assigned by the configuration writer.
class NumberedDevice : public IODevice {
  Q_OBJECT

 public:
  qint64 id = 0;
  qint64 newId = 0;
  qint64 dataloggerId = 0;
  qint64 newDataloggerId = 0;

  // Makes the pending id and channel current.
  void applyNewId() {
    id = newId;
    dataloggerId = newDataloggerId;
  }
  qint64 getDataloggerId() const override { return dataloggerId; }
  // The kind's type number in the blob.
  virtual int typeNumber() const = 0;
};

class IDevice : public NumberedDevice {
  Q_OBJECT

 public:
  DeviceType deviceType() const override { return DeviceType::input; }
  virtual int inputType() const = 0;
  int typeNumber() const final { return inputType(); }
};

class ODevice : public NumberedDevice {
  Q_OBJECT

 public:
  DeviceType deviceType() const override { return DeviceType::output; }
  virtual int outputType() const = 0;
  int typeNumber() const final { return outputType(); }
};

}  // namespace oskro
