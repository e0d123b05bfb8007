/*
 * Paints a map's rows as a 3D surface and defines MapSurface3DView, the widget that shows it.
 * buildQuads projects the rows into quads and renders the floor and surface into a cached base_
 * image. It also fills ids_, which records which quad owns each pixel. That cache is rebuilt only
 * when rows, z range, size, pixel ratio, yaw, pitch or zoom change. Each paint draws base_, a
 * highlight patch for the hovered cell, then the overlay (legend, live point, axis labels), the
 * info panel and the hint. Dragging turns the surface and wheel or pinch zoom it. Hover and click
 * turn a pixel into a quad through ids_ or, when cells are drawn merged, through a hit test on
 * per-cell quads that quads() builds only when asked. Hover changes are batched into one repaint
 * through a zero-delay timer.
 */
#include "features/map_tuning/presentation/map_surface_3d_view.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QPolygonF>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace oskro {

namespace {

QColor qcolor(const surface3d::Rgb& c) { return QColor(c.r, c.g, c.b); }

// Defaults used by legend and axis labels; the live value label overrides colour, size and weight.
struct LabelStyle {
  QColor color{0xEF, 0xF6, 0xFF};
  int size = 9;
  int weight = QFont::DemiBold;
};

// Where a label's box stands: the text left, centre or right of the anchor, vertically centred on
// it, with 5 pixels of room each side and 2 above and below.
QRectF labelTextBox(const QString& text, const QPointF& anchor, Qt::Alignment align, const QFont& font) {
  const QFontMetricsF metrics(font);
  const double w = metrics.horizontalAdvance(text);
  const double h = metrics.height();
  double left = anchor.x();
  // Only the horizontal flags move the box. For example, a 40 px wide text at anchor x 100 starts
  // at 100 with AlignLeft, 80 with AlignHCenter and 60 with AlignRight.
  if (align & Qt::AlignHCenter) left -= w / 2;
  if (align & Qt::AlignRight) left -= w;
  return QRectF(left, anchor.y() - h / 2, w, h);
}

// Applies the style's pixel size and weight to the painter's current font.
QFont labelFont(const QFont& base, const LabelStyle& style) {
  QFont font = base;
  font.setPixelSize(style.size);
  font.setWeight(QFont::Weight(style.weight));
  return font;
}

// A text on a dark rounded box; left, centre or right of the anchor, vertically centred on it.
void label(QPainter& p, const QString& text, const QPointF& anchor, Qt::Alignment align, const LabelStyle& style = {}) {
  const QFont font = labelFont(p.font(), style);
  p.setFont(font);
  const QRectF textBox = labelTextBox(text, anchor, align, font);
  p.setPen(QPen(QColor(0, 0, 0, 102), 0.8));
  p.setBrush(QColor(0x0F, 0x17, 0x2A, 204));
  // The 5 px and 2 px padding here matches boxOf in paintSurfaceOverlay, so collision boxes cover
  // exactly what is drawn.
  p.drawRoundedRect(textBox.adjusted(-5, -2, 5, 2), 4, 4);
  p.setPen(style.color);
  p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Rounds to a whole number, e.g. 12.6 becomes "13".
QString noDecimals(double v) { return QString::number(v, 'f', 0); }

}  // namespace

void renderSurfaceBase(QImage& image, std::vector<std::int32_t>& ids, const Surface3DFrame& f) {
  using namespace surface3d;
  // Every pixel starts at −1, which quadAt treats as no quad, so floor and background pixels hit
  // nothing.
  ids.assign(size_t(image.width()) * size_t(image.height()), -1);
  const auto& rows = *f.rows;
  const auto& proj = f.proj;
  const int R = int(rows.size());
  const int C = R > 0 ? int(rows.first().size()) : 0;
  if (R == 0) return;
  const auto h = [&f](double v) { return height(v, f.zMin, f.zMax); };
  // A row shorter than the first row reads as 0 for its missing cells; the column count C is taken
  // from the first row.
  const auto cell = [&rows](int r, int c) { return c < rows[r].size() ? rows[r][c] : 0.0; };

  // Floor: the grid, the corner posts and the border.
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 34), 0.5));
    // The floor spans −0.5 to 0.5 on x and z at height 0, with 9 grid lines in each direction (i
    // from 0 to 8).
    for (int i = 0; i <= 8; ++i) {
      const double a = i / 8.0 - 0.5;
      p.drawLine(proj.pt(-0.5, 0, a), proj.pt(0.5, 0, a));
      p.drawLine(proj.pt(a, 0, -0.5), proj.pt(a, 0, 0.5));
    }
    // The corner posts need at least 2 rows and 2 columns because the corner positions divide by
    // C−1 and R−1.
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

  // The surface, farthest first, straight into the pixels.
  if (!f.quads || f.quads->empty()) return;
  RasterTarget target;
  // Writes the image's bytes directly as 32-bit pixels. The stride is bytesPerLine/4 because rows
  // can be padded beyond the image width.
  target.pixels = reinterpret_cast<std::uint32_t*>(image.bits());
  target.ids = ids.data();
  target.width = image.width();
  target.height = image.height();
  target.stride = image.bytesPerLine() / 4;
  target.ratio = image.devicePixelRatio();
  // Cell outlines are drawn only when a cell covers at least kOutlineMinCellPixels device pixels.
  rasterize(*f.quads, target, cellPixels(proj, R, C, target.ratio) >= kOutlineMinCellPixels);
}

// Returns a copy of the frame around one quad: its bounding box in device pixels plus 2 px,
// clipped to the image. It returns a null image when ids_ does not match the frame or the area is
// empty, and writes *at only on success.
QImage surfaceHighlight(const QImage& image, const std::vector<std::int32_t>& ids, const surface3d::Quad& q,
                        std::int32_t shownAs, QPoint* at) {
  if (ids.size() != size_t(image.width()) * size_t(image.height())) return {};
  const double ratio = image.devicePixelRatio();
  const QRectF bounds = QPolygonF({q.p0 * ratio, q.p1 * ratio, q.p2 * ratio, q.p3 * ratio}).boundingRect();
  const QRect area = bounds.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(image.rect());
  if (area.isEmpty()) return {};
  QImage patch = image.copy(area);
  surface3d::RasterTarget target;
  // Read only: the ids and the size of the whole frame.
  target.ids = const_cast<std::int32_t*>(ids.data());
  target.width = image.width();
  target.height = image.height();
  // The id buffer is packed row after row with no padding, so its stride is the image width even
  // though the patch uses bytesPerLine/4.
  target.stride = image.width();
  target.ratio = ratio;
  // The patch's left and top offsets let highlight read the full-frame ids at the same positions
  // as the patch pixels.
  surface3d::highlight(q, shownAs, target, reinterpret_cast<std::uint32_t*>(patch.bits()), area.left(), area.top(),
                       patch.bytesPerLine() / 4, patch.height());
  *at = area.topLeft();
  return patch;
}

// Order matters. The legend and its labels, then the live point and value, are added to taken
// first. Each axis label is then drawn only if its box misses every box already taken. The live
// marker itself is painted last so it lies on top.
void paintSurfaceOverlay(QPainter& p, const Surface3DFrame& f) {
  using namespace surface3d;
  const auto& rows = *f.rows;
  const auto& proj = f.proj;
  p.setRenderHint(QPainter::Antialiasing);
  const int R = int(rows.size());
  const int C = R > 0 ? int(rows.first().size()) : 0;
  const auto h = [&f](double v) { return height(v, f.zMin, f.zMax); };
  const auto cell = [&rows](int r, int c) { return c < rows[r].size() ? rows[r][c] : 0.0; };
  // The boxes already taken, which an axis label must not cover.
  std::vector<QRectF> taken;
  const auto boxOf = [&p](const QString& text, const QPointF& anchor, Qt::Alignment align, const LabelStyle& style) {
    return labelTextBox(text, anchor, align, labelFont(p.font(), style)).adjusted(-5, -2, 5, 2);
  };
  const auto free = [&taken](const QRectF& box) {
    return std::none_of(taken.begin(), taken.end(), [&box](const QRectF& t) { return t.intersects(box); });
  };

  // The legend at the right.
  const double top = (f.size.height() - 130) / 2;
  const double left = f.size.width() - 42;
  p.setPen(Qt::NoPen);
  // Draws 130 strips on a 1 px step, each 1.6 px tall so neighbours overlap. i = 0 uses t = 1, so
  // the top of the legend shows zMax's colour.
  for (int i = 0; i < 130; ++i) {
    p.setBrush(qcolor(colorForT(f.palette, 1 - i / 130.0)));
    p.drawRect(QRectF(left, top + i, 12, 1.6));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 85), 0.8));
  p.drawRect(QRectF(left, top, 12, 130));
  taken.push_back(QRectF(left, top, 12, 130));
  // For example, zMin 0 and zMax 250 give "250" above the bar, "0" below it and "125" at its
  // middle. These three are always drawn and do not check for overlaps.
  const std::pair<QString, double> legendLabels[] = {
      {noDecimals(f.zMax), top - 2}, {noDecimals(f.zMin), top + 132}, {noDecimals((f.zMin + f.zMax) / 2), top + 65}};
  for (const auto& [text, y] : legendLabels) {
    label(p, text, QPointF(left - 4, y), Qt::AlignRight);
    taken.push_back(boxOf(text, QPointF(left - 4, y), Qt::AlignRight, {}));
  }

  // The unit's lookup: its point and value come before the axis labels, which give way to them.
  std::optional<QPointF> liveAt;
  const LabelStyle liveStyle{QColor(0xFF, 0xDD, 0x00), 11, QFont::Bold};
  const QString liveText = f.liveZ ? QStringLiteral("Value: ") + QString::number(*f.liveZ, 'f', 1) : QString();
  // Shown only when live display is on, both live axis values exist and livePoint places them on
  // the surface. The 22×22 disc area and the value label box are reserved before any axis label.
  if (f.showLive && f.liveX && f.liveY) {
    if (const auto live = livePoint(rows, f.xAxisValues, f.yAxisValues, *f.liveX, *f.liveY, f.zMin, f.zMax)) {
      liveAt = proj.pt(live->x, live->h, live->z);
      taken.push_back(QRectF(*liveAt - QPointF(11, 11), QSizeF(22, 22)));
      if (f.liveZ) taken.push_back(boxOf(liveText, *liveAt + QPointF(12, -6), Qt::AlignLeft, liveStyle));
    }
  }

  // Axis labels along the front and the left edge, each where it covers nothing drawn before it.
  if (R >= 2 && C >= 2) {
    const auto place = [&](const QString& text, const QPointF& anchor, Qt::Alignment align) {
      const QRectF box = boxOf(text, anchor, align, {});
      if (!free(box)) return;
      taken.push_back(box);
      label(p, text, anchor, align);
    };
    // Column c sits at x = c/(C−1) − 0.5 on the front edge (z = 0.5), at the last row's height,
    // with its label 8 px below. For example, C = 5 and c = 2 give x = 0.
    for (int c : labelIndexes(C, int(f.xLabels.size()), 8))
      place(f.xLabels[c], proj.pt(double(c) / (C - 1) - 0.5, h(cell(R - 1, c)), 0.5) + QPointF(0, 8), Qt::AlignHCenter);
    // Row labels go on the left edge (x = −0.5) at the first column's height, right-aligned 5 px
    // to the left of it.
    for (int r : labelIndexes(R, int(f.yLabels.size()), 6))
      place(f.yLabels[r], proj.pt(-0.5, h(cell(r, 0)), double(r) / (R - 1) - 0.5) - QPointF(5, 0), Qt::AlignRight);
  }

  // Draws a translucent 11 px halo, a white 7 px disc and an orange ring, then the value label to
  // the upper right.
  if (liveAt) {
    const QPointF at = *liveAt;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xAA, 0x00, 51));
    p.drawEllipse(at, 11, 11);
    p.setBrush(Qt::white);
    p.drawEllipse(at, 7, 7);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xFF, 0xAA, 0x00), 2.5));
    p.drawEllipse(at, 7, 7);
    if (f.liveZ) label(p, liveText, at + QPointF(12, -6), Qt::AlignLeft, liveStyle);
  }
}

// Draws a rounded box with an optional "X: … Y: …" line, left out when both texts are empty, above
// the value with 2 decimals. The box is the wider line plus 20 px, and both lines plus 12 px high.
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
  // The frame keeps the address of the quads and of params.rows rather than a copy, so it is valid
  // only while both live.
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
  // Mouse tracking delivers moves without a pressed button, which the hover needs.
  setMouseTracking(true);
  setCursor(Qt::OpenHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Every paint covers the whole view (the kept image or the message on its background).
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  grabGesture(Qt::PinchGesture);
  setMinimumSize(120, 120);
}

// Only a change in rows or z range marks the base image stale. Labels, live values and callbacks
// only repaint the overlay over the kept image.
void MapSurface3DView::setParams(Params params) {
  // The tuner page hands the map again with every live lookup: the surface stays when only the
  // overlay changed.
  if (params.rows != params_.rows || params.zMin != params_.zMin || params.zMax != params_.zMax) baseDirty_ = true;
  params_ = std::move(params);
  update();
}

// The surface needs at least 2 rows with at least 2 columns in the first one; otherwise paintEvent
// shows the too-small message.
bool MapSurface3DView::showsSurface() const { return params_.rows.size() >= 2 && params_.rows.first().size() >= 2; }

Surface3DFrame MapSurface3DView::frame() const {
  // Uses the merged quads when the drawing step merges cells, so the frame matches what buildQuads
  // rendered.
  Surface3DFrame f = surfaceFrameOf(params_, step_.merges() ? merged_ : quads_,
                                    surface3d::Projection::make(QSizeF(size()), yaw_, pitch_, zoom_), QSizeF(size()));
  f.hoverRow = hoveredRow_;
  f.hoverColumn = hoveredColumn_;
  return f;
}

// Rebuilds nothing while every input from the last build is unchanged. Otherwise the quad indices
// change, so the cached hover index and shown-as id are dropped. The hovered row and column stay,
// so paintEvent finds the cell again.
void MapSurface3DView::buildQuads() {
  const double ratio = devicePixelRatioF();
  if (!baseDirty_ && baseSize_ == size() && baseRatio_ == ratio && baseYaw_ == yaw_ && basePitch_ == pitch_ &&
      baseZoom_ == zoom_)
    return;
  baseDirty_ = false;
  baseSize_ = size();
  baseRatio_ = ratio;
  baseYaw_ = yaw_;
  basePitch_ = pitch_;
  baseZoom_ = zoom_;
  hoveredIndex_.reset();
  hoveredShownAs_ = -1;
  const auto proj = surface3d::Projection::make(QSizeF(size()), yaw_, pitch_, zoom_);
  const int R = int(params_.rows.size());
  step_ = surface3d::drawingStep(proj, R, R > 0 ? int(params_.rows.first().size()) : 0, ratio);
  if (step_.merges()) {
    // Cells below a pixel or two are drawn merged; every cell's own quad waits for a hover or a
    // click to need it.
    surface3d::buildQuads(params_.rows, params_.zMin, params_.zMax, proj, merged_, step_);
    quadsBuilt_ = false;
  } else {
    surface3d::buildQuads(params_.rows, params_.zMin, params_.zMax, proj, quads_);
    merged_.clear();
    quadsBuilt_ = true;
  }
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  // The image is in device pixels and is reallocated only when that size changes; otherwise it is
  // refilled in place.
  if (base_.size() != pixels) base_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  base_.setDevicePixelRatio(ratio);
  base_.fill(QColor(0x12, 0x14, 0x1C));
  if (showsSurface()) {
    renderSurfaceBase(base_, ids_, frame());
  } else {
    // With no ids, quadAt rejects every point, so nothing can be hovered or clicked.
    ids_.clear();
  }
}

// Builds with the projection stored at the last base build, not the current one, so its indices
// line up with ids_ and merged_. It returns quads_ as it stands while the base is stale. This
// const method rebuilds quads_ on first use.
const std::vector<surface3d::Quad>& MapSurface3DView::quads() const {
  // Nothing rendered since the map or the size changed: the quads of the last frame.
  if (!quadsBuilt_ && !baseDirty_) {
    quadsBuilt_ = true;
    surface3d::buildQuads(params_.rows, params_.zMin, params_.zMax,
                          surface3d::Projection::make(QSizeF(baseSize_), baseYaw_, basePitch_, baseZoom_), quads_);
  }
  return quads_;
}

std::optional<double> MapSurface3DView::hoveredValue() const {
  // Checks the indices against the current rows, since a hover can outlive a change of map.
  if (!hoveredRow_ || !hoveredColumn_ || *hoveredRow_ >= params_.rows.size() ||
      *hoveredColumn_ >= params_.rows[*hoveredRow_].size())
    return std::nullopt;
  return params_.rows[*hoveredRow_][*hoveredColumn_];
}

void MapSurface3DView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Clears every cache and marks the base stale, so the next map large enough to draw is built
  // from scratch.
  if (!showsSurface()) {
    quads_.clear();
    merged_.clear();
    ids_.clear();
    baseDirty_ = true;
    p.fillRect(rect(), QColor(0x12, 0x14, 0x1C));
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(kTooSmall));
    return;
  }
  buildQuads();
  p.drawImage(QPointF(0, 0), base_);
  const Surface3DFrame f = frame();
  if (hoveredRow_ && hoveredColumn_) {
    const auto& all = quads();
    // After a rebuild reset the index, finds the hovered cell's quad with a linear search.
    if (!hoveredIndex_) {
      for (size_t i = 0; i < all.size() && !hoveredIndex_; ++i)
        if (all[i].row == *hoveredRow_ && all[i].column == *hoveredColumn_) hoveredIndex_ = i;
    }
    if (hoveredIndex_ && hoveredShownAs_ < 0) {
      // Where the cell shows, the frame holds its own quad or the merged one drawn for it.
      hoveredShownAs_ = std::int32_t(*hoveredIndex_);
      if (step_.merges()) {
        // Rounds the cell down to the origin of its merged block. For example, with 4 rows per
        // block, row 10 maps to row 8.
        const int row = *hoveredRow_ / step_.rows * step_.rows, column = *hoveredColumn_ / step_.columns * step_.columns;
        for (size_t i = 0; i < merged_.size(); ++i)
          if (merged_[i].row == row && merged_[i].column == column) hoveredShownAs_ = std::int32_t(i);
      }
    }
    QPoint at;
    if (hoveredIndex_) {
      const QImage patch = surfaceHighlight(base_, ids_, all[*hoveredIndex_], hoveredShownAs_, &at);
      // The patch's position is in device pixels; dividing by the ratio gives the logical point to
      // draw it at.
      if (!patch.isNull()) p.drawImage(QPointF(at) / base_.devicePixelRatio(), patch);
    }
  }
  paintSurfaceOverlay(p, f);

  // A label that does not exist reads as an empty string, and the panel then leaves out the axis
  // line if both are empty.
  if (const auto value = hoveredValue())
    paintSurfaceInfoPanel(p, QPointF(10, 10), params_.xLabels.value(*hoveredColumn_), params_.yLabels.value(*hoveredRow_),
                          *value);
  QFont font = p.font();
  font.setPixelSize(10);
  font.setWeight(QFont::Normal);
  p.setFont(font);
  p.setPen(QColor(255, 255, 255, 68));
  const QString hint = QString::fromUtf8(kHint);
  const QFontMetrics metrics(font);
  // Draws the hint 12 px from the right edge with its descent 8 px above the bottom.
  p.drawText(QPointF(width() - 12 - metrics.horizontalAdvance(hint), height() - 8 - metrics.descent()), hint);
}

void MapSurface3DView::mousePressEvent(QMouseEvent* event) {
  // Keeps both points: pressPointer_ decides whether the gesture became a drag, and lastPointer_
  // measures each step of the rotation.
  lastPointer_ = pressPointer_ = event->position();
  dragged_ = false;
  setFocus(Qt::MouseFocusReason);
  setCursor(Qt::ClosedHandCursor);
}

void MapSurface3DView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  // Only the left button alone rotates; with no buttons or any other combination the move updates
  // the hover.
  if (event->buttons() == Qt::LeftButton) {
    // Once the pointer has moved more than 3 px from the press point, release no longer counts as
    // a click. Smaller moves still rotate.
    if ((at - pressPointer_).manhattanLength() > 3) dragged_ = true;
    yaw_ += (at.x() - lastPointer_.x()) * 0.01;
    // Rotation changes yaw and pitch, which makes the next buildQuads rebuild the base image.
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
  // A click: the quad drawn under the pointer.
  if (const auto hit = quadAt(event->position()); hit && params_.onCellTap) {
    const surface3d::Quad& q = quads()[*hit];
    params_.onCellTap(q.row, q.column, q.value);
  }
}

void MapSurface3DView::wheelEvent(QWheelEvent* event) {
  // A wheel turned towards the user (a scroll down) zooms out.
  zoom_ = surface3d::wheelZoom(zoom_, -event->angleDelta().y());
  update();
  // Accepting stops the wheel from reaching a parent, for example a scroll area.
  event->accept();
}

void MapSurface3DView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // Clears the hover only if one is set, so leaving an empty hover causes no repaint.
  if (hoveredRow_ || hoveredColumn_) {
    hoveredRow_.reset();
    hoveredColumn_.reset();
    hoveredIndex_.reset();
    hoveredShownAs_ = -1;
    scheduleHoverRebuild();
  }
}

bool MapSurface3DView::event(QEvent* event) {
  if (event->type() == QEvent::Gesture) {
    auto* gestures = static_cast<QGestureEvent*>(event);
    if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
      if (pinch->state() == Qt::GestureStarted) zoomAtScaleStart_ = zoom_;
      // Zoom is always the start-of-gesture zoom times the total scale, so repeated updates during
      // one pinch do not compound.
      zoom_ = surface3d::applyZoomScale(zoomAtScaleStart_, pinch->totalScaleFactor());
      update();
      return true;
    }
  }
  return QWidget::event(event);
}

std::optional<size_t> MapSurface3DView::quadAt(const QPointF& point) const {
  const double ratio = base_.devicePixelRatio();
  // Converts logical coordinates to device pixels with floor. For example, at ratio 2, (10.3, 4.8)
  // becomes (20, 9).
  const int x = int(std::floor(point.x() * ratio)), y = int(std::floor(point.y() * ratio));
  if (x < 0 || y < 0 || x >= base_.width() || y >= base_.height() || ids_.size() != size_t(base_.width()) * size_t(base_.height()))
    return std::nullopt;
  if (step_.merges()) {
    // Drawn merged: the cell's own quad nearest the viewer at the pixel's centre.
    return surface3d::hitTest(quads(), QPointF((x + 0.5) / ratio, (y + 0.5) / ratio));
  }
  // ids_ is stored row by row, one id per device pixel, so the pixel's index is y times the width
  // plus x.
  const std::int32_t id = ids_[size_t(y) * size_t(base_.width()) + size_t(x)];
  if (id < 0 || size_t(id) >= quads_.size()) return std::nullopt;
  return size_t(id);
}

void MapSurface3DView::hitTest(const QPointF& point) {
  const auto hit = quadAt(point);
  if (hit) {
    const surface3d::Quad& q = quads()[*hit];
    // Moving within the same cell schedules nothing.
    if (hoveredRow_ == q.row && hoveredColumn_ == q.column) return;
    hoveredRow_ = q.row;
    hoveredColumn_ = q.column;
    hoveredIndex_ = *hit;
    hoveredShownAs_ = -1;
    // The shown-as id is reset so the next paint works it out for the new cell.
    scheduleHoverRebuild();
    return;
  }
  if (hoveredRow_ || hoveredColumn_) {
    hoveredRow_.reset();
    hoveredColumn_.reset();
    hoveredIndex_.reset();
    hoveredShownAs_ = -1;
    scheduleHoverRebuild();
  }
}

// Many hover changes within one pass of the event loop lead to a single update; hoverRebuilds_
// counts those repaints.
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
