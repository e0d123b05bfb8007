// The dynamic adaptation segment tools of DeviceConfigurationCubit.

#include <stdexcept>
#include <utility>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "features/configuration/domain/device_configuration_cubit.h"

namespace oskro {

namespace {

// Throws before the locator is consulted when no port is connected, so the segment tools never
// reach the stand-alone repository; the thrown text is the one the user sees.
std::shared_ptr<DeviceRepository> segmentRepository(const DeviceConfigurationCubit& cubit) {
  if (!cubit.isConnected()) throw std::runtime_error("Device disconnected");
  return locator().get<DeviceRepository>();
}

// A status counts as refused only when it carries a non-empty error text; a missing error and an
// empty one both count as success.
bool refused(const ResponseStatus& status) { return status.error.has_value() && !status.error->isEmpty(); }

}  // namespace

// Takes no lease, since it only reads. An empty or erased segment decodes to none and is graded
// notLearnt, while a malformed one raises DynamicAdaptationError to the caller.
QCoro::Task<DynamicAdaptationLearningState> DeviceConfigurationCubit::getDynamicAdaptationLearningState() {
  const auto repo = segmentRepository(*this);
  const QByteArray bytes = co_await repo->readConfiguration(SegmentType::dynamicAdaptation);
  co_return DynamicAdaptationSegment::learningState(DynamicAdaptationSegment::decode(bytes));
}

QCoro::Task<bool> DeviceConfigurationCubit::resetTouchpointAdaptation(std::function<QCoro::Task<bool>()> confirmReseal) {
  const auto repo = segmentRepository(*this);
  bool resealConfirmed = false;
  // The loop runs at most twice: a second pass happens only after the reseal was confirmed, and
  // that pass skips the question.
  for (;;) {
    // The lease stays held from the read through the erase, the write and any restore, and is
    // released when it leaves scope on return or throw.
    std::optional<UnitOperationGate::Lease> lease = UnitOperationGate::acquire(QStringLiteral("the touchpoint adaptation reset"));
    const QByteArray original = co_await repo->readConfiguration(SegmentType::dynamicAdaptation);
    std::optional<DynamicAdaptationSegment> decoded = DynamicAdaptationSegment::decode(original);
    // Only a CRC mismatch asks for confirmation. An absent or matching trailer goes straight on,
    // and a segment that decodes to none reaches withTouchpointReset, which raises that it is
    // empty.
    if (decoded && decoded->checksum == DynamicAdaptationSegment::Checksum::mismatch && !resealConfirmed) {
      // The question waits for the user: nothing of the unit is held meanwhile, and the
      // segment is read again once the answer is yes.
      lease.reset();
      if (!confirmReseal) co_return false;
      auto asking = confirmReseal();
      if (!co_await std::move(asking)) co_return false;
      resealConfirmed = true;
      continue;
    }
    // The new image is built before the erase, so a missing or unreadable touchpoint map raises
    // while the unit's segment is still intact.
    const QByteArray image = DynamicAdaptationSegment::withTouchpointReset(std::move(decoded)).image();

    const ResponseStatus erase = co_await repo->eraseConfiguration(SegmentType::dynamicAdaptation);
    // A refused erase raises before anything is written, so the original segment remains on the
    // unit.
    if (refused(erase)) throw std::runtime_error(erase.error->toStdString());
    co_await timing::sleep(kTouchpointEraseSettle);

    // A refusal and a thrown exception are both collected here, so the restore below runs in
    // either case.
    std::optional<QString> writeFailure;
    try {
      const ResponseStatus written = co_await repo->writeConfiguration(image, SegmentType::dynamicAdaptation);
      if (refused(written)) writeFailure = *written.error;
    } catch (const std::exception& e) {
      writeFailure = QString::fromUtf8(e.what());
    }
    if (!writeFailure) co_return true;

    // The erase went through: without the original image back the whole dynamic adaptation
    // would be lost.
    bool restored = false;
    try {
      // There is a single restore attempt; its result only chooses the suffix, and the first
      // write's error text always leads the message.
      const ResponseStatus back = co_await repo->writeConfiguration(original, SegmentType::dynamicAdaptation);
      restored = !refused(back);
    } catch (const std::exception&) {
      restored = false;
    }
    throw std::runtime_error((*writeFailure + QString::fromLatin1(restored ? kRestoredSuffix : kErasedSuffix)).toStdString());
  }
}

// Holds the lease for the erase; unlike the touchpoint reset, it neither reads, settles nor writes
// anything back.
QCoro::Task<> DeviceConfigurationCubit::factoryResetDynamicAdaptation() {
  const auto repo = segmentRepository(*this);
  const UnitOperationGate::Lease lease = UnitOperationGate::acquire(QStringLiteral("the dynamic adaptation factory reset"));
  const ResponseStatus erase = co_await repo->eraseConfiguration(SegmentType::dynamicAdaptation);
  if (refused(erase)) throw std::runtime_error(erase.error->toStdString());
}

}  // namespace oskro
