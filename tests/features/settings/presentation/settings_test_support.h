#pragma once

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <memory>
#include <stdexcept>
#include <vector>

#include "features/settings/presentation/settings_screen.h"

namespace oskro::test {

// A settings record kept in memory, with every write recorded.
struct MemorySettingsStore {
  AppConfig stored;
  std::vector<AppConfig> saves;
  bool failWrites = false;

  static QCoro::Task<AppConfig> read(MemorySettingsStore* store) { co_return store->stored; }
  static QCoro::Task<> write(MemorySettingsStore* store, AppConfig config) {
    if (store->failWrites) throw std::runtime_error("disk full");
    store->stored = config;
    store->saves.push_back(std::move(config));
    co_return;
  }
  SettingsStorage storage() {
    return SettingsStorage{[this] { return read(this); }, [this](AppConfig c) { return write(this, std::move(c)); }};
  }
};

}  // namespace oskro::test
