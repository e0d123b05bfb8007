// A ".gcub" file is outside input: any bytes must either decode to six segments or give a
// clear error, and the restore checks must accept or name a segment, never read past it.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "features/device_backup_restore/data/backup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  oskro::DecodedBackup backup;
  try {
    backup = oskro::decodeBackupBytes(QStringLiteral("fuzz.gcub"), bytes);
  } catch (const oskro::BackupFileError& e) {
    if (e.text().isEmpty()) std::abort();
    return 0;
  }
  if (backup.segments.size() != 6) std::abort();
  qsizetype total = 0;
  for (const auto& entry : backup.segments) total += entry.second.size();
  if (total > static_cast<qsizetype>(size)) std::abort();
  try {
    const auto check = oskro::checkSegmentsForRestore(backup.segments, std::nullopt);
    if (check.checksumMismatches.size() > 6) std::abort();
  } catch (const oskro::BackupFileError& e) {
    if (!e.text().contains(QStringLiteral("The backup's segment \""))) std::abort();
  }
  return 0;
}
