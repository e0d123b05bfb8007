#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "features/io_settings/domain/io_map_rules.h"

class QLabel;
class QPushButton;
class QChartView;
class QLineSeries;

namespace oskro {

class ContentDialog;
class IoMapWidget;
class LivePacketFeed;
class SerialDeviceCubit;
class TunerHeatmapTable;
struct TunerHeatmapTableParams;

// The "Map" row of a map input or map output: a button that opens the table dialog (a
// one-row heat map table over the breakpoints, the curve below it, and the source input's
// live value marked while a unit is connected). Every edit is written into the device's
// table at once; the next configuration write takes it to the unit.
class IoMapView : public QWidget {
  Q_OBJECT
 public:
  // `feed` gives the live values; `connected` whether a unit is connected now.
  IoMapView(IoMapWidget* map, LivePacketFeed* feed, bool connected, QWidget* parent = nullptr);
  ~IoMapView() override;

  // The view of the application: follows the connection of `serial` (may be null).
  static IoMapView* create(IoMapWidget* map, SerialDeviceCubit* serial, QWidget* parent);

  void setConnected(bool connected);
  bool isConnected() const { return connected_; }

  const io_map::Table& table() const { return table_; }
  const QString& title() const { return title_; }
  const std::optional<double>& liveValue() const { return liveValue_; }
  QPushButton* button() const { return button_; }

  // Opens the table dialog (modal, returns at once).
  void openDialog();
  ContentDialog* dialog() const { return dialog_; }
  TunerHeatmapTable* grid() const { return grid_; }
  QChartView* chart() const { return chart_; }
  QLabel* emptyChart() const { return emptyChart_; }

  // What the table dialog's grid is given now.
  TunerHeatmapTableParams gridParams() const;
  // The tooltip of a point of the curve.
  static QString pointTip(double input, double output);

 protected:
  // A view shown again takes the table as the device holds it now.
  void showEvent(QShowEvent* event) override;

 private:
  void syncFromWidget();
  void pushData();
  void edited();
  void refreshButton();
  void rebuildDialog();
  void rebuildChart();
  // The axes' labels for the table and the plot area's size.
  void relabelAxes();
  bool liveShown() const;
  void setLiveValue(std::optional<double> value);
  void takeLiveValue(bool opening);

  QPointer<IoMapWidget> map_;
  QPointer<LivePacketFeed> feed_;
  bool connected_ = false;
  io_map::Table table_;
  io_map::Table synced_;  // the device's lists as last taken or written
  QString title_;
  bool pushing_ = false;
  std::optional<double> liveValue_;
  QPushButton* button_ = nullptr;
  QPointer<ContentDialog> dialog_;
  TunerHeatmapTable* grid_ = nullptr;
  QChartView* chart_ = nullptr;
  QLineSeries* series_ = nullptr;
  QLabel* emptyChart_ = nullptr;
};

}  // namespace oskro
