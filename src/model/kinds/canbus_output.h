#pragma once

#include <QPointer>

#include "model/io_device.h"
#include "model/kinds/canbus_support.h"

namespace oskro {

class CanbusOutputFrames;

// An output that the unit sends as a signal inside a CAN frame
// (CanbusOutputConfiguration). Keeps its record in its output frame table current as
// its network, frame id and frame type change.
class CanbusOutput : public ODevice {
 public:
  // Signal encodings, in the order of the "Signal Type" value list. The last three
  // have no counterpart in the message and are written without type.
  enum class SignalType {
    stUnsignedLittleEndian,
    stSignedLittleEndian,
    stBitfieldLittleEndian,
    stUnsignedBigEndian,
    stSignedBigEndian,
    stBitFieldBigEndian,
    stFloatLittleEndian,
    stFloatBigEndian,
  };
  static const QStringList& signalTypeTexts();

  // Does not register itself: the creator calls addOutputFrame.
  explicit CanbusOutput(CanbusOutputFrames* frames);

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int outputType() const override { return output_type::canbus; }
  // The network number.
  qint64 getPin() const override;
  void setPin(qint64 pin) override;
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;
  // Leaves the frame table.
  void detach() override;

  // Current settings as the frame table reads them (0 / standard when unset).
  qint64 canNetworkValue() const;
  qint64 frameIdValue() const;
  FrameType frameTypeValue() const;

  CanbusOutputFrames* frames() const;

  DeviceParameter* parameter;
  DeviceParameter* canId;
  DeviceParameter* frameId;
  DeviceParameter* frameType;
  DeviceParameter* signalType;
  DeviceParameter* offset;
  DeviceParameter* length;
  DeviceParameter* defaultValue;
  DeviceParameter* interpolation;
  DeviceParameter* interpolationInA;
  DeviceParameter* interpolationInB;
  DeviceParameter* interpolationOutA;
  DeviceParameter* interpolationOutB;

 private:
  QPointer<CanbusOutputFrames> frames_;
};

QString toString(CanbusOutput::SignalType value);

}  // namespace oskro
