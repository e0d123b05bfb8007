/*
 * Steps through a list of imported CAN frames sorted by time and rebuilds the table of the latest
 * frame per identifier and bus at the current index. Each bus filter gets its own lazily made
 * Track. The Track replays frames from its last position or from a saved checkpoint, so a
 * one-frame step replays one frame while a jump restarts from a checkpoint. Playback runs on a
 * single-shot timer that onStep rearms after each frame, with a fixed delay or the gap between
 * frame timestamps. Changes to frames, position, mode, filter and play state emit changed.
 */
#include "features/can_dump/domain/imported_playback.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/base/timing.h"

namespace oskro {

QString toString(ImportedPlaybackMode mode) {
  return mode == ImportedPlaybackMode::frameStep ? QStringLiteral("ImportedPlaybackMode.frameStep")
                                                 : QStringLiteral("ImportedPlaybackMode.timeBased");
}

namespace {

// NaN timestamps sort as +infinity, so they come after every numbered frame.
double sortKey(double t) { return std::isnan(t) ? std::numeric_limits<double>::infinity() : t; }

double finiteOrZero(double t) { return std::isfinite(t) ? t : 0; }

// Rounds halves away from zero; NaN and infinities give 0, and values beyond the qint64 range
// saturate instead of being cast.
qint64 roundHalfAway(double v) {
  if (!std::isfinite(v)) return 0;
  const double r = std::round(v);
  if (r >= 9.2e18) return std::numeric_limits<qint64>::max();
  if (r <= -9.2e18) return std::numeric_limits<qint64>::min();
  return qint64(r);
}

// Zero-pads to at least two digits: 5 becomes "05", 123 stays "123".
QString twoDigits(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

// Identifier and bus to the index of their latest frame, as it stands at one frame index, with
// checkpoints of it every kCheckpointEvery frames.
struct ImportedPlayback::Track {
  using Latest = std::map<std::pair<std::uint32_t, int>, std::size_t>;
  // None: the track takes frames from every bus.
  std::optional<int> bus;
  std::vector<Latest> checkpoints;  // state after frame k*N - 1; [0] empty
  Latest latest;                    // state after frame `at`
  std::optional<std::size_t> at;                                  // none: before frame 0

  bool takes(const CanFrame& f) const { return !bus || f.canId == *bus; }

  void advanceTo(const std::vector<CanFrame>& frames, std::size_t index) {
    if (at && *at == index) return;
    // Forward steps of at most kCheckpointEvery frames replay from the current position; the first
    // call, any backward move and longer jumps restart from the newest checkpoint not past the
    // target.
    if (!at || index < *at || index - *at > kCheckpointEvery) {
      // Back to the nearest checkpoint at or below the target.
      const std::size_t k = std::min((index + 1) / kCheckpointEvery, checkpoints.size() - 1);
      // Checkpoint k covers frames 0..k*N-1, all at or before index; were N 100, index 250
      // restores k 2 (after frame 199) and replays 200..250. k is capped by the checkpoints built
      // so far.
      latest = checkpoints[k];
      at.reset();
      // Checkpoint 0 is the empty state before frame 0, so the position stays unset.
      if (k > 0) at = k * kCheckpointEvery - 1;
    }
    std::size_t i = at ? *at + 1 : 0;
    for (; i <= index; ++i) {
      // Frames of other buses still advance the position but leave the map unchanged.
      if (takes(frames[i])) latest[{frames[i].msgId, frames[i].canId}] = i;
      at = i;
      // A checkpoint is added only when frame i closes the next missing block, so checkpoints stay
      // contiguous and a replay never duplicates one.
      if ((i + 1) % kCheckpointEvery == 0 && (i + 1) / kCheckpointEvery == checkpoints.size())
        checkpoints.push_back(latest);
    }
  }
};

ImportedPlayback::ImportedPlayback(QObject* parent) : QObject(parent) {
  // Each step arms the timer once and onStep rearms it, so stopping the timer halts playback.
  stepTimer_.setSingleShot(true);
  connect(&stepTimer_, &QTimer::timeout, this, &ImportedPlayback::onStep);
}

ImportedPlayback::~ImportedPlayback() = default;

ImportedPlayback::Track& ImportedPlayback::track(std::optional<int> bus) const {
  // Lazily creates the track for this filter, with the empty checkpoint 0 that advanceTo relies
  // on; tracks last until the frames are replaced.
  std::unique_ptr<Track>* slot = bus ? &tracks_[*bus] : &allBuses_;
  if (!*slot) {
    *slot = std::make_unique<Track>();
    (*slot)->bus = bus;
    (*slot)->checkpoints.emplace_back();
  }
  return **slot;
}

void ImportedPlayback::setFrames(std::vector<CanFrame> frames) {
  // Any running playback stops before the indices change.
  stopPlayback();
  // The sort is stable, so frames with equal times keep their file order.
  std::stable_sort(frames.begin(), frames.end(),
                   [](const CanFrame& a, const CanFrame& b) { return sortKey(a.timestamp) < sortKey(b.timestamp); });
  frames_ = std::move(frames);
  // Tracks index the old frames, so they are dropped along with the bus filter and position.
  tracks_.clear();
  allBuses_.reset();
  current_ = 0;
  busFilter_.reset();
  rows_ = frames_.empty() ? std::vector<FrameRow>{} : rowsAt(0);
  emit changed();
}

std::vector<FrameRow> ImportedPlayback::rowsAt(std::size_t index) const {
  std::vector<FrameRow> out;
  if (frames_.empty()) return out;
  // An index past the end shows the last frame.
  index = std::min(index, frames_.size() - 1);
  Track& t = track(busFilter_);
  t.advanceTo(frames_, index);
  out.reserve(t.latest.size());
  for (const auto& [key, at] : t.latest) {  // ascending identifiers, then buses
    const CanFrame& f = frames_[at];
    FrameRow row;
    row.msgId = f.msgId;
    row.canId = f.canId;
    row.isExtended = f.isExtended;
    row.dlc = f.dlc;
    row.timestamp = f.timestamp;
    // Each row has at least eight cells; positions beyond the frame's data have no value, and
    // every cell carries the frame's time. A frame with dlc 3 and three bytes gives three values
    // and five empty cells.
    const int cells = std::max(f.dlc, 8);
    row.cells.reserve(std::size_t(cells));
    for (int i = 0; i < cells; ++i)
      row.cells.push_back(ByteCell{i < f.data.size() ? std::optional<int>(f.data[i]) : std::nullopt, f.timestamp});
    out.push_back(std::move(row));
  }
  return out;
}

void ImportedPlayback::moveTo(std::size_t index) {
  // Callers ensure there is at least one frame, which this clamp depends on.
  current_ = std::min(index, frames_.size() - 1);
  rows_ = rowsAt(current_);
}

void ImportedPlayback::setCurrentIndex(std::size_t index) {
  if (frames_.empty()) return;
  moveTo(index);
  emit changed();
}

void ImportedPlayback::togglePlayback() {
  if (frames_.empty()) return;
  if (playing_) {
    stopPlayback();
    return;
  }
  // Starting from the last frame replays from the first.
  if (current_ >= frames_.size() - 1) moveTo(0);
  playing_ = true;
  emit changed();
  scheduleNextStep();
}

void ImportedPlayback::stopPlayback() {
  // The timer stops even when not playing, but changed is emitted only when playback actually
  // stops.
  stepTimer_.stop();
  if (!playing_) return;
  playing_ = false;
  emit changed();
}

std::chrono::milliseconds ImportedPlayback::nextDelay() const {
  // The delay is fixed in frame-step mode and at the last frame. Otherwise it is the real gap to
  // the next frame, in whole milliseconds and at least 1: times 0.1234 and 0.1250 give 1.6 ms,
  // rounded to 2. A non-finite time counts as 0.
  if (mode_ == ImportedPlaybackMode::frameStep || current_ + 1 >= frames_.size()) return kFrameStep;
  const double gap = (finiteOrZero(frames_[current_ + 1].timestamp) - finiteOrZero(frames_[current_].timestamp)) * 1000;
  const qint64 ms = roundHalfAway(gap);
  return std::chrono::milliseconds(std::max<qint64>(ms, 1));
}

void ImportedPlayback::scheduleNextStep() {
  stepTimer_.stop();
  // Reaching the last frame ends playback, which also emits changed.
  if (!playing_ || frames_.empty() || current_ >= frames_.size() - 1) {
    stopPlayback();
    return;
  }
  timing::start(stepTimer_, nextDelay());
}

void ImportedPlayback::onStep() {
  // A timeout that arrives after playback stopped does nothing.
  if (!playing_) return;
  if (current_ < frames_.size() - 1) {
    moveTo(current_ + 1);
    emit changed();
    scheduleNextStep();
  } else {
    stopPlayback();
  }
}

void ImportedPlayback::setMode(std::optional<ImportedPlaybackMode> mode) {
  // An absent or unchanged mode does nothing.
  if (!mode || *mode == mode_) return;
  if (playing_) {
    // Restarting makes the next delay use the new mode; togglePlayback emits changed and resumes
    // from the current frame, or from the first when at the end.
    stopPlayback();
    mode_ = *mode;
    togglePlayback();
  } else {
    mode_ = *mode;
    emit changed();
  }
}

void ImportedPlayback::setCanFilter(std::optional<int> bus) {
  busFilter_ = bus;
  // The filter selects another track; running playback goes on at the same index.
  rows_ = frames_.empty() ? std::vector<FrameRow>{} : rowsAt(current_);
  emit changed();
}

void ImportedPlayback::scrubToPosition(double x, double width) {
  // A width that is zero, negative or NaN is ignored; a NaN x counts as the left edge.
  if (frames_.empty() || !(width > 0)) return;
  const double fraction = std::clamp(std::isnan(x) ? 0.0 : x / width, 0.0, 1.0);
  // The fraction maps onto frame indices: x 50 of width 200 over 9 frames gives 0.25 * 8, index 2.
  const auto index = std::size_t(roundHalfAway(fraction * double(frames_.size() - 1)));
  stopPlayback();
  setCurrentIndex(index);
}

double ImportedPlayback::positionFraction() const {
  // With fewer than two frames the position is 0.
  if (frames_.size() < 2) return 0;
  return double(current_) / double(frames_.size() - 1);
}

std::vector<int> ImportedPlayback::_availableCanIds() const {
  std::set<int> ids;
  // Returns the distinct buses in ascending order.
  for (const CanFrame& f : frames_) ids.insert(f.canId);
  return std::vector<int>(ids.begin(), ids.end());
}

QString ImportedPlayback::_fmtShortTime(std::optional<double> t) const {
  if (!t) return QStringLiteral("--:--");
  double rel = finiteOrZero(*t);
  if (!frames_.empty()) rel -= finiteOrZero(frames_.front().timestamp);
  // Whole seconds after the first frame, never negative: 125.4 s after it shows "02:05".
  const qint64 s = std::max<qint64>(0, roundHalfAway(rel));
  return twoDigits(s / 60) + QLatin1Char(':') + twoDigits(s % 60);
}

QString ImportedPlayback::_fmtTime(double t) const {
  // Without frames there is no start time, so the time is shown as is, with three decimals.
  if (frames_.empty()) return QString::number(finiteOrZero(t), 'f', 3);
  const double rel = finiteOrZero(t) - finiteOrZero(frames_.front().timestamp);
  // Milliseconds after the first frame: 65.25 s after it shows "01:05.250".
  const qint64 m = std::max<qint64>(0, roundHalfAway(rel * 1000));
  return twoDigits(m / 60000) + QLatin1Char(':') + twoDigits((m % 60000) / 1000) + QLatin1Char('.') +
         QStringLiteral("%1").arg(m % 1000, 3, 10, QLatin1Char('0'));
}

QList<QFileInfo> sortedCandumpFiles(QList<QFileInfo> entries) {
  QList<QFileInfo> files;
  // Entries that are not files are dropped, and the rest are sorted by path in plain string order.
  for (const QFileInfo& e : entries)
    if (e.isFile()) files.append(e);
  std::sort(files.begin(), files.end(),
            [](const QFileInfo& a, const QFileInfo& b) { return a.filePath() < b.filePath(); });
  return files;
}

}  // namespace oskro
