/*
 * Converts between a backup's segment map and the serialized DeviceData message, names and saves
 * backup files, and vets segments before a restore. decodeBackupBytes parses a file and fills
 * every segment, in decodedSegmentOrder, through field; mapToDeviceData goes the other way through
 * setField, and saveBackup serializes that message and writes it under backupFileName.
 * segmentsToRestore picks the segments that pass a filter. checkSegmentsForRestore validates each
 * chosen segment's little-endian size header and optional CRC trailer, and restoreNotes turns that
 * check and a serial-number comparison into text for the user.
 */
#include "features/device_backup_restore/data/backup_file.h"

#include <QDir>
#include <algorithm>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/serial/serial_port.h"
#include "core/storage/atomic_file.h"
#include "core/storage/storage_paths.h"
#include "core/utils/crc32.h"
#include "link/serial_device_data_source.h"

namespace oskro {

namespace {

// A size header with this value marks an erased segment and is not read as a length.
constexpr std::uint32_t kErasedMark = 0xFFFFFFFFu;
// Bytes in the little-endian length header that starts every non-empty segment.
constexpr qsizetype kHeaderSize = 4;

// Builds the word from the highest byte down, so the bytes 0x10 0x00 0x00 0x00 give 16. The caller
// must make sure four bytes exist from `at`.
std::uint32_t readLe32(const QByteArray& bytes, qsizetype at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// An absent field gives an empty array, so an absent field and a present field of length 0 decode
// alike.
QByteArray fieldBytes(bool present, const std::string& value) {
  if (!present) return {};
  return QByteArray(value.data(), static_cast<qsizetype>(value.size()));
}

// Each call marks the matching field present, even for empty bytes.
void setField(config::DeviceData& data, SegmentType segment, const QByteArray& bytes) {
  const std::string value(bytes.constData(), static_cast<size_t>(bytes.size()));
  switch (segment) {
    case SegmentType::config: data.set_config(value); break;
    case SegmentType::dynamicAdaptationBackup: data.set_dynamicadaptationbackup(value); break;
    case SegmentType::dynamicAdaptation: data.set_dynamicadaptation(value); break;
    case SegmentType::valveAdaptation: data.set_valveadaptation(value); break;
    case SegmentType::transmissionConfig: data.set_transmissionconfig(value); break;
    case SegmentType::staticAdaptation: data.set_staticadaptation(value); break;
  }
}

QByteArray field(const config::DeviceData& data, SegmentType segment) {
  switch (segment) {
    case SegmentType::config: return fieldBytes(data.has_config(), data.config());
    case SegmentType::dynamicAdaptationBackup:
      return fieldBytes(data.has_dynamicadaptationbackup(), data.dynamicadaptationbackup());
    case SegmentType::dynamicAdaptation: return fieldBytes(data.has_dynamicadaptation(), data.dynamicadaptation());
    case SegmentType::valveAdaptation: return fieldBytes(data.has_valveadaptation(), data.valveadaptation());
    case SegmentType::transmissionConfig: return fieldBytes(data.has_transmissionconfig(), data.transmissionconfig());
    case SegmentType::staticAdaptation: return fieldBytes(data.has_staticadaptation(), data.staticadaptation());
  }
  // Reached only for a segment value that none of the cases above handles.
  return {};
}

}  // namespace

// Built on the first call; decodeBackupBytes fills segments in exactly this order.
const std::vector<SegmentType>& decodedSegmentOrder() {
  static const std::vector<SegmentType> order{SegmentType::config,           SegmentType::dynamicAdaptation,
                                              SegmentType::dynamicAdaptationBackup, SegmentType::staticAdaptation,
                                              SegmentType::transmissionConfig, SegmentType::valveAdaptation};
  return order;
}

DecodedBackup decodeBackupBytes(const QString& fileName, const QByteArray& bytes) {
  config::DeviceData data;
  // A parse failure means the bytes are not a DeviceData message; nothing partial is returned.
  if (!data.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size()))) {
    throw BackupFileError(QStringLiteral("The file %1 is not a device backup: its content cannot be read.")
                              .arg(fileName));
  }
  // The segments start empty, then all six are inserted, including those the file lacks (as empty
  // arrays).
  DecodedBackup backup{fileName, QString::fromStdString(data.zozserialno()), {}};
  for (SegmentType segment : decodedSegmentOrder()) backup.segments.insertOrAssign(segment, field(data, segment));
  return backup;
}

// Each map entry sets its field, so an empty entry is stored as a present field of length 0.
config::DeviceData mapToDeviceData(const QString& serialNumber, const SegmentMap& segments) {
  config::DeviceData data;
  data.set_version(1);
  data.set_zozserialno(serialNumber.toStdString());
  for (const auto& [segment, bytes] : segments) setField(data, segment, bytes);
  return data;
}

QString backupFileName(const QString& serialNumber, const QDateTime& localTime) {
  // A serial that sanitises to nothing falls back to "Unknown"; two backups of one unit in the
  // same second get the same name.
  QString serial = safeFolderName(serialNumber);
  if (serial.isEmpty()) serial = QStringLiteral("Unknown");
  return serial + QLatin1Char('-') + localTime.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
         QStringLiteral(".gcub");
}

QString saveBackup(const config::DeviceData& data) {
  std::string bytes;
  data.SerializeToString(&bytes);
  const QString folder = getDeviceBackupPath();
  const QString path =
      QDir(folder).filePath(backupFileName(QString::fromStdString(data.zozserialno()), timing::now()));
  // A file of the same name is replaced, not kept alongside.
  writeFileAtomically(path, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return path;
}

// Gives nullopt when no repository is registered, when it reports no connection, or when the
// locator throws a std::exception. Gives "Unknown" when connected but no serial data source is
// registered, there is no port, or the port's USB serial is empty.
std::optional<QString> connectedUnitSerial() {
  try {
    Locator& l = locator();
    if (!l.isRegistered<DeviceRepository>() || !l.get<DeviceRepository>()->isConnected()) return std::nullopt;
    if (!l.isRegistered<SerialDeviceDataSource>()) return QStringLiteral("Unknown");
    const auto& port = l.get<SerialDeviceDataSource>()->port();
    const QString serial = port ? port->usbSerialNumber() : QString();
    return serial.isEmpty() ? QStringLiteral("Unknown") : serial;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Keeps map order; a filter entry with no segment in the map adds nothing.
std::vector<SegmentType> segmentsToRestore(const SegmentMap& segments,
                                           const std::optional<std::vector<SegmentType>>& onlySegments) {
  std::vector<SegmentType> out;
  for (const auto& entry : segments) {
    if (onlySegments && std::find(onlySegments->begin(), onlySegments->end(), entry.first) == onlySegments->end())
      continue;
    out.push_back(entry.first);
  }
  return out;
}

// Per segment: empty is skipped, too short for a header throws, the erased mark is skipped, a
// length beyond the held bytes throws, and an exact fit passes. Any extra bytes are a trailer.
// Example: 10 bytes with header 2 give end 6 and trailer 4, and bytes 6..9 must equal the CRC of
// bytes 0..5.
RestoreCheck checkSegmentsForRestore(const SegmentMap& segments,
                                     const std::optional<std::vector<SegmentType>>& onlySegments) {
  RestoreCheck check;
  for (SegmentType segment : segmentsToRestore(segments, onlySegments)) {
    // segmentsToRestore yields only keys of this map, so the lookup always finds an entry.
    const QByteArray& bytes = *segments.find(segment);
    if (bytes.isEmpty()) continue;  // not restored at all
    const QString label = segmentLabel(segment);
    if (bytes.size() < kHeaderSize) {
      throw BackupFileError(
          QStringLiteral("The backup's segment \"%1\" is damaged: it holds %2 byte(s), too few for its size header.")
              .arg(label)
              .arg(bytes.size()));
    }
    const std::uint32_t length = readLe32(bytes, 0);
    if (length == kErasedMark) continue;  // an erased segment, stored as the unit gave it
    const qsizetype held = bytes.size() - kHeaderSize;
    // Widened so a large header value is compared without going through the signed byte count.
    if (length > static_cast<std::uint64_t>(held)) {
      throw BackupFileError(QStringLiteral("The backup's segment \"%1\" is cut short: its header claims %2 bytes, "
                                           "but it holds %3.")
                                .arg(label)
                                .arg(length)
                                .arg(held));
    }
    const qsizetype end = kHeaderSize + static_cast<qsizetype>(length);
    const qsizetype trailer = bytes.size() - end;
    if (trailer == 0) continue;  // no CRC trailer: the unit's segments need not carry one
    // Only the first four trailer bytes are compared; a trailer of 1 to 3 bytes counts as a
    // mismatch. The CRC covers the header and the payload.
    const bool matches =
        trailer >= 4 && readLe32(bytes, end) == Crc32::compute(bytes.left(end));
    if (!matches) check.checksumMismatches.push_back(segment);
  }
  return check;
}

QStringList restoreNotes(const SegmentMap& segments, const std::optional<std::vector<SegmentType>>& onlySegments,
                         const QString& backupSerial, const std::optional<QString>& unitSerial) {
  QStringList notes;
  // Can throw before any note is built, so a damaged segment prevents any notes.
  const RestoreCheck check = checkSegmentsForRestore(segments, onlySegments);
  if (!check.checksumMismatches.empty()) {
    QStringList labels;
    for (SegmentType s : check.checksumMismatches) labels << QLatin1Char('"') + segmentLabel(s) + QLatin1Char('"');
    notes << QStringLiteral("The checksum stored with %1 does not match its data.").arg(labels.join(QStringLiteral(", ")));
  }
  // The serial comparison needs a connected unit and a backup that names a serial.
  if (unitSerial && !backupSerial.isEmpty() && backupSerial != *unitSerial) {
    notes << QStringLiteral("This backup was taken from the device %1; the connected device is %2.")
                 .arg(backupSerial, *unitSerial);
  }
  return notes;
}

}  // namespace oskro
