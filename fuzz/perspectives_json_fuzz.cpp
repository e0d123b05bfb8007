// Feeds arbitrary bytes to the reader of "perspectives.json": parsing, listing every
// category found in the keys, and writing the records back out. The texts of the records, and
// the bytes themselves, also go through the readers of the live data bookmarks and of the
// transmission bar's custom slots.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "core/storage/perspective_store.h"
#include "features/live_data/domain/live_view_records.h"

namespace {

// The stored record of the live views read back; what is read writes and reads again alike.
void readLiveViewRecords(const QString& json) {
  (void)oskro::decodeBookmarks(json);
  if (const auto state = oskro::decodeCustomSlotsState(json, {})) {
    const auto again = oskro::decodeCustomSlotsState(oskro::encodeCustomSlotsState(*state), {});
    if (!again || !(*again == *state)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  readLiveViewRecords(QString::fromUtf8(text));
  oskro::PerspectiveStore::Records records;
  try {
    records = oskro::PerspectiveStore::parseRecords(text);
  } catch (const oskro::StorageError&) {
    return 0;
  }
  for (const auto& [key, value] : records.items()) {
    const QString k = QString::fromStdString(key);
    const qsizetype at = k.indexOf(QStringLiteral("::"));
    const QString category = at > 0 ? k.left(at) : QStringLiteral("Default");
    try {
      for (const auto& perspective : oskro::PerspectiveStore::listRecords(records, category)) {
        (void)perspective.savedAt.isValid();
        readLiveViewRecords(perspective.json);
      }
    } catch (const oskro::StorageError&) {
    }
  }
  // What is read must write back and read again to the same records.
  const QByteArray written = oskro::PerspectiveStore::serializeRecords(records);
  if (oskro::PerspectiveStore::parseRecords(written) != records) __builtin_trap();
  return 0;
}
