/*
 * Keeps the name of the running operation in one function-local static optional. Acquiring stores
 * the name and returns an active Lease; destroying an active lease empties the slot. A move hands
 * the active flag to the new lease and clears it in the old one, so only one lease frees the gate.
 */
#include "link/unit_operation_gate.h"

#include <utility>

namespace oskro {

namespace {
// Everything runs on the UI thread's event loop, so a plain value is enough.
std::optional<QString>& current() {
  static std::optional<QString> operation;
  return operation;
}
}  // namespace

QString UnitBusyError::textFor(const QString& running) {
  return QStringLiteral("The device is busy: ") + running +
         QStringLiteral(" is still running. Try again when it has finished.");
}

UnitBusyError::UnitBusyError(const QString& running) : std::runtime_error(textFor(running).toStdString()) {}

UnitOperationGate::Lease::Lease(Lease&& other) noexcept : active_(std::exchange(other.active_, false)) {}

UnitOperationGate::Lease::~Lease() {
  if (active_) current().reset();
}

std::optional<UnitOperationGate::Lease> UnitOperationGate::tryAcquire(const QString& operation) {
  if (current()) return std::nullopt;
  current() = operation;
  return Lease(true);
}

UnitOperationGate::Lease UnitOperationGate::acquire(const QString& operation) {
  if (auto lease = tryAcquire(operation)) return std::move(*lease);
  // Reached only when tryAcquire refused, so current() holds the running operation's name.
  throw UnitBusyError(*current());
}

std::optional<QString> UnitOperationGate::running() { return current(); }

}  // namespace oskro
