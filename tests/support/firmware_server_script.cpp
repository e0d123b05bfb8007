/*
 * Plays a scripted firmware-server dialogue over FirmwareServerPeer. Each received payload is
 * parsed as a response, recorded by kind and answered with the next request of the sequence
 * identity, versions, agreement, upload. The public fields, set before a step, shape the answers.
 * An armed fault is used up at the step it names: it either sends nothing or closes the client.
 * Unasked packets and reconnect requests can also be sent at any time.
 */
#include "support/firmware_server_script.h"

#include "firmware_server.pb.h"
#include "support/firmware_server_peer.h"
#include "support/simulated_unit.h"

namespace oskro::test {

namespace fs = firmware_server;

FirmwareServerScript::FirmwareServerScript(FirmwareServerPeer& peer, QObject* parent)
    : QObject(parent), peer_(peer), installs(SimulatedUnit::firmwareId(0x0103, 0x0000)) {
  connect(&peer_, &FirmwareServerPeer::frameReceived, this, &FirmwareServerScript::onFrame);
}

// Clears the fault only when it matches, so each fault fires once and later passes through the
// same step run normally.
bool FirmwareServerScript::fire(Fault candidate) {
  if (fault != candidate) return false;
  fault = Fault::none;
  return true;
}

void FirmwareServerScript::onFrame(const QByteArray& payload) {
  fs::SoftwareServerResponse response;
  // A payload that does not parse as a response is ignored and not recorded.
  if (!response.ParseFromArray(payload.constData(), int(payload.size()))) return;
  fs::SoftwareServerRequest request;
  switch (response.response_case()) {
    case fs::SoftwareServerResponse::kGetSerialNumber:
      ++identities_;
      modes_ << int(response.getserialnumber().devicemode());
      // The silent fault leaves the client waiting for a request that never comes; the drop fault
      // closes the connection instead. Both skip the versions.
      if (fire(Fault::silentVersions)) return;
      if (fire(Fault::dropVersions)) return peer_.closeClient();
      for (const QString& v : versions)
        request.mutable_getfirmwareversion()->add_firmwareversions()->set_version(v.toStdString());
      // Selecting the field makes the request carry an empty version list when `versions` is
      // empty, instead of having no request kind at all.
      request.mutable_getfirmwareversion();
      peer_.sendRequest(request);
      return;
    case fs::SoftwareServerResponse::kGetFirmwareVersion:
      askedVersions_ << QString::fromStdString(response.getfirmwareversion().version());
      if (fire(Fault::silentEula)) return;
      if (fire(Fault::dropEula)) return peer_.closeClient();
      request.mutable_showeula()->set_eulacondition(eula.toStdString());
      peer_.sendRequest(request);
      return;
    case fs::SoftwareServerResponse::kShowEula:
      eulaAnswers_ << response.showeula().eulaaccepted();
      // A declined agreement is recorded but gets no answer, and an armed upload fault stays
      // armed.
      if (!response.showeula().eulaaccepted()) return;
      if (fire(Fault::silentUpload)) return;
      if (fire(Fault::dropUpload)) return peer_.closeClient();
      sendUpload();
      return;
    case fs::SoftwareServerResponse::kReceivePacketFromZoz:
      relayed_ << QByteArray::fromStdString(response.receivepacketfromzoz().data());
      return;
    case fs::SoftwareServerResponse::kReconnect:
      ++reconnectAnswers_;
      return;
    default:
      return;
  }
}

void FirmwareServerScript::sendUpload() {
  fs::SoftwareServerRequest request;
  auto* upload = request.mutable_firmwareupload();
  // Steps are numbered from 1, and only the last (i == steps) carries `installs`. With steps 0 no
  // step is sent, and stepcount is 0 unless announcedCount is set.
  for (int i = 1; i <= steps; ++i) {
    auto* step = upload->add_uploadstep();
    step->set_step(i);
    step->set_command(SimulatedUnit::firmwareStep(i, i == steps ? std::optional(installs) : std::nullopt)
                          .SerializeAsString());
    step->set_checksum(std::string(4, '\x5a'));
    // Every tenth step is a checkpoint: with 25 steps, these are steps 10 and 20.
    step->set_checkpoint(i % 10 == 0);
  }
  // With announcedCount set, the announced count can differ from the number of steps actually
  // sent.
  upload->set_stepcount(announcedCount.value_or(steps));
  peer_.sendRequest(request);
  ++uploadsSent_;
  emit uploadSent();
}

void FirmwareServerScript::sendPacketToUnit(const QByteArray& data) {
  fs::SoftwareServerRequest request;
  request.mutable_sendpackettozoz()->set_data(data.toStdString());
  request.mutable_sendpackettozoz()->set_progress(1);
  peer_.sendRequest(request);
}

void FirmwareServerScript::sendReconnect() {
  fs::SoftwareServerRequest request;
  request.mutable_reconnect();
  peer_.sendRequest(request);
}

}  // namespace oskro::test
