#pragma once

#include <QPointF>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "features/map_tuning/domain/surface_3d.h"

class QPainter;

namespace oskro {

// Everything one frame of the surface paints: floor, posts and border, the quads in their
// order (the hovered one lighter with a white outline), the legend, the axis labels and, while
// live, the live point with its value.
struct Surface3DFrame {
  const std::vector<surface3d::Quad>* quads = nullptr;
  surface3d::Projection proj;
  QSizeF size;
  QStringList xLabels;
  QStringList yLabels;
  const QList<QList<double>>* rows = nullptr;
  double zMin = 0;
  double zMax = 0;
  std::vector<surface3d::Rgb> palette;
  std::optional<int> hoverRow;
  std::optional<int> hoverColumn;
  std::optional<double> liveX;
  std::optional<double> liveY;
  std::optional<double> liveZ;
  bool showLive = false;
  QList<double> xAxisValues;
  QList<double> yAxisValues;
};
void paintSurface3D(QPainter& painter, const Surface3DFrame& frame);
// The box of the hovered cell: "X: " column "   Y: " row (when either is not empty) over the
// value with two decimals, its top-left corner at `topLeft`.
void paintSurfaceInfoPanel(QPainter& painter, const QPointF& topLeft, const QString& columnText, const QString& rowText,
                           double value);

// A map as a shaded surface in a parallel projection: drag to turn it, wheel or pinch to zoom,
// hover to read a cell, click to pick one. The quads are rebuilt with every paint, so the hit
// tests use the geometry last painted.
class MapSurface3DView : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    QStringList xLabels;
    QStringList yLabels;
    QList<QList<double>> rows;
    double zMin = 0;
    double zMax = 0;
    QList<double> xValues;
    QList<double> yValues;
    std::optional<double> liveX;
    std::optional<double> liveY;
    std::optional<double> liveZ;
    bool hasLiveValue = false;
    std::function<void(int row, int column, double value)> onCellTap;
  };
  static constexpr const char* kTooSmall = "3D view requires a 2D map (at least 2×2)";
  static constexpr const char* kHint = "Drag to rotate  ·  Scroll to zoom  ·  Hover to inspect";

  explicit MapSurface3DView(QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }

  double yaw() const { return yaw_; }
  double pitch() const { return pitch_; }
  double zoom() const { return zoom_; }
  std::optional<int> hoveredRow() const { return hoveredRow_; }
  std::optional<int> hoveredColumn() const { return hoveredColumn_; }
  const std::vector<surface3d::Quad>& quads() const { return quads_; }
  bool showsSurface() const;
  // Builds the quads for the present size (as a paint does).
  void buildQuads();
  // How many times the view was repainted for a hover change.
  int hoverRebuilds() const { return hoverRebuilds_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void hitTest(const QPointF& point);
  void scheduleHoverRebuild();

  Params params_;
  double yaw_ = 0.6;
  double pitch_ = 0.5;
  double zoom_ = 1.0;
  double zoomAtScaleStart_ = 1.0;
  QPointF lastPointer_;
  QPointF pressPointer_;
  bool dragged_ = false;
  std::optional<int> hoveredRow_;
  std::optional<int> hoveredColumn_;
  bool hoverRebuildScheduled_ = false;
  int hoverRebuilds_ = 0;
  std::vector<surface3d::Quad> quads_;
};

// The frame the view paints for these parameters and quads (nothing hovered).
Surface3DFrame surfaceFrameOf(const MapSurface3DView::Params& params, const std::vector<surface3d::Quad>& quads,
                              const surface3d::Projection& proj, const QSizeF& size);

}  // namespace oskro
