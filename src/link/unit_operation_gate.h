#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

namespace oskro {

// Raised when an operation that changes the unit is asked for while another one runs.
class UnitBusyError : public std::runtime_error {
 public:
  explicit UnitBusyError(const QString& running);
  static QString textFor(const QString& running);
};

// The one place in the process that lets operations changing the unit's storage or state
// (segment writes and erases, restore, reset, adaptation runs) run one at a time, whichever
// holder starts them. A second operation is refused while one runs; reads are not gated.
class UnitOperationGate {
 public:
  // Held for the length of one operation; leaving its scope frees the gate.
  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    ~Lease();

   private:
    friend class UnitOperationGate;
    explicit Lease(bool active) : active_(active) {}
    bool active_;
  };

  // The lease, or none while another operation runs.
  static std::optional<Lease> tryAcquire(const QString& operation);
  // The lease; raises UnitBusyError while another operation runs.
  static Lease acquire(const QString& operation);
  // What runs now, or none.
  static std::optional<QString> running();
};

}  // namespace oskro
