/*
 * Talks to the firmware server over one TCP client and relays traffic between it and the unit.
 * startConnection makes or reuses the client: concurrent callers share one connect in flight
 * through connecting_, and generation_ tells a resumed connect that dispose or a newer connect
 * replaced it. Incoming frames go through onFrame, which parses a server request, acts on upload,
 * relay and reconnect requests, then offers it to the waiters that waitFor registered. Each public
 * operation connects, sends one response message and, where an answer is expected, awaits such a
 * waiter through CompleterTimeout. dispose clears waiters, drops the client and bumps the
 * generation; the next operation reconnects.
 */
#include "features/loader/data/loader_repository.h"

#include <QPointer>
#include <stdexcept>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/network/le_tcp_client.h"
#include "core/utils/completer_timeout.h"
#include "core/utils/proto_encoding.h"
#include "features/loader/data/device_loader_repository.h"
#include "features/login/data/installation_settings.h"
#include "firmware_server.pb.h"
#include "link/serial_device_data_source.h"

namespace oskro {

namespace fs = firmware_server;

namespace {

// A function-local static, so the override exists on first use whatever the order of static
// initialisation.
std::optional<LoaderRepositoryImpl::Endpoint>& endpointOverride() {
  static std::optional<LoaderRepositoryImpl::Endpoint> endpoint;
  return endpoint;
}

// The server's connection failure, as the caller sees it.
class ServerConnectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

// The override wins; otherwise the host comes from the saved installation settings, or is empty
// when none are saved, with the client's fixed port.
LoaderRepositoryImpl::Endpoint LoaderRepositoryImpl::installationEndpoint() {
  if (endpointOverride()) return *endpointOverride();
  const auto settings = InstallationSettings::load();
  return {settings ? settings->firmwareServerHost : QString(), LeTcpClient::kPort};
}

// Also reaches repositories already made without an explicit endpoint, because they read
// installationEndpoint for each new client.
void LoaderRepositoryImpl::setEndpointOverride(std::optional<Endpoint> endpoint) {
  endpointOverride() = std::move(endpoint);
}

LoaderRepositoryImpl::LoaderRepositoryImpl() = default;

LoaderRepositoryImpl::LoaderRepositoryImpl(Endpoint endpoint) : endpoint_(std::move(endpoint)) {}

// Cuts every connection from the client to this object, so no frame lambda runs on a destroyed
// repository; the client itself is deleted by its deleter once its last owner lets go.
LoaderRepositoryImpl::~LoaderRepositoryImpl() {
  if (client_) client_->disconnect(this);
}

// Disconnecting first keeps a late frame from the old client out of onFrame once client_ points at
// a new one.
void LoaderRepositoryImpl::forgetClient() {
  if (client_) client_->disconnect(this);
  client_.reset();
}

QCoro::Task<LeTcpClient*> LoaderRepositoryImpl::startConnection() {
  // The next operation after dispose revives the repository: the flag clears and any leftover
  // client is dropped.
  if (disposed_) {
    // Closed by dispose already.
    disposed_ = false;
    forgetClient();
  }
  // Callers arriving during a connect await the same completer, then return whatever client_ holds
  // afterwards.
  if (connecting_) {
    // Another operation is connecting: share its outcome.
    auto pending = *connecting_;
    auto sharing = pending.future();
    co_await std::move(sharing);
    co_return client_.get();
  }
  if (client_ && client_->isConnected()) co_return client_.get();
  if (client_) {
    // Failed or dropped: a client serves one connection, so a new one takes its place.
    auto old = client_;
    forgetClient();
    // The old client is closed in a detached coroutine that holds its own shared_ptr, so the new
    // connect does not wait for the close.
    [](std::shared_ptr<LeTcpClient> c) -> QCoro::Task<> {
      auto closing = c->close();
      co_await std::move(closing);
    }(old);
  }
  // Taken before any await; if dispose or another connect bumps generation_ meanwhile, the checks
  // after the connect see the mismatch.
  const quint64 generation = ++generation_;
  // value_or evaluates installationEndpoint even when endpoint_ is set, so settings are read for
  // every new client and a changed setting applies on the next one.
  const Endpoint endpoint = endpoint_.value_or(installationEndpoint());
  // The deleter uses deleteLater, so the client is destroyed on the event loop rather than inside
  // one of its own signal handlers.
  client_ = std::shared_ptr<LeTcpClient>(new LeTcpClient(endpoint.host, endpoint.port),
                                         [](LeTcpClient* c) { c->deleteLater(); });
  auto client = client_;
  connect(client.get(), &LeTcpClient::frame, this, [this](const QByteArray& payload) {
    if (!disposed_) onFrame(payload);
  });
  Completer<void> connecting;
  // Published before the await so concurrent callers find it.
  connecting_ = connecting;
  QPointer<LoaderRepositoryImpl> self(this);
  auto connectingTask = client->connect();
  const LeTcpConnectResult result = co_await std::move(connectingTask);
  // The repository was destroyed during the connect; nothing of it may be touched.
  if (!self) throw ServerConnectionError("Firmware server connection closed");
  // Only the connect that still owns the newest generation clears connecting_; an older one leaves
  // a newer connect's completer in place.
  if (generation == generation_) connecting_.reset();
  // The sharers receive the same error as this caller.
  if (!result.ok()) {
    connecting.completeError(std::make_exception_ptr(ServerConnectionError(result.error.toStdString())));
    throw ServerConnectionError(result.error.toStdString());
  }
  // Connected, but dispose or a newer connect took over meanwhile: this client is not the one in
  // use, so callers fail rather than send on it.
  if (generation != generation_ || client_ != client) {
    const auto error = std::make_exception_ptr(ServerConnectionError("Firmware server connection closed"));
    connecting.completeError(error);
    std::rethrow_exception(error);
  }
  connecting.complete();
  co_return client.get();
}

// Silent when there is no client, as after dispose.
void LoaderRepositoryImpl::send(const fs::SoftwareServerResponse& response) {
  if (client_) client_->send(proto::serialize(response));
}

void LoaderRepositoryImpl::onFrame(const QByteArray& payload) {
  if (disposed_ || !client_) return;
  fs::SoftwareServerRequest request;
  // An unparseable payload is dropped.
  if (!proto::parse(request, payload)) return;
  try {
    // Upload requests go out through the signal only and never reach the waiters.
    if (request.has_firmwareupload()) {
      std::vector<FirmwareUploadStepModel> steps;
      for (const auto& step : request.firmwareupload().uploadstep()) {
        steps.push_back({step.step(), QByteArray::fromStdString(step.command()), step.checkpoint()});
      }
      // Empty callbacks: the signal's listeners build their own upload from the steps.
      const DeviceFirmwareUpload upload(std::move(steps), request.firmwareupload().stepcount(),
                                        [](const QString&, bool) {});
      emit firmwareReceived(upload);
      return;
    }
    // A packet for the unit is forwarded unchanged to the device repository; a reconnect request
    // gets an empty reconnect answer. Both then still reach the waiters.
    if (request.has_sendpackettozoz()) {
      locator().get<DeviceLoaderRepository>()->sendPackageToDevice(
          QByteArray::fromStdString(request.sendpackettozoz().data()));
    } else if (request.has_reconnect()) {
      fs::SoftwareServerResponse answer;
      answer.mutable_reconnect();
      send(answer);
    }
  } catch (const std::exception&) {
    return;  // dropped without a message
  }
  // Waiters may add or remove waiters while they complete: work on the list as it stands.
  const auto current = waiters_;
  std::vector<quint64> consumed;
  for (const auto& [id, waiter] : current) {
    // A waiter answers true whenever its predicate matches, even if its completer is already done,
    // so one request completes and removes every matching waiter.
    if (waiter(request)) consumed.push_back(id);
  }
  // Removal is by id, not by position, because the list may have changed while the waiters ran.
  std::erase_if(waiters_, [&](const auto& entry) {
    return std::find(consumed.begin(), consumed.end(), entry.first) != consumed.end();
  });
}

// A waiter leaves the list only when a matching request arrives or dispose clears the list.
template <typename T>
Completer<T> LoaderRepositoryImpl::waitFor(std::function<bool(const fs::SoftwareServerRequest&)> predicate,
                                           std::function<T(const fs::SoftwareServerRequest&)> map) {
  Completer<T> completer;
  waiters_.emplace_back(nextWaiter_++, [completer, predicate, map](const fs::SoftwareServerRequest& request) mutable {
    if (!predicate(request)) return false;
    // The isCompleted check keeps a second matching request from completing it twice.
    if (!completer.isCompleted()) completer.complete(map(request));
    return true;
  });
  return completer;
}

// Identifies the unit to the server and waits for the list of versions it offers.
QCoro::Task<QStringList> LoaderRepositoryImpl::fetchServerVersions() {
  auto starting = startConnection();
  co_await std::move(starting);
  fs::SoftwareServerResponse response;
  auto* identity = response.mutable_getserialnumber();
  const auto port = locator().get<SerialDeviceDataSource>()->port();
  const QString serial = port->usbSerialNumber();
  // An empty serial number leaves the field unset.
  if (!serial.isEmpty()) identity->set_serialno(serial.toStdString());
  // Only product id 0xEEEF is reported as bootloader mode here; a missing id is sent as 0 for both
  // the mode test and the product id.
  const int productId = port->usbProductId().value_or(0);
  identity->set_devicemode(productId == 0xEEEF ? fs::GetSerialNumberResp::BootloaderMode
                                               : fs::GetSerialNumberResp::ApplicationMode);
  identity->set_deviceusbvid(static_cast<quint32>(port->usbVendorId().value_or(0)));
  identity->set_deviceusbpid(static_cast<quint32>(productId));
  send(response);
  // Registered right after the send with no await in between, so no frame is handled before the
  // waiter exists.
  auto answer = waitFor<QStringList>(
      [](const fs::SoftwareServerRequest& r) { return r.has_getfirmwareversion(); },
      [](const fs::SoftwareServerRequest& r) {
        QStringList versions;
        for (const auto& v : r.getfirmwareversion().firmwareversions()) versions << QString::fromStdString(v.version());
        return versions;
      });
  auto waiting = CompleterTimeout::withTimeout(answer);
  co_return co_await std::move(waiting);
}

QCoro::Task<QString> LoaderRepositoryImpl::readCurrentFirmwareVersion() {
  auto device = locator().get<DeviceLoaderRepository>();
  // In bootloader mode the unit is not asked and the version is empty.
  if (device->getDeviceMode() == DeviceMode::bootloader) co_return QString();
  auto reading = device->getDeviceFirmware();
  const FirmwareVersionModel version = co_await std::move(reading);
  co_return version.toString();
}

// Sends the chosen version and waits for the agreement text the server shows for it.
QCoro::Task<QString> LoaderRepositoryImpl::uploadFirmwareFromServer(QString version) {
  auto starting = startConnection();
  co_await std::move(starting);
  fs::SoftwareServerResponse response;
  response.mutable_getfirmwareversion()->set_version(version.toStdString());
  send(response);
  auto answer = waitFor<QString>([](const fs::SoftwareServerRequest& r) { return r.has_showeula(); },
                                 [](const fs::SoftwareServerRequest& r) {
                                   return QString::fromStdString(r.showeula().eulacondition());
                                 });
  auto waiting = CompleterTimeout::withTimeout(answer);
  co_return co_await std::move(waiting);
}

// One flag answers both the agreement and the off-road condition; nothing is awaited from the
// server and the returned model is default-built.
QCoro::Task<FirmwareDataModel> LoaderRepositoryImpl::confirmEule(bool accepted) {
  auto starting = startConnection();
  co_await std::move(starting);
  fs::SoftwareServerResponse response;
  response.mutable_showeula()->set_eulaaccepted(accepted);
  response.mutable_showeula()->set_offroadaccepted(accepted);
  send(response);
  co_return FirmwareDataModel{};
}

// A one-way relay of a unit packet; connecting is its only await.
QCoro::Task<> LoaderRepositoryImpl::sendPackageToServer(QByteArray data) {
  auto starting = startConnection();
  co_await std::move(starting);
  fs::SoftwareServerResponse response;
  response.mutable_receivepacketfromzoz()->set_data(data.toStdString());
  send(response);
}

// Acts once until the next operation revives the repository through startConnection.
QCoro::Task<> LoaderRepositoryImpl::dispose() {
  if (disposed_) co_return;
  disposed_ = true;
  waiters_.clear();
  // Dropping connecting_ lets the next startConnection begin a fresh connect instead of joining an
  // abandoned one.
  connecting_.reset();
  auto client = client_;
  forgetClient();
  // Bumping the generation makes a connect still in flight fail its callers.
  ++generation_;
  if (!client) co_return;
  auto closing = client->close();
  co_await std::move(closing);
}

// A fixed list after a short pause.
QCoro::Task<QStringList> LoaderRepositoryMock::fetchServerVersions() {
  auto pause = timing::sleep(std::chrono::milliseconds(300));
  co_await std::move(pause);
  co_return QStringList{QStringLiteral("1.2.3"), QStringLiteral("1.3.0"), QStringLiteral("2.0.0")};
}

QCoro::Task<QString> LoaderRepositoryMock::readCurrentFirmwareVersion() {
  auto pause = timing::sleep(std::chrono::milliseconds(200));
  co_await std::move(pause);
  co_return QStringLiteral("1.2.0");
}

QCoro::Task<QString> LoaderRepositoryMock::uploadFirmwareFromServer(QString) { co_return QString(); }

QCoro::Task<FirmwareDataModel> LoaderRepositoryMock::confirmEule(bool) { co_return FirmwareDataModel{}; }

QCoro::Task<> LoaderRepositoryMock::sendPackageToServer(QByteArray) { co_return; }

}  // namespace oskro
