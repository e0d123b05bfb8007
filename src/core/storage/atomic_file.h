#pragma once

#include <QByteArray>
#include <QString>

namespace oskro {

// Replaces the file at `target` with `bytes` so that, whatever happens, the file is
// either the old one or the new one: the bytes go in full to `tempPath` (in the same
// folder), are flushed to disk, and the temporary file is renamed over the target.
// An empty `tempPath` means `target` + ".tmp". Throws StorageError on failure; the
// target is then untouched.
void writeFileAtomically(const QString& target, const QByteArray& bytes, const QString& tempPath = {});

}  // namespace oskro
