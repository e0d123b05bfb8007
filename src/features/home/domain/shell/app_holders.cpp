/*
 * Creates the app-wide holders on first access through replaceable factories, and emits created
 * with the holder's name. Each creation also registers a closer, and the destructor runs the
 * closers in reverse, so the holder made last is torn down first.
 */
#include "features/home/domain/shell/app_holders.h"

#include "core/di/service_registration.h"
#include "features/home/domain/serial_device_cubit.h"

namespace oskro {

// Only the serial-device factory is set, so with the default factories configurationStatus()
// returns nullptr.
AppHolders::Factories AppHolders::defaultFactories() {
  Factories f;
  f.serialDevice = [] {
    return std::make_unique<SerialDeviceCubit>(std::make_shared<LibSerialPortEnumerator>(), &configureSerialPort);
  };
  return f;
}

AppHolders::AppHolders(Factories factories, QObject* parent) : QObject(parent), factories_(std::move(factories)) {}

AppHolders::~AppHolders() {
  // Reverse order tears down later holders, which may depend on earlier ones, first.
  for (auto it = closers_.rbegin(); it != closers_.rend(); ++it) (*it)();
}

SerialDeviceCubit& AppHolders::serialDeviceCubit() {
  if (!serialDevice_) {
    serialDevice_ = factories_.serialDevice();
    closers_.push_back([this] {
      serialDevice_->close();
      serialDevice_.reset();
    });
    emit created(QStringLiteral("SerialDeviceCubit"));
  }
  return *serialDevice_;
}

ConfigurationStatus* AppHolders::configurationStatus() {
  // The flag makes the factory run at most once, even when it is empty and the result stays
  // nullptr.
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

}  // namespace oskro
