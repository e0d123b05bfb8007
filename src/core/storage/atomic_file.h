#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace oskro {

// Replaces the file at `target` with `bytes` so that, whatever happens, the file is
// either the old one or the new one: the bytes go in full to `tempPath` (in the same
// folder), are flushed to disk, and the temporary file is renamed over the target.
// An empty `tempPath` means `target` + ".tmp". Throws StorageError on failure; the
// target is then untouched. With `permissions`, the temporary file gets them before any byte
// is written, so the new file is never readable by more than they allow.
void writeFileAtomically(const QString& target, const QByteArray& bytes, const QString& tempPath = {},
                         QFileDevice::Permissions permissions = {});

}  // namespace oskro
