/*
 * Holds the data logger's state: live series built from device packets, series loaded from files,
 * plot layout, colour overrides, the channel catalogue and the order of selected channels. Packets
 * are queued and folded into liveSeries_ by a single-shot flush timer, which also trims long
 * series, keeps the calculated channels in step and bumps the live revision. Everything else goes
 * through publish, which emits stateChanged only when the new state differs. After close, publish,
 * appendPacket and flush do nothing. The catalogue maps ids and names both ways, with calculated
 * channels given ids from kFirstCalculatedId.
 */
#include "features/datalogger/domain/data_logger_cubit.h"

#include <algorithm>
#include <limits>

#include "core/base/timing.h"
#include "features/datalogger/domain/calculated_channels.h"

namespace oskro {

namespace {

using Json = nlohmann::ordered_json;

// The largest millisecond value that can be multiplied by 1000 into microseconds without
// overflowing 64 bits.
constexpr qint64 kMaxMs = std::numeric_limits<qint64>::max() / 1000;

qint64 clockMicros() { return timing::now().toMSecsSinceEpoch() * 1000; }

// Same list, or both present with the same length and equal last samples.
bool sameTail(const LogSeries* a, const LogSeries* b) {
  // Two missing series count as the same; one missing and one present do not.
  if (!a || !b) return a == b;
  if (a->sharesStorageWith(*b)) return true;
  if (a->size() != b->size()) return false;
  if (a->isEmpty()) return true;
  return a->last() == b->last();
}

QString jsonText(const Json& value) {
  // Strings come out without JSON quotes; any other value is its JSON text, so 5 becomes "5".
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

}  // namespace

DataLoggerCubit::DataLoggerCubit(QObject* parent) : QObject(parent) {
  flushTimer_.setSingleShot(true);
  connect(&flushTimer_, &QTimer::timeout, this, &DataLoggerCubit::flush);
}

DataLoggerCubit::~DataLoggerCubit() = default;

void DataLoggerCubit::publish(const DataLoggerStateChanges& changes) {
  if (closed_) return;
  DataLoggerState next = state_.copyWith(changes);
  if (next == state_) return;
  state_ = std::move(next);
  emit stateChanged(state_);
}

// The revision is counted even after close, but no signal goes out then.
void DataLoggerCubit::bumpLiveRevision() {
  ++liveRevision_;
  if (!closed_) emit liveRevisionChanged(liveRevision_);
}

// --- live series -----------------------------------------------------------------------------

void DataLoggerCubit::appendPacket(const DataLoggerDataModel& packet) {
  if (closed_) return;
  pendingPackets_.push_back(packet);
  // The timer is only started when idle, so the first packet of a burst sets the deadline and
  // later ones do not push it back.
  if (!flushTimer_.isActive()) timing::start(flushTimer_, timing::Millis(kFlushMs));
}

void DataLoggerCubit::flush() {
  if (pendingPackets_.empty() || closed_) return;
  std::vector<DataLoggerDataModel> packets;
  // Swapping empties the queue first, so packets appended during the loop wait for the next flush.
  packets.swap(pendingPackets_);
  QSet<QString> touched;
  for (const auto& packet : packets) {
    // One time base per session: the unit's clock when its first packet carries one, else the
    // computer's clock for every packet of the session.
    if (timeBase_ == TimeBase::none) timeBase_ = packet.timestamp > 0 ? TimeBase::unit : TimeBase::clock;
    qint64 micros;
    if (timeBase_ == TimeBase::clock) {
      micros = clockMicros();
    } else {
      // lastUnitTimeMs_ keeps the last positive unit stamp; a packet without one reuses it. The
      // clamp keeps the multiplication by 1000 below from overflowing.
      if (packet.timestamp > 0) lastUnitTimeMs_ = std::min(packet.timestamp, kMaxMs);
      micros = lastUnitTimeMs_ * 1000;
    }
    for (const LogValue& value : packet.data) {
      if (!value.id) continue;
      const QString* name = channelNameById_.find(*value.id);
      if (!name || name->isEmpty()) continue;
      LogSeries* samples = liveSeries_.find(*name);
      if (!samples) {
        liveSeries_.insertOrAssign(*name, LogSeries{});
        samples = liveSeries_.find(*name);
      }
      samples->appendInteger(micros, value.value);
      touched.insert(*name);
    }
  }
  for (const auto& name : touched) {
    LogSeries* samples = liveSeries_.find(name);
    // A series longer than kLiveLimit is cut to its last kLiveKeep samples, and the drop is
    // remembered in liveSamplesDropped_.
    if (samples && samples->size() > kLiveLimit) {
      *samples = samples->mid(samples->size() - kLiveKeep);
      liveSamplesDropped_ = true;
    }
  }
  // Calculated channels are only kept up to date while some plot shows one; otherwise they are
  // removed so they cost nothing.
  if (anyPlotSelectsCalculated()) {
    calculated::computeAll(liveSeries_);
  } else {
    liveSeries_.erase(calculated::kSlip);
    liveSeries_.erase(calculated::kShiftTime);
  }
  // While updates are suppressed the series still grow, but no revision is announced; otherwise
  // any selected stamp is cleared.
  if (!liveUpdatesSuppressed_) {
    bumpLiveRevision();
    if (state_.selectedTs) publish({.selectedTs = std::optional<qint64>{}});
  }
}

// Suppressing takes a copy of the live series in frozenSeries_; lifting it announces a new
// revision only if there is something to show.
void DataLoggerCubit::setLiveUpdatesSuppressed(bool suppressed) {
  if (suppressed == liveUpdatesSuppressed_) return;
  liveUpdatesSuppressed_ = suppressed;
  if (suppressed) {
    frozenSeries_ = liveSeries_;
    bumpLiveRevision();
  } else {
    frozenSeries_.reset();
    if (hasLiveSamples()) bumpLiveRevision();
  }
}

bool DataLoggerCubit::hasLiveSamples() const {
  for (const auto& [_, samples] : liveSeries_)
    if (!samples.isEmpty()) return true;
  return false;
}

void DataLoggerCubit::clearData() {
  pendingPackets_.clear();
  flushTimer_.stop();
  liveSeries_.clear();
  liveUpdatesSuppressed_ = false;
  frozenSeries_.reset();
  liveSamplesDropped_ = false;
  timeBase_ = TimeBase::none;
  lastUnitTimeMs_ = 0;
  bumpLiveRevision();
  // Runs before originalSeries_ and the order are reset; after close publish does nothing but the
  // fields below are still reset.
  publish({.series = SeriesMap{}, .fromFile = false, .selectedTs = std::optional<qint64>{}});
  originalSeries_.reset();
  extractDepth_ = 0;
  selectedOrder_.clear();
}

void DataLoggerCubit::setFileInputs(const SeriesMap& inputs) {
  // An empty input changes nothing. Otherwise ids 0, 1, 2 ... follow the input's order and replace
  // the whole catalogue.
  if (inputs.isEmpty()) return;
  QList<LogChannel> channels;
  int id = 0;
  for (const auto& [name, samples] : inputs) channels.append(LogChannel{id++, name, samples});
  setChannelCatalog(channels);
  SeriesMap series = inputs;
  calculated::computeAll(series);
  publish({.series = series, .fromFile = true});
  originalSeries_.reset();
  extractDepth_ = 0;
  selectedOrder_.clear();
  for (const auto& key : series.keys()) selectedOrder_ << key;
}

void DataLoggerCubit::setFromFile() { publish({.fromFile = true}); }

void DataLoggerCubit::setSelectedTimestamp(std::optional<qint64> microseconds) {
  // The outer optional marks the field as changed, so passing none clears the selection instead of
  // leaving it.
  publish({.selectedTs = std::optional<std::optional<qint64>>(microseconds)});
}

void DataLoggerCubit::setFollowLatest(bool follow) { publish({.followLatest = follow}); }

// --- colours ---------------------------------------------------------------------------------

void DataLoggerCubit::setChannelColor(const QString& channel, quint32 argb) {
  ChannelColors colors = state_.channelColorOverrides;
  colors.insertOrAssign(channel, argb);
  publish({.channelColorOverrides = colors});
}

void DataLoggerCubit::clearChannelColor(const QString& channel) {
  if (!state_.channelColorOverrides.contains(channel)) return;
  ChannelColors colors = state_.channelColorOverrides;
  colors.erase(channel);
  publish({.channelColorOverrides = colors});
}

// --- plots -----------------------------------------------------------------------------------

QList<PlotSpec> DataLoggerCubit::equalRatios(QList<PlotSpec> plots) {
  // Example: three plots get 1/3 each; an empty list stays empty.
  const double r = plots.isEmpty() ? 0.0 : 1.0 / static_cast<double>(plots.size());
  for (auto& p : plots) p.ratio = r;
  return plots;
}

// Example: ratios 0.8 and 0.4 become about 0.667 and 0.333; all zero falls back to equal shares.
QList<PlotSpec> DataLoggerCubit::renormalized(QList<PlotSpec> plots) {
  double sum = 0;
  for (const auto& p : plots) sum += p.ratio;
  if (sum == 0) return equalRatios(std::move(plots));
  for (auto& p : plots) p.ratio /= sum;
  return plots;
}

QString DataLoggerCubit::nextPlotNumberText() const {
  // n + 1, or the next number whose id is free (ids must stay unique).
  qint64 number = state_.plots.size() + 1;
  auto taken = [&](qint64 k) {
    const QString id = QStringLiteral("plot-") + QString::number(k);
    return std::any_of(state_.plots.begin(), state_.plots.end(), [&](const PlotSpec& p) { return p.id == id; });
  };
  while (taken(number)) ++number;
  return QString::number(number);
}

QString DataLoggerCubit::addPlot() {
  const QString number = nextPlotNumberText();
  QList<PlotSpec> plots = state_.plots;
  plots.append(PlotSpec{QStringLiteral("plot-") + number, QStringLiteral("Plot ") + number, {}, 0.0, QString()});
  publish({.plots = equalRatios(std::move(plots))});
  return QStringLiteral("plot-") + number;
}

void DataLoggerCubit::removePlot(const QString& plotId) {
  QList<PlotSpec> plots = state_.plots;
  plots.removeIf([&](const PlotSpec& p) { return p.id == plotId; });
  publish({.plots = equalRatios(std::move(plots))});
}

void DataLoggerCubit::removePlots(const QStringList& plotIds) {
  if (plotIds.isEmpty()) return;
  QList<PlotSpec> plots = state_.plots;
  plots.removeIf([&](const PlotSpec& p) { return plotIds.contains(p.id); });
  publish({.plots = equalRatios(std::move(plots))});
  recomputeSelectedOrder();
}

std::optional<QString> DataLoggerCubit::clonePlotBelow(const QString& plotId) {
  QList<PlotSpec> plots = state_.plots;
  const auto it = std::find_if(plots.begin(), plots.end(), [&](const PlotSpec& p) { return p.id == plotId; });
  if (it == plots.end()) return std::nullopt;
  const QString number = nextPlotNumberText();
  PlotSpec copy{QStringLiteral("plot-") + number, QStringLiteral("Plot ") + number, it->selectedChannels, 0.0,
                QString()};
  plots.insert(std::distance(plots.begin(), it) + 1, copy);
  publish({.plots = equalRatios(std::move(plots))});
  return copy.id;
}

void DataLoggerCubit::movePlotToIndex(const QString& plotId, int index) {
  QList<PlotSpec> plots = state_.plots;
  const auto it = std::find_if(plots.begin(), plots.end(), [&](const PlotSpec& p) { return p.id == plotId; });
  if (it == plots.end()) return;
  const PlotSpec moved = *it;
  plots.erase(it);
  // The index is clamped after the plot is removed, so any index past the end moves it last.
  plots.insert(std::clamp<qsizetype>(index, 0, plots.size()), moved);
  publish({.plots = renormalized(std::move(plots))});
}

void DataLoggerCubit::setPlotRatio(const QString& plotId, double ratio) {
  // The clamp applies before renormalising, so the final share can fall outside 0.1 to 0.8: two
  // plots at 0.5 with the first set to 0.9 give 0.8 and 0.5, then about 0.615 and 0.385.
  const double r = std::clamp(ratio, 0.1, 0.8);
  QList<PlotSpec> plots = state_.plots;
  for (auto& p : plots)
    if (p.id == plotId) p.ratio = r;
  publish({.plots = renormalized(std::move(plots))});
}

void DataLoggerCubit::setPlotRatios(const QList<QPair<QString, double>>& ratios) {
  QList<PlotSpec> plots = state_.plots;
  for (const auto& [plotId, ratio] : ratios)
    for (auto& p : plots)
      if (p.id == plotId) p.ratio = std::clamp(ratio, 0.1, 0.8);
  publish({.plots = renormalized(std::move(plots))});
}

void DataLoggerCubit::setChannelsForPlot(const QString& plotId, const QStringList& channels) {
  const QStringList set = PlotSpec::channelSet(channels);
  QList<PlotSpec> plots = state_.plots;
  for (auto& p : plots)
    if (p.id == plotId) p.selectedChannels = set;
  const bool calculatedAsked = std::any_of(set.begin(), set.end(), calculated::isCalculatedChannelName);
  // Live data keeps calculated channels in liveSeries_ and announces them by revision; file data
  // gets a recomputed copy published together with the plots.
  if (!state_.fromFile) {
    if (calculatedAsked) {
      calculated::computeAll(liveSeries_);
      bumpLiveRevision();
    }
    publish({.plots = plots});
  } else {
    SeriesMap series = state_.series;
    if (calculatedAsked) calculated::computeAll(series);
    publish({.plots = plots, .series = series});
  }
  recomputeSelectedOrder();
}

void DataLoggerCubit::setPlotLastFilter(const QString& plotId) {
  // The matching plot's lastFilter is cleared.
  QList<PlotSpec> plots = state_.plots;
  for (auto& p : plots)
    if (p.id == plotId) p.lastFilter = QString();
  publish({.plots = plots});
  recomputeSelectedOrder();
}

bool DataLoggerCubit::anyPlotSelectsCalculated() const {
  for (const auto& p : state_.plots)
    if (p.hasChannel(calculated::kSlip) || p.hasChannel(calculated::kShiftTime)) return true;
  return false;
}

// --- time frames -----------------------------------------------------------------------------

bool DataLoggerCubit::extractTimeFrame(qint64 a, qint64 b) {
  if (state_.series.isEmpty()) return false;
  // The window includes both ends and keeps every channel, even those left empty; nothing changes
  // when no sample falls inside.
  const qint64 start = std::min(a, b), end = std::max(a, b);
  SeriesMap window;
  bool any = false;
  for (const auto& [name, samples] : state_.series) {
    LogSeries kept;
    for (qsizetype i = 0; i < samples.size(); ++i) {
      const qint64 t = samples.timeAt(i);
      if (t >= start && t <= end) kept.append(samples.at(i));
    }
    any = any || !kept.isEmpty();
    window.insertOrAssign(name, std::move(kept));
  }
  if (!any) return false;
  // Only the first extraction saves the full series, so restoring after nested extractions returns
  // to the data as loaded.
  if (!originalSeries_) originalSeries_ = state_.series;
  ++extractDepth_;
  for (const auto& key : window.keys())
    if (calculated::isCalculatedChannelName(key)) {
      calculated::computeAll(window);
      break;
    }
  // The selection moves to the window's start.
  publish({.series = window, .selectedTs = std::optional<qint64>(start)});
  return true;
}

bool DataLoggerCubit::restoreOriginalTimeFrame() {
  if (!originalSeries_ || originalSeries_->isEmpty()) return false;
  SeriesMap restored = *originalSeries_;
  originalSeries_.reset();
  extractDepth_ = 0;
  publish({.series = restored, .selectedTs = std::optional<qint64>{}});
  return true;
}

// --- catalogue -------------------------------------------------------------------------------

int DataLoggerCubit::registerCalculated(const QString& name) {
  int id;
  // A name keeps its id once known; a new one gets kFirstCalculatedId plus its place in
  // virtualChannelNames_, so "Slip%" registered first gets 10000 and "Shifting Time (ms)" 10001.
  if (const int* known = channelIdByName_.find(name)) {
    id = *known;
  } else {
    qsizetype position = virtualChannelNames_.indexOf(name);
    if (position < 0) position = virtualChannelNames_.size();
    id = calculated::kFirstCalculatedId + static_cast<int>(position);
  }
  channelNameById_.insertOrAssign(id, name);
  channelIdByName_.insertOrAssign(name, id);
  if (!virtualChannelNames_.contains(name)) virtualChannelNames_ << name;
  return id;
}

void DataLoggerCubit::setChannelCatalog(const QList<LogChannel>& channels) {
  channelNameById_.clear();
  channelIdByName_.clear();
  for (const auto& c : channels) {
    // Ids outside the int range are skipped. The calculated channels are registered after the real
    // ones, so they are present in every catalogue.
    if (c.channelId < 0 || c.channelId > std::numeric_limits<int>::max()) continue;
    channelNameById_.insertOrAssign(static_cast<int>(c.channelId), c.name);
    channelIdByName_.insertOrAssign(c.name, static_cast<int>(c.channelId));
  }
  registerCalculated(calculated::kSlip);
  registerCalculated(calculated::kShiftTime);
}

QStringList DataLoggerCubit::getChannels() const {
  QStringList names;
  for (const auto& [_, name] : channelNameById_) names << name;
  return names;
}

QList<LogChannel> DataLoggerCubit::getCustomChannels() {
  QList<LogChannel> out;
  for (const QString& name : {calculated::kSlip, calculated::kShiftTime}) {
    const int id = registerCalculated(name);
    // The sample list comes from activeSeries(), or is empty when that map has no such channel.
    const LogSeries* samples = activeSeries().find(name);
    out.append(LogChannel{id, name, samples ? *samples : LogSeries{}});
  }
  return out;
}

bool DataLoggerCubit::ensureCalculatedChannels() {
  auto lists = [](const SeriesMap& m) {
    const LogSeries* s = m.find(calculated::kSlip);
    const LogSeries* t = m.find(calculated::kShiftTime);
    return std::pair{s ? std::optional<LogSeries>(*s) : std::nullopt, t ? std::optional<LogSeries>(*t) : std::nullopt};
  };
  auto changed = [](const std::optional<LogSeries>& before, const LogSeries* after) {
    return !sameTail(before ? &*before : nullptr, after);
  };
  const SeriesMap* result;
  SeriesMap copy;
  if (!state_.fromFile) {
    // The calculated lists are copied before recomputing and compared after by length and last
    // sample; only a change announces a new revision or publishes the series.
    const auto [slipBefore, shiftBefore] = lists(liveSeries_);
    calculated::computeAll(liveSeries_);
    if (changed(slipBefore, liveSeries_.find(calculated::kSlip)) ||
        changed(shiftBefore, liveSeries_.find(calculated::kShiftTime)))
      bumpLiveRevision();
    result = &liveSeries_;
  } else {
    copy = state_.series;
    const auto [slipBefore, shiftBefore] = lists(copy);
    calculated::computeAll(copy);
    if (changed(slipBefore, copy.find(calculated::kSlip)) || changed(shiftBefore, copy.find(calculated::kShiftTime)))
      publish({.series = copy});
    result = &copy;
  }
  const LogSeries* slip = result->find(calculated::kSlip);
  // True when either calculated channel now has samples.
  if (slip && !slip->isEmpty()) return true;
  const LogSeries* shift = result->find(calculated::kShiftTime);
  return shift && !shift->isEmpty();
}

std::optional<QString> DataLoggerCubit::resolveName(const QString& text) const {
  // Exact name first, then the first catalogue name whose normalised form matches.
  if (channelIdByName_.contains(text)) return text;
  const QString n = calculated::normalizeChannelName(text);
  for (const auto& [name, _] : channelIdByName_)
    if (calculated::normalizeChannelName(name) == n) return name;
  return std::nullopt;
}

std::optional<int> DataLoggerCubit::resolveIdFlexible(const QString& text) const {
  const auto name = resolveName(text);
  if (!name) return std::nullopt;
  // The name came from channelIdByName_, so this lookup finds it.
  return *channelIdByName_.find(*name);
}

// Names still selected keep their earlier positions; newly selected names follow in sorted order.
// Old order [C, A] with selection {A, B, C} becomes [C, A, B].
void DataLoggerCubit::recomputeSelectedOrder(const std::optional<QStringList>& unionNames) {
  QStringList u;
  if (unionNames) {
    u = *unionNames;
  } else {
    QSet<QString> seen;
    for (const auto& p : state_.plots)
      for (const auto& c : p.selectedChannels)
        if (!seen.contains(c)) {
          seen.insert(c);
          u << c;
        }
  }
  const QSet<QString> inUnion(u.begin(), u.end());
  QStringList kept;
  QSet<QString> keptSet;
  for (const auto& name : selectedOrder_)
    if (inUnion.contains(name) && !keptSet.contains(name)) {
      kept << name;
      keptSet.insert(name);
    }
  QStringList added;
  for (const auto& name : u)
    if (!keptSet.contains(name)) added << name;
  std::sort(added.begin(), added.end(), [](const QString& a, const QString& b) { return a < b; });
  selectedOrder_ = kept + added;
}

QStringList DataLoggerCubit::selectedChannelNamesUnion() {
  QStringList u;
  QSet<QString> seen;
  for (const auto& p : state_.plots)
    for (const auto& c : p.selectedChannels)
      if (!seen.contains(c)) {
        seen.insert(c);
        u << c;
      }
  recomputeSelectedOrder(u);
  return u;
}

QStringList DataLoggerCubit::selectedChannelNamesOrdered() {
  selectedChannelNamesUnion();
  return selectedOrder_;
}

DeviceLiveDataChannels DataLoggerCubit::selectedChannelIdsUnion() {
  DeviceLiveDataChannels out;
  QSet<int> seen;
  // Only the first accepted name that resolves is considered; it is added if it is a real channel
  // not yet listed, and the search stops either way.
  auto addReal = [&](const QStringList& accepted) {
    for (const auto& candidate : accepted) {
      const auto name = resolveName(candidate);
      if (!name) continue;
      const int id = *channelIdByName_.find(*name);
      if (id < calculated::kFirstCalculatedId && !seen.contains(id)) {
        seen.insert(id);
        out.push_back({id, *name});
      }
      return;
    }
  };
  for (const auto& name : selectedChannelNamesOrdered()) {
    // A calculated channel is replaced by the real channels it is computed from, so the device is
    // asked for its inputs.
    if (name == calculated::kSlip) {
      addReal(calculated::inputShaftNames());
      addReal(calculated::tailshaftNames());
      addReal(calculated::gearRatioNames());
    } else if (name == calculated::kShiftTime) {
      addReal(calculated::targetGearNames());
      addReal(calculated::currentGearNames());
    } else if (const auto id = resolveIdFlexible(name); id && *id < calculated::kFirstCalculatedId && !seen.contains(*id)) {
      seen.insert(*id);
      out.push_back({*id, name});
    }
  }
  return out;
}

// --- perspectives ----------------------------------------------------------------------------

QString DataLoggerCubit::exportPerspective() {
  Json doc = Json::object();
  doc["version"] = 1;
  Json plots = Json::array();
  // Ratios are written renormalised so that they sum to 1.
  for (const auto& p : renormalized(state_.plots)) plots.push_back(p.toJson());
  doc["plots"] = std::move(plots);
  Json order = Json::array();
  for (const auto& o : state_.order) order.push_back(o.toStdString());
  doc["order"] = std::move(order);
  return QString::fromStdString(doc.dump());
}

void DataLoggerCubit::importPerspective(const QString& text) {
  const Json doc = Json::parse(text.toStdString(), nullptr, false);
  // Text that is not a JSON object, or has no "plots" array, leaves the state untouched; elements
  // PlotSpec::fromJson rejects are dropped.
  if (doc.is_discarded() || !doc.is_object()) return;
  const auto plotsIt = doc.find("plots");
  if (plotsIt == doc.end() || !plotsIt->is_array()) return;
  QList<PlotSpec> plots;
  for (const auto& element : *plotsIt)
    if (auto plot = PlotSpec::fromJson(element)) plots.append(*plot);
  QStringList order = state_.order;
  // The current order is kept when the document has no "order" array.
  if (const auto o = doc.find("order"); o != doc.end() && o->is_array()) {
    order.clear();
    for (const auto& e : *o) order << jsonText(e);
  }
  publish({.plots = renormalized(std::move(plots)), .order = order});
  recomputeSelectedOrder();
}

void DataLoggerCubit::close() {
  pendingPackets_.clear();
  // Stopping the timer keeps a pending flush from running, and closed_ then blocks any further
  // packet or state change.
  flushTimer_.stop();
  closed_ = true;
}

}  // namespace oskro
