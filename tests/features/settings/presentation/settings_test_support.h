#pragma once

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "core/platform/standard_folders.h"
#include "core/storage/app_config_store.h"
#include "core/storage/kv_store.h"
#include "core/storage/perspective_store.h"
#include "core/storage/storage_bootstrap.h"
#include "features/settings/presentation/settings_screen.h"
#include "support/await_sync.h"

namespace oskro::test {

// The application's settings store in a temporary folder. `stored` is written to it
// before the screen first opens; every record the screen stores successfully is also
// kept in `saves`. With `failWrites` the storage is never started, as before a unit
// connects: reading gives the default record and every write fails.
struct SettingsStoreFixture {
  QTemporaryDir dir;
  AppConfig stored;
  std::vector<AppConfig> saves;
  bool failWrites = false;

  SettingsStoreFixture() {
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    reset();
  }
  ~SettingsStoreFixture() {
    reset();
    platform::setStandardFolders(nullptr);
  }
  SettingsStoreFixture(const SettingsStoreFixture&) = delete;
  SettingsStoreFixture& operator=(const SettingsStoreFixture&) = delete;

  static void reset() {
    StorageBootstrap::resetForTests();
    AppConfigStore::resetForTests();
    PerspectiveStore::resetForTests();
    KvStore::reset();
  }

  // Starts the storage and writes `stored`, once.
  void prepare() {
    if (prepared_ || failWrites) return;
    prepared_ = true;
    awaitSync(StorageBootstrap::initForDevice());
    awaitSync(AppConfigStore::save(stored));
  }
  // The record in the store now.
  AppConfig read() { return awaitSync(AppConfigStore::load()); }

  SettingsStorage storage() {
    prepare();
    return SettingsStorage{[] { return AppConfigStore::load(); },
                           [this](AppConfig c) { return write(this, std::move(c)); }};
  }

 private:
  static QCoro::Task<> write(SettingsStoreFixture* fixture, AppConfig config) {
    co_await AppConfigStore::save(config);
    fixture->saves.push_back(std::move(config));
  }
  bool prepared_ = false;
};

}  // namespace oskro::test
