#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <optional>

#include "core/base/command_messages.h"

namespace oskro::firmware_server {
class GetSerialNumberResp;
}

namespace oskro::test {

class FirmwareServerPeer;

// Plays the firmware server on a FirmwareServerPeer: answers the unit's identity with the
// versions, a version request with the agreement, an accepted agreement with an upload request
// of `steps` serialized Commands (SimulatedUnit::firmwareStep; the last carries `installs`), and
// records what the application sent. One fault can be armed; it fires once.
class FirmwareServerScript : public QObject {
  Q_OBJECT

 public:
  enum class Fault {
    none,
    silentVersions, dropVersions,  // on the identity: no answer / connection closed
    silentEula, dropEula,          // on the version request
    silentUpload, dropUpload,      // on the accepted agreement
  };

  explicit FirmwareServerScript(FirmwareServerPeer& peer, QObject* parent = nullptr);

  QStringList versions{QStringLiteral("1.2.3"), QStringLiteral("1.3.0"), QStringLiteral("2.0.0")};
  QString eula = QStringLiteral("<h2>Licence</h2><p>Terms.</p>");
  int steps = 5;
  std::optional<int> announcedCount;  // the upload's stepCount; the number of steps when none
  cmd::FirmwareId installs;           // the version the last step carries
  Fault fault = Fault::none;

  // Sent by the server unasked.
  void sendPacketToUnit(const QByteArray& data);
  void sendReconnect();

  // What the application sent.
  int identities() const { return identities_; }
  const QList<int>& identityModes() const { return modes_; }
  const QStringList& askedVersions() const { return askedVersions_; }
  const QList<bool>& eulaAnswers() const { return eulaAnswers_; }
  const QList<QByteArray>& relayed() const { return relayed_; }
  int reconnectAnswers() const { return reconnectAnswers_; }
  int uploadsSent() const { return uploadsSent_; }

 signals:
  void uploadSent();

 private:
  void onFrame(const QByteArray& payload);
  bool fire(Fault fault);
  void sendUpload();

  FirmwareServerPeer& peer_;
  int identities_ = 0;
  QList<int> modes_;
  QStringList askedVersions_;
  QList<bool> eulaAnswers_;
  QList<QByteArray> relayed_;
  int reconnectAnswers_ = 0;
  int uploadsSent_ = 0;
};

}  // namespace oskro::test
