/*
 * Runs the UDS page. start subscribes to both routes, switches the relay on, polls the port list
 * and asks for identification; leave undoes all of it, once. Requests leave through
 * isoTpPacketSend. Follow-ups wait in requestQueue_, and handleUdsMessage applies each decoded
 * answer to view_ before sending the next queued request. Each change to view_ is announced
 * through changed.
 */
#include "features/uds/domain/uds_parameters_state.h"

#include <QPointer>

#include "core/base/timing.h"
#include "features/uds/data/iso_tp_adapter.h"
#include "features/uds/data/uds_repository.h"

namespace oskro {

using namespace uds;

UdsParametersScreenState::UdsParametersScreenState(std::shared_ptr<IsoTpAdapter> adapter,
                                                   std::shared_ptr<UdsRepository> repository, QObject* parent)
    : QObject(parent), adapter_(std::move(adapter)), repository_(std::move(repository)) {
  // The timer is connected once here, and only started and stopped in start and leave.
  connect(&portTimer_, &QTimer::timeout, this, &UdsParametersScreenState::refreshRawPorts);
}

UdsParametersScreenState::~UdsParametersScreenState() { leave(); }

void UdsParametersScreenState::start() {
  // start runs at most once and never after leave; showing the page again needs a new object.
  if (started_ || left_) return;
  started_ = true;
  cableSubscription_ = connect(adapter_.get(), &IsoTpAdapter::isoTpPacketReceived, this,
                               &UdsParametersScreenState::onIsoTpPacketReceived);
  unitSubscription_ = connect(repository_.get(), &UdsRepository::isoTpMessages, this,
                              &UdsParametersScreenState::handleUdsMessage);
  repository_->sendEnable();
  refreshRawPorts();
  timing::start(portTimer_, kPortListPeriod);
  // Identification goes out now. The VIN and immobiliser reads wait in the queue and leave one per
  // answer.
  requestGeneralInfo();
}

void UdsParametersScreenState::leave() {
  if (left_) return;
  left_ = true;
  // Disable is sent only when start sent enable.
  if (started_) repository_->sendDisable();
  disconnect(cableSubscription_);
  disconnect(unitSubscription_);
  portTimer_.stop();
  adapter_->close();
}

void UdsParametersScreenState::isoTpPacketSend(const QByteArray& request) {
  repository_->sendIsoTp(request);
  // The cable copy goes out only while the cable is open, to the target typed in the box; the unit
  // always uses kTargetId.
  if (adapter_->isOpen()) adapter_->writeIsoTpFrame(rawTargetId(), request);
  emit requestSent(request);
}

// Every fixed request text is an even number of hex digits, so the optional always holds bytes
// here.
void UdsParametersScreenState::send(const char* hex) { isoTpPacketSend(*hexStringToBytes(QString::fromLatin1(hex))); }

void UdsParametersScreenState::enqueue(const char* hex) {
  requestQueue_.push_back(*hexStringToBytes(QString::fromLatin1(hex)));
}

void UdsParametersScreenState::requestGeneralInfo() {
  send(kReadIdentification);
  enqueue(kReadVin);
  enqueue(kReadImmobiliser);
}

void UdsParametersScreenState::readDtcs() { send(kReadDtcs); }

void UdsParametersScreenState::clearDtcs() {
  send(kClearDtcs);
  // The re-read leaves after the next answer arrives, whatever that answer is.
  enqueue(kReadDtcs);
}

void UdsParametersScreenState::refreshRatio() { send(kReadRatio); }

void UdsParametersScreenState::clearRatio() { send(kClearRatio); }

bool UdsParametersScreenState::sendManual(const QString& text) {
  const auto bytes = hexStringToBytes(text);
  // An empty request carries no service; the cable's frame could not even hold it.
  if (!bytes || bytes->isEmpty()) return false;
  // Manual requests bypass the queue and go out at once on both routes.
  isoTpPacketSend(*bytes);
  return true;
}

void UdsParametersScreenState::setTargetText(const QString& text) {
  if (view_.targetText == text) return;
  view_.targetText = text;
  emit changed();
}

int UdsParametersScreenState::rawTargetId() const {
  bool ok = false;
  // "1a" gives 0x1A, "118" is masked to 0x18, and "" or "zz" fail to read and fall back to 0x18.
  const uint value = view_.targetText.trimmed().toUInt(&ok, 16);
  return ok ? int(value & 0xFF) : int(UdsRepository::kTargetId);
}

void UdsParametersScreenState::selectRawPort(const std::optional<QString>& port) {
  if (view_.selectedRawPort == port) return;
  view_.selectedRawPort = port;
  emit changed();
}

void UdsParametersScreenState::refreshRawPorts() {
  // The ports are listed before the left_ check; once the page has left, the result is dropped and
  // view_ stays as it was.
  const QStringList ports = adapter_->availablePorts();
  if (left_) return;
  view_.rawPorts = ports;
  // If the chosen port vanishes, the selection is cleared, which also disables Connect.
  if (view_.selectedRawPort && !ports.contains(*view_.selectedRawPort)) view_.selectedRawPort.reset();
  emit changed();
}

void UdsParametersScreenState::toggleRawConnection() {
  if (view_.rawConnected) {
    adapter_->close();
    view_.rawConnected = false;
  } else if (view_.selectedRawPort) {
    view_.rawConnected = adapter_->open(*view_.selectedRawPort);
    if (view_.rawConnected) {
      view_.rawError.reset();
    } else {
      view_.rawError = adapter_->lastError();
    }
  } else {
    // With no connection and no chosen port, nothing changes and no signal is emitted.
    return;
  }
  emit changed();
}

void UdsParametersScreenState::onIsoTpPacketReceived(const ParsedFrame& frame) {
  // Only frames addressed to the tester address count as answers; all others are dropped.
  if (frame.target != isotp::kTesterAddress) return;
  handleUdsMessage(frame.data);
}

void UdsParametersScreenState::apply(const UdsAnswer& answer) {
  if (const auto* vin = std::get_if<VinAnswer>(&answer)) {
    view_.generalInfo[kVin] = vin->vin;
  } else if (const auto* immo = std::get_if<ImmobiliserAnswer>(&answer)) {
    view_.generalInfo[kImmo] = immo->locked ? QStringLiteral("Locked") : QStringLiteral("Unlocked");
  } else if (const auto* ratio = std::get_if<RatioAnswer>(&answer)) {
    view_.diffRatio = {ratio->status, ratio->ratioA, ratio->ratioB};
  } else if (const auto* id = std::get_if<IdentificationAnswer>(&answer)) {
    for (int row = 0; row < kInfoRowCount; ++row)
      if (id->rows[std::size_t(row)]) view_.generalInfo[std::size_t(row)] = *id->rows[std::size_t(row)];
  } else if (const auto* dtcs = std::get_if<DtcAnswer>(&answer)) {
    view_.dtcRows = dtcs->rows;
  } else {
    // OtherAnswer leaves view_ alone and emits nothing.
    return;
  }
  emit changed();
}

void UdsParametersScreenState::handleUdsMessage(const QByteArray& message) {
  // apply may emit changed, whose receivers could delete this object; the QPointer shows that
  // before any member is touched again.
  QPointer<UdsParametersScreenState> self(this);
  apply(decodeUdsAnswer(message));
  // The queue moves on once per answer, even when the answer decodes to OtherAnswer.
  if (!self || left_) return;
  if (requestQueue_.empty()) return;
  const QByteArray next = requestQueue_.front();
  requestQueue_.pop_front();
  isoTpPacketSend(next);
}

}  // namespace oskro
