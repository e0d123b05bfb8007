/*
 * Keeps one visible time window shared by several charts and moves it as the reported data range
 * grows, restarts, or is zoomed and panned. Each change publishes a newly made immutable window
 * and emits windowChanged, unless the pointer is unchanged or the controller is disposed.
 * setDataRange picks one reaction in priority order: empty data, a pending range, a live restart,
 * full range until interaction, a free window kept in place, otherwise a slide to the data end.
 * Bounded zoom and pan go through setClamped, which keeps the window inside the data and no longer
 * than it; the unbounded variants publish the computed window as it is.
 */
#include "features/datalogger/domain/shared_viewport.h"

#include <algorithm>
#include <cmath>

namespace oskro {

namespace {

constexpr qint64 kMax = SharedChartViewport::kMaxMs;

// Clamps x into [lo, hi]; when the bounds cross (a data range of zero length) the lower bound
// wins.
qint64 clampTo(qint64 x, qint64 lo, qint64 hi) { return hi < lo ? lo : std::min(std::max(x, lo), hi); }

// Halves away from zero; the result is kept inside the 64-bit range.
qint64 roundToWhole(double x) {
  const double r = std::round(x);
  // r == r is false only for NaN, which maps to 0.
  if (!(r == r)) return 0;
  // Bounds just inside the qint64 range keep the cast defined, e.g. 1e19 becomes 9.2e18.
  if (r >= 9.2e18) return static_cast<qint64>(9.2e18);
  if (r <= -9.2e18) return static_cast<qint64>(-9.2e18);
  return static_cast<qint64>(r);
}

}  // namespace

// A window of zero or negative length reports 1 ms.
qint64 SharedChartViewport::durationMs() const { return clampTo(endMs - startMs, 1, kMax); }

const std::shared_ptr<const SharedChartViewport>& SharedChartViewport::empty() {
  // Made once and shared, so publishing it again while it is current compares equal by pointer and
  // emits nothing.
  static const auto window = std::make_shared<const SharedChartViewport>(SharedChartViewport{0, 1});
  return window;
}

SharedViewportController::SharedViewportController(QObject* parent)
    : QObject(parent), window_(std::make_shared<const SharedChartViewport>(SharedChartViewport{0, kInitialWindowMs})) {}

SharedViewportController::~SharedViewportController() = default;

qint64 SharedViewportController::dataSpanMs() const { return clampTo(dataEndMs_ - dataStartMs_, 1, kMax); }

bool SharedViewportController::isPinnedToEnd() const {
  // With no data yet, the view counts as pinned.
  if (dataEndMs_ <= 0) return true;
  // E.g. with the data ending at 10000, a window ending at 9800 counts as pinned; one ending at
  // 9700 does not.
  return dataEndMs_ - window_->endMs <= kPinToleranceMs;
}

void SharedViewportController::assign(ViewportWindow window) {
  // Pointers are compared, not bounds, so a newly made window with the same bounds still emits.
  if (window == window_) return;
  window_ = std::move(window);
  if (!disposed_) emit windowChanged(window_);
}

void SharedViewportController::publish(qint64 start, qint64 end) {
  assign(std::make_shared<const SharedChartViewport>(SharedChartViewport{start, end}));
}

void SharedViewportController::publishEmpty() { assign(SharedChartViewport::empty()); }

void SharedViewportController::ensureAnchorMs(qint64 epochMs) {
  // The anchor keeps the earliest epoch time seen.
  if (!anchorMs_ || epochMs < *anchorMs_) anchorMs_ = epochMs;
}

void SharedViewportController::slideToEnd() {
  // The length stays between 1 ms and the data span, e.g. a 10000 ms window over data 3000..8000
  // becomes 5000 ms and is published as 3000..8000.
  const qint64 d = clampTo(clampTo(window_->durationMs(), 1, dataSpanMs()), 1, kMax);
  publish(clampTo(dataEndMs_ - d, dataStartMs_, dataEndMs_ - 1), dataEndMs_);
}

void SharedViewportController::setDataRange(qint64 startMs, qint64 endMs, bool live) {
  const qint64 s = clampTo(startMs, 0, kMax);
  const qint64 e = clampTo(endMs, 0, kMax);
  const qint64 oldEnd = dataEndMs_;
  // A zero end after a positive one is ignored; the data range and the window stay as they are.
  if (e == 0 && oldEnd > 0) return;
  // A start above the end is capped to the end.
  dataStartMs_ = std::min(s, e);
  dataEndMs_ = e;
  if (dataEndMs_ <= 0) {
    followLive_ = false;
    publishEmpty();
    return;
  }
  // A range requested by showRangeAfterNextDataEnd is used once, ordered and clamped into the
  // data, e.g. a request of 9000..2000 over data 1000..5000 gives 2000..5000.
  if (pendingRangeStartMs_ && pendingRangeEndMs_) {
    const qint64 lo = std::min(*pendingRangeStartMs_, *pendingRangeEndMs_);
    const qint64 hi = std::max(*pendingRangeStartMs_, *pendingRangeEndMs_);
    pendingRangeStartMs_.reset();
    pendingRangeEndMs_.reset();
    const qint64 u = clampTo(dataEndMs_ - 1, dataStartMs_, dataEndMs_);
    const qint64 a = clampTo(lo, dataStartMs_, u);
    publish(a, clampTo(hi, a + 1, dataEndMs_));
    return;
  }
  // A live end below the previous one is treated as a restart: following resumes and at most the
  // first 10000 ms are shown, e.g. data 0..3000 shows 0..3000.
  if (live && dataEndMs_ < oldEnd) {
    followLive_ = true;
    fullRangeUntilInteract_ = false;
    publish(dataStartMs_, clampTo(dataStartMs_ + std::min(dataSpanMs(), kRestartWindowMs), 1, dataEndMs_));
    return;
  }
  if (fullRangeUntilInteract_) {
    publish(dataStartMs_, clampTo(dataEndMs_, 1, kMax));
    return;
  }
  // A free window more than 250 ms behind the data end is only clamped into the new range.
  if (!followLive_ && dataEndMs_ - window_->endMs > kPinToleranceMs) {
    setClamped(window_->startMs, window_->endMs);
    return;
  }
  // Otherwise the window keeps its length and moves to the data end.
  slideToEnd();
}

void SharedViewportController::showRangeAfterNextDataEnd(qint64 a, qint64 b) {
  // The request waits for the next setDataRange call with a positive end.
  followLive_ = false;
  fullRangeUntilInteract_ = false;
  pendingRangeStartMs_ = a;
  pendingRangeEndMs_ = b;
}

void SharedViewportController::showFullRange() {
  followLive_ = false;
  fullRangeUntilInteract_ = false;
  if (dataEndMs_ > 0)
    publish(dataStartMs_, dataEndMs_);
  else
    publishEmpty();
}

void SharedViewportController::startFullRangeUntilUserInteracts() {
  followLive_ = false;
  fullRangeUntilInteract_ = true;
  // With no data the window ends at 1, so it still has a length.
  publish(dataStartMs_, dataEndMs_ <= 0 ? 1 : dataEndMs_);
}

void SharedViewportController::resetToEnd() {
  followLive_ = true;
  fullRangeUntilInteract_ = false;
  if (dataEndMs_ <= 0) {
    publishEmpty();
    return;
  }
  slideToEnd();
}

void SharedViewportController::clearAndRearmLiveFullRange() {
  // Clears the data and the anchor and arms full-range mode, so the next data is shown whole.
  dataStartMs_ = 0;
  dataEndMs_ = 0;
  anchorMs_.reset();
  followLive_ = false;
  fullRangeUntilInteract_ = true;
  publishEmpty();
}

void SharedViewportController::setClamped(qint64 startMs, qint64 endMs) {
  if (dataEndMs_ <= 0) {
    publishEmpty();
    return;
  }
  // The length is at least 1 ms and at most the data span, and a window past the end is shifted
  // back, e.g. a request of 9000..12000 over data 0..10000 gives 7000..10000.
  qint64 d = std::max(endMs, startMs + 1) - startMs;
  d = std::min(clampTo(d, 1, kMax), dataSpanMs());
  qint64 s = clampTo(startMs, dataStartMs_, dataEndMs_);
  qint64 e = s + d;
  if (e > dataEndMs_) {
    e = dataEndMs_;
    s = std::max(dataEndMs_ - d, dataStartMs_);
  }
  // A data range of zero length leaves e equal to s, so a 1 ms window is published.
  if (e <= s)
    publish(s, s + 1);
  else
    publish(s, e);
}

void SharedViewportController::zoom(qint64 centerMs, double factor) {
  fullRangeUntilInteract_ = false;
  if (dataEndMs_ <= 0) return;
  // Zero, negative, NaN and infinite factors do nothing.
  if (!(factor > 0) || !std::isfinite(factor)) return;
  // A factor above 1 zooms in, e.g. a 10000 ms window with factor 2 becomes 5000 ms.
  qint64 n = roundToWhole(static_cast<double>(window_->durationMs()) / factor);
  // Zooming out to the data span or beyond shows the full range with following off.
  if (factor < 1 && n >= dataSpanMs()) {
    showFullRange();
    return;
  }
  // The window never narrows below 2000 ms.
  n = clampTo(n, kMinZoomMs, kMax);
  const qint64 d = std::min(n, dataSpanMs());
  const qint64 c = clampTo(centerMs, dataStartMs_, dataEndMs_);
  const qint64 s = clampTo(c - d / 2, dataStartMs_, dataEndMs_);
  setClamped(s, s + d);
  // Following resumes only when the zoomed window ends within 250 ms of the data end.
  followLive_ = isPinnedToEnd();
}

void SharedViewportController::zoomUnbounded(qint64 centerMs, double factor) {
  followLive_ = false;
  fullRangeUntilInteract_ = false;
  if (!(factor > 0) || !std::isfinite(factor)) return;
  const qint64 n = clampTo(roundToWhole(static_cast<double>(window_->durationMs()) / factor), kMinZoomMs, kMax);
  // Only the centre is limited, to four times kMaxMs; the window may leave the data range.
  const qint64 c = clampTo(centerMs, -kMax * 4, kMax * 4);
  publish(c - n / 2, c - n / 2 + n);
}

void SharedViewportController::panByMs(qint64 deltaMs) {
  fullRangeUntilInteract_ = false;
  const qint64 s = window_->startMs + clampTo(deltaMs, -kMax * 4, kMax * 4);
  setClamped(s, s + window_->durationMs());
  // This is the same pinned test as isPinnedToEnd, applied after the move.
  followLive_ = dataEndMs_ <= 0 || dataEndMs_ - window_->endMs <= kPinToleranceMs;
}

void SharedViewportController::panByMsUnbounded(qint64 deltaMs) {
  followLive_ = false;
  fullRangeUntilInteract_ = false;
  const qint64 s = window_->startMs + clampTo(deltaMs, -kMax * 4, kMax * 4);
  // Moves the window by the delta, keeping its length, with no clamping to the data.
  publish(s, s + window_->durationMs());
}

void SharedViewportController::userInteracted() {
  followLive_ = false;
  fullRangeUntilInteract_ = false;
}

void SharedViewportController::zoomAtCenter(double factor) {
  userInteracted();
  zoom((window_->startMs + window_->endMs) / 2, factor);
}

void SharedViewportController::zoomOutOrFullRange() {
  userInteracted();
  if (dataEndMs_ <= 0) return;
  // One zoom-out step by 0.8 lengthens the window by a quarter, e.g. 8000 ms becomes 10000 ms; if
  // that reaches the data span the full range is shown instead.
  const qint64 n = roundToWhole(static_cast<double>(window_->durationMs()) / 0.8);
  if (n < dataSpanMs())
    zoom((window_->startMs + window_->endMs) / 2, 0.8);
  else
    showFullRange();
}

// After this, windows still change but windowChanged is no longer emitted.
void SharedViewportController::dispose() { disposed_ = true; }

}  // namespace oskro
