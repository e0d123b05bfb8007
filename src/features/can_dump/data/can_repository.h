#pragma once

#include <QCoro/QCoroTask>

namespace oskro {

// CAN capture and bus set-up on the unit.
// The registrations exist for every kind of repository; its operations join with its feature.
class CanRepository {
 public:
  virtual ~CanRepository() = default;
  // Releases what the repository holds; acts once.
  virtual QCoro::Task<> dispose() { co_return; }
};

class CanRepositoryImpl : public CanRepository {};
class CanRepositoryMock : public CanRepository {};

}  // namespace oskro
