/*
 * Keeps the published list of supported serial devices current by polling the port enumerator, and
 * opens, configures and closes the port of the unit chosen by serial number. A single-shot timer
 * drives refreshAndSchedule, which rescans, publishes a SerialDeviceState through emitState and
 * rearms the timer with a backoff until close. The scan and connectById share deviceList_,
 * currentPort_, connectedSerialNumber_ and rememberedSerialNumber_, and a unit lost while
 * connected is remembered and reconnected once it is listed again. Each coroutine keeps a QPointer
 * to the cubit and returns after a co_await if the cubit has been destroyed.
 */
#include "link/discovery/serial_device_cubit.h"

#include <QDebug>
#include <QSet>

#include "core/base/firmware_upload_flag.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "link/serial_device_data_source.h"

namespace oskro {

// Applied to each port connectById opens, before configure_ runs.
const SerialLineSettings SerialDeviceCubit::kConnectSettings{921600, 8, SerialParity::None, 1,
                                                             SerialFlowControl::RtsCts};

namespace {
// The listed ports with the USB product id each reports: a unit that restarts under another
// identity (into its bootloader and back) may come back under the same port name.
QSet<QString> portNames(const SerialDeviceList& devices) {
  QSet<QString> names;
  // The key joins name and product id, e.g. COM3 with product id 5 gives COM3#5, so a change in
  // either one counts as a change of the list.
  for (const auto& d : devices) names.insert(d->portName + QLatin1Char('#') + QString::number(d->productId));
  return names;
}
}  // namespace

SerialDeviceCubit::SerialDeviceCubit(std::shared_ptr<SerialPortEnumerator> enumerator, ConfigurePort configure,
                                     QObject* parent)
    : QObject(parent), enumerator_(std::move(enumerator)), configure_(std::move(configure)) {
  refreshTimer_.setSingleShot(true);
  QObject::connect(&refreshTimer_, &QTimer::timeout, this, [this] { refreshAndSchedule(false); });
  // The first scan runs at once with initial set, so it publishes even an unchanged list and
  // leaves the interval alone.
  refreshAndSchedule(true);
}

SerialDeviceCubit::~SerialDeviceCubit() { close(); }

void SerialDeviceCubit::emitState(SerialDeviceState state) {
  // An equal state emits nothing, so repeated scans of the same list raise no signal.
  if (state == state_) return;
  state_ = std::move(state);
  emit stateChanged(state_);
}

SerialDevicePtr SerialDeviceCubit::listedBySerial(const QString& serial) const {
  for (const auto& d : deviceList_)
    if (d->serialNumber == serial) return d;
  return nullptr;
}

QCoro::Task<> SerialDeviceCubit::refreshAndSchedule(bool initial) {
  QPointer<SerialDeviceCubit> self(this);
  try {
    const bool published = co_await _refreshDevices(initial);
    if (!self) co_return;
    if (!initial)
      refreshIntervalMs_ = published ? kInitialRefreshMs : std::clamp(refreshIntervalMs_ * 2, kMinRefreshMs, kMaxRefreshMs);
  } catch (const std::exception& e) {
    // A failed scan keeps the state and the interval; polling goes on.
    qDebug() << "[SerialDeviceCubit._refreshDevices]" << e.what();
    if (!self) co_return;
  }
  // close sets closed_, so once it has run no new timer is armed, even by a scan that was in
  // flight.
  if (!closed_) _scheduleRefresh();
}

void SerialDeviceCubit::_scheduleRefresh() {
  refreshTimer_.stop();
  timing::start(refreshTimer_, std::chrono::milliseconds(refreshIntervalMs_));
}

QCoro::Task<bool> SerialDeviceCubit::_refreshDevices(bool initial) {
  // During a firmware upload nothing is scanned and the list stays as it is.
  if (isFirmwareUploadRunning()) co_return false;
  SerialDeviceList scanned = supportedDevices(enumerator_->list());
  const bool changed = portNames(scanned) != portNames(deviceList_);
  if (!initial && !changed) co_return false;
  deviceList_ = std::move(scanned);

  // A unit that went and came back between two scans is listed under a new port, or under its
  // old port name with another identity: the open port is the old one, so it counts as lost and
  // is connected again.
  const SerialDevicePtr stillListed = connectedSerialNumber_ ? listedBySerial(*connectedSerialNumber_) : nullptr;
  // The same serial under another port name or product id means the open port belongs to the old
  // listing.
  const bool returnedElsewhere =
      stillListed && currentPort_ &&
      (stillListed->portName != currentPort_->name() || stillListed->productId != currentPort_->usbProductId().value_or(0));
  if (connectedSerialNumber_ && (!stillListed || returnedElsewhere)) {
    rememberedSerialNumber_ = connectedSerialNumber_;
    connectedSerialNumber_.reset();
    _closeCurrentPort();
  }
  if (!connectedSerialNumber_ && rememberedSerialNumber_ && listedBySerial(*rememberedSerialNumber_)) {
    QPointer<SerialDeviceCubit> self(this);
    const QString remembered = *rememberedSerialNumber_;
    co_await connectById(remembered);
    // Cleared whatever connectById returned, so a failed reconnect is not retried at later scans;
    // the false return lets the interval grow.
    if (self) rememberedSerialNumber_.reset();
    co_return false;
  }
  if (deviceList_.empty()) {
    emitState(SerialDeviceEmpty{});
  } else if (connectedSerialNumber_ && listedBySerial(*connectedSerialNumber_)) {
    emitState(SerialDeviceConnected{listedBySerial(*connectedSerialNumber_), deviceList_});
  } else {
    emitState(SerialDeviceDisconnected{deviceList_, nullptr});
  }
  co_return true;
}

QCoro::Task<bool> SerialDeviceCubit::connect(const SerialDevice& device) {
  return connectById(device.serialNumber);
}

QCoro::Task<bool> SerialDeviceCubit::connectById(QString serialNumber) {
  // A second call while one is connecting is refused without any state change.
  if (isConnecting_) co_return false;
  const SerialDevicePtr device = listedBySerial(serialNumber);
  if (!device) {
    emitState(_errorState(QStringLiteral("Selected device not found.")));
    co_return false;
  }
  QPointer<SerialDeviceCubit> self(this);
  isConnecting_ = true;
  emitState(SerialDeviceLoading{});
  // Set before the port opens, so a scan during configure_ treats this unit as connected.
  connectedSerialNumber_ = serialNumber;
  try {
    // A port open under another name is closed first.
    if (currentPort_ && currentPort_->isOpen() && currentPort_->name() != device->portName) _closeCurrentPort();

    std::shared_ptr<SerialPort> port = enumerator_->makePort(device->portName);
    if (!port->openReadWrite()) {
      port->dispose();
      // One retry with a fresh port object after disposing the first.
      port = enumerator_->makePort(device->portName);
      if (!port->openReadWrite()) {
        port->dispose();
        // Nothing is open: the unit must not count as connected at the next scan.
        connectedSerialNumber_.reset();
        emitState(_errorState("Failed to connect " + serialNumber + ", Please try disconnect & connect device"));
        scheduleBackToList();
        isConnecting_ = false;
        co_return false;
      }
    }
    currentPort_ = port;
    port->applySettings(kConnectSettings);
    co_await configure_(port);
    if (!self) co_return false;

    SerialDevicePtr listed = device;
    // The last entry for the port name wins, since a scan during configure_ may have replaced
    // deviceList_.
    for (const auto& d : deviceList_)
      if (d->portName == device->portName) listed = d;
    emitState(SerialDeviceConnected{listed, deviceList_});
    isConnecting_ = false;
    co_return true;
  } catch (const std::exception& e) {
    // Failures thrown from configure_ land here: the port is closed and the error shown, then the
    // list returns after kBackToListDelay.
    if (!self) co_return false;
    connectedSerialNumber_.reset();
    _closeCurrentPort();
    emitState(_errorState("Failed to connect " + serialNumber + ": " + QString::fromUtf8(e.what())));
    scheduleBackToList();
    isConnecting_ = false;
    co_return false;
  }
}

void SerialDeviceCubit::scheduleBackToList() {
  QTimer::singleShot(timing::scaled(kBackToListDelay), this, [this] {
    // The timer uses this as its context, so it cannot fire after destruction; a newer connection
    // attempt or close cancels the switch back to the list.
    if (closed_ || isConnecting_) return;
    emitState(SerialDeviceSuccess{deviceList_});
  });
}

SerialDeviceError SerialDeviceCubit::_errorState(const QString& message) const {
  const bool empty = std::holds_alternative<SerialDeviceEmpty>(state_);
  // An error raised while the state is empty carries an empty list.
  return SerialDeviceError{empty ? SerialDeviceList{} : deviceList_, nullptr, message};
}

void SerialDeviceCubit::_closeCurrentPort() {
  if (currentPort_) {
    bool ownedBySource = false;
    if (locator().isRegistered<SerialDeviceDataSource>()) {
      try {
        // A port that the registered data source holds is neither closed nor disposed here; a
        // failed lookup counts as not held.
        ownedBySource = locator().get<SerialDeviceDataSource>()->port() == currentPort_;
      } catch (const std::exception&) {
      }
    }
    if (!ownedBySource) {
      try {
        if (currentPort_->isOpen()) currentPort_->close();
      } catch (const std::exception&) {
      }
      try {
        currentPort_->dispose();
      } catch (const std::exception&) {
      }
    }
  }
  // Errors from close and dispose are swallowed, and the pointer is dropped in every case.
  currentPort_.reset();
}

QCoro::Task<> SerialDeviceCubit::disconnect(AskToDisconnect ask, QPointer<QObject> view) {
  QPointer<SerialDeviceCubit> self(this);
  SerialDevicePtr noted;
  // Noted before asking, since the state may change while the question is open.
  if (auto* connected = std::get_if<SerialDeviceConnected>(&state_)) noted = connected->device;
  const bool yes = co_await ask();
  if (!self || !yes || !view) co_return;
  connectedSerialNumber_.reset();
  _closeCurrentPort();
  // configure_ receives nullptr after the port is closed, and the disconnected state then names
  // the device noted before asking.
  co_await configure_(nullptr);
  if (!self) co_return;
  emitState(SerialDeviceDisconnected{deviceList_, noted});
}

void SerialDeviceCubit::close() {
  // A second call does nothing; the destructor calls it too.
  if (closed_) return;
  closed_ = true;
  refreshTimer_.stop();
  _closeCurrentPort();
}

}  // namespace oskro
