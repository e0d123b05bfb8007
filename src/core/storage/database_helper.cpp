/*
 * Serves read-only queries on the reference database. Every query method awaits database(), which
 * on first use reads the shipped bytes, makes the per-instance copy match them with placeCopy, and
 * opens that copy. The handle, the device-list cache and an optional override of the shipped path
 * live in one static Shared. getDeviceList flattens a join into rows, and foldDeviceList rebuilds
 * the device, connector and pin tree from them. The other queries map rows straight into
 * PresetItem or FaultText lists.
 */
#include "core/storage/database_helper.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include "core/storage/asset_path.h"
#include "core/storage/atomic_file.h"
#include "core/storage/storage_paths.h"

namespace oskro {

namespace {

const QString kShippedAsset = QStringLiteral("assets/config-oskro-jsons/data.db");

// Process-wide state behind the static DatabaseHelper methods; handle stays null until database()
// succeeds.
struct Shared {
  std::shared_ptr<SqliteDatabase> handle;
  std::optional<QList<ConfigDeviceType>> deviceListCache;
  QString shippedPath;  // empty: the packaged asset
};

Shared& shared() {
  static Shared s;
  return s;
}

QByteArray readShipped() {
  // assetPath gives an empty string when it finds no file; the error message then names the asset
  // instead of a blank path.
  const QString path = shared().shippedPath.isEmpty() ? assetPath(kShippedAsset) : shared().shippedPath;
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    throw DatabaseError(QStringLiteral("Cannot read the reference database %1: %2")
                            .arg(path.isEmpty() ? kShippedAsset : path, file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  // readAll returns whatever it got when a read fails, so the error is checked separately and a
  // partial read is never used as the database.
  if (file.error() != QFileDevice::NoError) {
    throw DatabaseError(QStringLiteral("Cannot read the reference database %1: %2").arg(path, file.errorString()));
  }
  return bytes;
}

// The process's copy holds exactly the shipped bytes: a missing or different file at the
// target (left over, damaged or planted) is replaced atomically.
void placeCopy(const QString& target, const QByteArray& shipped) {
  QFile existing(target);
  // Sizes are compared first, so a copy of another length is rewritten without being read. A copy
  // that cannot be opened also falls through to the rewrite.
  if (existing.open(QIODevice::ReadOnly) && existing.size() == shipped.size() && existing.readAll() == shipped)
    return;
  // Closed before the rewrite so that this handle does not keep the target open while it is
  // replaced.
  existing.close();
  writeFileAtomically(target, shipped);
}

std::shared_ptr<SqliteDatabase> openDatabase() {
  const QByteArray shipped = readShipped();
  const QString target = getInstanceStoragePath() + QStringLiteral("/data.db");
  placeCopy(target, shipped);
  auto database = SqliteDatabase::openReadOnly(target);
  // Nothing writes the process's copy while it is open: the handle keeps its shared lock
  // instead of taking and dropping it, and looking for a journal, around every query.
  database->rawQuery(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
  return database;
}

// "pinIndex" must spell a decimal integer through its text form.
void requireDecimal(const SqlRow& row, const QString& column) {
  // Example: " 42 " passes after trimming and "+7" passes, while "4.0" and "" throw.
  static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
  const QString text = sqlTextForm(row.value(column)).trimmed();
  if (!decimal.match(text).hasMatch())
    throw DatabaseFormatError(QStringLiteral("Column \"%1\" is not a decimal integer: %2").arg(column, text));
}

// Reads the value only so that a column of the wrong type throws; the number itself is not kept.
void requireNumber(const SqlRow& row, const QString& column) { (void)row.real(column); }

// The LEFT JOINs give one row per pin. A device type or connector with nothing under it gives one
// row whose connector or pin columns are null. The ORDER BY fixes the order in which
// foldDeviceList appends.
const char* const kDeviceListQuery =
    "SELECT deviceType.id AS deviceId, deviceType.name AS deviceName,"
    " deviceType.serialNumberPattern AS pattern,"
    " device_connectors.id AS deviceConnectorId,"
    " connectors.id AS connectorId, connectors.connectorImage,"
    " device_pinout.id AS pinId, device_pinout.pin AS pinIndex,"
    " connectors_pins.pinNumber, connectors_pins.posX, connectors_pins.posY,"
    " connectors_pins.sizeX, connectors_pins.sizeY,"
    " device_pinout.analogInput, device_pinout.frequencyInput, device_pinout.digitalInput,"
    " device_pinout.analogOutput, device_pinout.digitalOutput, device_pinout.powerOutput,"
    " device_pinout.canbusL, device_pinout.canbusH, device_pinout.specialFunction"
    " FROM deviceType"
    " LEFT JOIN device_connectors ON device_connectors.device = deviceType.id"
    " LEFT JOIN connectors ON connectors.id = device_connectors.connector"
    " LEFT JOIN device_pinout ON device_pinout.connector = device_connectors.id"
    " LEFT JOIN connectors_pins ON connectors_pins.id = device_pinout.pin"
    " ORDER BY deviceType.id, device_connectors.id, device_pinout.pin";

// The I/O columns in the order they fill ioTypes.
const std::pair<const char*, PinIoType> kIoColumns[] = {
    {"analogInput", PinIoType::analogInput},   {"frequencyInput", PinIoType::frequencyInput},
    {"digitalInput", PinIoType::digitalInput}, {"analogOutput", PinIoType::analogOutput},
    {"digitalOutput", PinIoType::digitalOutput}, {"powerOutput", PinIoType::powerOutput},
    {"canbusL", PinIoType::canLow},            {"canbusH", PinIoType::canHigh},
};

// Rebuilds the tree from the flat rows. typeIndex and connectorIndex remember where each device
// and device connector was appended, so rows that share an id add to the same entry. Example: rows
// (device 1, connector 10, pin 3), (1, 10, 4) and (1, 11, null) give one type with two connectors;
// the first has two pins and the second none.
QList<ConfigDeviceType> foldDeviceList(const QList<SqlRow>& rows) {
  QList<ConfigDeviceType> types;
  QHash<qint64, qsizetype> typeIndex;
  QHash<qint64, std::pair<qsizetype, qsizetype>> connectorIndex;  // -> (type, connector)
  for (const SqlRow& row : rows) {
    const qint64 deviceId = row.integer(QStringLiteral("deviceId"));
    if (!typeIndex.contains(deviceId)) {
      typeIndex.insert(deviceId, types.size());
      ConfigDeviceType type;
      type.deviceId = deviceId;
      type.deviceName = sqlTextForm(row.value(QStringLiteral("deviceName")));
      type.pattern = sqlTextForm(row.value(QStringLiteral("pattern")));
      types.append(type);
    }
    // A device type without connectors keeps an empty connector list.
    if (row.isNull(QStringLiteral("deviceConnectorId"))) continue;
    const qint64 deviceConnectorId = row.integer(QStringLiteral("deviceConnectorId"));
    if (!connectorIndex.contains(deviceConnectorId)) {
      ConnectorInfo connector;
      connector.connectorImage = sqlTextForm(row.value(QStringLiteral("connectorImage")));
      (void)row.integer(QStringLiteral("connectorId"));
      auto& owner = types[typeIndex.value(deviceId)];
      connectorIndex.insert(deviceConnectorId, {typeIndex.value(deviceId), owner.connectors.size()});
      owner.connectors.append(connector);
    }
    if (row.isNull(QStringLiteral("pinId"))) continue;
    ConnectorPin pin;
    // Only non-null I/O columns get an entry, so a key missing from ioTypes means the pin cannot
    // take that function.
    for (const auto& [column, ioType] : kIoColumns) {
      const QString name = QLatin1String(column);
      if (!row.isNull(name)) pin.ioTypes[ioType] = row.integer(name);
    }
    pin.pinId = row.integer(QStringLiteral("pinId"));
    // pinIndex and sizeY are checked for form but not stored; size takes only sizeX.
    requireDecimal(row, QStringLiteral("pinIndex"));
    pin.pinNumber = sqlTextForm(row.value(QStringLiteral("pinNumber")));
    pin.posX = row.real(QStringLiteral("posX"));
    pin.posY = row.real(QStringLiteral("posY"));
    pin.size = row.real(QStringLiteral("sizeX"));
    requireNumber(row, QStringLiteral("sizeY"));
    pin.specialFunction = row.optionalText(QStringLiteral("specialFunction"));
    // This row or an earlier one has already registered the connector, so the lookup always finds
    // it.
    const auto [t, c] = connectorIndex.value(deviceConnectorId);
    types[t].connectors[c].pins.append(pin);
  }
  return types;
}

QList<PresetItem> toPresetItems(const QList<SqlRow>& rows) {
  QList<PresetItem> items;
  items.reserve(rows.size());
  for (const SqlRow& row : rows)
    items.append({row.truncatedNumber(QStringLiteral("type")), row.text(QStringLiteral("label"))});
  return items;
}

QList<FaultText> toFaultTexts(const QList<SqlRow>& rows, const QString& codeColumn, const QString& textColumn) {
  QList<FaultText> texts;
  texts.reserve(rows.size());
  for (const SqlRow& row : rows) texts.append({row.integer(codeColumn), row.text(textColumn)});
  return texts;
}

}  // namespace

QString toString(PinIoType type) {
  static const char* const names[] = {"analogInput",  "frequencyInput", "digitalInput",
                                      "analogOutput", "digitalOutput",  "powerOutput",
                                      "powerInput",   "canLow",         "canHigh"};
  // names follows the order of PinIoType, powerInput included, so the enum value indexes it
  // directly.
  return QStringLiteral("PinIoType.") + QLatin1String(names[static_cast<int>(type)]);
}

QString PresetItem::toString() const {
  return QStringLiteral("PresetItem(type=%1,label=%2)").arg(type).arg(label);
}

QCoro::Task<std::shared_ptr<SqliteDatabase>> DatabaseHelper::database() {
  // Opening runs to its end before this returns, so overlapping callers share one handle.
  if (!shared().handle) shared().handle = openDatabase();
  // co_return of an lvalue moves from it (QCoro 0.8): hand out a copy, keep the held one.
  co_return std::shared_ptr<SqliteDatabase>(shared().handle);
}

void DatabaseHelper::closeDatabase() {
  // The held pointer is cleared before closing, so the next database() call opens a fresh handle.
  if (auto handle = std::exchange(shared().handle, nullptr)) handle->close();
}

const std::optional<QList<ConfigDeviceType>>& DatabaseHelper::deviceListCache() {
  return shared().deviceListCache;
}

void DatabaseHelper::clearDeviceListCache() { shared().deviceListCache.reset(); }

void DatabaseHelper::setShippedDatabasePath(const QString& path) { shared().shippedPath = path; }

QCoro::Task<QList<ConfigDeviceType>> DatabaseHelper::getDeviceList() {
  // Copies of the cached list share its data; a bare lvalue would be moved out (QCoro 0.8).
  if (shared().deviceListCache) co_return QList<ConfigDeviceType>(*shared().deviceListCache);
  // Reached only when there is no cache. The cache is set only after folding succeeds, so a
  // throwing query or fold leaves it empty and the next call tries again.
  const auto db = co_await database();
  QList<ConfigDeviceType> types = foldDeviceList(db->rawQuery(QString::fromLatin1(kDeviceListQuery)));
  shared().deviceListCache = types;
  co_return QList<ConfigDeviceType>(*shared().deviceListCache);
}

QCoro::Task<QList<PresetItem>> DatabaseHelper::controllerListAsync(qint64 deviceTypeId) {
  // The device type is bound as a parameter rather than spliced into the SQL text.
  const auto db = co_await database();
  co_return toPresetItems(db->rawQuery(
      QStringLiteral("SELECT deviceType, controllers.* FROM controlerAfiliation left join controllers on "
                     "controler = controllers.type WHERE deviceType = ?"),
      {deviceTypeId}));
}

QCoro::Task<QList<PresetItem>> DatabaseHelper::presetsOfCategory(qint64 category) {
  const auto db = co_await database();
  co_return toPresetItems(db->rawQuery(
      QStringLiteral("SELECT presets.label, presets.type FROM presets"
                     " JOIN presetCategories ON presets.category = presetCategories.id"
                     " WHERE presetCategories.id = ?"),
      {category}));
}

// The three lists differ only in the category id passed to presetsOfCategory.
QCoro::Task<QList<PresetItem>> DatabaseHelper::shiftersPresetsListAsync() { return presetsOfCategory(4); }
QCoro::Task<QList<PresetItem>> DatabaseHelper::ecuPresetsListAsync() { return presetsOfCategory(5); }
QCoro::Task<QList<PresetItem>> DatabaseHelper::transmissionsPresetsListAsync() { return presetsOfCategory(7); }

QCoro::Task<QList<FaultText>> DatabaseHelper::getComponentLabels() {
  const auto db = co_await database();
  co_return toFaultTexts(db->rawQuery(QStringLiteral("SELECT id, label FROM faultComponentId")),
                         QStringLiteral("id"), QStringLiteral("label"));
}

QCoro::Task<QList<FaultText>> DatabaseHelper::getErrorList() {
  const auto db = co_await database();
  co_return toFaultTexts(db->rawQuery(QStringLiteral("SELECT id, description FROM faults")), QStringLiteral("ID"),
                         QStringLiteral("description"));
}

}  // namespace oskro
