/*
 * Rebuilds the service locator's registrations for the current serial port and clears them on
 * lifecycle events. configureSerialPort takes a turn on a shared queue, installs the serial-number
 * callback, and runs tearDown to dispose and unregister what the previous port left. It then
 * registers either stand-alone mock repositories or the port's data source plus real repositories,
 * and awaits the source's reader. AppLifecycleObserver closes the database on hide or pause, and
 * empties the locator on detach.
 */
#include "shell/domain/service_registration.h"

#include <QDebug>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/storage/async_gate.h"
#include "core/storage/database_helper.h"
#include "core/storage/storage_paths.h"
#include "features/can_dump/data/can_repository.h"
#include "features/datalogger/data/device_data_logger_repository.h"
#include "features/faults/data/device_error_repository.h"
#include "link/device_repository.h"
#include "link/serial_device_data_source.h"
#include "link/discovery/serial_device.h"
#include "features/live_data/data/device_live_data_repository.h"
#include "features/loader/data/device_loader_repository.h"
#include "features/loader/data/loader_repository.h"
#include "features/map_tuning/data/map_tuner_repository.h"

namespace oskro {

namespace {

// A function-local static, so every configureSerialPort call shares this one queue, made on first
// use.
SerialQueue& registrationQueue() {
  static SerialQueue queue;
  return queue;
}

// The lambda is handed to the locator, so no Implementation object is made at registration time.
template <class Interface, class Implementation>
void registerLazy() {
  locator().registerLazySingleton<Interface>([] { return std::make_shared<Implementation>(); });
}

// The loader's dispose is awaited before it leaves the locator. Used twice in tearDown.
QCoro::Task<> disposeLoaderRepository() {
  auto loader = locator().get<LoaderRepository>();
  co_await loader->dispose();
  locator().unregister<LoaderRepository>();
}

// Each step checks isRegistered first, so running on an empty container, or one holding only
// mocks, simply skips the missing entries.
QCoro::Task<> tearDown() {
  Locator& l = locator();
  if (l.isRegistered<DeviceDataLoggerRepository>()) {
    co_await l.get<DeviceDataLoggerRepository>()->dispose();
    l.unregister<DeviceDataLoggerRepository>();
  }
  if (l.isRegistered<DeviceLiveDataRepository>()) l.unregister<DeviceLiveDataRepository>();
  if (l.isRegistered<DeviceRepository>()) l.unregister<DeviceRepository>();
  if (l.isRegistered<LoaderRepository>()) co_await disposeLoaderRepository();
  if (l.isRegistered<DeviceLoaderRepository>()) l.unregister<DeviceLoaderRepository>();
  if (l.isRegistered<IMapTunerRepository>()) l.unregister<IMapTunerRepository>();
  // The data source goes after the repositories above. The pause follows its dispose, and it is
  // unregistered only after the pause.
  if (l.isRegistered<SerialDeviceDataSource>()) {
    auto source = l.get<SerialDeviceDataSource>();
    co_await source->dispose();
    co_await timing::sleep(kDataSourceDisposePause);
    l.unregister<SerialDeviceDataSource>();
  }
  if (l.isRegistered<CanRepository>()) {
    auto can = l.get<CanRepository>();
    // Only the real implementation is disposed. A mock under CanRepository fails the cast and is
    // just unregistered.
    if (auto impl = std::dynamic_pointer_cast<CanRepositoryImpl>(can)) {
      // Started, not awaited; the task keeps the repository alive until it ends.
      [](std::shared_ptr<CanRepositoryImpl> repository) -> QCoro::Task<> {
        co_await repository->dispose();
      }(impl);
    }
    l.unregister<CanRepository>();
  }
  if (l.isRegistered<DeviceErrorRepository>()) l.unregister<DeviceErrorRepository>();
  // Registered again only by an overlapping call during the waits above.
  if (l.isRegistered<DeviceRepository>()) l.unregister<DeviceRepository>();
  if (l.isRegistered<LoaderRepository>()) co_await disposeLoaderRepository();
  if (l.isRegistered<DeviceLoaderRepository>()) l.unregister<DeviceLoaderRepository>();
  if (l.isRegistered<IMapTunerRepository>()) l.unregister<IMapTunerRepository>();
}

void installDeviceSerialSource() {
  // The lambda reads the locator on every call, so it follows later reconfigurations. It gives
  // nothing when no data source is registered or the port reports an empty serial number.
  setDeviceSerialSource([]() -> std::optional<QString> {
    if (!locator().isRegistered<SerialDeviceDataSource>()) return std::nullopt;
    const QString serial = locator().get<SerialDeviceDataSource>()->port()->usbSerialNumber();
    if (serial.isEmpty()) return std::nullopt;
    return serial;
  });
}

}  // namespace

QCoro::Task<> configureSerialPort(std::shared_ptr<SerialPort> port) {
  // The turn is held for the whole body, including the waits inside tearDown and startListening.
  auto turn = co_await registrationQueue().acquire();
  installDeviceSerialSource();
  co_await tearDown();
  Locator& l = locator();
  // Without a port, no data source, data-logger or device-loader repository is registered.
  if (!port) {
    registerLazy<DeviceErrorRepository, DeviceErrorRepositoryMock>();
    registerLazy<DeviceRepository, DeviceRepositoryMock>();
    registerLazy<LoaderRepository, LoaderRepositoryMock>();
    registerLazy<CanRepository, CanRepositoryMock>();
    registerLazy<DeviceLiveDataRepository, DeviceLiveDataRepositoryMock>();
    registerLazy<IMapTunerRepository, MapTunerRepositoryMock>();
    co_return;
  }
  // The framing is chosen from the port's USB vendor and product ids before the data source is
  // built.
  const bool useCobs = usesCobsFraming(port->usbVendorId(), port->usbProductId());
  l.registerSingleton<SerialDeviceDataSource>(std::make_shared<SerialDeviceDataSource>(port, useCobs));
  // The connection state is reset on the new source before any repository that uses it is
  // registered.
  l.get<SerialDeviceDataSource>()->resetConnectionState();
  registerLazy<DeviceRepository, DeviceRepositoryImpl>();
  registerLazy<LoaderRepository, LoaderRepositoryImpl>();
  registerLazy<DeviceDataLoggerRepository, DeviceDataLoggerRepositoryImpl>();
  registerLazy<DeviceLiveDataRepository, DeviceLiveDataRepositoryImpl>();
  registerLazy<DeviceLoaderRepository, DeviceLoaderRepositoryImpl>();
  registerLazy<CanRepository, CanRepositoryImpl>();
  registerLazy<DeviceErrorRepository, DeviceErrorRepositoryImpl>();
  registerLazy<IMapTunerRepository, MapTunerRepository>();
  // The reader is awaited last, so its failure reaches the caller with every registration already
  // in place.
  co_await l.get<SerialDeviceDataSource>()->startListening();
}

QCoro::Task<> cleanupInjectionContainer() {
  DatabaseHelper::closeDatabase();
  DatabaseHelper::clearDeviceListCache();
  locator().reset();
  co_return;
}

void AppLifecycleObserver::onHiddenOrPaused() {
  try {
    // The database is closed before its device-list cache is dropped. Only std::exception failures
    // are caught here.
    DatabaseHelper::closeDatabase();
    DatabaseHelper::clearDeviceListCache();
  } catch (const std::exception& e) {
    qDebug() << "[AppLifecycleObserver.onHiddenOrPaused]" << e.what();
  }
}

QCoro::Task<> AppLifecycleObserver::onDetached() { co_await cleanupInjectionContainer(); }

}  // namespace oskro
