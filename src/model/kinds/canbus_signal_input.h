#pragma once

#include <QByteArrayView>
#include <QPointer>
#include <stdexcept>

#include "model/io_device.h"
#include "model/kinds/canbus_support.h"

namespace oskro {

namespace config {
class CanbusInputConfiguration;
}

class CanbusInputFrames;

// An input whose value the unit takes from a signal inside a CAN frame
// (CanbusInputConfiguration). Keeps its record in its input frame table current as
// its network, frame id and frame type change.
class CanbusSignalInput : public IDevice {
 public:
  // Signal encodings, in the order of the "Signal Type" value list.
  enum class SignalType {
    stUnsignedLittleEndian,
    stSignedLittleEndian,
    stBitfieldLittleEndian,
    stSignedBitfieldLittleEndian,
    stUnsignedBigEndian,
    stSignedBigEndian,
    stBitFieldBigEndian,
    stSignedBitfieldBigEndian,
    stFloatLittleEndian,
    stFloatBigEndian,
  };
  // What the unit uses when the frame stops arriving, in list order.
  enum class TimeoutType { ttUsePrevious, ttUseDefault, ttUseFault };

  static const QStringList& signalTypeTexts();
  static const QStringList& timeoutTypeTexts();

  // Does not register itself: the creator calls addInputFrame.
  explicit CanbusSignalInput(CanbusInputFrames* frames);

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::canbusSignal; }
  // The network number.
  qint64 getPin() const override;
  void setPin(qint64 pin) override;
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;
  // Leaves the frame table.
  void detach() override;

  // Applies a configuration to the parameters, publishing every one.
  void setValues(const config::CanbusInputConfiguration& configuration);

  // Current settings as the frame table reads them (0 / standard when unset).
  qint64 canNetworkValue() const;
  qint64 frameIdValue() const;
  FrameType frameTypeValue() const;

  CanbusInputFrames* frames() const;

  DeviceParameter* parameter;
  DeviceParameter* canId;
  DeviceParameter* frameId;
  DeviceParameter* frameType;
  DeviceParameter* signalType;
  DeviceParameter* offset;
  DeviceParameter* length;
  DeviceParameter* defaultValue;
  DeviceParameter* faultValue;
  DeviceParameter* timeout;
  DeviceParameter* timeoutType;
  DeviceParameter* saturate;
  DeviceParameter* interpolation;
  DeviceParameter* interpolationInA;
  DeviceParameter* interpolationInB;
  DeviceParameter* interpolationOutA;
  DeviceParameter* interpolationOutB;
  DeviceParameter* faultMinValue;
  DeviceParameter* faultMaxValue;

 private:
  QPointer<CanbusInputFrames> frames_;
};

QString toString(CanbusSignalInput::SignalType value);
QString toString(CanbusSignalInput::TimeoutType value);

// A float signal without an integer value (NaN, infinite or beyond 64 bits).
class CanSignalDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The raw value of a signal from a frame's data bytes (up to 64). Offset and length
// count bits for the bitfield types and bytes for the others. Throws
// CanSignalDecodeError for a float without integer value.
qint64 decodeCanSignal(CanbusSignalInput::SignalType type, qint64 offset, qint64 length, QByteArrayView data);

// Decoding and linear mapping of a signal input's value, for live views of captured
// frames.
class CanbusSignalInputToCustomInput {
 public:
  explicit CanbusSignalInputToCustomInput(const CanbusSignalInput& input) : input_(input) {}
  // Throws CanSignalDecodeError as decodeCanSignal.
  qint64 decodeRaw(QByteArrayView data) const;
  // Out 1..Out 2 over In 1..In 2, extrapolated beyond, truncated toward zero;
  // Out 2 when In 1 equals In 2.
  qint64 interpolate(qint64 raw) const;

 private:
  const CanbusSignalInput& input_;
};

}  // namespace oskro
