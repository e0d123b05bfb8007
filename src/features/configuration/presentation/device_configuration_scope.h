#pragma once

#include <QWidget>

namespace oskro {

class DeviceConfigurationCubit;

// A view that brings its own configuration transfer holder (new, in its initial state, owned
// by the view): the views inside it use that holder instead of the application-wide one.
class DeviceConfigurationScope : public QWidget {
  Q_OBJECT
 public:
  explicit DeviceConfigurationScope(QWidget* parent = nullptr);
  DeviceConfigurationCubit& cubit() const { return *cubit_; }

 private:
  DeviceConfigurationCubit* cubit_;
};

// The holder of the nearest scope above `view` (the view itself included), or nullptr when
// there is none (the application-wide holder applies).
DeviceConfigurationCubit* nearestDeviceConfigurationCubit(const QWidget* view);

}  // namespace oskro
