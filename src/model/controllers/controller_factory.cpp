/*
 * Builds controllers from the reference database's catalogue rows and keeps them in creation
 * order, appending each one both to the factory's list and to the map list. Each public creator
 * awaits the database, queries rows by type or label, merges rows of a repeated type, then loads
 * each row's description in turn. After every await it checks, through a QPointer, that the
 * factory still exists, and stops if it does not. Controllers made by type get their maps numbered
 * from zero; re-created ones take their map ids from the stored bytes instead.
 */
#include "model/controllers/controller_factory.h"

#include <QPointer>
#include <set>

#include "core/storage/database_helper.h"
#include "model/controllers/controller_error.h"

namespace oskro {

namespace {

struct CatalogueRow {
  int type = 0;
  QString file;
};

// The rows in database order, one per controller type: a type listed twice makes
// one controller.
QList<CatalogueRow> distinctByType(const QList<SqlRow>& rows, std::optional<int> type = std::nullopt) {
  QList<CatalogueRow> result;
  std::set<qint64> seen;
  for (const SqlRow& row : rows) {
    // When type is given, the rows' own type column is ignored and every row counts as that type,
    // so at most one row survives. createControllerWithType relies on this because its query
    // selects no type column.
    const qint64 rowType = type ? *type : row.integer(QStringLiteral("type"));
    // std::set::insert reports false for a type already seen, so the first row of each type in
    // database order wins.
    if (!seen.insert(rowType).second) continue;
    result.append(CatalogueRow{static_cast<int>(rowType), row.text(QStringLiteral("file"))});
  }
  return result;
}

}  // namespace

ControllerFactory::ControllerFactory(MapListModel& mapListModel, CanbusPresetAutoConnect& autoConnect,
                                     IODeviceModel& ioDeviceModel, QObject* parent)
    : QObject(parent), mapListModel_(mapListModel), autoConnect_(autoConnect), model_(ioDeviceModel) {}

std::vector<IJsonController*> ControllerFactory::controllerList() const {
  std::vector<IJsonController*> result;
  result.reserve(controllers_.size());
  for (const auto& controller : controllers_) result.push_back(controller.get());
  return result;
}

void ControllerFactory::append(std::shared_ptr<JsonController> controller) {
  controllers_.push_back(controller);
  mapListModel_.add(std::move(controller));
}

// Pre-order numbering: the node takes next, then each child subtree continues from the running
// counter. Example: a category with two map children, started at 0, gets 0, its children get 1 and
// 2, and 3 is returned.
qint64 ControllerFactory::assignMapIds(MapItemData& node, qint64 next) {
  node.setMapId(QString::number(next));
  if (MapDataTableModel* table = node.mapModel()) table->setLocalMapId(next);
  qint64 n = next + 1;
  for (const auto& child : node.children()) n = assignMapIds(*child, n);
  return n;
}

QCoro::Task<bool> ControllerFactory::createNew(int type, QString file, Numbering numbering) {
  QPointer<ControllerFactory> self(this);
  auto controller = std::make_shared<JsonController>(model_, autoConnect_, type, true);
  co_await controller->loadDefinition(file);
  // Loading the description is awaited, so the factory may have been destroyed meanwhile; in that
  // case nothing is appended.
  if (!self) co_return false;
  if (numbering == Numbering::fromZero) {
    qint64 next = 0;
    // Numbering starts at the root's children, so the root node itself takes no number.
    for (const auto& child : controller->mapItemsDescription()->children()) next = assignMapIds(*child, next);
  }
  append(std::move(controller));
  co_return true;
}

QCoro::Task<std::vector<std::shared_ptr<JsonController>>> ControllerFactory::createControllerByType(int type) {
  QPointer<ControllerFactory> self(this);
  const auto db = co_await DatabaseHelper::database();
  if (!self) co_return {};
  // The factory is checked again after the database is awaited; the query binds the type as a
  // 64-bit integer.
  const auto rows =
      distinctByType(db->rawQuery(QStringLiteral("SELECT type, file FROM controllers WHERE type = ?"), {qint64{type}}));
  for (const CatalogueRow& row : rows) {
    // Stops at the first row that fails to build, or once the factory is gone; controllers already
    // appended stay.
    if (!co_await createNew(row.type, row.file, Numbering::fromZero) || !self) co_return {};
  }
  // Returns a copy of the whole list, including controllers created earlier, not only the ones of
  // this type.
  std::vector<std::shared_ptr<JsonController>> list = controllers_;
  co_return list;
}

QCoro::Task<> ControllerFactory::createController(QString label) {
  QPointer<ControllerFactory> self(this);
  const auto db = co_await DatabaseHelper::database();
  if (!self) co_return;
  const auto rows =
      distinctByType(db->rawQuery(QStringLiteral("SELECT type, file FROM controllers WHERE label = ?"), {label}));
  for (const CatalogueRow& row : rows) {
    if (!co_await createNew(row.type, row.file, Numbering::none) || !self) co_return;
  }
}

QCoro::Task<> ControllerFactory::createControllerWithType(qint64 id, int type, QByteArray config) {
  Q_UNUSED(id);
  QPointer<ControllerFactory> self(this);
  const auto db = co_await DatabaseHelper::database();
  if (!self) co_return;
  // Nothing is built or appended when the catalogue has no row for the type.
  const auto rows =
      distinctByType(db->rawQuery(QStringLiteral("SELECT file FROM controllers WHERE type = ?"), {qint64{type}}), type);
  if (rows.isEmpty()) throw ControllerError(QStringLiteral("Controller [%1] doesn't exists").arg(type));
  for (const CatalogueRow& row : rows) {
    auto controller = std::make_shared<JsonController>(model_, autoConnect_, type, false);
    co_await controller->loadDefinition(row.file);
    if (!self) co_return;
    // Both decodes read the same stored bytes: one fills the parameter tree, the other the map
    // ids. append runs only after both succeed, so a failing decode leaves the factory unchanged.
    const QByteArray bytes = config;
    controller->decodeParametersFromProto(controller->parameters(), controller->descriptor(), bytes);
    controller->decodeMapDataFromProto(controller->mapItemsDescription(), controller->descriptor(), bytes);
    append(std::move(controller));
  }
}

void ControllerFactory::clear() {
  controllers_.clear();
  mapListModel_.clear();
}

}  // namespace oskro
