#pragma once

#include <QImage>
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
// The floor (grid, corner posts, border) and the surface drawn into `image`, which holds the
// background; every pixel's quad (its index in the frame's quads, -1 for none) goes to `ids`.
// Cells of a few pixels or more get their outlines; smaller ones are filled alone.
void renderSurfaceBase(QImage& image, std::vector<std::int32_t>& ids, const Surface3DFrame& frame);
// A quad of a rendered base lighter with its white outline where no nearer quad covers it: the
// rectangle of `image` it changes, in pixels, and the pixels to put there. `shownAs` is the id the
// base holds where the quad shows (its own index, or that of the merged quad drawn for its cell).
QImage surfaceHighlight(const QImage& image, const std::vector<std::int32_t>& ids, const surface3d::Quad& quad,
                        std::int32_t shownAs, QPoint* at);
// What is drawn over the surface: the legend, the axis labels and the live point with its value.
// Axis labels that would cover the value, the legend's numbers or each other are left out.
void paintSurfaceOverlay(QPainter& painter, const Surface3DFrame& frame);
// The box of the hovered cell: "X: " column "   Y: " row (when either is not empty) over the
// value with two decimals, its top-left corner at `topLeft`.
void paintSurfaceInfoPanel(QPainter& painter, const QPointF& topLeft, const QString& columnText, const QString& rowText,
                           double value);

// A map as a shaded surface in a parallel projection: drag to turn it, wheel or pinch to zoom,
// hover to read a cell, click to pick one. The floor and surface are rendered into an image when
// the view turns, zooms, resizes or gets other values, and kept with the quad of every pixel: a
// hover only looks its pixel up and paints the lighter cell and the box over the kept image. So
// hovers and clicks find the cell drawn under the pointer in the frame last painted. Where cells
// are too small to tell apart on the screen, neighbours are drawn as one quad; a hover or a click
// then finds the cell itself nearest the viewer at the pixel's centre.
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
  // Every cell's quad in painting order, as the view last rendered them (built on first need when
  // the view draws merged cells).
  const std::vector<surface3d::Quad>& quads() const;
  bool showsSurface() const;
  // Builds the quads and renders the surface for the present size and angles, when they changed
  // (as a paint does).
  void buildQuads();
  // The value of the hovered cell, as its box shows it.
  std::optional<double> hoveredValue() const;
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
  // The index in `quads_` of the quad drawn at the point, if any.
  std::optional<size_t> quadAt(const QPointF& point) const;
  void scheduleHoverRebuild();
  Surface3DFrame frame() const;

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
  // Every cell's quad, built when needed while cells are drawn merged (`step_`), and the merged
  // quads drawn then.
  mutable std::vector<surface3d::Quad> quads_;
  mutable bool quadsBuilt_ = false;
  std::vector<surface3d::Quad> merged_;
  surface3d::DrawingStep step_;
  // The rendered floor and surface, the quad of each of its pixels, and what they were made for.
  QImage base_;
  std::vector<std::int32_t> ids_;
  bool baseDirty_ = true;
  QSize baseSize_;
  double baseRatio_ = 0;
  double baseYaw_ = 0, basePitch_ = 0, baseZoom_ = 0;
  std::optional<size_t> hoveredIndex_;
  // The id the base holds where the hovered cell shows; -1 until looked up.
  std::int32_t hoveredShownAs_ = -1;
};

// The frame the view paints for these parameters and quads (nothing hovered).
Surface3DFrame surfaceFrameOf(const MapSurface3DView::Params& params, const std::vector<surface3d::Quad>& quads,
                              const surface3d::Projection& proj, const QSizeF& size);

}  // namespace oskro
