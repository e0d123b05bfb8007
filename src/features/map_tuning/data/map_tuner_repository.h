#pragma once

namespace oskro {

// Live map tuning on the unit.
// The registrations exist for every kind of repository; its operations join with its feature.
class IMapTunerRepository {
 public:
  virtual ~IMapTunerRepository() = default;
};

class MapTunerRepository : public IMapTunerRepository {};
class MapTunerRepositoryMock : public IMapTunerRepository {};

}  // namespace oskro
