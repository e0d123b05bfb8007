#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

#include "device_backup.pb.h"
#include "link/device_repository.h"

namespace oskro {

// A ".gcub" file is exactly one serialized DeviceData message: version 1, the unit's serial
// number and one bytes field per segment that the backup read (an empty read is a present
// field of length 0).

// A file that is no backup, or a backup whose segments cannot be restored as they are.
class BackupFileError : public std::runtime_error {
 public:
  explicit BackupFileError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  QString text() const { return text_; }

 private:
  QString text_;
};

// A backup file as read back: its name, the serial number it was taken from, and all six
// segments in the order config, dynamicAdaptation, dynamicAdaptationBackup,
// staticAdaptation, transmissionConfig, valveAdaptation (a field missing from the file
// gives an empty segment).
struct DecodedBackup {
  QString fileName;
  QString serialNumber;
  SegmentMap segments;
  bool operator==(const DecodedBackup&) const = default;
};

// The six segments in the order a decoded file lists them.
const std::vector<SegmentType>& decodedSegmentOrder();

// Parses the bytes as one DeviceData message. Throws BackupFileError naming the file when
// they are not one. The version is not examined.
DecodedBackup decodeBackupBytes(const QString& fileName, const QByteArray& bytes);

// Version 1, the serial number and one field per segment present in the map.
config::DeviceData mapToDeviceData(const QString& serialNumber, const SegmentMap& segments);

// "<serial>-<yyyyMMdd>-<HHmmss>.gcub"; the serial number passes the file-name sanitiser, so it
// can never leave the backup folder (ordinary serial numbers stay as they are).
QString backupFileName(const QString& serialNumber, const QDateTime& localTime);

// Serializes the message and writes it, replacing the file atomically, into the device backup
// folder under the name above (time from the timing source's clock). Gives the path
// written; throws StorageError (folder or file) with the reason.
QString saveBackup(const config::DeviceData& data);

// The serial number of the connected unit ("Unknown" when its port reports none), or none
// while no unit is connected.
std::optional<QString> connectedUnitSerial();

// What a restore of these segments has to know before it touches the unit.
struct RestoreCheck {
  // Segments whose CRC trailer does not match their bytes (the user may accept them).
  std::vector<SegmentType> checksumMismatches;
};

// The segments a restore would handle: those of `segments` that pass the filter (every one
// when there is none), in map order.
std::vector<SegmentType> segmentsToRestore(const SegmentMap& segments,
                                           const std::optional<std::vector<SegmentType>>& onlySegments);

// Checks every non-empty segment to restore: its 4-byte little-endian size header must be
// there and must not claim more bytes than the segment holds (0xFFFFFFFF marks an erased
// segment and is no size). Throws BackupFileError naming the first bad segment. A CRC trailer
// is not required; one that does not match is reported.
RestoreCheck checkSegmentsForRestore(const SegmentMap& segments,
                                     const std::optional<std::vector<SegmentType>>& onlySegments);

// What a confirmation of a restore names below its question: segments whose checksum does not
// match, and a backup taken from another unit than the connected one (both serial numbers).
// Throws BackupFileError, as checkSegmentsForRestore does, for a segment that cannot be restored.
QStringList restoreNotes(const SegmentMap& segments, const std::optional<std::vector<SegmentType>>& onlySegments,
                         const QString& backupSerial, const std::optional<QString>& unitSerial);

}  // namespace oskro
