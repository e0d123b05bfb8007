#pragma once

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <vector>

#include "features/can_dump/domain/can_signal.h"
#include "features/can_dump/presentation/can_expert_view_seam.h"
#include "model/log/log_series.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace oskro {

class CanSignalListNotifier;
class CanSignalTable;
class DataLoggerChart;
class DataLoggerCubit;
class SharedViewportController;

// "Expert Mode — Signal Analysis": user-defined signals decoded over a buffer of frames, drawn
// on one or more charts that share a time window, with the signal table below. Over a live
// capture the buffer follows the frames and the view recomputes at most every 300 ms; over a
// dump it recomputes only after edits. The signal list is the page's, shared by every view.
class CanExpertModeView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRefreshMs = 300;
  static constexpr std::size_t kBufferLimit = 50000;
  static constexpr std::size_t kBufferKeep = 25000;

  explicit CanExpertModeView(CanExpertViewArgs args, QWidget* parent = nullptr);
  ~CanExpertModeView() override;

  const std::vector<CanFrame>& buffer() const { return buffer_; }
  const std::vector<std::int64_t>& buses() const { return buses_; }
  const std::map<std::int64_t, std::vector<std::int64_t>>& framesByBus() const { return framesByBus_; }
  const CanSignalList& signalList() const { return signals_; }
  const std::vector<SeriesMap>& seriesByPlot() const { return seriesByPlot_; }
  const QHash<QString, QString>& analysis() const { return analysis_; }
  int plotCount() const { return plotCount_; }
  int idCounter() const { return idCounter_; }
  bool collapsed() const { return collapsed_; }
  bool isLive() const { return live_; }
  CanSignalTable* table() const { return table_; }
  DataLoggerCubit* holder() const { return cubit_; }
  // The text of an empty plot pane, or "" where a chart stands.
  QString paneText(int index) const;
  DataLoggerChart* chart(int index) const;
  QToolButton* toolButton(const QString& name) const;

  void addSignal();
  void onSignalsChanged(const CanSignalList& list);
  void addPlot();
  void removePlot();
  void saveSignalsPerspective();
  void loadSignalsPerspective();
  // Applies a signal document as the load dialog hands it over; throws on one that does not
  // decode, so the dialog stays open.
  void applySignalsJson(const QString& json);
  void recompute();
  // Takes one live frame: buffered, decoded only at the next tick.
  void onLiveFrame(const CanFrame& frame);
  void recomputeBusIndex();
  // The largest N of the "sig-N" ids plus one, or 0.
  static int nextIdAfter(const CanSignalList& list);

 private:
  void scheduleEditRecompute();
  void syncSharedSignals();
  QString generateId();
  void rebuildPlots();
  void refreshToolbar();
  void refreshTable();

  CanExpertViewArgs args_;
  bool live_ = false;
  DataLoggerCubit* cubit_ = nullptr;
  SharedViewportController* viewport_ = nullptr;
  std::vector<CanFrame> buffer_;
  std::vector<std::int64_t> buses_;
  std::map<std::int64_t, std::vector<std::int64_t>> framesByBus_;
  CanSignalList signals_;
  std::vector<SeriesMap> seriesByPlot_{SeriesMap{}};
  QHash<QString, QString> analysis_;
  QTimer refreshTimer_;
  QMetaObject::Connection liveSubscription_;
  bool dirty_ = false;
  bool editRecomputePending_ = false;
  int idCounter_ = 0;
  int plotCount_ = 1;
  bool collapsed_ = false;

  QLabel* plotsLabel_ = nullptr;
  QToolButton* removePlot_ = nullptr;
  QWidget* plotsArea_ = nullptr;
  QVBoxLayout* plotsLayout_ = nullptr;
  std::vector<QWidget*> panes_;
  QVBoxLayout* layout_ = nullptr;
  CanSignalTable* table_ = nullptr;
};

}  // namespace oskro
