/*
 * Defines the CAN output signal. It builds the parameter tree, shares the frame, type, offset and
 * length nodes with the other signal kinds, and converts the tree to and from
 * CanbusOutputConfiguration. The device keeps a pointer to the output frame table. Listeners on
 * the network, frame id and frame type nodes push each edit into its record there, and detach
 * removes the record. Missing values serialize as 0. Loading restores everything the message
 * carries, except that it leaves the network untouched and always clears the interpolation flag.
 */
#include "model/kinds/canbus_output.h"

#include "config_canbus.pb.h"
#include "model/conversions.h"
#include "model/kinds/canbus_frames.h"
#include "model/kinds/kind_support.h"

namespace oskro {
namespace {

using Message = config::CanbusOutputConfiguration;

// The message type of the "Signal Type" indices 0 to 4.
constexpr Message::OutputType kWireTypes[] = {Message::UnsignedLittleEndian, Message::SignedLittleEndian,
                                               Message::BitField, Message::UnsignedBigEndian,
                                               Message::SignedBigEndian};
// The number of entries in signalTypeTexts; serializeConfig accepts indices below it.
constexpr int kSignalTypeCount = 8;

}  // namespace

// The enum value is used directly as an index, so names must stay in the enum's order.
QString toString(CanbusOutput::SignalType value) {
  static const char* const names[] = {
      "stUnsignedLittleEndian", "stSignedLittleEndian", "stBitfieldLittleEndian", "stUnsignedBigEndian",
      "stSignedBigEndian",      "stBitFieldBigEndian",  "stFloatLittleEndian",    "stFloatBigEndian",
  };
  return QStringLiteral("SignalType.") + QLatin1String(names[static_cast<int>(value)]);
}

// The list is built once. A text's index is the value stored in the Signal Type node.
const QStringList& CanbusOutput::signalTypeTexts() {
  static const QStringList texts{
      QStringLiteral("Unsigned little endian"), QStringLiteral("Signed little endian"),
      QStringLiteral("Bitfield little endian"), QStringLiteral("Unsigned big endian"),
      QStringLiteral("Signed big endian"),      QStringLiteral("Bitfield big endian"),
      QStringLiteral("Float little endian"),    QStringLiteral("Float big endian"),
  };
  return texts;
}

// frames_ is tested before each use, so an output built without a table still works and its edits
// simply go nowhere.
CanbusOutput::CanbusOutput(CanbusOutputFrames* frames) : frames_(frames) {
  const qint64 zero = 0;
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("CAN Signal"));
  const auto nodes = can_support::addSignalParameters(*parameter, signalTypeTexts());
  canId = nodes.canId;
  frameId = nodes.frameId;
  frameType = nodes.frameType;
  signalType = nodes.signalType;
  offset = nodes.offset;
  length = nodes.length;
  defaultValue = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Default Value"), {.value = zero});
  interpolation = parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Interpolation"), {.value = false});
  // All four interpolation points share these options, each bounded to -10000 to 10000.
  const ParameterOptions point{.value = zero, .intMinValue = -10000, .intMaxValue = 10000};
  interpolationInA = interpolation->addChildParameter(ParameterKind::integer, QStringLiteral("Interpolation In 1"), point);
  interpolationInB = interpolation->addChildParameter(ParameterKind::integer, QStringLiteral("Interpolation In 2"), point);
  interpolationOutA =
      interpolation->addChildParameter(ParameterKind::integer, QStringLiteral("Interpolation Out 1"), point);
  interpolationOutB =
      interpolation->addChildParameter(ParameterKind::integer, QStringLiteral("Interpolation Out 2"), point);

  // Each listener is registered with this device as owner. The listeners copy the edited setting
  // into the device's table record, and the table's update functions do nothing once the record is
  // gone.
  canId->listen(this, [this](DeviceParameter&) {
    if (frames_) frames_->updateCanNetwork(this, canNetworkValue());
  });
  frameId->listen(this, [this](DeviceParameter&) {
    if (frames_) frames_->updateFrameId(this, frameIdValue());
  });
  frameType->listen(this, [this](DeviceParameter&) {
    if (frames_)
      frames_->updateFrameType(this, frameTypeValue() == FrameType::ftExtended ? CanOutputFrameType::extended
                                                                              : CanOutputFrameType::standard);
  });
}

QString CanbusOutput::deviceTypeName() const { return QStringLiteral("CAN Signal"); }

QString CanbusOutput::defaultItemName() const {
  return QStringLiteral("CAN Signal %1#%2").arg(getPin()).arg(can_support::frameIdText(frameIdValue()));
}

// For a CAN signal the pin is the network number held in the CAN ID node.
qint64 CanbusOutput::getPin() const { return canNetworkValue(); }

CanbusOutputFrames* CanbusOutput::frames() const { return frames_.data(); }

void CanbusOutput::setPin(qint64 pin) { canId->setValue(pin); }

qint64 CanbusOutput::canNetworkValue() const { return canId->intValue().value_or(0); }

qint64 CanbusOutput::frameIdValue() const { return frameId->intValue().value_or(0); }

FrameType CanbusOutput::frameTypeValue() const {
  return can_support::frameTypeOfIndex(frameType->intValue().value_or(0));
}

// After this, edits find no record and are dropped, and the summaries no longer see this output.
void CanbusOutput::detach() {
  if (frames_) frames_->removeOutputFrame(this);
}

QByteArray CanbusOutput::serializeConfig() const {
  using conversion::toInt32;
  using conversion::toUInt32;
  // A missing integer becomes 0 instead of failing.
  const auto value = [](const DeviceParameter* node) { return node->intValue().value_or(0); };

  Message message;
  const FrameType type = frameTypeValue();
  // The frame id is checked against the frame type before anything is written.
  can_support::checkFrameId(*this, frameIdValue(), type);
  message.set_messageid(toUInt32(frameIdValue(), "messageId"));
  message.set_messageidtype(type == FrameType::ftExtended ? Message::Extended : Message::Standard);
  const int index = kind_support::requireIndex(*this, signalType, value(signalType), kSignalTypeCount);
  // The guard keeps the lookup inside the five entries of kWireTypes.
  if (index < static_cast<int>(std::size(kWireTypes))) message.set_type(kWireTypes[index]);
  message.set_offset(toUInt32(value(offset), "offset"));
  message.set_length(toUInt32(value(length), "length"));
  message.set_defaultvalue(toInt32(value(defaultValue), "defaultValue"));
  message.set_inminvalue(toInt32(value(interpolationInA), "inMinValue"));
  message.set_inmaxvalue(toInt32(value(interpolationInB), "inMaxValue"));
  message.set_rawminvalue(toInt32(value(interpolationOutA), "rawMinValue"));
  message.set_rawmaxvalue(toInt32(value(interpolationOutB), "rawMaxValue"));
  return kind_support::toBytes(message);
}

void CanbusOutput::deserializeConfig(const QByteArray& bytes) {
  Message message;
  kind_support::parse(message, bytes, *this);
  frameId->setValue(qint64{message.messageid()});
  // Standard maps to index 0, and every other id type maps to 1.
  frameType->setValue(qint64{message.messageidtype() == Message::Standard ? 0 : 1});
  // A linear search maps the message type back to its index. A type not in kWireTypes leaves
  // signalType as it was.
  for (int i = 0; i < static_cast<int>(std::size(kWireTypes)); ++i)
    if (kWireTypes[i] == message.type()) signalType->setValue(qint64{i});
  offset->setValue(qint64{message.offset()});
  length->setValue(qint64{message.length()});
  defaultValue->setValue(qint64{message.defaultvalue()});
  // The message has no interpolation flag, so loading always clears it, while the four points are
  // still restored.
  interpolation->setValue(false);
  interpolationInA->setValue(qint64{message.inminvalue()});
  interpolationInB->setValue(qint64{message.inmaxvalue()});
  interpolationOutA->setValue(qint64{message.rawminvalue()});
  interpolationOutB->setValue(qint64{message.rawmaxvalue()});
}

}  // namespace oskro
