/*
 * Runs configuration operations on the connected unit: reading the configuration segment, writing
 * it (erase, settle, write with retries), erasing it, restarting the unit and asking for
 * adaptation. Each operation publishes its progress as a DeviceConfigurationState, and a state
 * equal to the current one is dropped. Write, erase, restart and adaptation start first take a
 * lease from UnitOperationGate and refuse with a busy notification while another unit operation
 * holds it; reads and status queries take none. A successful write or erase shows a success
 * notification, then after a hold returns to a loaded state or to the initial state.
 */
#include "features/configuration/domain/device_configuration_cubit.h"

#include <QPointer>
#include <utility>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_serializer.h"

namespace oskro {

namespace {

// Warning text of a read that returns no more than an empty segment.
const QString kEmptyConfiguration = QStringLiteral("Device configuration is empty and cleaned!");

// Looked up at each use, so whatever repository is registered at that moment is used.
std::shared_ptr<DeviceRepository> repository() { return locator().get<DeviceRepository>(); }

// The segment image of a configuration; renumbers its ids.
QByteArray serialize(const ConfigDeserialize& config) { return ConfigSerializer(config).encrypt(); }

// Only a non-empty error text counts as a refusal; a present but empty error is treated as
// success.
bool refused(const ResponseStatus& status) { return status.error.has_value() && !status.error->isEmpty(); }

}  // namespace

DeviceConfigurationCubit::DeviceConfigurationCubit(QObject* parent) : QObject(parent) {
  // Registering the state type with Qt's meta-type system lets stateChanged carry it through
  // queued connections.
  qRegisterMetaType<DeviceConfigurationState>();
}

DeviceConfigurationCubit::~DeviceConfigurationCubit() = default;

QString DeviceConfigurationCubit::failureText(const std::exception& error) {
  return QStringLiteral("Exception: ") + QString::fromUtf8(error.what());
}

QString DeviceConfigurationCubit::failureText(std::exception_ptr error) {
  try {
    // A null pointer falls through to the unknown-error text, as does any exception not derived
    // from std::exception.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return failureText(e);
  } catch (...) {
  }
  return QStringLiteral("Exception: Unknown error");
}

void DeviceConfigurationCubit::emitState(DeviceConfigurationState state) {
  // Equal states are dropped, so callers publish another state in between when the same one must
  // go out twice.
  if (state == state_) return;
  state_ = std::move(state);
  emit stateChanged(state_);
}

std::optional<UnitOperationGate::Lease> DeviceConfigurationCubit::acquireOrRefuse(const QString& operation,
                                                                                NotificationType type) {
  // tryAcquire gives no lease while another unit operation holds the gate; the notification then
  // names that operation, or an empty name when none is reported.
  auto lease = UnitOperationGate::tryAcquire(operation);
  if (!lease) {
    const QString running = UnitOperationGate::running().value_or(QString());
    emitState(DeviceConfigurationShowNotification{type, failureText(UnitBusyError(running))});
  }
  return lease;
}

bool DeviceConfigurationCubit::isConnected() const {
  // A failing lookup or check reads as disconnected instead of escaping.
  try {
    return repository()->isConnected();
  } catch (const std::exception&) {
    return false;
  }
}

QCoro::Task<std::optional<QByteArray>> DeviceConfigurationCubit::readConfiguration(bool deferLoadedState) {
  QPointer<DeviceConfigurationCubit> self(this);
  // Reading takes no lease.
  emitState(DeviceConfigurationLoading{QStringLiteral("Downloading configuration...")});
  std::exception_ptr failure;
  QByteArray data;
  try {
    const auto repo = repository();
    data = co_await repo->readConfiguration(SegmentType::config);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return std::nullopt;
  // A failed download replaces the downloading state with a warning and gives no data.
  if (failure) {
    emitState(DeviceConfigurationShowNotification{NotificationType::warning, failureText(failure)});
    co_return std::nullopt;
  }
  // Only data longer than an empty segment counts as a configuration; with deferLoadedState the
  // caller publishes loaded later through completeConfigurationRead.
  if (data.size() > kEmptySegmentSize) {
    if (!deferLoadedState) emitState(DeviceConfigurationLoaded{data});
    co_return data;
  }
  // An empty segment is still published as loaded, followed by the warning, and no data is
  // returned.
  emitState(DeviceConfigurationLoaded{data});
  emitState(DeviceConfigurationShowNotification{NotificationType::warning,
                                                QStringLiteral("Exception: ") + kEmptyConfiguration});
  co_return std::nullopt;
}

// The deferred end of readConfiguration.
void DeviceConfigurationCubit::completeConfigurationRead(QByteArray data) {
  emitState(DeviceConfigurationLoaded{std::move(data)});
}

QCoro::Task<bool> DeviceConfigurationCubit::writeConfiguration(std::shared_ptr<ConfigDeserialize> config) {
  // A null configuration is refused before the lease is taken and publishes nothing.
  if (!config) co_return false;
  auto lease = acquireOrRefuse(QStringLiteral("the configuration write"), NotificationType::warning);
  if (!lease) co_return false;
  // The state before loading decides what a successful write returns to.
  const DeviceConfigurationState noted = state_;
  emitState(DeviceConfigurationLoading{QStringLiteral("Writing configuration...")});
  QByteArray data;
  try {
    // An encoding failure is published with no erase done and no image, so retryWrite encodes
    // again.
    data = serialize(*config);
  } catch (const std::exception& e) {
    emitState(DeviceConfigurationWriteFailed{config, failureText(e), false, {}});
    co_return false;
  }
  const bool written = co_await writeImage(std::move(config), std::move(data), noted, std::move(*lease));
  co_return written;
}

QCoro::Task<bool> DeviceConfigurationCubit::retryWrite(DeviceConfigurationWriteFailed failed) {
  // Without an image the configuration is encoded afresh; otherwise the same bytes are sent again
  // under a new lease.
  if (failed.data.isEmpty()) {
    const bool written = co_await writeConfiguration(std::move(failed.config));
    co_return written;
  }
  auto lease = acquireOrRefuse(QStringLiteral("the configuration write"), NotificationType::warning);
  if (!lease) co_return false;
  const DeviceConfigurationState noted = state_;
  emitState(DeviceConfigurationLoading{QStringLiteral("Writing configuration...")});
  const bool written =
      co_await writeImage(std::move(failed.config), std::move(failed.data), noted, std::move(*lease));
  co_return written;
}

QCoro::Task<bool> DeviceConfigurationCubit::writeImage(std::shared_ptr<ConfigDeserialize> config, QByteArray data,
                                                       DeviceConfigurationState noted,
                                                       UnitOperationGate::Lease lease) {
  // A body local, not the parameter: parameters live as long as the coroutine frame, which
  // outlasts the moment the caller resumes (a caller that resets right after the write
  // must find the gate free).
  const UnitOperationGate::Lease held = std::move(lease);
  QPointer<DeviceConfigurationCubit> self(this);
  bool erased = false;
  std::optional<QString> failure;
  try {
    const auto repo = repository();
    // The segment is erased before each write sequence, including a retried one.
    const ResponseStatus erase = co_await repo->eraseConfiguration(SegmentType::config);
    if (!self) co_return false;
    // A refused erase leaves erased false in the failure state.
    if (refused(erase)) {
      failure = QStringLiteral("Exception: ") + *erase.error;
    } else {
      erased = true;
      // The kEraseSettle pause separates the erase from the first write.
      co_await timing::sleep(kEraseSettle);
      if (!self) co_return false;
      // Example: a refused attempt 1 publishes retry 2 of kMaxWriteAttempts, waits kRetryDelay and
      // writes again; a refusal of attempt kMaxWriteAttempts ends the loop with its error text.
      for (int attempt = 1;; ++attempt) {
        const ResponseStatus status = co_await repo->writeConfiguration(data, SegmentType::config);
        if (!self) co_return false;
        if (!refused(status)) break;
        if (attempt >= kMaxWriteAttempts) {
          failure = QStringLiteral("Exception: ") + *status.error;
          break;
        }
        emitState(DeviceConfigurationWritingRetry{attempt + 1, kMaxWriteAttempts});
        co_await timing::sleep(kRetryDelay);
        if (!self) co_return false;
      }
    }
  } catch (const std::exception& e) {
    // An exception keeps the erased flag as it stood when thrown, true if it came after the erase.
    failure = failureText(e);
  }
  if (!self) co_return false;
  if (failure) {
    // The failed state carries the image, so retryWrite can resend it without encoding again.
    emitState(DeviceConfigurationWriteFailed{std::move(config), *failure, erased, data});
    co_return false;
  }
  DeviceConfigurationState after = DeviceConfigurationInitial{};
  // A write started from a loaded state returns to loaded with the written image; any other start
  // returns to the initial state.
  if (std::holds_alternative<DeviceConfigurationLoaded>(noted)) after = DeviceConfigurationLoaded{data};
  // The lease is still held during the success hold; the gate frees only when this coroutine ends.
  auto ending = showSuccessThen(QStringLiteral("Device configuration has been written!"), std::move(after));
  co_await std::move(ending);
  co_return true;
}

QCoro::Task<bool> DeviceConfigurationCubit::eraseConfiguration() {
  // Refusals of an erase are errors, while those of a write are warnings.
  auto lease = acquireOrRefuse(QStringLiteral("the configuration erase"), NotificationType::error);
  if (!lease) co_return false;
  QPointer<DeviceConfigurationCubit> self(this);
  const DeviceConfigurationState noted = state_;
  emitState(DeviceConfigurationLoading{QStringLiteral("Erasing configuration...")});
  std::optional<QString> failure;
  try {
    const auto repo = repository();
    const ResponseStatus status = co_await repo->eraseConfiguration(SegmentType::config);
    if (refused(status)) failure = QStringLiteral("Exception: ") + *status.error;
  } catch (const std::exception& e) {
    failure = failureText(e);
  }
  // With the cubit gone, the result still reports whether the erase succeeded.
  if (!self) co_return !failure;
  if (failure) {
    emitState(DeviceConfigurationShowNotification{NotificationType::error, *failure});
    co_return false;
  }
  DeviceConfigurationState after = DeviceConfigurationInitial{};
  // Unlike a write, a loaded state comes back as it was, with the data read before the erase.
  if (std::holds_alternative<DeviceConfigurationLoaded>(noted)) after = noted;
  auto ending = showSuccessThen(QStringLiteral("Device configuration has benn erased!"), std::move(after));
  co_await std::move(ending);
  co_return true;
}

QCoro::Task<> DeviceConfigurationCubit::showSuccessThen(QString text, DeviceConfigurationState after) {
  QPointer<DeviceConfigurationCubit> self(this);
  // The success notification stays for kNotificationHold, then after is published if the cubit
  // still exists.
  emitState(DeviceConfigurationShowNotification{NotificationType::success, std::move(text)});
  co_await timing::sleep(kNotificationHold);
  if (self) emitState(std::move(after));
}

QCoro::Task<bool> DeviceConfigurationCubit::resetDevice() {
  QPointer<DeviceConfigurationCubit> self(this);
  // The follow-up of a configuration just read or written finishes first.
  co_await loadedFollowUps_.settled();
  if (!self) co_return false;
  // The lease is taken only after the follow-ups settle, so the wait does not hold the gate.
  auto lease = acquireOrRefuse(QStringLiteral("the restart"), NotificationType::error);
  if (!lease) co_return false;
  std::optional<QString> failure;
  try {
    const auto repo = repository();
    co_await repo->resetDevice();
  } catch (const std::exception& e) {
    failure = failureText(e);
  }
  if (!self) co_return !failure;
  if (failure) {
    emitState(DeviceConfigurationShowNotification{NotificationType::error, *failure});
    co_return false;
  }
  // Initial comes before ResetSuccess, so a second successful restart publishes ResetSuccess again
  // instead of it being dropped as equal.
  emitState(DeviceConfigurationInitial{});
  emitState(DeviceConfigurationResetSuccess{});
  co_return true;
}

QCoro::Task<AdaptationStatus> DeviceConfigurationCubit::startAdaptation(AdaptationType type) {
  // Checked before the lease is taken; a disconnected unit gives invalid with an error
  // notification.
  if (!isConnected()) {
    emitState(DeviceConfigurationShowNotification{NotificationType::error, QStringLiteral("Exception: Device disconnected")});
    co_return AdaptationStatus::invalid;
  }
  auto lease = acquireOrRefuse(QStringLiteral("the adaptation start"), NotificationType::error);
  if (!lease) co_return AdaptationStatus::invalid;
  // Named locals: no temporaries inside a co_await expression.
  std::function<QCoro::Task<AdaptationStatus>(DeviceRepository&)> request = [type](DeviceRepository& repo) {
    return repo.startAdaptation(type);
  };
  // The lease stays held until the request finishes, as it is released only when this coroutine
  // ends.
  auto asking = askAdaptation(std::move(request));
  co_return co_await std::move(asking);
}

QCoro::Task<AdaptationStatus> DeviceConfigurationCubit::getAdaptationStatus() {
  // Status queries take neither a lease nor a connection check.
  std::function<QCoro::Task<AdaptationStatus>(DeviceRepository&)> request = [](DeviceRepository& repo) {
    return repo.adaptationStatus();
  };
  auto asking = askAdaptation(std::move(request));
  co_return co_await std::move(asking);
}

QCoro::Task<AdaptationStatus> DeviceConfigurationCubit::askAdaptation(
    std::function<QCoro::Task<AdaptationStatus>(DeviceRepository&)> request) {
  QPointer<DeviceConfigurationCubit> self(this);
  std::optional<QString> failure;
  AdaptationStatus status = AdaptationStatus::invalid;
  try {
    const auto repo = repository();
    // Any failure, from the lookup or from the request, gives invalid.
    status = co_await request(*repo);
  } catch (const std::exception& e) {
    failure = failureText(e);
  }
  if (failure) {
    // The notification is skipped when the cubit is gone, but invalid is still returned.
    if (self) emitState(DeviceConfigurationShowNotification{NotificationType::error, *failure});
    co_return AdaptationStatus::invalid;
  }
  co_return status;
}

}  // namespace oskro
