/*
 * Turns a chart's series into compact buffers of millisecond offsets from a shared anchor plus
 * float values, builds a time line of stamps that are distinct per millisecond, and answers
 * crosshair and legend queries against them. rebuildBuffersAndTimeline is the entry point: it
 * collects and sorts stamps, takes the anchor from the viewport when it has one, thins each series
 * to at most kMaxBufferedPoints, and queues follow-up steps through afterFrame. Those steps report
 * the data range, pick the last stamp for file data and reset the view after a large anchor jump.
 * Every stamp/offset conversion depends on the viewport's anchor.
 */
#include "features/datalogger/domain/chart_series_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/domain/shared_viewport.h"

namespace oskro {

namespace {

// Rounds toward negative infinity: floorDiv(-1500, 1000) is -2, where plain division gives -1, so
// a stamp before zero maps to the millisecond that contains it.
qint64 floorDiv(qint64 a, qint64 b) {
  qint64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

qint64 msOf(qint64 micros) { return floorDiv(micros, 1000); }

// Relative milliseconds in 64 bits, clamped to what a 32-bit buffer holds (0 .. 2^30).
std::int32_t relativeMs(qint64 micros, qint64 anchorMs) {
  // Example: 5,250,900 microseconds with anchor 5000 ms gives 5250 - 5000 = 250. If the
  // subtraction overflows, the result is pinned to 0 or kMaxMs according to which side was larger.
  const qint64 ms = msOf(micros);
  qint64 rel;
  if (__builtin_sub_overflow(ms, anchorMs, &rel)) rel = ms < anchorMs ? 0 : SharedChartViewport::kMaxMs;
  return static_cast<std::int32_t>(std::clamp<qint64>(rel, 0, SharedChartViewport::kMaxMs));
}

}  // namespace

// --- SeriesBuffer ----------------------------------------------------------------------------

SeriesBuffer::SeriesBuffer(qsizetype capacity)
    : relMs_(static_cast<std::size_t>(std::max<qsizetype>(capacity, 0))),
      values_(static_cast<std::size_t>(std::max<qsizetype>(capacity, 0))) {}

// Growth is 1.5 times the capacity with a floor of 1024 (0 -> 1024 -> 1536); resize keeps the
// entries already written.
void SeriesBuffer::append(std::int32_t relMs, float value) {
  if (length_ == capacity()) {
    const auto grown = std::max<qsizetype>(static_cast<qsizetype>(std::ceil(static_cast<double>(capacity()) * 1.5)), 1024);
    relMs_.resize(static_cast<std::size_t>(grown));
    values_.resize(static_cast<std::size_t>(grown));
  }
  relMs_[static_cast<std::size_t>(length_)] = relMs;
  values_[static_cast<std::size_t>(length_)] = value;
  ++length_;
}

// Binary search over the used entries, which assumes relMs_ ascending. It compares the first entry
// at or after t with the one before it; relMs [0, 10, 20] with t = 15 checks indices 2 and 1, ties
// at distance 5, and returns value 1.
std::optional<double> SeriesBuffer::nearestValue(qint64 t) const {
  if (length_ == 0) return std::nullopt;
  const auto begin = relMs_.begin();
  const auto end = relMs_.begin() + length_;
  const auto it = std::lower_bound(begin, end, t, [](std::int32_t v, qint64 x) { return v < x; });
  const qsizetype i = it == end ? length_ - 1 : it - begin;
  const qsizetype j = std::max<qsizetype>(i - 1, 0);
  const auto di = std::llabs(relMs_[static_cast<std::size_t>(i)] - t);
  const auto dj = std::llabs(relMs_[static_cast<std::size_t>(j)] - t);
  return static_cast<double>(di < dj ? values_[static_cast<std::size_t>(i)] : values_[static_cast<std::size_t>(j)]);
}

// --- ChartSeriesData -------------------------------------------------------------------------

ChartSeriesData::ChartSeriesData(QObject* parent) : QObject(parent) {}

template <class F>
void ChartSeriesData::afterFrame(F&& step) {
  QMetaObject::invokeMethod(
      this,
      [this, step = std::forward<F>(step)]() {
        if (mounted_) step();
      },
      Qt::QueuedConnection);
}

// Example: 25000 samples give stride 3, keeping ceil(25000 / 3) = 8334 points.
qsizetype ChartSeriesData::downsampleStride(qsizetype n) {
  if (n <= kMaxBufferedPoints) return 1;
  return (n + kMaxBufferedPoints - 1) / kMaxBufferedPoints;
}

std::vector<LogSample> ChartSeriesData::downsampleIfNecessary(const LogSeries& samples) {
  std::vector<LogSample> out;
  const qsizetype k = downsampleStride(samples.size());
  out.reserve(static_cast<std::size_t>((samples.size() + k - 1) / k));
  for (qsizetype i = 0; i < samples.size(); i += k) out.push_back(samples.at(i));
  return out;
}

// Expects sorted input and keeps the first stamp of each millisecond: 1000, 1500 and 2000
// microseconds fall in ms 1, 1 and 2, giving [1000, 2000].
std::vector<qint64> ChartSeriesData::uniqueSorted(const std::vector<qint64>& stamps) {
  std::vector<qint64> out;
  if (stamps.empty()) return out;
  out.reserve(stamps.size());
  out.push_back(stamps.front());
  qint64 lastMs = msOf(stamps.front());
  for (std::size_t i = 1; i < stamps.size(); ++i) {
    const qint64 ms = msOf(stamps[i]);
    if (ms != lastMs) {
      out.push_back(stamps[i]);
      lastMs = ms;
    }
  }
  return out;
}

// Distances are compared in whole milliseconds and a tie picks the earlier index; an empty time
// line gives 0.
qsizetype ChartSeriesData::nearestIndex(qint64 stamp, const std::vector<qint64>& timeline) {
  if (timeline.empty()) return 0;
  const auto it = std::lower_bound(timeline.begin(), timeline.end(), stamp);
  const qsizetype i = it == timeline.end() ? static_cast<qsizetype>(timeline.size()) - 1 : it - timeline.begin();
  const qsizetype j = std::max<qsizetype>(i - 1, 0);
  const qint64 ms = msOf(stamp);
  const auto di = std::llabs(msOf(timeline[static_cast<std::size_t>(i)]) - ms);
  const auto dj = std::llabs(msOf(timeline[static_cast<std::size_t>(j)]) - ms);
  return di < dj ? i : j;
}

std::pair<double, double> ChartSeriesData::minMax(const SeriesMap& series) {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  // Each series remembers its own extremes, so a rebuild over unchanged or grown series costs
  // only the samples that are new.
  for (const auto& [_, samples] : series)
    if (const auto range = samples.valueRange()) {
      lo = std::min(lo, range->first);
      hi = std::max(hi, range->second);
    }
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {0.0, 1.0};
  if (lo == hi) return {lo - 1, hi + 1};
  return {lo, hi};
}

// minMaxRevision_ starts empty, so the first call always computes.
std::pair<double, double> ChartSeriesData::minMaxForRevision(const SeriesMap& series, int dataRevision) {
  if (minMaxRevision_ != dataRevision) {
    minMaxCache_ = minMax(series);
    minMaxRevision_ = dataRevision;
  }
  return minMaxCache_;
}

// Calls made before the queued step runs only overwrite the pending range. The first step to run
// reports the latest range and clears it; the rest find it empty and return, so a burst produces
// one report.
void ChartSeriesData::scheduleSharedDataRange(qint64 startMs, qint64 endMs) {
  pendingReportStartMs_ = startMs;
  pendingReportEndMs_ = endMs;
  pendingReportLive_ = true;
  afterFrame([this] {
    if (!pendingReportStartMs_ || !pendingReportEndMs_) return;
    const qint64 s = *pendingReportStartMs_, e = *pendingReportEndMs_;
    pendingReportStartMs_.reset();
    pendingReportEndMs_.reset();
    if (viewport_) viewport_->setDataRange(s, e, pendingReportLive_);
  });
}

void ChartSeriesData::rebuildBuffersAndTimeline(const SeriesMap& series) {
  qint64 total = 0;
  for (const auto& [_, samples] : series) total += samples.size();
  // With no samples at all, the state is reset and an empty range is still reported so the
  // viewport hears about it.
  if (total == 0) {
    firstTimestamp_.reset();
    maxRelMs_ = 1;
    lastAnchorMs_.reset();
    timeline_.clear();
    buffers_.clear();
    scheduleSharedDataRange(0, 0);
    if (mounted_) emit rebuildRequested();
    return;
  }

  // Time-line candidates: every stamp of the first 100000 samples, strided stamps after that.
  std::vector<qint64> candidates;
  std::vector<std::size_t> runStarts;
  bool runsSorted = true;
  qint64 running = 0;
  for (const auto& [_, samples] : series) {
    const qsizetype n = samples.size();
    if (n == 0) continue;
    running += n;
    // The stride uses the running total including this series, so early series keep every stamp
    // and later ones are thinned: two series of 80000 give stride 1 and then ceil(160000 / 100000)
    // = 2.
    const qsizetype k =
        running <= kTimelineCandidates ? 1 : static_cast<qsizetype>(std::ceil(static_cast<double>(running) / kTimelineCandidates));
    runStarts.push_back(candidates.size());
    const std::size_t first = candidates.size();
    for (qsizetype i = 0; i < n; i += k) {
      const qint64 t = samples.timeAt(i);
      // Order is only checked within the current series' run, which is all the merge below needs.
      if (candidates.size() > first && t < candidates.back()) runsSorted = false;
      candidates.push_back(t);
    }
  }
  // Each series is normally in order: merge the runs, else sort them all.
  if (runsSorted) {
    runStarts.push_back(candidates.size());
    // Each pass merges the next run into the already sorted prefix ending at runStarts[r + 1].
    for (std::size_t r = 1; r + 1 < runStarts.size(); ++r)
      std::inplace_merge(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(runStarts[r]),
                         candidates.begin() + static_cast<std::ptrdiff_t>(runStarts[r + 1]));
  } else {
    std::sort(candidates.begin(), candidates.end());
  }

  firstTimestamp_ = candidates.front();
  // The viewport's anchor is used when it has one; otherwise the first candidate's millisecond is.
  qint64 anchor = msOf(candidates.front());
  if (viewport_) {
    viewport_->ensureAnchorMs(anchor);
    anchor = viewport_->anchorMs().value_or(anchor);
  }
  // Only a rebuild after an earlier one can count as moved, and only when the anchor shifted by
  // more than kAnchorMoveMs.
  const bool anchorMoved = lastAnchorMs_ && std::llabs(anchor - *lastAnchorMs_) > kAnchorMoveMs;
  lastAnchorMs_ = anchor;

  timeline_ = uniqueSorted(candidates);

  // For data from a file with nothing selected, the holder's selection is set to the last time
  // line stamp once the frame has passed.
  afterFrame([this] {
    DataLoggerCubit* holder = holderLookup_ ? holderLookup_() : nullptr;
    if (!holder || holder->isClosed()) return;
    const auto& st = holder->state();
    if (st.fromFile && !st.selectedTs && !timeline_.empty()) holder->setSelectedTimestamp(timeline_.back());
  });

  buffers_.clear();
  qint64 maxRel = 1, minRel = SharedChartViewport::kMaxMs;
  for (const auto& [name, samples] : series) {
    const qsizetype n = samples.size();
    if (n == 0) continue;
    const qsizetype k = downsampleStride(n);
    const qsizetype kept = (n + k - 1) / k;
    bool ordered = true;
    // Only the samples the stride keeps are checked for order; unordered ones are stable-sorted,
    // so equal stamps keep their original order.
    for (qsizetype i = k; i < n && ordered; i += k)
      if (samples.timeAt(i) < samples.timeAt(i - k)) ordered = false;
    SeriesBuffer buffer(kept);
    auto put = [&](qint64 t, double v) {
      const std::int32_t rel = relativeMs(t, anchor);
      buffer.append(rel, static_cast<float>(v));
      maxRel = std::max<qint64>(maxRel, rel);
      minRel = std::min<qint64>(minRel, rel);
    };
    if (ordered) {
      for (qsizetype i = 0; i < n; i += k) put(samples.timeAt(i), samples.valueAt(i));
    } else {
      std::vector<std::pair<qint64, double>> sorted;
      sorted.reserve(static_cast<std::size_t>(kept));
      for (qsizetype i = 0; i < n; i += k) sorted.emplace_back(samples.timeAt(i), samples.valueAt(i));
      std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [t, v] : sorted) put(t, v);
    }
    buffers_.insertOrAssign(name, std::move(buffer));
  }
  maxRelMs_ = std::max<qint64>(maxRel, 1);
  // A minRel still at kMaxMs means no offset lowered it, and 0 is reported instead.
  scheduleSharedDataRange(minRel == SharedChartViewport::kMaxMs ? 0 : minRel, maxRelMs_);
  if (anchorMoved)
    afterFrame([this] {
      if (viewport_) viewport_->showFullRange();
    });
  if (mounted_) emit rebuildRequested();
}

// The result is clamped into [0, maxRelMs_], so stamps outside the data land on its edges.
std::optional<qint64> ChartSeriesData::relMsForTimestamp(std::optional<qint64> stamp) const {
  if (!stamp || !viewport_ || !viewport_->anchorMs()) return std::nullopt;
  return std::clamp<qint64>(relativeMs(*stamp, *viewport_->anchorMs()), 0, maxRelMs_);
}

// -1 stands for no crosshair, both when selection is off and when no stamp or anchor is available.
qint64 ChartSeriesData::crosshairRelMsOrNull(std::optional<qint64> stamp, bool selectionEnabled) const {
  if (!selectionEnabled) return -1;
  return relMsForTimestamp(stamp).value_or(-1);
}

// Inverse of relMsForTimestamp at millisecond resolution: anchor 5000 and offset 250 give
// 5,250,000 microseconds.
std::optional<qint64> ChartSeriesData::timestampAtRelMs(qint64 relMs) const {
  if (!viewport_ || !viewport_->anchorMs()) return std::nullopt;
  return (*viewport_->anchorMs() + std::clamp<qint64>(relMs, 0, maxRelMs_)) * 1000;
}

InsertionOrderedMap<QString, double> ChartSeriesData::legendValuesAtRel(qint64 relMs) const {
  InsertionOrderedMap<QString, double> out;
  for (const auto& [name, buffer] : buffers_)
    if (const auto v = buffer.nearestValue(relMs)) out.insertOrAssign(name, *v);
  return out;
}

}  // namespace oskro
