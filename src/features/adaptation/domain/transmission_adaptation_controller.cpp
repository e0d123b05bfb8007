/*
 * Keeps the gear tiles of a transmission adaptation run in step with two inputs from the unit: the
 * gear it reports as adapting and its overall adaptation status. beginRun resets the tiles and
 * fixes the visiting order. applyLiveGear marks the reported gear running and the previously
 * reported one done, then recomputes progress. applyStatus tracks running and finished and sets
 * messages. The controller only stores a state snapshot and emits changed on each update or api
 * change.
 */
#include "features/adaptation/domain/transmission_adaptation_controller.h"

#include <algorithm>
#include <cmath>

namespace oskro {

QString labelOf(GearAdaptStatus status) {
  switch (status) {
    case GearAdaptStatus::waiting: return QStringLiteral("Waiting");
    case GearAdaptStatus::running: return QStringLiteral("Running");
    case GearAdaptStatus::done: return QStringLiteral("Done");
    case GearAdaptStatus::failed: return QStringLiteral("Failed");
  }
  return {};
}

namespace gear_adaptation {

namespace {
const QString kAdapting = QStringLiteral("Adapting ");
}

std::vector<GearAdaptItem> makeInitialGears(int gearCount) {
  // Reverse comes first, then the forward gears: 6 gives R, 1, 2, 3, 4, 5, 6.
  std::vector<GearAdaptItem> gears{{QStringLiteral("R"), GearAdaptStatus::waiting, std::nullopt}};
  for (int n = 1; n <= gearCount; ++n) gears.push_back({QString::number(n), GearAdaptStatus::waiting, std::nullopt});
  return gears;
}

// Odd forward gears come before even ones. Labels R, 1 to 6 give indices 0, 1, 3, 5, 2, 4, 6.
// Without a leading R, the even positions come first (0, 2, 4), then the odd ones (1, 3, 5).
std::vector<int> buildOddThenEvenOrder(const std::vector<GearAdaptItem>& gears) {
  const int count = static_cast<int>(gears.size());
  std::vector<int> order;
  if (count == 0) return order;
  if (gears.front().label == QLatin1String("R")) {
    order.push_back(0);
    for (int i = 1; i < count; i += 2) order.push_back(i);
    for (int i = 2; i < count; i += 2) order.push_back(i);
  } else {
    for (int i = 0; i < count; i += 2) order.push_back(i);
    for (int i = 1; i < count; i += 2) order.push_back(i);
  }
  return order;
}

std::optional<int> indexForAdaptationGear(const std::vector<GearAdaptItem>& gears, int gear) {
  for (int i = 0; i < static_cast<int>(gears.size()); ++i) {
    const QString& label = gears[std::size_t(i)].label;
    // Gear -1 matches the R tile. Any other gear matches the tile whose label digits form that
    // number, so "3" matches 3, while "R" has no digits and never matches a number.
    if (gear == -1 && label.toUpper() == QLatin1String("R")) return i;
    QString digits;
    for (const QChar c : label)
      if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    bool ok = false;
    const int number = digits.toInt(&ok);
    if (ok && number == gear) return i;
  }
  return std::nullopt;
}

QString gearTitle(const QString& label) {
  // The suffix depends only on 1, 2 and 3: "3" gives "3rd", "11" gives "11th", and "R" or a
  // non-number label is returned unchanged.
  if (label == QLatin1String("R")) return label;
  bool ok = false;
  const int n = label.toInt(&ok);
  if (!ok) return label;
  switch (n) {
    case 1: return label + QStringLiteral("st");
    case 2: return label + QStringLiteral("nd");
    case 3: return label + QStringLiteral("rd");
    default: return label + QStringLiteral("th");
  }
}

QString percentText(double progress) {
  // Progress is rounded to a whole percent: 0.456 gives "46%".
  return QString::number(static_cast<long long>(std::round(progress * 100))) + QLatin1Char('%');
}

void beginRun(GearAdaptationState& state, std::optional<int> liveGear) {
  state.controllerAdaptationSeen = false;
  state.order = buildOddThenEvenOrder(state.gears);
  state.doneCount = 0;
  state.lastLiveGear = liveGear;
  state.running = true;
  state.finished = false;
  state.progress = 0;
  for (auto& gear : state.gears) gear = gear.copyWith(GearAdaptStatus::waiting);
}

void applyLiveGear(GearAdaptationState& state, std::optional<int> gear) {
  if (!state.running || !gear) return;
  const std::optional<int> previous = state.lastLiveGear;
  state.lastLiveGear = gear;
  // If the same gear is reported again while its tile is not yet done, nothing changes. If its
  // tile is already done, all tiles go back to waiting and that gear is marked running again.
  if (previous == gear) {
    const auto tile = indexForAdaptationGear(state.gears, *gear);
    if (!tile || state.gears[std::size_t(*tile)].status != GearAdaptStatus::done) return;
    // The unit adapts a gear it has already done: the run starts over.
    state.progress = 0;
    state.doneCount = 0;
    for (auto& item : state.gears) item = item.copyWith(GearAdaptStatus::waiting);
  }
  // The previous tile is closed only when the gear actually changed. That is why a restart above
  // leaves no tile marked done.
  const std::optional<int> previousTile =
      previous && previous != gear ? indexForAdaptationGear(state.gears, *previous) : std::nullopt;
  const std::optional<int> currentTile = indexForAdaptationGear(state.gears, *gear);
  if (currentTile) {
    auto& item = state.gears[std::size_t(*currentTile)];
    item = item.copyWith(GearAdaptStatus::running, QStringLiteral("Learning..."));
  }
  if (previousTile) {
    auto& item = state.gears[std::size_t(*previousTile)];
    item = item.copyWith(GearAdaptStatus::done, QStringLiteral("OK"));
    // Done tiles are recounted rather than incremented. Progress is done over order size: 3 of 7
    // gives about 0.43, shown as "43%".
    state.doneCount = static_cast<int>(std::count_if(state.gears.begin(), state.gears.end(), [](const GearAdaptItem& g) {
      return g.status == GearAdaptStatus::done;
    }));
    state.progress = state.order.empty()
                         ? 0.0
                         : std::clamp(double(state.doneCount) / double(state.order.size()), 0.0, 1.0);
  }
  if (currentTile) state.message = kAdapting + state.gears[std::size_t(*currentTile)].label + QStringLiteral(" gear...");
}

void applyStatus(GearAdaptationState& state, AdaptationStatus status) {
  // This latch decides completion: a later idle status counts as finished only after
  // controllerAdaptation has been seen in this run.
  if (status == AdaptationStatus::controllerAdaptation) state.controllerAdaptationSeen = true;
  const bool running = status != AdaptationStatus::idle;
  const bool finished = status == AdaptationStatus::idle && state.controllerAdaptationSeen;
  // The order is built on the first non-idle status if beginRun did not build one.
  if (running && state.order.empty()) {
    state.order = buildOddThenEvenOrder(state.gears);
    state.doneCount = 0;
  }
  state.running = running;
  state.finished = finished;
  if (finished) {
    state.message = QStringLiteral("Adaptation completed");
    state.progress = 1;
    state.doneCount = static_cast<int>(state.order.size());
    // On completion, every tile except failed ones becomes done.
    for (auto& item : state.gears)
      if (item.status != GearAdaptStatus::failed) item = item.copyWith(GearAdaptStatus::done, QStringLiteral("OK"));
    return;
  }
  // An "Adapting ... gear..." message set by applyLiveGear is kept through waiting and adaptation
  // statuses; only idle replaces it.
  const bool adapting = state.message.startsWith(kAdapting);
  switch (status) {
    case AdaptationStatus::idle: state.message = QStringLiteral("Starting adaptation..."); break;
    case AdaptationStatus::controllerWaiting:
      if (!adapting) state.message = QStringLiteral("Starting adaptation...");
      break;
    case AdaptationStatus::controllerAdaptation:
      if (!adapting) state.message = QStringLiteral("Started");
      break;
    default: break;
  }
}

}  // namespace gear_adaptation

void TransmissionAdaptationController::attach(TransmissionAdaptationApi* api) {
  api_ = api;
  emit changed();
}

void TransmissionAdaptationController::detach(TransmissionAdaptationApi* api) {
  // A detach from a different api leaves the current one attached, but changed is emitted either
  // way.
  if (api_ == api) api_ = nullptr;
  emit changed();
}

void TransmissionAdaptationController::updateFromState(const GearAdaptationState& state) {
  state_ = state;
  emit changed();
}

}  // namespace oskro
