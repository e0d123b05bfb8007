/*
 * Maps an AHRS input's parameter tree to and from AhrsInputConfiguration. The constructor builds a
 * root with six input-reference axes and the gyro range. serializeConfig turns each axis into the
 * referenced device's id through the model. deserializeConfig passes each read id to a
 * ReferenceReader, which can look it up again in resolveReferences once the whole blob is in the
 * model. The model is used on every serializeConfig, so it must outlive the device.
 */
#include "model/kinds/ahrs_input.h"

#include "config_inputs.pb.h"
#include "model/conversions.h"
#include "model/io_device_model.h"

namespace oskro {

AhrsInput::AhrsInput(const IODeviceModel& model) : model(&model), references_(model) {
  // The root has no value of its own; it only groups the seven settings beneath it.
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("AHRS"));
  // Every axis is an inputDevice node under the root, named by the given text.
  const auto axis = [this](const char* name) {
    return parameter->addChildParameter(ParameterKind::inputDevice, QString::fromLatin1(name));
  };
  accX = axis("Acc X");
  accY = axis("Acc Y");
  accZ = axis("Acc Z");
  gyroX = axis("Gyro X");
  gyroY = axis("Gyro Y");
  gyroZ = axis("Gyro Z");
  // An untyped node may hold an integer or a real; serializeConfig therefore reads it through
  // wholeNumber rather than requireInt.
  gyroRange = parameter->addChildParameter(ParameterKind::untyped, QStringLiteral("Gyro Range"),
                                           {.value = qint64{0}, .intMinValue = 0, .intMaxValue = 100000, .intBase = 10});
}

QString AhrsInput::deviceTypeName() const { return QStringLiteral("AHRS Input"); }

QString AhrsInput::defaultItemName() const { return QStringLiteral("AHRS Input"); }

QByteArray AhrsInput::serializeConfig() const {
  using conversion::toUInt32;
  config::AhrsInputConfiguration message;
  const auto ref = [this](const DeviceParameter* node) { return kind_support::referenceId(*model, node); };
  // An axis whose node names no device the model knows leaves the field unset, so such an axis is
  // simply absent from the message. The text given to toUInt32 labels the field.
  if (auto id = ref(accX)) message.set_accx(toUInt32(*id, "accX"));
  if (auto id = ref(accY)) message.set_accy(toUInt32(*id, "accY"));
  if (auto id = ref(accZ)) message.set_accz(toUInt32(*id, "accZ"));
  if (auto id = ref(gyroX)) message.set_gyrox(toUInt32(*id, "gyroX"));
  if (auto id = ref(gyroY)) message.set_gyroy(toUInt32(*id, "gyroY"));
  if (auto id = ref(gyroZ)) message.set_gyroz(toUInt32(*id, "gyroZ"));
  // A range with no number is written as 0 instead of raising DeviceConfigError, unlike the axes'
  // conversion.
  message.set_gyrorange(conversion::toInt32(kind_support::wholeNumber(gyroRange).value_or(0), "gyroRange"));
  return kind_support::toBytes(message);
}

void AhrsInput::deserializeConfig(const QByteArray& bytes) {
  config::AhrsInputConfiguration message;
  // The bytes are checked before any node changes, so bytes that fail to parse leave the tree as
  // it was.
  kind_support::parse(message, bytes, *this);
  // An id whose device is stored later in the blob is kept by the reader until resolveReferences
  // runs.
  references_.readInput(accX, message.accx());
  references_.readInput(accY, message.accy());
  references_.readInput(accZ, message.accz());
  references_.readInput(gyroX, message.gyrox());
  references_.readInput(gyroY, message.gyroy());
  references_.readInput(gyroZ, message.gyroz());
  // The 32-bit range is widened to qint64, so after reading the node always holds an integer.
  gyroRange->setValue(qint64{message.gyrorange()});
}

}  // namespace oskro
