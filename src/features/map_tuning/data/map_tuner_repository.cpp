/*
 * Sends map tuner commands to the connected unit over the serial data source and turns the answers
 * into models or a ResponseStatus, with a stand-alone variant that answers locally. Each real
 * operation builds a cmd::Command, pairs it with a predicate built from an answers* function,
 * which picks out the answer that belongs to this request, and with a mapper from that answer to
 * the result. runOnUnit opens and configures the port before the request goes out. Set answers
 * carry an optional result, read by resultOf, and a missing result counts as success. The mock
 * skips the link and returns fixed results after yielding to the event loop.
 */
#include "features/map_tuning/data/map_tuner_repository.h"

#include <QCoro/QCoroTimer>
#include <chrono>
#include <google/protobuf/unknown_field_set.h>
#include <memory>
#include <optional>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "link/serial_device_data_source.h"

namespace oskro {

namespace {

// The steps every operation shares: a usable port with its line settings applied, then the
// request. Failures of the request reach the caller unchanged.
template <typename T>
QCoro::Task<T> runOnUnit(cmd::Command command, SerialDeviceDataSource::Predicate accepts,
                         std::function<T(const cmd::Response&)> map) {
  // The source is fetched from the locator on each call, so whatever is registered at call time
  // serves this operation.
  std::shared_ptr<SerialDeviceDataSource> source = locator().get<SerialDeviceDataSource>();
  // A port that cannot be opened ends the task with SerialPortOpenFailed before anything is
  // configured or sent.
  if (!source->ensureOpen()) throw SerialPortOpenFailed();
  // configure runs on every call, even when the port was already open.
  source->configure();
  // Only an answer the predicate accepts reaches map, so a mapper may read its case without
  // checking has_...() first.
  co_return co_await source->request<T>(std::move(command), std::move(accepts), std::move(map));
}

// The result a set answer carries. A number the closed enumeration lacks lands among the
// unknown fields: it is a refusal all the same, never taken for the default "ok".
template <typename Answer>
std::optional<int> resultOf(const Answer& answer) {
  // A result the enumeration knows is returned directly as its integer.
  if (answer.has_result()) return int(answer.result());
  const auto& unknown = answer.GetReflection()->GetUnknownFields(answer);
  // The scan runs from the last unknown field backwards, so when field number 4 appears more than
  // once as a varint, the last one on the wire is taken.
  for (int i = unknown.field_count() - 1; i >= 0; --i) {
    const auto& field = unknown.field(i);
    if (field.number() == 4 && field.type() == google::protobuf::UnknownField::TYPE_VARINT)
      return int(field.varint());
  }
  return std::nullopt;  // no result at all: the unit's default, ok
}

}  // namespace

// The generated validity check decides which path applies; any number outside the enumeration
// falls back to its decimal digits, so a code this build does not know still reaches the user.
QString mapTunerResultName(int result) {
  if (cmd::MapTunerCommandResult_IsValid(result))
    return QString::fromStdString(cmd::MapTunerCommandResult_Name(static_cast<cmd::MapTunerCommandResult>(result)));
  return QString::number(result);
}

// An answer without mapid is accepted for any requested map, while one echoing another id is
// rejected, so a stale answer for map 3 cannot complete a pending get of map 5.
bool answersGetMap(const cmd::Response& answer, std::uint32_t mapId) {
  if (!answer.has_maptunergetmap()) return false;
  const auto& a = answer.maptunergetmap();
  return !a.has_mapid() || a.mapid() == mapId;
}

// Unlike answersGetMap, a missing id is no wildcard here: a request for map 2 rejects an answer
// that has no id.
bool answersGetLastValue(const cmd::Response& answer, std::uint32_t mapId) {
  // The map id is always compared here: an answer without one names map 0.
  return answer.has_maptunergetlastgetvalue() && answer.maptunergetlastgetvalue().mapid() == mapId;
}

// The value itself is not compared, so an echo of map, x and y completes a write of any value to
// that cell.
bool answersSetMapValue(const cmd::Response& answer, const cmd::MapTunerSetMapValueReq& request) {
  if (!answer.has_maptunersetmapvalue()) return false;
  const auto& a = answer.maptunersetmapvalue();
  if (a.has_mapid() && a.mapid() != request.mapid()) return false;
  if (a.has_x() && a.x() != request.x()) return false;
  if (a.has_y() && a.y() != request.y()) return false;
  return true;
}

// Same rule as for cell writes, over map, axis and position; the label value is not compared.
bool answersSetMapLabel(const cmd::Response& answer, const cmd::MapTunerSetMapLabelReq& request) {
  if (!answer.has_maptunersetmaplabel()) return false;
  const auto& a = answer.maptunersetmaplabel();
  if (a.has_mapid() && a.mapid() != request.mapid()) return false;
  if (a.has_axis() && a.axis() != request.axis()) return false;
  if (a.has_position() && a.position() != request.position()) return false;
  return true;
}

// --- on the unit -----------------------------------------------------------------------------

QCoro::Task<MapInfoModel> MapTunerRepository::getMap(std::int64_t mapId) {
  cmd::Command command;
  // The 64-bit id is narrowed to the command's 32 bits, and the predicate captures this same
  // narrowed id, so both sides compare equal values.
  const auto id = static_cast<std::uint32_t>(mapId);
  command.mutable_maptunergetmap()->set_mapid(id);
  // The id comes from the answer, so an answer without mapid, which answersGetMap accepts, yields
  // the field's default rather than the requested id.
  co_return co_await runOnUnit<MapInfoModel>(
      std::move(command), [id](const cmd::Response& r) { return answersGetMap(r, id); },
      [](const cmd::Response& r) { return MapInfoModel{std::int64_t(r.maptunergetmap().mapid())}; });
}

QCoro::Task<MapValueModel> MapTunerRepository::getMapLastValue(std::int64_t mapId) {
  cmd::Command command;
  const auto id = static_cast<std::uint32_t>(mapId);
  command.mutable_maptunergetlastgetvalue()->set_mapid(id);
  co_return co_await runOnUnit<MapValueModel>(
      std::move(command), [id](const cmd::Response& r) { return answersGetLastValue(r, id); },
      [](const cmd::Response& r) {
        const auto& a = r.maptunergetlastgetvalue();
        // The model takes the unit's raw inputs and raw result straight from the answer, widened
        // to 64 bits.
        return MapValueModel{std::int64_t(a.mapid()), a.x(), a.y(), a.value()};
      });
}

QCoro::Task<ResponseStatus> MapTunerRepository::setMapValue(MapValueModel cell) {
  cmd::Command command;
  auto* request = command.mutable_maptunersetmapvalue();
  // The model's 64-bit fields are narrowed to the command's widths: coordinates to unsigned 32
  // bits, the value to signed 32 bits.
  request->set_mapid(static_cast<std::uint32_t>(cell.mapId));
  request->set_x(static_cast<std::uint32_t>(cell.x));
  request->set_y(static_cast<std::uint32_t>(cell.y));
  request->set_value(static_cast<std::int32_t>(cell.value));
  // The request is copied before command is moved into runOnUnit, because the predicate runs later
  // and must compare against the values actually sent.
  const cmd::MapTunerSetMapValueReq sent = *request;
  co_return co_await runOnUnit<ResponseStatus>(
      std::move(command), [sent](const cmd::Response& r) { return answersSetMapValue(r, sent); },
      [](const cmd::Response& r) {
        const std::optional<int> result = resultOf(r.maptunersetmapvalue());
        // Every refusal, known or not, gets the fixed kSetMapValueFailed text, so the unit's code
        // is dropped here, unlike in setMapHeader.
        return !result || *result == cmd::mapTunerOk ? ResponseStatus::success()
                                                     : ResponseStatus::failure(QString::fromUtf8(kSetMapValueFailed));
      });
}

QCoro::Task<ResponseStatus> MapTunerRepository::setMapHeader(MapHeaderModel breakpoint) {
  cmd::Command command;
  auto* request = command.mutable_maptunersetmaplabel();
  request->set_mapid(static_cast<std::uint32_t>(breakpoint.mapId));
  // horizontal maps to xAxis; every other axis maps to yAxis.
  request->set_axis(breakpoint.axis == MapAxis::horizontal ? cmd::xAxis : cmd::yAxis);
  request->set_position(static_cast<std::uint32_t>(breakpoint.position));
  request->set_label(static_cast<std::int32_t>(breakpoint.label));
  // Copied for the same reason as in setMapValue: the predicate needs the sent values after
  // command has been moved.
  const cmd::MapTunerSetMapLabelReq sent = *request;
  co_return co_await runOnUnit<ResponseStatus>(
      std::move(command), [sent](const cmd::Response& r) { return answersSetMapLabel(r, sent); },
      [](const cmd::Response& r) {
        const std::optional<int> result = resultOf(r.maptunersetmaplabel());
        return !result || *result == cmd::mapTunerOk ? ResponseStatus::success()
                                                     : ResponseStatus::failure(mapTunerResultName(*result));
      });
}

// --- stand-alone -----------------------------------------------------------------------------

QCoro::Task<MapInfoModel> MapTunerRepositoryMock::getMap(std::int64_t mapId) {
  // Yielding first means a caller never gets a result before its own co_await has suspended, just
  // as over a real link.
  co_await timing::laterTurn();
  co_return MapInfoModel{mapId};
}

QCoro::Task<MapValueModel> MapTunerRepositoryMock::getMapLastValue(std::int64_t mapId) {
  co_await timing::laterTurn();
  // The last value is always zero in x, y and value, for whatever map was asked.
  co_return MapValueModel{mapId, 0, 0, 0};
}

QCoro::Task<ResponseStatus> MapTunerRepositoryMock::setMapValue(MapValueModel) {
  co_await timing::laterTurn();
  co_return ResponseStatus::success();
}

QCoro::Task<ResponseStatus> MapTunerRepositoryMock::setMapHeader(MapHeaderModel) {
  co_await timing::laterTurn();
  co_return ResponseStatus::success();
}

}  // namespace oskro
