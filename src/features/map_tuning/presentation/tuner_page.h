#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/map_tuning/data/map_tuner_repository.h"
#include "features/map_tuning/domain/tuner_page_math.h"
#include "features/map_tuning/presentation/tuner_heatmap_table.h"

class QStackedWidget;
class QTimer;

namespace oskro {

class LiveValueLogPanel;
class MapDataTableModel;
class MapSurface3DView;
class MapTuningPendingChangesController;

// What a tuner page needs of the application: the map tuner of the connected unit, whether a
// unit is connected, and the pending map changes of its workspace.
struct TunerPageContext {
  std::function<std::shared_ptr<IMapTunerRepository>()> repository;
  std::function<bool()> connected;
  QPointer<MapTuningPendingChangesController> pending;
  bool fitToTab = true;
};

// The content of one map's panel: the map in the heat map table, its live lookup polled from the
// unit every 50 ms (one request at a time), cell writes sent at once in the unit's raw integers,
// and axis and size edits kept on the map in memory and marked pending for the workspace's save.
class TunerPage : public QWidget {
  Q_OBJECT
 public:
  TunerPage(MapDataTableModel* model, TunerPageContext context, QWidget* parent = nullptr);
  ~TunerPage() override;

  MapDataTableModel* model() const { return model_; }
  TunerHeatmapTable* table() const { return table_; }
  LiveValueLogPanel* logPanel() const { return logPanel_; }
  // The surface, shown instead of the table while 3D is on (none while the map is too small).
  MapSurface3DView* surface() const { return surface_; }
  bool show3D() const { return show3D_; }
  bool logExpanded() const { return logExpanded_; }
  std::optional<heatmap::CellIndex> selectedSurfaceCell() const { return selectedSurfaceCell_; }
  void setShow3D(bool on);
  void toggleLog();
  void clearLog();
  // The cell picked in the 3D view, stepped by one of the surface keys and written like a table
  // edit.
  void handle3DMapIncrement(heatmap::IncrementType type);
  const tuner_page::LiveMapValueLog& liveLog() const { return log_; }
  std::optional<MapValueModel> lastLiveValue() const { return lastLive_; }
  bool polling() const;
  // The connection listener: a connect restarts polling, a disconnect stops it and clears the
  // live value (the log stays).
  void setConnected(bool connected);
  void setFitToTab(bool fit);
  // Builds the table's values from the map again.
  void rebuild();

  // The size and axis edits, as the table's menus, label editors and wizard start them.
  void insertRow(int index);
  void insertColumn(int index);
  void deleteRow(int index);
  void deleteColumn(int index);
  void setXLabel(int index, const QString& text);
  void setYLabel(int index, const QString& text);
  void applyXAxisValues(QList<double> values);
  void applyYAxisValues(QList<double> values);

 signals:
  // A cell write ended (sent or not): for tests and the workspace.
  void cellWriteFinished(bool written);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void startPolling();
  void stopPolling();
  QCoro::Task<> pollOnce();
  QCoro::Task<> writeCell(int row, int column);
  bool mapPending() const;
  void applyAxisChange(const std::function<void()>& change);
  void setAxisLabel(bool xAxis, int index, const QString& text);
  TunerHeatmapTableParams tableParams();
  struct CellSteps {
    double small, normal, big;
  };
  CellSteps cellSteps() const;
  void storeCell(int row, int column, double value);

  LiveValueLogPanel* logPanel_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  MapSurface3DView* surface_ = nullptr;
  bool show3D_ = false;
  bool logExpanded_ = false;
  std::optional<heatmap::CellIndex> selectedSurfaceCell_;

  MapDataTableModel* model_;
  TunerPageContext context_;
  TunerHeatmapTable* table_ = nullptr;
  QTimer* pollTimer_ = nullptr;
  std::shared_ptr<IMapTunerRepository> repository_;
  bool requestInFlight_ = false;
  bool connected_ = false;
  std::optional<MapValueModel> lastLive_;
  tuner_page::LiveMapValueLog log_;
  // A refused write warns once per burst of writes.
  int writesInFlight_ = 0;
  bool burstWarned_ = false;
};

}  // namespace oskro
