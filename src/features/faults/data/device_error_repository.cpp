/*
 * Reads, counts and clears the unit's fault list over the serial data source; for the full list it
 * also joins each fault with texts from the local reference database. Each public call first
 * resolves a data source: the fixed one, or else the one registered in the locator at that moment.
 * It opens and configures that source through prepared, then sends one command and waits for the
 * response whose matching field is set. The database lists are folded into hash maps by code, so
 * each fault's texts take one lookup, and a missing code gives no text rather than an error.
 */
#include "features/faults/data/device_error_repository.h"

#include <QHash>

#include "core/di/locator.h"
#include "core/storage/database_helper.h"
#include "link/device_repository.h"
#include "link/serial_device_data_source.h"

namespace oskro {

namespace {

// Builds the code-to-text map used for one lookup per fault; an empty list gives an empty map, so
// every lookup then yields nullopt.
QHash<qint64, QString> merged(const QList<FaultText>& rows) {
  QHash<qint64, QString> texts;
  for (const FaultText& row : rows) texts.insert(row.code, row.text);  // a later row wins
  return texts;
}

std::optional<QString> lookUp(const QHash<qint64, QString>& texts, qint64 id) {
  auto it = texts.constFind(id);
  if (it == texts.cend()) return std::nullopt;
  return *it;
}

// Throws SerialPortOpenFailed when the port cannot be opened, so no command is sent; configure
// runs on every call after a successful open.
SerialDeviceDataSource& prepared(const std::shared_ptr<SerialDeviceDataSource>& source) {
  if (!source->ensureOpen()) throw SerialPortOpenFailed();
  source->configure();
  return *source;
}

}  // namespace

// Copies the proto's enum and id fields as plain ints; the texts arrive already looked up, so this
// needs no database access.
FaultModel FaultModel::fromProto(const cmd::FaultItem& item, std::optional<QString> componentLabel,
                                 std::optional<QString> description) {
  FaultModel model;
  model.type = static_cast<int>(item.type());
  model.mode = static_cast<int>(item.mode());
  model.category = static_cast<int>(item.category());
  model.componentId = static_cast<int>(item.componentid());
  model.faultId = static_cast<int>(item.faultid());
  model.description = std::move(description);
  model.componentLabel = std::move(componentLabel);
  return model;
}

DeviceErrorRepositoryImpl::DeviceErrorRepositoryImpl(std::shared_ptr<SerialDeviceDataSource> device)
    : fixed_(std::move(device)) {}

std::shared_ptr<SerialDeviceDataSource> DeviceErrorRepositoryImpl::device() const {
  // A fixed source wins; otherwise the locator is asked anew on each call, so a source registered
  // later is picked up.
  return fixed_ ? fixed_ : locator().get<SerialDeviceDataSource>();
}

QCoro::Task<QList<FaultModel>> DeviceErrorRepositoryImpl::getFaults() {
  auto source = device();  // kept alive for the whole request
  prepared(source);
  DatabaseHelper database;
  // Both lists are awaited before the command is sent, so a database failure throws before the
  // unit is asked.
  const QHash<qint64, QString> descriptions = merged(co_await database.getErrorList());
  const QHash<qint64, QString> labels = merged(co_await database.getComponentLabels());
  cmd::Command command;
  command.mutable_faultgetfaults();
  // The predicate selects the response carrying the fault list; responses without that field do
  // not satisfy it.
  const cmd::Response answer = co_await source->requestResponse(
      std::move(command), [](const cmd::Response& r) { return r.has_faultgetfaults(); });
  QList<FaultModel> faults;
  for (const cmd::FaultItem& item : answer.faultgetfaults().faults()) {
    // Labels are keyed by component id and descriptions by fault id; both ids are widened to
    // qint64 for the lookup.
    faults << FaultModel::fromProto(item, lookUp(labels, item.componentid()), lookUp(descriptions, item.faultid()));
  }
  co_return faults;
}

QCoro::Task<int> DeviceErrorRepositoryImpl::getFaultsCount() {
  auto source = device();
  prepared(source);
  cmd::Command command;
  command.mutable_faultgetfaultcount();
  const cmd::Response answer = co_await source->requestResponse(
      std::move(command), [](const cmd::Response& r) { return r.has_faultgetfaultcount(); });
  co_return static_cast<int>(answer.faultgetfaultcount().activefaultcount());
}

QCoro::Task<bool> DeviceErrorRepositoryImpl::clearFaults() {
  auto source = device();
  prepared(source);
  cmd::Command command;
  command.mutable_faultcleanfaults();
  // The response body is not inspected; reaching the co_return means the unit answered, and
  // failures surface as exceptions rather than as false.
  co_await source->requestResponse(std::move(command), [](const cmd::Response& r) { return r.has_faultcleanfaults(); });
  co_return true;
}

}  // namespace oskro
