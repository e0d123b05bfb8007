#pragma once

#include <QObject>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace oskro {

// A visible time window in milliseconds relative to the shared anchor. Windows compare by
// identity: every newly made one is a change.
struct SharedChartViewport {
  static constexpr qint64 kMaxMs = 1073741824;  // 2^30 ms, about 12.4 days

  qint64 startMs = 0;
  qint64 endMs = 0;
  qint64 durationMs() const;

  // The one empty window (0, 1); setting it again while it is current tells nobody.
  static const std::shared_ptr<const SharedChartViewport>& empty();
};

using ViewportWindow = std::shared_ptr<const SharedChartViewport>;

// The time window that several charts share, with the data range they report. A zoom or pan
// on one chart moves all of them. Three modes: following the data end, full range until the
// user interacts, and free.
class SharedViewportController : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kInitialWindowMs = 10000;
  static constexpr qint64 kMinZoomMs = 2000;
  static constexpr qint64 kPinToleranceMs = 250;
  static constexpr qint64 kRestartWindowMs = 10000;

  explicit SharedViewportController(QObject* parent = nullptr);
  ~SharedViewportController() override;

  const ViewportWindow& window() const { return window_; }
  qint64 startMs() const { return window_->startMs; }
  qint64 endMs() const { return window_->endMs; }
  qint64 dataStartMs() const { return dataStartMs_; }
  qint64 dataEndMs() const { return dataEndMs_; }
  qint64 dataSpanMs() const;
  std::optional<qint64> anchorMs() const { return anchorMs_; }
  bool followLive() const { return followLive_; }
  bool fullRangeUntilInteract() const { return fullRangeUntilInteract_; }
  bool isPinnedToEnd() const;
  bool isDisposed() const { return disposed_; }

  void ensureAnchorMs(qint64 epochMs);
  void setDataRange(qint64 startMs, qint64 endMs, bool live);
  void showRangeAfterNextDataEnd(qint64 a, qint64 b);

  void showFullRange();
  void startFullRangeUntilUserInteracts();
  void resetToEnd();
  void clearAndRearmLiveFullRange();
  void zoom(qint64 centerMs, double factor);
  void zoomUnbounded(qint64 centerMs, double factor);
  void panByMs(qint64 deltaMs);
  void panByMsUnbounded(qint64 deltaMs);

  // Toolbar and chart commands.
  void userInteracted();
  void zoomAtCenter(double factor);
  void zoomOutOrFullRange();

  // Ends the window's notifications (the owner calls it).
  void dispose();

 signals:
  void windowChanged(const oskro::ViewportWindow& window);

 private:
  void publish(qint64 start, qint64 end);
  void publishEmpty();
  void assign(ViewportWindow window);
  void setClamped(qint64 startMs, qint64 endMs);
  void slideToEnd();

  ViewportWindow window_;
  qint64 dataStartMs_ = 0;
  qint64 dataEndMs_ = 0;
  std::optional<qint64> anchorMs_;
  std::optional<qint64> pendingRangeStartMs_;
  std::optional<qint64> pendingRangeEndMs_;
  bool followLive_ = true;
  bool fullRangeUntilInteract_ = false;
  bool disposed_ = false;
};

}  // namespace oskro
