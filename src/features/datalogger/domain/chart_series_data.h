#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/utils/insertion_ordered_map.h"
#include "features/datalogger/domain/shared_viewport.h"
#include "model/log/log_series.h"

namespace oskro {

class DataLoggerCubit;

// One series of a chart in columns: relative milliseconds (ascending) and 32-bit values. The
// arrays' size is the capacity; `length` entries are used.
class SeriesBuffer {
 public:
  explicit SeriesBuffer(qsizetype capacity = 0);

  void append(std::int32_t relMs, float value);
  // The value of the sample nearest in time (the earlier one on a tie), none when empty.
  std::optional<double> nearestValue(qint64 relMs) const;

  qsizetype length() const { return length_; }
  qsizetype capacity() const { return static_cast<qsizetype>(relMs_.size()); }
  const std::vector<std::int32_t>& relMs() const { return relMs_; }
  const std::vector<float>& values() const { return values_; }

 private:
  std::vector<std::int32_t> relMs_;
  std::vector<float> values_;
  qsizetype length_ = 0;
};

// The data side of one chart: its series turned into buffers in milliseconds relative to the
// shared anchor, a time line of distinct stamps (at most one per millisecond) for stepping the
// crosshair, and the data range reported to the shared viewport after the frame. A rebuild is
// bounded: at most 10000 points per series and a time line from about 100000 stamps.
// "After the frame" steps are queued on the event loop in order; they do nothing once the
// object is gone or unmounted.
class ChartSeriesData : public QObject {
  Q_OBJECT
 public:
  static constexpr qsizetype kMaxBufferedPoints = 10000;
  static constexpr qsizetype kTimelineCandidates = 100000;
  static constexpr qint64 kAnchorMoveMs = 500;

  explicit ChartSeriesData(QObject* parent = nullptr);

  // Where the chart finds its data logger holder (none: no holder around it).
  void setHolderLookup(std::function<DataLoggerCubit*()> lookup) { holderLookup_ = std::move(lookup); }
  void setViewport(SharedViewportController* viewport) { viewport_ = viewport; }
  SharedViewportController* viewport() const { return viewport_; }
  // The chart is going: the queued steps stop.
  void unmount() { mounted_ = false; }

  void rebuildBuffersAndTimeline(const SeriesMap& series);

  static std::vector<LogSample> downsampleIfNecessary(const LogSeries& samples);
  // Indices kept by the thinning of n samples (every k-th, k = ceil(n / 10000)).
  static qsizetype downsampleStride(qsizetype n);
  static std::vector<qint64> uniqueSorted(const std::vector<qint64>& stamps);
  static qsizetype nearestIndex(qint64 stampMicros, const std::vector<qint64>& timeline);
  // (min, max) of every value of every series; (0, 1) without finite values, +-1 around a
  // single value.
  static std::pair<double, double> minMax(const SeriesMap& series);
  // The same, computed once per data revision.
  std::pair<double, double> minMaxForRevision(const SeriesMap& series, int dataRevision);

  std::optional<qint64> relMsForTimestamp(std::optional<qint64> stampMicros) const;
  qint64 crosshairRelMsOrNull(std::optional<qint64> stampMicros, bool selectionEnabled) const;
  std::optional<qint64> timestampAtRelMs(qint64 relMs) const;
  InsertionOrderedMap<QString, double> legendValuesAtRel(qint64 relMs) const;

  std::optional<qint64> firstTimestamp() const { return firstTimestamp_; }
  qint64 maxRelMs() const { return maxRelMs_; }
  const std::vector<qint64>& timeline() const { return timeline_; }
  const InsertionOrderedMap<QString, SeriesBuffer>& buffers() const { return buffers_; }

 signals:
  // The chart should repaint with the new buffers.
  void rebuildRequested();

 private:
  void scheduleSharedDataRange(qint64 startMs, qint64 endMs);
  template <class F>
  void afterFrame(F&& step);

  std::function<DataLoggerCubit*()> holderLookup_;
  QPointer<SharedViewportController> viewport_;
  bool mounted_ = true;
  std::optional<qint64> firstTimestamp_;
  qint64 maxRelMs_ = 1;
  std::optional<qint64> lastAnchorMs_;
  std::vector<qint64> timeline_;
  InsertionOrderedMap<QString, SeriesBuffer> buffers_;
  std::optional<qint64> pendingReportStartMs_;
  std::optional<qint64> pendingReportEndMs_;
  bool pendingReportLive_ = false;
  std::optional<int> minMaxRevision_;
  std::pair<double, double> minMaxCache_{0.0, 1.0};
};

}  // namespace oskro
