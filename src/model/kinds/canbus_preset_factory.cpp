/*
 * Turns rows of the presets catalogue into CanbusPresetJson devices. list only reads the labels.
 * create and createByTypeId both go through createNew, which takes the first matching row and
 * builds a preset that brings its own inputs and outputs. createNew then names the preset, sets
 * its network and hands it back to the caller. createFromConfig instead rebuilds a stored preset
 * without creating devices, applies the stored bytes, and adds the preset to the model itself.
 * Each method awaits the database handle before it queries.
 */
#include "model/kinds/canbus_preset_factory.h"

#include "core/storage/database_helper.h"
#include "model/io_device_model.h"

namespace oskro {

namespace {

// The description file of a catalogue row; a row without one cannot be built.
QString fileOf(const SqlRow& row) {
  // An absent "file" column and an empty one both throw, so a preset is never built with an empty
  // description path.
  const auto file = row.optionalText(QStringLiteral("file"));
  if (!file || file->isEmpty())
    throw PresetDescriptionError("The CAN preset catalogue names no description file for this preset");
  return *file;
}

}  // namespace

QCoro::Task<QStringList> CanbusPresetFactory::list() {
  const auto db = co_await DatabaseHelper::database();
  QStringList labels;
  for (const SqlRow& row : db->rawQuery(QStringLiteral("SELECT label FROM presets ORDER BY label")))
    labels << row.text(QStringLiteral("label"));
  co_return labels;
}

QCoro::Task<std::unique_ptr<CanbusPresetJson>> CanbusPresetFactory::create(QString label, qint64 canbusId) {
  return createNew(QStringLiteral("SELECT type, file, category FROM presets WHERE label = ?"), SqlValue(label),
                   canbusId);
}

QCoro::Task<std::unique_ptr<CanbusPresetJson>> CanbusPresetFactory::createByTypeId(qint64 type, qint64 canbusId) {
  return createNew(QStringLiteral("SELECT type, file, category FROM presets WHERE type = ?"), SqlValue(type),
                   canbusId);
}

QCoro::Task<std::unique_ptr<CanbusPresetJson>> CanbusPresetFactory::createNew(QString sql, SqlValue key,
                                                                              qint64 canbusId) {
  const auto db = co_await DatabaseHelper::database();
  const QList<SqlRow> rows = db->rawQuery(sql, {key});
  // No matching row yields a null pointer, not an error.
  if (rows.isEmpty()) co_return std::unique_ptr<CanbusPresetJson>();
  const SqlRow& row = rows.first();
  // The final true makes the preset create its own preset inputs and outputs while init builds its
  // tree.
  auto preset = std::make_unique<CanbusPresetJson>(model, autoConnect, fileOf(row), row.integer(QStringLiteral("type")),
                                                   row.integer(QStringLiteral("category")), true);
  co_await preset->init();
  // Naming and setting the network come after init, because presetName and the "CanbusId" node
  // exist only once the tree is built.
  preset->setItemName(preset->presetName);
  preset->setPin(canbusId);
  co_return preset;
}

QCoro::Task<> CanbusPresetFactory::createFromConfig(qint64 canbusId, qint64 type, QByteArray bytes) {
  const auto db = co_await DatabaseHelper::database();
  const QList<SqlRow> rows =
      db->rawQuery(QStringLiteral("SELECT file, category FROM presets WHERE type = ?"), {SqlValue(type)});
  // One stored entity is one preset, also when the catalogue lists its kind twice.
  if (rows.isEmpty()) co_return;
  const SqlRow& row = rows.first();
  auto preset = std::make_unique<CanbusPresetJson>(model, autoConnect, fileOf(row), type,
                                                   row.integer(QStringLiteral("category")), false);
  co_await preset->init();
  // The network is set before the bytes are decoded; decoding skips nodes without a positive tag,
  // and "CanbusId" has tag -1, so this value survives decoding.
  preset->canbusId->setValue(model.canbusNetworkById(canbusId));
  preset->deserializeConfig(bytes);
  // The model takes the preset only after decoding succeeded; if deserializeConfig throws, the
  // preset is destroyed with its unique_ptr here.
  model.addDevice(std::unique_ptr<IODevice>(std::move(preset)));
}

}  // namespace oskro
