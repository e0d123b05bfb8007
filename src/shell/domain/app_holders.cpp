/*
 * Builds each application-wide state holder the first time one of its accessors is called and
 * keeps it until this object is destroyed. Every accessor follows the same steps: create the
 * holder, creating first any holder it needs; register a closer that releases it; and, for most
 * holders, emit created. Two holders come from replaceable factories, which tests can swap out.
 * The destructor runs the closers in reverse, so a holder is always released before any holder
 * that was created to be passed into it.
 */
#include "shell/domain/app_holders.h"

#include "features/live_data/domain/file_logging_switch.h"

#include "features/can_dump/domain/candump_bloc.h"
#include "shell/domain/service_registration.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "link/discovery/serial_device_cubit.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/configuration/domain/transmission_config_cubit.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "features/map_tuning/domain/map_tuning_cubit.h"
#include "features/parameter_tree/domain/live_packet_feed.h"

namespace oskro {

AppHolders::Factories AppHolders::defaultFactories() {
  Factories f;
  f.serialDevice = [] {
    return std::make_unique<SerialDeviceCubit>(std::make_shared<LibSerialPortEnumerator>(), &configureSerialPort);
  };
  // The default configuration factory ignores the holders object it is given.
  f.configuration = [](AppHolders&) -> std::unique_ptr<ConfigurationStatus> {
    return std::make_unique<ConfigurationCubit>();
  };
  return f;
}

AppHolders::AppHolders(Factories factories, QObject* parent) : QObject(parent), factories_(std::move(factories)) {}

AppHolders::~AppHolders() {
  // Reverse order means a dependent holder, such as the live-data bloc, is released before the
  // alert holder that existed when it was made. Holders never asked for have no closer and are
  // left to their unique_ptr.
  for (auto it = closers_.rbegin(); it != closers_.rend(); ++it) (*it)();
}

SerialDeviceCubit& AppHolders::serialDeviceCubit() {
  if (!serialDevice_) {
    serialDevice_ = factories_.serialDevice();
    closers_.push_back([this] {
      // The serial device holder is closed explicitly before it is released.
      serialDevice_->close();
      serialDevice_.reset();
    });
    emit created(QStringLiteral("SerialDeviceCubit"));
  }
  return *serialDevice_;
}

ConfigurationStatus* AppHolders::configurationStatus() {
  // The flag makes the factory run at most once. A missing factory, or one that returns null,
  // leaves the status null for the whole lifetime of this object.
  if (!configurationAsked_) {
    configurationAsked_ = true;
    if (factories_.configuration) {
      configuration_ = factories_.configuration(*this);
      closers_.push_back([this] { configuration_.reset(); });
      emit created(QStringLiteral("ConfigurationCubit"));
    }
  }
  return configuration_.get();
}

DeviceConfigurationCubit& AppHolders::deviceConfigurationCubit() {
  if (!deviceConfiguration_) {
    deviceConfiguration_ = std::make_unique<DeviceConfigurationCubit>();
    closers_.push_back([this] { deviceConfiguration_.reset(); });
    emit created(QStringLiteral("DeviceConfigurationCubit"));
  }
  return *deviceConfiguration_;
}

MapTuningCubit& AppHolders::mapTuningCubit() {
  if (!mapTuning_) {
    mapTuning_ = std::make_unique<MapTuningCubit>();
    closers_.push_back([this] { mapTuning_.reset(); });
    emit created(QStringLiteral("MapTuningCubit"));
  }
  return *mapTuning_;
}

LiveDataAlertCubit& AppHolders::liveDataAlertCubit() {
  if (!liveDataAlert_) {
    liveDataAlert_ = std::make_unique<LiveDataAlertCubit>();
    closers_.push_back([this] { liveDataAlert_.reset(); });
    emit created(QStringLiteral("LiveDataAlertCubit"));
  }
  return *liveDataAlert_;
}

CandumpBloc& AppHolders::candumpBloc() {
  if (!candump_) {
    candump_ = std::make_unique<CandumpBloc>();
    emit created(QStringLiteral("CandumpBloc"));
    closers_.push_back([this] { candump_.reset(); });
  }
  return *candump_;
}

DeviceLiveDataBloc& AppHolders::deviceLiveDataBloc() {
  if (!deviceLiveData_) {
    // The alert holder is created first so that its closer runs after the bloc's closer.
    LiveDataAlertCubit& alerts = liveDataAlertCubit();
    deviceLiveData_ = std::make_unique<DeviceLiveDataBloc>(&alerts);
    // The device rows' live value badges read every packet through the feed.
    connect(deviceLiveData_.get(), &DeviceLiveDataBloc::stateChanged, this, [](const DeviceLiveDataState& state) {
      const auto* received = std::get_if<DeviceLiveDataReceived>(&state);
      // Any state other than a received packet clears the shared feed to null. Because this object
      // is the connection's context, the forwarding stops once this object is gone.
      LivePacketFeed::shared().setPacket(received ? received->data : nullptr);
    });
    // The bloc closes its log file when it goes.
    closers_.push_back([this] { deviceLiveData_.reset(); });
    emit created(QStringLiteral("DeviceLiveDataBloc"));
  }
  return *deviceLiveData_;
}

FileLoggingSwitch& AppHolders::fileLoggingSwitch() {
  if (!fileLogging_) {
    fileLogging_ = std::make_unique<FileLoggingSwitch>();
    // The fallback creates the live-data bloc only when the switch calls it, not when the switch
    // is built.
    fileLogging_->setFallbackHolder([this] { return &deviceLiveDataBloc(); });
    closers_.push_back([this] { fileLogging_.reset(); });
  }
  return *fileLogging_;
}

DataLoggerCubit& AppHolders::dataLoggerCubit() {
  if (!dataLogger_) {
    dataLogger_ = std::make_unique<DataLoggerCubit>();
    closers_.push_back([this] {
      dataLogger_->close();
      dataLogger_.reset();
    });
    emit created(QStringLiteral("DataLoggerCubit"));
  }
  return *dataLogger_;
}

TransmissionConfigCubit* AppHolders::transmissionConfigCubit() {
  if (!transmissionConfig_) {
    ConfigurationCubit* configuration = configurationCubit();
    // Nothing is cached on this path. Since the configuration holder is decided only once, every
    // later call returns null too.
    if (!configuration) return nullptr;
    transmissionConfig_ = std::make_unique<TransmissionConfigCubit>(*configuration, DatabaseHelper());
    closers_.push_back([this] {
      transmissionConfig_->close();
      transmissionConfig_.reset();
    });
    emit created(QStringLiteral("TransmissionConfigCubit"));
    // init runs after created is emitted, so anything listening to created sees the holder before
    // it is initialised.
    transmissionConfig_->init();
  }
  return transmissionConfig_.get();
}

// qobject_cast yields null when the status is null or is some other ConfigurationStatus.
ConfigurationCubit* AppHolders::configurationCubit() { return qobject_cast<ConfigurationCubit*>(configurationStatus()); }

}  // namespace oskro
