// Feeds arbitrary bytes to the map tuning workspace as its stored last state. A text that
// cannot be read must fail with a clear error and leave the workspace as it was; a text that
// is read must write back out and read again to the same text.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "features/map_tuning/domain/map_tuning_cubit.h"
#include "model/controllers/map_data_table_model.h"

namespace {

struct Workspace {
  std::vector<std::unique_ptr<oskro::MapDataTableModel>> owned;
  std::vector<oskro::MapDataTableModel*> maps;
  Workspace() {
    for (const char* id : {"a", "b", "map-1"}) {
      auto map = std::make_unique<oskro::MapDataTableModel>();
      oskro::MapMetaData meta;
      meta.mapId = QString::fromLatin1(id);
      meta.name = meta.mapId.toUpper();
      map->setMapMetaData(meta);
      maps.push_back(map.get());
      owned.push_back(std::move(map));
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Workspace workspace;  // the maps, once per process
  oskro::MapTuningCubit cubit;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qint64 before = cubit.state().revision;
  try {
    cubit.importLastState(text, workspace.maps, {});
  } catch (const std::exception& e) {
    if (cubit.state().revision != before || e.what()[0] == '\0') __builtin_trap();
    return 0;
  }
  const QString saved = cubit.exportLastState();
  oskro::MapTuningCubit again;
  again.importLastState(saved, workspace.maps, {});
  if (again.exportLastState() != saved) __builtin_trap();
  return 0;
}
