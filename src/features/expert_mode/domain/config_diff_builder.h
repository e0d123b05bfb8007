#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "config.pb.h"
#include "device_backup.pb.h"
#include "link/device_repository.h"

namespace oskro {

class ConfigDeserialize;

// A refused comparison source; its text reads "Bad state: " and the reason.
class BadStateError : public std::runtime_error {
 public:
  explicit BadStateError(const QString& message)
      : std::runtime_error((QStringLiteral("Bad state: ") + message).toStdString()) {}
};

// One side of a comparison: the current configuration, a configuration file or a backup.
struct ConfigSource {
  QString name;
  config::ConfigData config;
  // Every segment of a ".gcub" backup, the configuration included; none for the others.
  std::optional<SegmentMap> segments;
};

enum class DiffKind { added, removed, changed };

// The matched item of one side of a difference.
using DiffMessage = std::variant<std::monostate, config::Map, config::Input, config::Output>;

// One difference between Config A (left) and Config B (right).
struct ConfigDiff {
  QString section;  // "Maps", "Inputs", "Outputs" or "Segments"
  QString path;     // section, item and field names joined by " / "
  QString title;    // the item's title, ": " and the field names below it
  std::optional<QString> left;
  std::optional<QString> right;
  DiffKind kind = DiffKind::changed;
  DiffMessage leftMessage;
  DiffMessage rightMessage;
  std::optional<SegmentType> segment;  // differences of the section "Segments" only
  std::optional<QByteArray> leftBytes;
  std::optional<QByteArray> rightBytes;

  bool isMapDifference() const {
    return std::holds_alternative<config::Map>(leftMessage) || std::holds_alternative<config::Map>(rightMessage);
  }
};

// Decodes a chosen file: a ".gcub" backup (any letter case) or a configuration file. Throws
// BadStateError or the parse failure of the message.
ConfigSource decodeConfigFile(const QString& fileName, const QByteArray& bytes);
// A segment image as a configuration: erased gives an empty one; a length of 0 or one beyond
// the bytes is refused ("Configuration payload size is invalid."); the CRC is not checked.
config::ConfigData decodeConfigSegment(const QByteArray& bytes);
// All six segments of a backup, empty ones included.
SegmentMap backupSegments(const config::DeviceData& data);
// "Current config": the loaded configuration written as for the unit and read back. The
// writer's numbering marks stay on the loaded model, as after a write.
ConfigSource currentConfigSource(const ConfigDeserialize& loaded);

// Matches the maps, inputs and outputs of two configurations and compares them field by field
// (datalogger channels never count), then the non-configuration segments of backups byte by
// byte. Made for one comparison.
class ConfigDiffBuilder {
 public:
  ConfigDiffBuilder(const ConfigSource& sourceA, const ConfigSource& sourceB) : a_(sourceA), b_(sourceB) {}
  // Maps, inputs, outputs, segments; items by key in code-unit order.
  std::vector<ConfigDiff> build();

 private:
  const ConfigSource& a_;
  const ConfigSource& b_;
};

// "<n bytes>" for a text of at least 24 characters that decodes as padded Base64 (standard or
// URL-safe) into at least 8 bytes; nothing otherwise.
std::optional<QString> tryFormatBase64Bytes(const QString& text);
// "Size: ", "CRC32: 0x", "Preview: " of a segment's bytes, three lines.
QString formatSegmentBytes(const QByteArray& bytes);

}  // namespace oskro
