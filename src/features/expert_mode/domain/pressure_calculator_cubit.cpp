/*
 * Holds the pressure calculator's estimation helpers and its load path. load reads the dynamic
 * adaptation segment from a connected unit, or else searches the offline segment cache. The bytes
 * are decoded into estimations and a torque range, then published as loading followed by loaded or
 * error through stateChanged. The decoders parse framed or bare ConfigData, map the protobuf
 * estimations to EstimationsModel and take the torque range from the map with id 5.
 */
#include "features/expert_mode/domain/pressure_calculator_cubit.h"

#include <QPointer>
#include <exception>
#include <stdexcept>

#include "config_maps.pb.h"
#include "core/di/locator.h"
#include "core/utils/number_text.h"
#include "features/expert_mode/domain/offline_segment_cache.h"
#include "features/expert_mode/domain/segment_codecs/segment_deserializer.h"
#include "features/expert_mode/domain/segment_codecs/segment_format_utils.h"
#include "link/device_repository.h"

namespace oskro {

namespace {
QString listText(const QList<double>& values) {
  QStringList parts;
  for (double v : values) parts << doubleText(v);
  // Each value goes through doubleText, joined with ", " inside brackets, for the toString texts.
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}
QString flag(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString optionalText(const std::optional<double>& v) { return v ? doubleText(*v) : QStringLiteral("null"); }

config::ConfigData parseConfig(const char* data, qsizetype size) {
  config::ConfigData config;
  // The size is narrowed to int for protobuf; a failed parse throws with the shared
  // parseFailureText wording.
  if (!config.ParseFromArray(data, static_cast<int>(size))) throw std::runtime_error(parseFailureText("ConfigData").toStdString());
  return config;
}

// The failure text a user sees: "Exception: " before the messages of our own.
class LoadException : public std::runtime_error {
 public:
  // Thrown for the two "nothing to load" cases in load, so their message reaches the error state
  // with this prefix.
  explicit LoadException(const QString& m) : std::runtime_error((QStringLiteral("Exception: ") + m).toStdString()) {}
};
}  // namespace

namespace {
// Sizes are compared first; values use ==, so a NaN at any position makes the lists differ.
bool sameValues(const QList<double>& a, const QList<double>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}
}  // namespace

bool EstimationsModel::operator==(const EstimationsModel& o) const {
  return id == o.id && size == o.size && sameValues(thetaValues, o.thetaValues) && sameValues(pValues, o.pValues) &&
         initialized == o.initialized && yMinSaturation == o.yMinSaturation && yMaxSaturation == o.yMaxSaturation &&
         enableSaturation == o.enableSaturation && dynamicSaturation == o.dynamicSaturation;
}

QString EstimationsModel::toString() const {
  return QStringLiteral("EstimationsModel(id: ") + QString::number(id) + QStringLiteral(", size: ") + QString::number(size) +
         QStringLiteral(", thetaValues: ") + listText(thetaValues) + QStringLiteral(", pValues: ") + listText(pValues) +
         QStringLiteral(", initialized: ") + flag(initialized) + QStringLiteral(", yMinSaturation: ") +
         doubleText(yMinSaturation) + QStringLiteral(", yMaxSaturation: ") + doubleText(yMaxSaturation) +
         QStringLiteral(", enableSaturation: ") + flag(enableSaturation) + QStringLiteral(", dynamicSaturation: ") +
         flag(dynamicSaturation) + QLatin1Char(')');
}

nlohmann::ordered_json EstimationsModel::toJson() const {
  // ordered_json keeps the keys in the order listed; the QLists are copied into std::vector for
  // the json library.
  return nlohmann::ordered_json{{"id", id},
                                {"size", size},
                                {"thetaValues", std::vector<double>(thetaValues.begin(), thetaValues.end())},
                                {"pValues", std::vector<double>(pValues.begin(), pValues.end())},
                                {"initialized", initialized},
                                {"yMinSaturation", yMinSaturation},
                                {"yMaxSaturation", yMaxSaturation},
                                {"enableSaturation", enableSaturation},
                                {"dynamicSaturation", dynamicSaturation}};
}

QList<EstimationsModel> EstimationsPbListMapper::toModels(const google::protobuf::RepeatedPtrField<config::Estimations>& list) {
  QList<EstimationsModel> out;
  out.reserve(list.size());
  for (const auto& e : list)
    out.append({e.id(), e.size(), QList<double>(e.thetavalues().begin(), e.thetavalues().end()),
                QList<double>(e.pvalues().begin(), e.pvalues().end()), e.initialized(), e.yminsaturation(),
                e.ymaxsaturation(), e.enablesaturation(), e.dynamicsaturation()});
  return out;
}

QString PressureCalculatorLoaded::toString() const {
  QStringList items;
  for (const auto& e : estimations) items << e.toString();
  return QStringLiteral("PressureCalculatorState.loaded(estimations: [") + items.join(QStringLiteral(", ")) +
         QStringLiteral("], minTorque: ") + optionalText(minTorque) + QStringLiteral(", maxTorque: ") +
         optionalText(maxTorque) + QLatin1Char(')');
}

QString toString(const PressureCalculatorState& state) {
  // Every alternative of the variant has its own toString, so the visit covers all four states.
  return std::visit([](const auto& s) { return s.toString(); }, state);
}

// Only the first map with id 5 is used: the loop returns as soon as it meets one. An empty pair
// comes back when that map has no config, too few cells, or a minimum above the maximum. Bytes
// that fail to parse as Map3D throw.
std::pair<std::optional<double>, std::optional<double>> PressureCalculatorDecoding::readTorqueRange(
    const config::ConfigData& config) {
  for (const auto& map : config.maps()) {
    if (map.id() != 5) continue;
    if (map.config().empty()) return {};
    config::Map3D grid;
    if (!grid.ParseFromString(map.config())) throw std::runtime_error(parseFailureText("Map3D").toStdString());
    const qint64 n = grid.x_size();
    // Index 2n is read, so more than 2n values are needed. With x_size 4, values[4] = 50 and
    // values[8] = 400 give the range 100 to 800.
    if (n < 1 || grid.y_size() < 3 || grid.values_size() <= 2 * n) return {};
    const double minTorque = 2.0 * grid.values(static_cast<int>(n));
    const double maxTorque = 2.0 * grid.values(static_cast<int>(2 * n));
    if (minTorque > maxTorque) return {};
    return {minTorque, maxTorque};
  }
  return {};
}

PressureCalculatorData PressureCalculatorDecoding::dataFromConfig(const config::ConfigData& config) {
  const auto [minTorque, maxTorque] = readTorqueRange(config);
  return {EstimationsPbListMapper::toModels(config.estimationdata()), minTorque, maxTorque};
}

PressureCalculatorData PressureCalculatorDecoding::deserializeData(const QByteArray& bytes) {
  // An empty segment decodes to no estimations and no range, without parsing.
  if (bytes.isEmpty()) return {};
  if (bytes.size() >= 4) {
    const quint32 size = readLe32(bytes, 0);
    // A frame counts only when its size is neither all ones nor zero and fits after the 4-byte
    // header. Otherwise the whole bytes are parsed as one message.
    if (size != 0xFFFFFFFFu && size != 0 && static_cast<quint64>(size) + 4 <= static_cast<quint64>(bytes.size())) {
      const config::ConfigData framed = parseConfig(bytes.constData() + 4, size);
      // A framed message without estimations is what the segment holds: its own torque range and
      // no estimations. Reading the whole bytes again would take the size header for a field.
      return dataFromConfig(framed);
    }
  }
  return dataFromConfig(parseConfig(bytes.constData(), bytes.size()));
}

// Each of the four types is tried in order, and segments that are missing, empty or fail to decode
// are skipped. The estimations come from the first segment that has any, and the range from the
// first segment that has both ends, so the two may come from different segments.
std::optional<PressureCalculatorData> PressureCalculatorDecoding::loadOfflineData() {
  std::optional<QList<EstimationsModel>> estimations;
  std::optional<std::pair<double, double>> range;
  for (SegmentType type : {SegmentType::dynamicAdaptation, SegmentType::dynamicAdaptationBackup,
                           SegmentType::staticAdaptation, SegmentType::config}) {
    const auto bytes = OfflineSegmentCache::read(type);
    if (!bytes) continue;
    PressureCalculatorData data;
    try {
      data = deserializeData(*bytes);
    } catch (const std::exception&) {
      continue;
    }
    if (!estimations && !data.estimations.isEmpty()) estimations = data.estimations;
    if (!range && data.minTorque && data.maxTorque) range = std::make_pair(*data.minTorque, *data.maxTorque);
  }
  if (!estimations) return std::nullopt;
  PressureCalculatorData out{*estimations, {}, {}};
  if (range) {
    out.minTorque = range->first;
    out.maxTorque = range->second;
  }
  return out;
}

void PressureCalculatorCubit::emitState(PressureCalculatorState state) {
  // State is stored before the signal, so a slot that calls state() sees the new value.
  state_ = std::move(state);
  emit stateChanged(state_);
}

QCoro::Task<> PressureCalculatorCubit::load() {
  // The cubit may be destroyed while the read is awaited; self turns null then, and nothing is
  // emitted after the wait.
  QPointer<PressureCalculatorCubit> self(this);
  emitState(PressureCalculatorLoading{});
  try {
    std::optional<PressureCalculatorData> data;
    auto repo = locator().get<DeviceRepository>();
    if (repo->isConnected()) {
      const QByteArray bytes = co_await repo->readConfiguration(SegmentType::dynamicAdaptation);
      if (!self) co_return;
      data = PressureCalculatorDecoding::deserializeData(bytes);
    } else {
      data = PressureCalculatorDecoding::loadOfflineData();
    }
    if (!data) {
      // Tells a cache that holds adaptation-bearing segments but yielded no estimations apart from
      // one that holds none of them.
      if (OfflineSegmentCache::hasAny())
        throw LoadException(QStringLiteral("Restored backup has adaptation segments, but no estimation data was found."));
      throw LoadException(QStringLiteral("Connect a device or restore a backup with dynamic adaptation."));
    }
    emitState(PressureCalculatorLoaded{data->estimations, data->minTorque, data->maxTorque});
  } catch (const std::exception& e) {
    if (self) emitState(PressureCalculatorError{QString::fromUtf8(e.what())});
  }
}

}  // namespace oskro
