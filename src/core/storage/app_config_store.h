#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>

#include "core/storage/kv_store.h"
#include "core/preferences/app_config.h"

namespace oskro {

// Change events of the stored settings record, for as long as this object lives.
// A listener reads the record with AppConfig::fromMap(*event.value) or loads it again.
class AppConfigWatch : public QObject {
  Q_OBJECT

 signals:
  void changed(const oskro::KvEvent& event);
  // The settings box could not be reached (for example, storage not started).
  void failed(const QString& message);
};

// Keeps the user's settings record in the box "dock_app_config_v1" under the key
// "app_config". Process-wide; all calls run on the event loop's thread.
class AppConfigStore {
 public:
  static QString boxName() { return QStringLiteral("dock_app_config_v1"); }
  static QString key() { return QStringLiteral("app_config"); }

  // Opens the settings box in the key-value store's current root unless it is held
  // already. Called by the storage start only.
  static QCoro::Task<> init();
  // The stored record, or the default record on any failure.
  static QCoro::Task<AppConfig> load();
  // Stores the record; failures (storage not started, write error) reach the caller.
  static QCoro::Task<> save(AppConfig config);
  // Every change of the stored record, starting once storage is ready.
  static std::unique_ptr<AppConfigWatch> watch();

  // The settings box, once storage is ready: the held one, the open one, or opened now.
  static QCoro::Task<KvBox*> findBox();

  // Drops the held box (tests).
  static void resetForTests();
};

}  // namespace oskro
