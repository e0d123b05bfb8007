#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "config.pb.h"

namespace oskro {

class DeviceRepository;

// One estimation of the unit, as the pressure calculator reads it.
struct EstimationsModel {
  int id = 0;
  int size = 0;
  QList<double> thetaValues;
  QList<double> pValues;
  bool initialized = false;
  double yMinSaturation = 0.0;
  double yMaxSaturation = 0.0;
  bool enableSaturation = false;
  bool dynamicSaturation = false;

  // Field by field, the lists element by element; doubles by value, so NaN equals nothing
  // (not even the same shared list).
  bool operator==(const EstimationsModel& o) const;
  QString toString() const;
  nlohmann::ordered_json toJson() const;
};

struct EstimationsPbListMapper {
  static QList<EstimationsModel> toModels(const google::protobuf::RepeatedPtrField<config::Estimations>& list);
};

struct PressureCalculatorInitial {
  bool operator==(const PressureCalculatorInitial&) const = default;
  QString toString() const { return QStringLiteral("PressureCalculatorState.initial()"); }
};
struct PressureCalculatorLoading {
  bool operator==(const PressureCalculatorLoading&) const = default;
  QString toString() const { return QStringLiteral("PressureCalculatorState.loading()"); }
};
struct PressureCalculatorLoaded {
  QList<EstimationsModel> estimations;
  std::optional<double> minTorque;
  std::optional<double> maxTorque;
  bool operator==(const PressureCalculatorLoaded&) const = default;
  QString toString() const;
};
struct PressureCalculatorError {
  QString message;
  bool operator==(const PressureCalculatorError&) const = default;
  QString toString() const { return QStringLiteral("PressureCalculatorState.error(message: ") + message + QLatin1Char(')'); }
};

using PressureCalculatorState =
    std::variant<PressureCalculatorInitial, PressureCalculatorLoading, PressureCalculatorLoaded, PressureCalculatorError>;
QString toString(const PressureCalculatorState& state);

// The handlers maybeWhen may call; each one may be left out.
template <typename R>
struct PressureCalculatorHandlers {
  std::function<R()> loading = {};
  std::function<R(const QList<EstimationsModel>& estimations, std::optional<double> minTorque,
                  std::optional<double> maxTorque)>
      loaded = {};
  std::function<R(const QString& message)> error = {};
};

// Calls the handler given for the state's kind with its fields and gives its result; a kind
// without a handler, and the initial state, go to `orElse`.
template <typename R>
R maybeWhen(const PressureCalculatorState& state, const PressureCalculatorHandlers<R>& handlers,
            const std::function<R()>& orElse) {
  if (std::holds_alternative<PressureCalculatorLoading>(state) && handlers.loading) return handlers.loading();
  if (const auto* l = std::get_if<PressureCalculatorLoaded>(&state); l && handlers.loaded)
    return handlers.loaded(l->estimations, l->minTorque, l->maxTorque);
  if (const auto* e = std::get_if<PressureCalculatorError>(&state); e && handlers.error) return handlers.error(e->message);
  return orElse();
}

// The estimations and torque range one segment decodes to.
struct PressureCalculatorData {
  QList<EstimationsModel> estimations;
  std::optional<double> minTorque;
  std::optional<double> maxTorque;
};

// The pieces of a load, exposed for the tests. Each throws the decoding failure it meets.
struct PressureCalculatorDecoding {
  // A framed segment's message when it has estimations; otherwise the whole bytes as one
  // message (an empty list gives the empty result).
  static PressureCalculatorData deserializeData(const QByteArray& bytes);
  static PressureCalculatorData dataFromConfig(const config::ConfigData& config);
  // Twice the first cells of the second and third rows of the first map with id 5.
  static std::pair<std::optional<double>, std::optional<double>> readTorqueRange(const config::ConfigData& config);
  // The backup's four adaptation-bearing segments in order; none without estimations.
  static std::optional<PressureCalculatorData> loadOfflineData();
};

// The pressure calculator's holder, one per visit of its page: loads the unit's (or the held
// backup's) estimations and torque range when asked. Never loads by itself.
class PressureCalculatorCubit : public QObject {
  Q_OBJECT
 public:
  explicit PressureCalculatorCubit(QObject* parent = nullptr) : QObject(parent) {}

  const PressureCalculatorState& state() const { return state_; }
  // Publishes loading, then loaded or error; never throws.
  QCoro::Task<> load();

 signals:
  void stateChanged(const oskro::PressureCalculatorState& state);

 private:
  void emitState(PressureCalculatorState state);
  PressureCalculatorState state_ = PressureCalculatorInitial{};
};

}  // namespace oskro
