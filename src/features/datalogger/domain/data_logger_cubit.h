#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>
#include <optional>
#include <vector>

#include "features/datalogger/domain/data_logger_state.h"
#include "features/live_data/domain/device_live_data_models.h"
#include "model/log/data_logger_data_model.h"
#include "model/log/log_channel.h"

namespace oskro {

// The state holder behind every data logger view. The application-wide one is fed live packets
// (batched into one flush per 33 ms) and keeps their samples in `liveSeries`, outside the
// published state: live views repaint on `liveRevision`. Holders of imported logs and of the
// CAN signal view keep their series in the state (`fromFile`).
class DataLoggerCubit : public QObject {
  Q_OBJECT
 public:
  static constexpr int kFlushMs = 33;
  static constexpr qsizetype kLiveLimit = 10000;
  static constexpr qsizetype kLiveKeep = 5000;

  explicit DataLoggerCubit(QObject* parent = nullptr);
  ~DataLoggerCubit() override;

  const DataLoggerState& state() const { return state_; }
  bool isClosed() const { return closed_; }

  // Live series and mode.
  void appendPacket(const DataLoggerDataModel& packet);
  // Runs the pending flush at once instead of at the end of its 33 ms (benchmarks).
  void flushNow() {
    flushTimer_.stop();
    flush();
  }
  void setLiveUpdatesSuppressed(bool suppressed);
  bool liveUpdatesSuppressed() const { return liveUpdatesSuppressed_; }
  bool hasLiveSamples() const;
  // The live store for a live holder, the published series for a file holder.
  const SeriesMap& activeSeries() const { return state_.fromFile ? state_.series : liveSeries_; }
  const SeriesMap& liveSeries() const { return liveSeries_; }
  const std::optional<SeriesMap>& frozenSeries() const { return frozenSeries_; }
  int liveRevision() const { return liveRevision_; }
  // True when the live store has cut older samples of a channel since the last clear.
  bool liveSamplesDropped() const { return liveSamplesDropped_; }
  void clearData();
  void setFileInputs(const SeriesMap& inputs);
  void setFromFile();
  void setSelectedTimestamp(std::optional<qint64> microseconds);
  void setFollowLatest(bool follow);

  // Channel colours (32-bit ARGB).
  void setChannelColor(const QString& channel, quint32 argb);
  void clearChannelColor(const QString& channel);

  // Plots.
  QString addPlot();
  void removePlot(const QString& plotId);
  void removePlots(const QStringList& plotIds);
  std::optional<QString> clonePlotBelow(const QString& plotId);
  void movePlotToIndex(const QString& plotId, int index);
  void setPlotRatio(const QString& plotId, double ratio);
  // Several ratios as one change: each clamped like setPlotRatio, then one renormalisation (a
  // splitter drag sets its two neighbours this way, so the bar stays under the pointer).
  void setPlotRatios(const QList<QPair<QString, double>>& ratios);
  void setChannelsForPlot(const QString& plotId, const QStringList& channels);
  void setPlotLastFilter(const QString& plotId);

  // Time frames of a file holder.
  bool extractTimeFrame(qint64 a, qint64 b);
  bool restoreOriginalTimeFrame();
  int extractDepth() const { return extractDepth_; }
  const std::optional<SeriesMap>& originalSeries() const { return originalSeries_; }

  // Catalogue, calculated channels and selection.
  void setChannelCatalog(const QList<LogChannel>& channels);
  QStringList getChannels() const;
  QList<LogChannel> getCustomChannels();
  bool ensureCalculatedChannels();
  std::optional<int> resolveIdFlexible(const QString& text) const;
  QStringList selectedChannelNamesUnion();
  QStringList selectedChannelNamesOrdered();
  DeviceLiveDataChannels selectedChannelIdsUnion();
  const InsertionOrderedMap<int, QString>& channelNameById() const { return channelNameById_; }
  const InsertionOrderedMap<QString, int>& channelIdByName() const { return channelIdByName_; }
  const QStringList& virtualChannelNames() const { return virtualChannelNames_; }
  const QStringList& selectedOrder() const { return selectedOrder_; }

  // Perspectives: {"version": 1, "plots": [...], "order": [...]}, compact.
  QString exportPerspective();
  void importPerspective(const QString& text);

  // Ends the holder: nothing is published afterwards.
  void close();

  // Ratio rules (exposed for the tab and perspective code).
  static QList<PlotSpec> equalRatios(QList<PlotSpec> plots);
  static QList<PlotSpec> renormalized(QList<PlotSpec> plots);

 signals:
  void stateChanged(const oskro::DataLoggerState& state);
  void liveRevisionChanged(int revision);

 private:
  enum class TimeBase { none, unit, clock };

  void publish(const DataLoggerStateChanges& changes);
  void bumpLiveRevision();
  void flush();
  bool anyPlotSelectsCalculated() const;
  QString nextPlotNumberText() const;
  void recomputeSelectedOrder(const std::optional<QStringList>& unionNames = std::nullopt);
  int registerCalculated(const QString& name);
  std::optional<QString> resolveName(const QString& text) const;

  DataLoggerState state_;
  bool closed_ = false;
  std::vector<DataLoggerDataModel> pendingPackets_;
  QTimer flushTimer_;
  int liveRevision_ = 0;
  SeriesMap liveSeries_;
  bool liveUpdatesSuppressed_ = false;
  std::optional<SeriesMap> frozenSeries_;
  InsertionOrderedMap<int, QString> channelNameById_;
  InsertionOrderedMap<QString, int> channelIdByName_;
  QStringList virtualChannelNames_;
  QStringList selectedOrder_;
  std::optional<SeriesMap> originalSeries_;
  int extractDepth_ = 0;
  bool liveSamplesDropped_ = false;
  TimeBase timeBase_ = TimeBase::none;
  qint64 lastUnitTimeMs_ = 0;
};

}  // namespace oskro
