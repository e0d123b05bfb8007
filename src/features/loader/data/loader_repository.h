#pragma once

#include <QCoro/QCoroTask>

namespace oskro {

// The relay between the firmware server and the unit.
// The registrations exist for every kind of repository; its operations join with its feature.
class LoaderRepository {
 public:
  virtual ~LoaderRepository() = default;
  // Releases what the repository holds; acts once.
  virtual QCoro::Task<> dispose() { co_return; }
};

class LoaderRepositoryImpl : public LoaderRepository {};
class LoaderRepositoryMock : public LoaderRepository {};

}  // namespace oskro
