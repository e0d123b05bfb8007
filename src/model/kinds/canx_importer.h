#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "config_canbus.pb.h"

namespace oskro {

class CanbusFactory;
class IODeviceModel;

using CanxIdType = config::CanbusInputConfiguration::IdType;

// One signal of a CANX frame, with the input configuration that reads it.
struct CanxChannel {
  QString name;
  QString frameId;
  qint64 byteOffset = 0;
  QString type;
  // The frame's CAN identifier as computed (base + offset), also when it does not fit
  // the message's 32 bits.
  qint64 canId = 0;
  config::CanbusInputConfiguration configuration;

  // frameId ":" name ":" byteOffset; stable across parses with other base ids.
  QString key() const;
};

// One frame of a CANX file.
struct CanxFrame {
  QString id;
  qint64 offset = 0;
  std::vector<CanxChannel> channels;
};

// The text is not well-formed XML; what() is the XML reader's message with its
// line and column.
class CanxFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace canx {

struct ParseResult {
  // Whether the root element is "CANbuseXport".
  bool isCanx = false;
  // The first module's "id" (none without one) and "canbusID" (0 without a readable one).
  std::optional<QString> moduleId;
  qint64 moduleBaseId = 0;
  std::vector<CanxFrame> frames;
};

// Reads a CANX document. Throws CanxFormatError when the text is not well-formed.
// External entities are never loaded.
ParseResult parse(const QString& text, std::optional<qint64> baseId = std::nullopt,
                  CanxIdType idType = config::CanbusInputConfiguration::Standard);

}  // namespace canx

// Reads the frames of a CANX file and imports chosen channels as CAN signal inputs
// of one network, one by one or as a CanxInputGroup.
class CanBusPresetCanxImporter {
 public:
  CanBusPresetCanxImporter(CanbusFactory& factory, IODeviceModel& model);
  ~CanBusPresetCanxImporter();
  CanBusPresetCanxImporter(const CanBusPresetCanxImporter&) = delete;
  CanBusPresetCanxImporter& operator=(const CanBusPresetCanxImporter&) = delete;

  // Parses the text on a worker thread. True for a CANX document, whose frames then
  // replace the parsed ones; false when the root is another element (the frames stay).
  // Fails with CanxFormatError when the text is not well-formed XML.
  QCoro::Task<bool> parseXmlFile(QString text, std::optional<qint64> baseId = std::nullopt,
                                 CanxIdType idType = config::CanbusInputConfiguration::Standard);

  const std::vector<CanxFrame>& frames() const { return frames_; }
  // The header of the last CANX document parsed: the module's "id" and "canbusID".
  const std::optional<QString>& moduleId() const { return moduleId_; }
  qint64 moduleBaseId() const { return moduleBaseId_; }
  // Every channel of every frame, frame by frame.
  std::vector<CanxChannel> channels() const;

  // Creates one signal input per channel on network canbusId and adds them to the
  // model: as one group when the trimmed name is not empty, else one by one.
  void importChannels(const std::vector<CanxChannel>& channels, qint64 canbusId, const QString& name);

  CanbusFactory& factory;
  IODeviceModel& model;

 private:
  std::vector<CanxFrame> frames_;
  std::optional<QString> moduleId_;
  qint64 moduleBaseId_ = 0;
  // Cleared when the importer goes, so that a parse still running stores nothing.
  std::shared_ptr<bool> alive_;
};

}  // namespace oskro
