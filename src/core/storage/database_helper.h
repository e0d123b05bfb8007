#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/storage/database_models.h"
#include "core/storage/sqlite_database.h"

namespace oskro {

// The queries of the reference database "data.db" shipped with the application.
//
// On first use the shipped file is copied into this process's private folder
// (getInstanceStoragePath) and opened read-only. A copy found there that differs from
// the shipped file is replaced, never trusted. The handle and the device-type cache are
// process-wide; DatabaseHelper objects carry no state of their own. Rows are read under
// their declared column names, matched exactly, and every value must have the type the
// reader requires (DatabaseTypeError, DatabaseFormatError otherwise).
class DatabaseHelper {
 public:
  // The open handle; opens the copy when none is held. A failure holds nothing, so the
  // next call tries again. Throws DatabaseError or StorageError.
  static QCoro::Task<std::shared_ptr<SqliteDatabase>> database();
  // Closes and forgets the handle (the copy stays). Queries on the old handle then fail.
  static void closeDatabase();

  // The device types of the first successful getDeviceList, until cleared.
  static const std::optional<QList<ConfigDeviceType>>& deviceListCache();
  static void clearDeviceListCache();

  // Where the shipped database is read from; empty restores the packaged asset
  // "assets/config-oskro-jsons/data.db". For tests and tools.
  static void setShippedDatabasePath(const QString& path);

  // Device types with connectors (ascending device connector id) and pins (ascending pin
  // reference); cached after the first success.
  QCoro::Task<QList<ConfigDeviceType>> getDeviceList();
  // The controllers allowed for a device type.
  QCoro::Task<QList<PresetItem>> controllerListAsync(qint64 deviceTypeId);
  QCoro::Task<QList<PresetItem>> shiftersPresetsListAsync();       // category 4
  QCoro::Task<QList<PresetItem>> ecuPresetsListAsync();            // category 5
  QCoro::Task<QList<PresetItem>> transmissionsPresetsListAsync();  // category 7
  // Component id to label, and fault id ("ID") to description, in database order.
  QCoro::Task<QList<FaultText>> getComponentLabels();
  QCoro::Task<QList<FaultText>> getErrorList();

 private:
  static QCoro::Task<QList<PresetItem>> presetsOfCategory(qint64 category);
};

}  // namespace oskro
