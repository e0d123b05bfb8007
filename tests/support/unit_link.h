#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "link/serial_device_data_source.h"
#include "support/simulated_port_enumerator.h"

namespace oskro::test {

class SimulatedUnit;

// The simulated unit's port opened the way the link opens a connected unit's, its data source
// listening and registered in the locator, where the repositories under test look it up.
// Leaving the scope unregisters and disposes it.
class UnitLink {
 public:
  explicit UnitLink(SimulatedUnit& unit, const QString& serial = QStringLiteral("ZOZ7"));
  ~UnitLink();
  UnitLink(const UnitLink&) = delete;
  UnitLink& operator=(const UnitLink&) = delete;

  std::shared_ptr<IdentifiedPort> port;
  std::shared_ptr<SerialDeviceDataSource> source;
};

// Standard folders rooted in a temporary folder, with the shipped database built there from the
// repository's schema and seed and installed as the one the application opens. Leaving the scope
// closes the database and puts the folders back.
class ShippedDatabaseRoot {
 public:
  ShippedDatabaseRoot();
  ~ShippedDatabaseRoot();
  ShippedDatabaseRoot(const ShippedDatabaseRoot&) = delete;
  ShippedDatabaseRoot& operator=(const ShippedDatabaseRoot&) = delete;

  bool ok() const { return ok_; }
  QString path() const { return root_.path(); }

 private:
  QTemporaryDir root_;
  bool ok_ = false;
};

}  // namespace oskro::test
