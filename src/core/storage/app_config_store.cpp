/*
 * Keeps the settings record in one key-value box, holding a guarded pointer to it across calls.
 * findBox waits until storage is ready, then reuses the held box while it is open, or looks it up
 * or opens it by name. load, save and watch all go through findBox, while init takes the box
 * without waiting.
 */
#include "core/storage/app_config_store.h"

#include <QDebug>
#include <QPointer>

#include "core/storage/storage_bootstrap.h"
#include "core/storage/storage_error.h"

namespace oskro {

namespace {

QPointer<KvBox>& heldBox() {
  // A QPointer becomes null once the box object is destroyed, so a deleted box is never handed out
  // again.
  static QPointer<KvBox> box;
  return box;
}

// The held box when it is still open; otherwise the open box of that name, or a newly
// opened one, which is then held.
KvBox* takeBox() {
  QPointer<KvBox>& held = heldBox();
  if (held && held->isOpen()) return held;
  KvBox* box = KvStore::box(AppConfigStore::boxName());
  if (!box) box = KvStore::openBox(AppConfigStore::boxName());
  held = box;
  return box;
}

QCoro::Task<> attachWatch(QPointer<AppConfigWatch> watch) {
  QString failure;
  KvBox* box = nullptr;
  try {
    box = co_await AppConfigStore::findBox();
  } catch (const std::exception& e) {
    failure = QString::fromStdString(e.what());
  }
  // The watch may have been destroyed during the await; then nothing is connected or reported.
  if (!watch) co_return;
  if (!box) {
    // Reported later, so that the caller has connected by then.
    QMetaObject::invokeMethod(
        watch, [watch, failure] { emit watch->failed(failure); }, Qt::QueuedConnection);
    co_return;
  }
  // The watch is the connection's context, so the connection ends with it; only events for the
  // settings key pass.
  QObject::connect(box, &KvBox::changed, watch, [watch](const KvEvent& event) {
    if (event.key == AppConfigStore::key()) emit watch->changed(event);
  });
}

}  // namespace

QCoro::Task<> AppConfigStore::init() {
  takeBox();
  co_return;
}

QCoro::Task<KvBox*> AppConfigStore::findBox() {
  co_await StorageBootstrap::ensureReady();
  co_return takeBox();
}

QCoro::Task<AppConfig> AppConfigStore::load() {
  try {
    KvBox* box = co_await findBox();
    const auto stored = box->get(key());
    // An absent key is passed to fromMap as an empty KvValue.
    co_return AppConfig::fromMap(stored ? *stored : KvValue());
  } catch (const std::exception& e) {
    // Any failure is logged and swallowed, so load falls through to the default record.
    qDebug() << "[AppConfigStore.load]" << e.what();
  }
  co_return AppConfig{};
}

QCoro::Task<> AppConfigStore::save(AppConfig config) {
  KvBox* box = co_await findBox();
  box->put(key(), config.toMap());
}

std::unique_ptr<AppConfigWatch> AppConfigStore::watch() {
  auto watch = std::make_unique<AppConfigWatch>();
  // The task is not awaited: the watch is returned at once and connected once findBox finishes.
  attachWatch(watch.get());
  return watch;
}

void AppConfigStore::resetForTests() { heldBox() = nullptr; }

}  // namespace oskro
