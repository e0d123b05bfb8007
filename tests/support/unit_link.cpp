/*
 * Sets up and tears down the two fixtures declared in unit_link.h, a link to a simulated unit and
 * a temporary shipped database. Each constructor installs process-wide state (a locator singleton,
 * standard folders, the shipped database path) and its destructor clears that state again, so two
 * live instances of one fixture would overwrite each other's.
 */
#include "support/unit_link.h"

#include <QDir>

#include "core/di/locator.h"
#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "support/reference_db.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"

namespace oskro::test {

UnitLink::UnitLink(SimulatedUnit& unit, const QString& serial) {
  SerialPortInfo info{unit.portName(), "sim", 0x04D8, 0xE4C1, serial, {}, "maker"};
  port = std::make_shared<IdentifiedPort>(unit.makePort(), info);
  // A port that fails to open throws here, before any data source is built or registered.
  if (!port->openReadWrite()) throw std::runtime_error("the simulated unit's port did not open");
  source = std::make_shared<SerialDeviceDataSource>(port, unit.useCobs());
  source->resetConnectionState();
  // runTask runs the event loop until listening has started or its ten-second limit passes, so the
  // source is listening before repositories can look it up.
  runTask(source->startListening());
  locator().registerSingleton<SerialDeviceDataSource>(source);
}

UnitLink::~UnitLink() {
  locator().unregister<SerialDeviceDataSource>();
  runTask(source->dispose());
}

ShippedDatabaseRoot::ShippedDatabaseRoot() {
  // An invalid temporary folder leaves ok_ false and installs nothing, so a test can check ok()
  // and stop early.
  if (!root_.isValid()) return;
  platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root_.path()));
  QDir().mkpath(root_.filePath("shipped"));
  ok_ = buildShippedDatabase(root_.filePath("shipped/data.db"));
  DatabaseHelper::setShippedDatabasePath(root_.filePath("shipped/data.db"));
}

ShippedDatabaseRoot::~ShippedDatabaseRoot() {
  DatabaseHelper::closeDatabase();
  DatabaseHelper::setShippedDatabasePath({});
  platform::setStandardFolders(nullptr);
}

}  // namespace oskro::test
