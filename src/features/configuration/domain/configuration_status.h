#pragma once

#include <QObject>

namespace oskro {

// What the main window needs of the configuration holders: whether a configuration is loaded
// and whether it came from the unit, with a signal for every change. The configuration
// holders implement it; until they are provided nothing counts as loaded.
class ConfigurationStatus : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual bool isReady() const = 0;
  virtual bool isLoadedFromDevice() const = 0;

 signals:
  void changed();
};

}  // namespace oskro
