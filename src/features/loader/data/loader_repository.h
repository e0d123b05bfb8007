#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/completer.h"
#include "features/loader/data/device_firmware_upload.h"
#include "model/firmware_version_model.h"

namespace oskro {

class LeTcpClient;

namespace firmware_server {
class SoftwareServerRequest;
class SoftwareServerResponse;
}  // namespace firmware_server

// The link to the firmware server: the versions it offers, the chosen version's agreement, the
// answer to it, packets relayed from the unit, and the server's upload requests (the signal
// firmwareReceived; it stays connected across a dispose and a restart).
class LoaderRepository : public QObject {
  Q_OBJECT

 public:
  ~LoaderRepository() override = default;

  virtual QCoro::Task<QStringList> fetchServerVersions() = 0;
  virtual QCoro::Task<QString> readCurrentFirmwareVersion() = 0;
  // The agreement text (HTML) for the version.
  virtual QCoro::Task<QString> uploadFirmwareFromServer(QString version) = 0;
  virtual QCoro::Task<FirmwareDataModel> confirmEule(bool accepted) = 0;
  virtual QCoro::Task<> sendPackageToServer(QByteArray data) = 0;
  // Releases what the repository holds; acts once.
  virtual QCoro::Task<> dispose() { co_return; }

 signals:
  // An upload request of the server: the steps and the announced count, with callbacks that do
  // nothing (the holder plays a copy of its own).
  void firmwareReceived(const oskro::DeviceFirmwareUpload& upload);
};

// The firmware server over one TCP client. Each awaited server request is bounded by 10 s; one
// request completes every wait that matches it. A client that is no longer connected is
// replaced by a new connection on the next operation.
class LoaderRepositoryImpl final : public LoaderRepository {
  Q_OBJECT

 public:
  struct Endpoint {
    QString host;
    quint16 port = 0;
  };
  // The installation's firmware server host and port 7214.
  static Endpoint installationEndpoint();
  // Where every repository made from now on connects (tests: a loopback peer); none restores
  // the installation's endpoint.
  static void setEndpointOverride(std::optional<Endpoint> endpoint);

  LoaderRepositoryImpl();
  explicit LoaderRepositoryImpl(Endpoint endpoint);
  ~LoaderRepositoryImpl() override;

  QCoro::Task<QStringList> fetchServerVersions() override;
  QCoro::Task<QString> readCurrentFirmwareVersion() override;
  QCoro::Task<QString> uploadFirmwareFromServer(QString version) override;
  QCoro::Task<FirmwareDataModel> confirmEule(bool accepted) override;
  QCoro::Task<> sendPackageToServer(QByteArray data) override;
  QCoro::Task<> dispose() override;

  // Connects when there is no connected client; the client in use.
  QCoro::Task<LeTcpClient*> startConnection();

  bool isDisposed() const { return disposed_; }
  int waiterCount() const { return static_cast<int>(waiters_.size()); }
  LeTcpClient* client() const { return client_.get(); }

 private:
  using Waiter = std::function<bool(const firmware_server::SoftwareServerRequest&)>;
  void onFrame(const QByteArray& payload);
  void send(const firmware_server::SoftwareServerResponse& response);
  void forgetClient();

  std::optional<Endpoint> endpoint_;  // none: the installation's, read for every new connection
  std::shared_ptr<LeTcpClient> client_;
  bool disposed_ = false;
  quint64 generation_ = 0;  // counts the clients made, so a late connect finds itself replaced
  std::optional<Completer<void>> connecting_;
  std::vector<std::pair<quint64, Waiter>> waiters_;
  quint64 nextWaiter_ = 0;

  template <typename T>
  Completer<T> waitFor(std::function<bool(const firmware_server::SoftwareServerRequest&)> predicate,
                       std::function<T(const firmware_server::SoftwareServerRequest&)> map);
};

// Stands in for the server while no unit is connected.
class LoaderRepositoryMock final : public LoaderRepository {
  Q_OBJECT

 public:
  QCoro::Task<QStringList> fetchServerVersions() override;
  QCoro::Task<QString> readCurrentFirmwareVersion() override;
  QCoro::Task<QString> uploadFirmwareFromServer(QString version) override;
  QCoro::Task<FirmwareDataModel> confirmEule(bool accepted) override;
  QCoro::Task<> sendPackageToServer(QByteArray data) override;
};

}  // namespace oskro
