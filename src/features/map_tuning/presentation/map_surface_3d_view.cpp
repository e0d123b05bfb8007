#include "features/map_tuning/presentation/map_surface_3d_view.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace oskro {

namespace {

QColor qcolor(const surface3d::Rgb& c) { return QColor(c.r, c.g, c.b); }

struct LabelStyle {
  QColor color{0xEF, 0xF6, 0xFF};
  int size = 9;
  int weight = QFont::DemiBold;
};

// A text on a dark rounded box; left, centre or right of the anchor, vertically centred on it.
void label(QPainter& p, const QString& text, const QPointF& anchor, Qt::Alignment align, const LabelStyle& style = {}) {
  QFont font = p.font();
  font.setPixelSize(style.size);
  font.setWeight(QFont::Weight(style.weight));
  p.setFont(font);
  const QFontMetricsF metrics(font);
  const double w = metrics.horizontalAdvance(text);
  const double h = metrics.height();
  double left = anchor.x();
  if (align & Qt::AlignHCenter) left -= w / 2;
  if (align & Qt::AlignRight) left -= w;
  const QRectF textBox(left, anchor.y() - h / 2, w, h);
  p.setPen(QPen(QColor(0, 0, 0, 102), 0.8));
  p.setBrush(QColor(0x0F, 0x17, 0x2A, 204));
  p.drawRoundedRect(textBox.adjusted(-5, -2, 5, 2), 4, 4);
  p.setPen(style.color);
  p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text);
}

QString noDecimals(double v) { return QString::number(v, 'f', 0); }

}  // namespace

void paintSurface3D(QPainter& p, const Surface3DFrame& f) {
  using namespace surface3d;
  const auto& rows = *f.rows;
  const auto& proj = f.proj;
  p.setRenderHint(QPainter::Antialiasing);
  const int R = int(rows.size());
  const int C = R > 0 ? int(rows.first().size()) : 0;
  const auto h = [&f](double v) { return height(v, f.zMin, f.zMax); };
  const auto cell = [&rows](int r, int c) { return c < rows[r].size() ? rows[r][c] : 0.0; };

  // Floor: the grid, the corner posts and the border.
  if (R > 0) {
    p.setPen(QPen(QColor(255, 255, 255, 34), 0.5));
    for (int i = 0; i <= 8; ++i) {
      const double a = i / 8.0 - 0.5;
      p.drawLine(proj.pt(-0.5, 0, a), proj.pt(0.5, 0, a));
      p.drawLine(proj.pt(a, 0, -0.5), proj.pt(a, 0, 0.5));
    }
    if (R >= 2 && C >= 2) {
      p.setPen(QPen(QColor(255, 255, 255, 68), 0.8));
      for (auto [r, c] : {std::pair{0, 0}, {0, C - 1}, {R - 1, 0}, {R - 1, C - 1}}) {
        const double x = double(c) / (C - 1) - 0.5, z = double(r) / (R - 1) - 0.5;
        p.drawLine(proj.pt(x, 0, z), proj.pt(x, h(cell(r, c)), z));
      }
    }
    p.setPen(QPen(QColor(255, 255, 255, 85), 1.0));
    p.setBrush(Qt::NoBrush);
    const QPointF border[4] = {proj.pt(-0.5, 0, -0.5), proj.pt(0.5, 0, -0.5), proj.pt(0.5, 0, 0.5), proj.pt(-0.5, 0, 0.5)};
    p.drawPolygon(border, 4);
  }

  // The surface, farthest first.
  // Cosmetic pens: the same widths on the unscaled painter, stroked by the fast line path (the
  // outlines are most of the cost of a dense map).
  QPen thin(QColor(0, 0, 0, 102), 0.5);
  thin.setCosmetic(true);
  QPen hovered(Qt::white, 2);
  hovered.setCosmetic(true);
  for (const Quad& q : *f.quads) {
    const QPointF corners[4] = {q.p0, q.p1, q.p2, q.p3};
    const bool isHovered = f.hoverRow == q.row && f.hoverColumn == q.column;
    p.setBrush(qcolor(isHovered ? lighten(q.color) : q.color));
    p.setPen(isHovered ? hovered : thin);
    p.drawPolygon(corners, 4);
  }

  // The legend at the right.
  const double top = (f.size.height() - 130) / 2;
  const double left = f.size.width() - 42;
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 130; ++i) {
    p.setBrush(qcolor(colorForT(f.palette, 1 - i / 130.0)));
    p.drawRect(QRectF(left, top + i, 12, 1.6));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 85), 0.8));
  p.drawRect(QRectF(left, top, 12, 130));
  label(p, noDecimals(f.zMax), QPointF(left - 4, top - 2), Qt::AlignRight);
  label(p, noDecimals(f.zMin), QPointF(left - 4, top + 132), Qt::AlignRight);
  label(p, noDecimals((f.zMin + f.zMax) / 2), QPointF(left - 4, top + 65), Qt::AlignRight);

  // Axis labels along the front and the left edge.
  if (R >= 2 && C >= 2) {
    for (int c : labelIndexes(C, int(f.xLabels.size()), 8))
      label(p, f.xLabels[c], proj.pt(double(c) / (C - 1) - 0.5, h(cell(R - 1, c)), 0.5) + QPointF(0, 8), Qt::AlignHCenter);
    for (int r : labelIndexes(R, int(f.yLabels.size()), 6))
      label(p, f.yLabels[r], proj.pt(-0.5, h(cell(r, 0)), double(r) / (R - 1) - 0.5) - QPointF(5, 0), Qt::AlignRight);
  }

  // The unit's lookup.
  if (f.showLive && f.liveX && f.liveY) {
    if (const auto live = livePoint(rows, f.xAxisValues, f.yAxisValues, *f.liveX, *f.liveY, f.zMin, f.zMax)) {
      const QPointF at = proj.pt(live->x, live->h, live->z);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xFF, 0xAA, 0x00, 51));
      p.drawEllipse(at, 11, 11);
      p.setBrush(Qt::white);
      p.drawEllipse(at, 7, 7);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(0xFF, 0xAA, 0x00), 2.5));
      p.drawEllipse(at, 7, 7);
      if (f.liveZ)
        label(p, QStringLiteral("Value: ") + QString::number(*f.liveZ, 'f', 1), at + QPointF(12, -6), Qt::AlignLeft,
              LabelStyle{QColor(0xFF, 0xDD, 0x00), 11, QFont::Bold});
    }
  }
}

void paintSurfaceInfoPanel(QPainter& p, const QPointF& topLeft, const QString& columnText, const QString& rowText, double value) {
  QFont small = p.font();
  small.setPixelSize(11);
  small.setWeight(QFont::DemiBold);
  QFont big = p.font();
  big.setPixelSize(17);
  big.setBold(true);
  const bool axes = !columnText.isEmpty() || !rowText.isEmpty();
  const QString axisText = QStringLiteral("X: ") + columnText + QStringLiteral("   Y: ") + rowText;
  const QString valueText = QString::number(value, 'f', 2);
  const QFontMetricsF sm(small), bm(big);
  const double w = std::max(axes ? sm.horizontalAdvance(axisText) : 0.0, bm.horizontalAdvance(valueText));
  const double h = (axes ? sm.height() : 0.0) + bm.height();
  const QRectF box(topLeft, QSizeF(w + 20, h + 12));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(255, 255, 255, 68), 0.5));
  p.setBrush(QColor(0x0D, 0x0D, 0x1A, 221));
  p.drawRoundedRect(box, 6, 6);
  double y = box.top() + 6;
  if (axes) {
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 240));
    p.drawText(QRectF(box.left() + 10, y, w, sm.height()), Qt::AlignLeft | Qt::AlignVCenter, axisText);
    y += sm.height();
  }
  p.setFont(big);
  p.setPen(Qt::white);
  p.drawText(QRectF(box.left() + 10, y, w, bm.height()), Qt::AlignLeft | Qt::AlignVCenter, valueText);
}

Surface3DFrame surfaceFrameOf(const MapSurface3DView::Params& params, const std::vector<surface3d::Quad>& quads,
                              const surface3d::Projection& proj, const QSizeF& size) {
  Surface3DFrame frame;
  frame.quads = &quads;
  frame.proj = proj;
  frame.size = size;
  frame.xLabels = params.xLabels;
  frame.yLabels = params.yLabels;
  frame.rows = &params.rows;
  frame.zMin = params.zMin;
  frame.zMax = params.zMax;
  frame.palette = surface3d::kPalette;
  frame.liveX = params.liveX;
  frame.liveY = params.liveY;
  frame.liveZ = params.liveZ;
  frame.showLive = params.hasLiveValue;
  frame.xAxisValues = params.xValues;
  frame.yAxisValues = params.yValues;
  return frame;
}

MapSurface3DView::MapSurface3DView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mapSurface3DView"));
  setMouseTracking(true);
  setCursor(Qt::OpenHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  grabGesture(Qt::PinchGesture);
  setMinimumSize(120, 120);
}

void MapSurface3DView::setParams(Params params) {
  params_ = std::move(params);
  update();
}

bool MapSurface3DView::showsSurface() const { return params_.rows.size() >= 2 && params_.rows.first().size() >= 2; }

void MapSurface3DView::buildQuads() {
  quads_ = showsSurface() ? surface3d::buildQuads(params_.rows, params_.zMin, params_.zMax,
                                                  surface3d::Projection::make(QSizeF(size()), yaw_, pitch_, zoom_))
                          : std::vector<surface3d::Quad>{};
}

void MapSurface3DView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x12, 0x14, 0x1C));
  if (!showsSurface()) {
    quads_.clear();
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(kTooSmall));
    return;
  }
  buildQuads();
  Surface3DFrame frame = surfaceFrameOf(params_, quads_, surface3d::Projection::make(QSizeF(size()), yaw_, pitch_, zoom_),
                                        QSizeF(size()));
  frame.hoverRow = hoveredRow_;
  frame.hoverColumn = hoveredColumn_;
  paintSurface3D(p, frame);

  if (hoveredRow_ && hoveredColumn_ && *hoveredRow_ < params_.rows.size() && *hoveredColumn_ < params_.rows[*hoveredRow_].size()) {
    paintSurfaceInfoPanel(p, QPointF(10, 10), params_.xLabels.value(*hoveredColumn_), params_.yLabels.value(*hoveredRow_),
                          params_.rows[*hoveredRow_][*hoveredColumn_]);
  }
  QFont font = p.font();
  font.setPixelSize(10);
  font.setWeight(QFont::Normal);
  p.setFont(font);
  p.setPen(QColor(255, 255, 255, 68));
  const QString hint = QString::fromUtf8(kHint);
  const QFontMetrics metrics(font);
  p.drawText(QPointF(width() - 12 - metrics.horizontalAdvance(hint), height() - 8 - metrics.descent()), hint);
}

void MapSurface3DView::mousePressEvent(QMouseEvent* event) {
  lastPointer_ = pressPointer_ = event->position();
  dragged_ = false;
  setFocus(Qt::MouseFocusReason);
  setCursor(Qt::ClosedHandCursor);
}

void MapSurface3DView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (event->buttons() == Qt::LeftButton) {
    if ((at - pressPointer_).manhattanLength() > 3) dragged_ = true;
    yaw_ += (at.x() - lastPointer_.x()) * 0.01;
    pitch_ = surface3d::pitchAfterDrag(pitch_, at.y() - lastPointer_.y());
    lastPointer_ = at;
    update();
    return;
  }
  hitTest(at);
}

void MapSurface3DView::mouseReleaseEvent(QMouseEvent* event) {
  setCursor(Qt::OpenHandCursor);
  if (event->button() != Qt::LeftButton || dragged_) return;
  // A click: the nearest quad under the pointer.
  if (const auto hit = surface3d::hitTest(quads_, event->position()); hit && params_.onCellTap) {
    const surface3d::Quad& q = quads_[*hit];
    params_.onCellTap(q.row, q.column, q.value);
  }
}

void MapSurface3DView::wheelEvent(QWheelEvent* event) {
  // A wheel turned towards the user (a scroll down) zooms out.
  zoom_ = surface3d::wheelZoom(zoom_, -event->angleDelta().y());
  update();
  event->accept();
}

void MapSurface3DView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (hoveredRow_ || hoveredColumn_) {
    hoveredRow_.reset();
    hoveredColumn_.reset();
    scheduleHoverRebuild();
  }
}

bool MapSurface3DView::event(QEvent* event) {
  if (event->type() == QEvent::Gesture) {
    auto* gestures = static_cast<QGestureEvent*>(event);
    if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
      if (pinch->state() == Qt::GestureStarted) zoomAtScaleStart_ = zoom_;
      zoom_ = surface3d::applyZoomScale(zoomAtScaleStart_, pinch->totalScaleFactor());
      update();
      return true;
    }
  }
  return QWidget::event(event);
}

void MapSurface3DView::hitTest(const QPointF& point) {
  const auto hit = surface3d::hitTest(quads_, point);
  if (hit) {
    const surface3d::Quad& q = quads_[*hit];
    if (hoveredRow_ == q.row && hoveredColumn_ == q.column) return;
    hoveredRow_ = q.row;
    hoveredColumn_ = q.column;
    scheduleHoverRebuild();
    return;
  }
  if (hoveredRow_ || hoveredColumn_) {
    hoveredRow_.reset();
    hoveredColumn_.reset();
    scheduleHoverRebuild();
  }
}

void MapSurface3DView::scheduleHoverRebuild() {
  if (hoverRebuildScheduled_) return;
  hoverRebuildScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    hoverRebuildScheduled_ = false;
    ++hoverRebuilds_;
    update();
  });
}

}  // namespace oskro
