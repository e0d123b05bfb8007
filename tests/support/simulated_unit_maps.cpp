// The map tuner of the simulated unit.
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "config.pb.h"
#include "core/base/timing.h"
#include "support/simulated_unit.h"

namespace oskro::test {

namespace {

// The index of the last breakpoint not above the input (0 below the first).
std::size_t breakpointIndex(const std::vector<std::int32_t>& axis, std::int32_t input) {
  // The whole axis is scanned, so the last index whose breakpoint is not above the input wins. For
  // axis {0, 10, 20}: input 15 gives 1, input -5 gives 0, input 25 gives 2.
  std::size_t index = 0;
  for (std::size_t i = 0; i < axis.size(); ++i)
    if (axis[i] <= input) index = i;
  return index;
}

}  // namespace

void SimulatedUnit::reloadTunerMaps() {
  tunerMaps_.clear();
  // Segment 0 holds a 4-byte little-endian length followed by that many bytes of ConfigData. An
  // image that is too short or too small for the declared length leaves no maps at all.
  const QByteArray image = segments_[0];
  if (image.size() < 8) return;
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= std::uint32_t(std::uint8_t(image[i])) << (8 * i);
  // At least 8 bytes must remain past the declared length; a 20-byte image allows lengths up to
  // 12.
  if (qsizetype(length) > image.size() - 8) return;
  config::ConfigData data;
  if (!data.ParseFromArray(image.constData() + 4, int(length))) return;
  for (const auto& map : data.maps()) {
    config::Map3D cells;
    // A map whose config does not parse is skipped. A repeated id overwrites the earlier entry.
    if (!cells.ParseFromString(map.config())) continue;
    TunerMap entry;
    entry.x.assign(cells.x().begin(), cells.x().end());
    entry.y.assign(cells.y().begin(), cells.y().end());
    entry.values.assign(cells.values().begin(), cells.values().end());
    // Values are padded with zeros or cut to x * y, so the row * xsize + col indexing below stays
    // in range.
    entry.values.resize(entry.x.size() * entry.y.size(), 0);
    tunerMaps_[map.id()] = std::move(entry);
  }
}

// Returns true for every map tuner command, even when nothing is sent, so the caller does not
// handle it again elsewhere.
bool SimulatedUnit::handleMapTuner(const cmd::Command& command) {
  switch (command.req_case()) {
    case cmd::Command::kMapTunerGetMap:
    case cmd::Command::kMapTunerGetLastGetValue:
    case cmd::Command::kMapTunerSetMapValue:
    case cmd::Command::kMapTunerSetMapLabel:
      break;
    default:
      return false;
  }
  ++mapTunerRequests_;
  std::optional<cmd::Response> answer = answerMapTuner(command);
  // The request is counted even when the answer is withheld.
  if (!answer || mapSilent_) return true;
  const int copies = mapTwice_ ? 2 : 1;
  if (mapDelay_.count() <= 0) {
    for (int i = 0; i < copies; ++i) sendResponse(*answer);
    return true;
  }
  // The answer is copied into the lambda. Silence is checked again when the delay ends, so going
  // silent meanwhile suppresses the answer.
  QTimer::singleShot(timing::scaled(mapDelay_), this, [this, copies, r = *answer] {
    if (mapSilent_ || silent_) return;
    for (int i = 0; i < copies; ++i) sendResponse(r);
  });
  return true;
}

std::optional<cmd::Response> SimulatedUnit::answerMapTuner(const cmd::Command& command) {
  cmd::Response r;
  switch (command.req_case()) {
    case cmd::Command::kMapTunerGetMap: {
      const auto id = command.maptunergetmap().mapid();
      auto* answer = r.mutable_maptunergetmap();
      // With echo off the map id is left unset.
      if (mapEcho_) answer->set_mapid(id);
      // An unknown map is answered without axes or values.
      if (auto it = tunerMaps_.find(id); it != tunerMaps_.end()) {
        for (auto v : it->second.x) answer->add_x(v);
        for (auto v : it->second.y) answer->add_y(v);
        for (auto v : it->second.values) answer->add_values(v);
      }
      return r;
    }
    case cmd::Command::kMapTunerGetLastGetValue: {
      const auto id = command.maptunergetlastgetvalue().mapid();
      auto* answer = r.mutable_maptunergetlastgetvalue();
      answer->set_mapid(id);
      const auto lookup = lastLookups_.find(id);
      const auto map = tunerMaps_.find(id);
      // Without a recorded lookup for this map, only the id is answered.
      if (lookup == lastLookups_.end()) return r;
      answer->set_x(lookup->second.first);
      answer->set_y(lookup->second.second);
      if (map != tunerMaps_.end() && !map->second.x.empty() && !map->second.y.empty()) {
        const std::size_t col = breakpointIndex(map->second.x, lookup->second.first);
        const std::size_t row = breakpointIndex(map->second.y, lookup->second.second);
        // Values are row-major. With an x axis of size 3, col 2 and row 1 read index 5.
        answer->set_value(map->second.values[row * map->second.x.size() + col]);
      }
      return r;
    }
    case cmd::Command::kMapTunerSetMapValue: {
      const auto& request = command.maptunersetmapvalue();
      auto* answer = r.mutable_maptunersetmapvalue();
      if (mapEcho_) {
        answer->set_mapid(request.mapid());
        answer->set_x(request.x());
        answer->set_y(request.y());
      }
      auto it = tunerMaps_.find(request.mapid());
      // Pending refusals take precedence over every other check and are counted down by both
      // set-value and set-label requests.
      if (mapSetRefusals_ > 0) {
        --mapSetRefusals_;
        answer->set_result(mapSetRefusal_);
      } else if (it == tunerMaps_.end()) {
        answer->set_result(cmd::mapTunerMapNotFound);
      } else if (request.x() >= it->second.x.size() || request.y() >= it->second.y.size()) {
        answer->set_result(cmd::mapTunerValidationError);
      } else {
        it->second.values[request.y() * it->second.x.size() + request.x()] = request.value();
        answer->set_result(cmd::mapTunerOk);
      }
      return r;
    }
    case cmd::Command::kMapTunerSetMapLabel: {
      const auto& request = command.maptunersetmaplabel();
      auto* answer = r.mutable_maptunersetmaplabel();
      if (mapEcho_) {
        answer->set_mapid(request.mapid());
        answer->set_axis(request.axis());
        answer->set_position(request.position());
      }
      auto it = tunerMaps_.find(request.mapid());
      if (mapSetRefusals_ > 0) {
        --mapSetRefusals_;
        answer->set_result(mapSetRefusal_);
      } else if (it == tunerMaps_.end()) {
        answer->set_result(cmd::mapTunerMapNotFound);
      } else {
        // Any axis other than yAxis edits the x labels.
        auto& axis = request.axis() == cmd::yAxis ? it->second.y : it->second.x;
        if (request.position() >= axis.size()) {
          answer->set_result(cmd::mapTunerValidationError);
        } else {
          axis[request.position()] = request.label();
          answer->set_result(cmd::mapTunerOk);
        }
      }
      return r;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace oskro::test
