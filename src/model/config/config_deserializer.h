#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <string>

#include "config.pb.h"
#include "core/storage/database_models.h"
#include "model/config/config_deserialize.h"

namespace oskro {

// A configuration image, or one element of it, cannot be read. The text form is the
// message, the cause's text and the stack trace where the failure was noticed.
//
// The trace is taken when the exception is made, and turned into text only when it is
// read: a reader that rejects an image nobody looks at pays for the frames alone.
class ConfigDeserializationException : public std::exception {
 public:
  ConfigDeserializationException(QString message, QString cause);

  QString message;
  QString cause;

  // One line per frame, "#<n> <symbol>", innermost first.
  QString stackTrace() const;
  // message + "\nCause: " + cause + "\nStack trace:\n" + stackTrace()
  QString toString() const;
  const char* what() const noexcept override;

 private:
  struct Trace;
  std::shared_ptr<Trace> trace_;  // shared by copies, so the text is made once
};

// Reads a segment image into a new loaded configuration: every device, the
// controllers with their maps, the CAN networks with their presets, and the routers.
// An element that cannot be read is left out and recorded in the result's
// skippedElements; a checksum that is present and wrong is recorded as well.
//
// One deserializer serves one read: its model, map list and factories become the
// result's. The read does not use the deserializer object after its first
// suspension, so the object may be a temporary of the awaiting expression.
class ConfigDeserializer {
 public:
  ConfigDeserializer();
  ~ConfigDeserializer();
  ConfigDeserializer(const ConfigDeserializer&) = delete;
  ConfigDeserializer& operator=(const ConfigDeserializer&) = delete;

  // Waits for the reference database and creates the CAN factory, the preset factory
  // and the controller factory. Throws when they exist already (a second read) or the
  // database cannot be opened.
  QCoro::Task<> initFactory();

  // Reads an image (u32 LE length, ConfigData payload, Crc32). An erased image
  // (length 0xFFFFFFFF) gives an empty configuration. Throws
  // ConfigDeserializationException for an image shorter than its size header, a
  // length beyond the data or a payload that is not a configuration, and the
  // database's error when it cannot be opened.
  QCoro::Task<std::shared_ptr<ConfigDeserialize>> deserialize(
      QByteArray bytes, bool loadedFromDevice, ConfigDeviceType deviceType,
      std::shared_ptr<const config::ConfigData> transmissionConfigData = nullptr);

  // Create one device from one entry of the blob and add it to the model. An entry of
  // a type no kind has adds nothing and gives false. Throws the kind's error when its
  // settings cannot be read (nothing is added then).
  bool addInput(qint64 id, qint64 dataloggerChannel, qint64 type, qint64 pin, const QString& alias,
                const QByteArray& config);
  bool addOutput(qint64 id, qint64 dataloggerChannel, qint64 type, qint64 pin, const QString& alias,
                 const QByteArray& config);

  // At most the first 24 bytes as lower-case hex pairs joined by " ", then " ..."
  // when there were more.
  static QString hexPreview(const QByteArray& bytes);

  IODeviceModel& ioDeviceModel() const;
  MapListModel& mapListModel() const;
  CanbusPresetAutoConnect& autoConnect() const;
  // Null until initFactory has run.
  CanbusFactory* canbusFactory() const;
  CanbusPresetFactory* canbusPresetFactory() const;
  ControllerFactory* controllerFactory() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace oskro
