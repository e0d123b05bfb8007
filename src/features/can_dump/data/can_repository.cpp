/*
 * Implements the CAN capture repository on the connected unit's data source, and a stand-alone
 * variant that refuses everything. Starts are counted twice: per repository in held_, and per data
 * source in a dynamic property that every repository on that source updates, so several
 * repositories share one capture and only a stop that leaves the shared count at zero sends the
 * stop command. Frames arrive through one connection to the data source's responseReceived, made
 * on the first start and cut on dispose or destruction; onAnswer turns each candump answer into
 * frameReceived. Set-up and send build one command each, await the answer that matches it and map
 * its result code to a ResponseStatus.
 */
#include "features/can_dump/data/can_repository.h"

#include <QCoro/QCoroTimer>
#include <QVariant>
#include <algorithm>
#include <chrono>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "link/serial_device_data_source.h"

namespace oskro {

namespace {

// Starts held on a data source by all its repositories, kept on the data source itself so that
// the count goes with it.
constexpr const char* kHoldsProperty = "oskro.candumpHolds";

// A null data source, or one whose property was never set, reads as zero holds.
int holdsOn(const SerialDeviceDataSource* source) {
  return source ? source->property(kHoldsProperty).toInt() : 0;
}
void addHolds(SerialDeviceDataSource* source, int delta) {
  if (!source) return;
  // Clamped at zero: letting go of more than was counted leaves the count at 0, never negative.
  source->setProperty(kHoldsProperty, std::max(0, holdsOn(source) + delta));
}

// Looked up anew on every call, so the current data source can change between a start and a stop.
std::shared_ptr<SerialDeviceDataSource> currentSource() { return locator().get<SerialDeviceDataSource>(); }

template <typename Result>
ResponseStatus statusOf(Result result) {
  // Result code 0 is success (an empty status); any other code becomes "Fault".
  if (result == Result(0)) return ResponseStatus{};
  return ResponseStatus{QStringLiteral("Fault")};
}

// An answer that echoes a bus must echo the one asked for; one without a bus is taken as is.
template <typename Answer>
bool sameBus(const Answer& answer, int canId) {
  return !answer.has_canid() || answer.canid() == std::uint32_t(canId);
}

}  // namespace

QString CanFrame::toString() const {
  return QStringLiteral("CanFrame(canId: %1, msgId: 0x%2, isExtended: %3, dlc: %4, timestamp: %5, data: %6, isBrs: %7, isFd: %8)")
      .arg(canId)
      .arg(QString::number(msgId, 16).toUpper())
      .arg(isExtended ? "true" : "false")
      .arg(dlc)
      .arg(timestamp, 0, 'f', 6)
      .arg(QString::fromLatin1(data.toByteArray().toHex(' ').toUpper()))
      .arg(isBrs ? "true" : "false")
      .arg(isFd ? "true" : "false");
}

void CanRepository::closeFrames() {
  // Later calls do nothing, so listeners see framesClosed at most once.
  if (framesClosed_) return;
  framesClosed_ = true;
  emit framesClosed();
}

CanFrame canFrameFromAnswer(const cmd::CandumpResp& answer) {
  const std::string& bytes = answer.data();
  // The unit stamps in milliseconds: 1500 becomes 1.5 seconds. dlc is set from the copied data's
  // length, not from a field of the answer.
  return CanFrame::make(int(answer.canid()), answer.msgid(), answer.isextended(), answer.timestamp() / 1000.0,
                        QByteArrayView(bytes.data(), qsizetype(bytes.size())), answer.isbrs(), answer.isfd());
}

// --- on the unit -----------------------------------------------------------------------------

CanRepositoryImpl::~CanRepositoryImpl() {
  // The shared count must lose this repository's starts, or stops from other repositories would
  // keep seeing a hold and never stop the unit.
  QObject::disconnect(answerSubscription_);
  releaseHolds();
}

int CanRepositoryImpl::heldStartsOn(const SerialDeviceDataSource* source) {
  return holdsOn(source);
}

void CanRepositoryImpl::releaseHolds() {
  // Gives back every start still held, on the source they were made on; if that source is gone,
  // the guarded pointer yields null and addHolds does nothing.
  if (held_ <= 0) return;
  addHolds(holdSource_.data(), -held_);
  held_ = 0;
  holdSource_.clear();
}

void CanRepositoryImpl::onAnswer(const cmd::Response& response) {
  // Answers that arrive after dispose are dropped even if one was already queued.
  if (!response.has_candump() || disposed_) return;
  emit frameReceived(canFrameFromAnswer(response.candump()));
}

QCoro::Task<bool> CanRepositoryImpl::startCandump() {
  std::shared_ptr<SerialDeviceDataSource> source = currentSource();
  // Only the first start after construction subscribes; later starts reuse the connection, so each
  // frame is emitted once.
  if (!answerSubscription_ && !disposed_) {
    subscribedSource_ = source.get();
    answerSubscription_ = QObject::connect(source.get(), &SerialDeviceDataSource::responseReceived, this,
                                           &CanRepositoryImpl::onAnswer);
  }
  // Held from the moment it is asked: a stop lets go of it whatever the start's outcome.
  if (holdSource_ != source.get()) releaseHolds();
  // Holds made on an earlier data source were given back to it just above, so all of this
  // repository's holds sit on one source.
  holdSource_ = source.get();
  ++held_;
  addHolds(source.get(), 1);
  cmd::Command command;
  command.set_version(1);
  command.mutable_candumpstart();
  // Any candumpstart answer counts as success.
  co_return co_await currentSource()->request<bool>(
      std::move(command), [](const cmd::Response& r) { return r.has_candumpstart(); },
      [](const cmd::Response&) { return true; });
}

QCoro::Task<bool> CanRepositoryImpl::stopCandump() {
  std::shared_ptr<SerialDeviceDataSource> source = currentSource();
  // Only a stop on the source that holds this repository's starts gives one back; surplus stops,
  // or stops on another source, change no count.
  if (held_ > 0 && holdSource_ == source.get()) {
    --held_;
    addHolds(source.get(), -1);
    if (held_ == 0) holdSource_.clear();
  }
  // Another user still captures on this unit: its capture goes on.
  if (heldStartsOn(source.get()) > 0) co_return true;
  // Reached only when no repository on this source still holds a start.
  cmd::Command command;
  command.mutable_candumpstop();
  co_return co_await source->request<bool>(
      std::move(command), [](const cmd::Response& r) { return r.has_candumpstop(); },
      [](const cmd::Response&) { return true; });
}

QCoro::Task<ResponseStatus> CanRepositoryImpl::setupBaudrate(int canId, int baudrate, bool fdEnable, int fdBaudrate) {
  cmd::Command command;
  auto* request = command.mutable_cansetupbaudrate();
  request->set_canid(std::uint32_t(canId));
  request->set_baudrate(baudrate);
  request->set_fdenable(fdEnable);
  request->set_fdbaudrate(fdBaudrate);
  // The answer must be the baud-rate case and must echo this bus or none, so an answer for another
  // bus does not complete this request.
  co_return co_await currentSource()->request<ResponseStatus>(
      std::move(command),
      [canId](const cmd::Response& r) { return r.has_cansetupbaudrate() && sameBus(r.cansetupbaudrate(), canId); },
      [](const cmd::Response& r) { return statusOf(r.cansetupbaudrate().result()); });
}

QCoro::Task<ResponseStatus> CanRepositoryImpl::setupTermination(int canId, bool enableTermination) {
  cmd::Command command;
  auto* request = command.mutable_cansetuptermination();
  request->set_canid(std::uint32_t(canId));
  request->set_enabletermination(enableTermination);
  co_return co_await currentSource()->request<ResponseStatus>(
      std::move(command),
      [canId](const cmd::Response& r) {
        return r.has_cansetuptermination() && sameBus(r.cansetuptermination(), canId);
      },
      [](const cmd::Response& r) { return statusOf(r.cansetuptermination().result()); });
}

QCoro::Task<ResponseStatus> CanRepositoryImpl::sendMessage(int canId, std::uint32_t msgId, QByteArray data,
                                                           bool isExtended, bool isFd, bool isBrs) {
  cmd::Command command;
  auto* request = command.mutable_cansendmessage();
  request->set_canid(std::uint32_t(canId));
  request->set_msgid(msgId);
  request->set_isextended(isExtended);
  // The payload bytes go into the command as a string, zero bytes included.
  request->set_data(data.toStdString());
  request->set_isfd(isFd);
  request->set_isbrs(isBrs);
  co_return co_await currentSource()->request<ResponseStatus>(
      std::move(command),
      [canId](const cmd::Response& r) { return r.has_cansendmessage() && sameBus(r.cansendmessage(), canId); },
      [](const cmd::Response& r) { return statusOf(r.cansendmessage().result()); });
}

QCoro::Task<> CanRepositoryImpl::dispose() {
  // A second dispose returns at once. Disconnecting first stops frames before the holds are
  // released and the stream is closed.
  if (disposed_) co_return;
  disposed_ = true;
  QObject::disconnect(answerSubscription_);
  answerSubscription_ = {};
  releaseHolds();
  closeFrames();
  co_return;
}

// --- stand-alone -----------------------------------------------------------------------------

CanRepositoryMock::CanRepositoryMock() { closeFrames(); }

QCoro::Task<bool> CanRepositoryMock::startCandump() {
  // Answers on a later turn of the event loop, as a real request would, never synchronously.
  co_await timing::laterTurn();
  co_return false;
}

QCoro::Task<bool> CanRepositoryMock::stopCandump() {
  co_await timing::laterTurn();
  co_return true;
}

QCoro::Task<ResponseStatus> CanRepositoryMock::setupBaudrate(int, int, bool, int) {
  co_await timing::laterTurn();
  co_return ResponseStatus{QStringLiteral("No device")};
}

QCoro::Task<ResponseStatus> CanRepositoryMock::setupTermination(int, bool) {
  co_await timing::laterTurn();
  co_return ResponseStatus{QStringLiteral("No device")};
}

QCoro::Task<ResponseStatus> CanRepositoryMock::sendMessage(int, std::uint32_t, QByteArray, bool, bool, bool) {
  co_await timing::laterTurn();
  co_return ResponseStatus{QStringLiteral("No device")};
}

}  // namespace oskro
