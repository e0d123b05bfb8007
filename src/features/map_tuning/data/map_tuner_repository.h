#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>

#include "core/base/command_messages.h"
#include "link/device_repository.h"

namespace oskro {

// One cell of a map, in raw integers as the unit holds them. In a write, x and y are the column
// and row index; in a last value, the raw inputs of the unit's last lookup and its raw result.
struct MapValueModel {
  std::int64_t mapId = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t value = 0;
  bool operator==(const MapValueModel&) const = default;
};

enum class MapAxis { horizontal, vertical };

// One breakpoint of an axis: horizontal is the x axis (columns), vertical the y axis (rows).
struct MapHeaderModel {
  std::int64_t mapId = 0;
  std::int64_t position = 0;
  std::int64_t label = 0;
  MapAxis axis = MapAxis::horizontal;
  bool operator==(const MapHeaderModel&) const = default;
};

// The answer to a map request.
struct MapInfoModel {
  std::int64_t mapId = 0;
  bool operator==(const MapInfoModel&) const = default;
};

// Raw access to the maps in the unit's working memory. A refused set is a ResponseStatus with
// its text; link failures (port, time-out, disconnection) are exceptions.
class IMapTunerRepository {
 public:
  virtual ~IMapTunerRepository() = default;
  virtual QCoro::Task<MapInfoModel> getMap(std::int64_t mapId) = 0;
  virtual QCoro::Task<MapValueModel> getMapLastValue(std::int64_t mapId) = 0;
  virtual QCoro::Task<ResponseStatus> setMapValue(MapValueModel cell) = 0;
  virtual QCoro::Task<ResponseStatus> setMapHeader(MapHeaderModel breakpoint) = 0;
};

// The text of a refused cell write (the unit's own wording, kept as users know it).
inline constexpr const char* kSetMapValueFailed = "Error occuried during set map value";

// "mapTunerOk", "mapTunerWrongValue", ...; a number the enumeration lacks gives its digits.
QString mapTunerResultName(int result);

// Answer checks. An answer completes a request when it has the request's case and, for every
// field it echoes, the request's value there: a late answer to an earlier request never
// completes a later one. An answer without echoed fields is taken as it is.
bool answersGetMap(const cmd::Response& answer, std::uint32_t mapId);
bool answersGetLastValue(const cmd::Response& answer, std::uint32_t mapId);
bool answersSetMapValue(const cmd::Response& answer, const cmd::MapTunerSetMapValueReq& request);
bool answersSetMapLabel(const cmd::Response& answer, const cmd::MapTunerSetMapLabelReq& request);

// The maps of the connected unit, through the serial data source registered in the service
// container (looked up at every call).
class MapTunerRepository final : public IMapTunerRepository {
 public:
  QCoro::Task<MapInfoModel> getMap(std::int64_t mapId) override;
  QCoro::Task<MapValueModel> getMapLastValue(std::int64_t mapId) override;
  QCoro::Task<ResponseStatus> setMapValue(MapValueModel cell) override;
  QCoro::Task<ResponseStatus> setMapHeader(MapHeaderModel breakpoint) override;
};

// Registered while no unit is connected: no traffic, every result on a later turn of the event
// loop. A map is its id, a last value is all zeros, every set succeeds.
class MapTunerRepositoryMock final : public IMapTunerRepository {
 public:
  QCoro::Task<MapInfoModel> getMap(std::int64_t mapId) override;
  QCoro::Task<MapValueModel> getMapLastValue(std::int64_t mapId) override;
  QCoro::Task<ResponseStatus> setMapValue(MapValueModel cell) override;
  QCoro::Task<ResponseStatus> setMapHeader(MapHeaderModel breakpoint) override;
};

}  // namespace oskro
