/*
 * A translucent legend widget that paints the shown time and one row per series that has a value,
 * sized from the font metrics and a scale factor. setParams stores and clamps the parameters, then
 * resizes the widget. Entering or leaving with the pointer switches between the full content
 * height and a resting height capped by maxHeight, while an animation fades the box opacity.
 * Right-clicking a row opens a menu leading to the Properties and Graph Color dialogs. Colour
 * choices reach the owner only through the onColorChanged callback. The layout helpers reuse the
 * paint geometry, so hit testing matches what is drawn.
 */
#include "features/datalogger/presentation/legend_value_overlay.h"

#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "components/controls/color_ring_picker.h"
#include "components/controls/flow_layout.h"
#include "components/dialogs/content_dialog.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "features/datalogger/presentation/chart_texts.h"

namespace oskro {

namespace {

// Rounds the pixel size to at least 1 px, since QFont rejects sizes below 1.
QFont legendFont(double pixelSize) {
  QFont f;
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  f.setWeight(QFont::Bold);
  return f;
}

// A round quick-colour button: ringed in white when it holds the picked colour.
class QuickColorCircle : public QWidget {
 public:
  QuickColorCircle(QColor color, std::function<void(QColor)> onTap, QWidget* parent)
      : QWidget(parent), color_(color), onTap_(std::move(onTap)) {
    setFixedSize(26, 26);
    setCursor(Qt::PointingHandCursor);
    setToolTip(color.name(QColor::HexArgb).toUpper());
  }
  void setRinged(bool ringed) {
    ringed_ = ringed;
    // The ringed state is also exposed as a dynamic property, next to the field that paintEvent
    // reads.
    setProperty("ringed", ringed);
    update();
  }
  bool ringed() const { return ringed_; }
  QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color_);
    p.setPen(ringed_ ? QPen(Qt::white, 2) : Qt::NoPen);
    // A 1 px inset keeps the 2 px white ring inside the widget's bounds.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  // Any mouse release over the circle reports its colour, whatever the button.
  void mouseReleaseEvent(QMouseEvent*) override { onTap_(color_); }

 private:
  QColor color_;
  std::function<void(QColor)> onTap_;
  bool ringed_ = false;
};

// A fixed 16 px rounded square in one colour, used in the Properties dialog.
class Swatch : public QWidget {
 public:
  Swatch(QColor color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawRoundedRect(QRectF(rect()), 3, 3);
  }

 private:
  QColor color_;
};

}  // namespace

// fade_ is parented to the overlay, which owns it. opacity_ starts at kOpacityResting before any
// fade runs.
LegendValueOverlay::LegendValueOverlay(QWidget* parent) : QWidget(parent), fade_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("legendValueOverlay"));
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
  fade_->setDuration(kFadeMs);
  fade_->setEasingCurve(QEasingCurve::InOutCubic);
  // Each animation step stores the opacity and repaints; paintEvent applies it to everything it
  // draws.
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    opacity_ = v.toDouble();
    update();
  });
}

void LegendValueOverlay::setParams(Params params) {
  p_ = std::move(params);
  // The scale is clamped to 0.01..10, which keeps the font between 0.1 and 100 px.
  p_.scale = std::clamp(p_.scale, 0.01, 10.0);
  relayout();
  update();
}

// Follows the order of names and keeps only names that have a value. A value without a name gets
// no row, and a name listed twice gets two rows.
QStringList LegendValueOverlay::rowNames() const {
  QStringList out;
  for (const QString& n : p_.names)
    if (p_.values.contains(n)) out << n;
  return out;
}

double LegendValueOverlay::headerHeight() const { return 1.25 * fontSize(); }
// At scale 1, the font is 10 px, the header 12.5 px and each row 16.5 px.
double LegendValueOverlay::rowHeight() const { return 1.25 * fontSize() + 4 * p_.scale; }

double LegendValueOverlay::contentHeight() const {
  // The sum covers the header, a 6 * scale gap and the rows, without the 8 * scale padding above
  // and below. Three rows at scale 1 give 12.5 + 6 + 49.5 = 68.
  return headerHeight() + 6 * p_.scale + static_cast<double>(rowNames().size()) * rowHeight();
}

double LegendValueOverlay::restingHeight() const {
  // Subtracts the 16 * scale padding that sizeHint adds back, and never goes below 0. With
  // maxHeight 50 at scale 1, at most 34 px of content shows.
  return std::min(contentHeight(), std::max(p_.maxHeight - 16 * p_.scale, 0.0));
}

// The width is the widest of the header time and each row. A row is swatch F, a 6 * s gap, the
// name, an 8 * s gap and the value. Adding 20 * s of side padding plus one pixel, the total is
// capped at kMaxWidth; paintEvent then elides long names.
int LegendValueOverlay::naturalWidth() const {
  const QFontMetricsF fm(legendFont(fontSize()));
  const double s = p_.scale;
  double inner = fm.horizontalAdvance(chart_texts::fmtRelSecondsMillis(p_.relMs));
  for (const QString& n : rowNames()) {
    const double row = fontSize() + 6 * s + fm.horizontalAdvance(n) + 8 * s +
                       fm.horizontalAdvance(QString::number(*p_.values.find(n), 'f', 2));
    inner = std::max(inner, row);
  }
  return std::min(kMaxWidth, static_cast<int>(std::ceil(inner + 20 * s)) + 1);
}

QSize LegendValueOverlay::sizeHint() const {
  // A hovered legend asks for its full content height; otherwise it asks for the resting height.
  // 16 * scale adds the top and bottom padding.
  const double h = (hovered_ ? contentHeight() : restingHeight()) + 16 * p_.scale;
  return QSize(naturalWidth(), static_cast<int>(std::ceil(h)));
}

void LegendValueOverlay::relayout() { resize(sizeHint()); }

QRect LegendValueOverlay::rowRect(const QString& name) const {
  const int i = static_cast<int>(rowNames().indexOf(name));
  if (i < 0) return {};
  const double s = p_.scale;
  // Uses the same top offset as the row loop in paintEvent, and spans the full widget width so a
  // right-click anywhere on the line hits it.
  const double top = 8 * s + headerHeight() + 6 * s + i * rowHeight();
  return QRectF(0, top, width(), rowHeight()).toAlignedRect();
}

void LegendValueOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity_);
  // The half-pixel inset puts the 1 px border on pixel centres.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(p_.borderColor, 1));
  p.setBrush(p_.backgroundColor);
  p.drawRoundedRect(box, 6, 6);

  const double s = p_.scale;
  const double F = fontSize();
  const QFont font = legendFont(F);
  p.setFont(font);
  const QFontMetricsF fm(font);
  // Rows are cut off at the box's inner bottom while not hovered.
  p.setClipRect(QRectF(0, 8 * s, width(), height() - 16 * s));
  const double innerLeft = 10 * s;
  const double innerWidth = width() - 20 * s;
  p.setPen(p_.headerColor);
  p.drawText(QRectF(innerLeft, 8 * s, innerWidth, headerHeight()), Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(chart_texts::fmtRelSecondsMillis(p_.relMs), Qt::ElideRight, innerWidth));
  double y = 8 * s + headerHeight() + 6 * s;
  for (const QString& name : rowNames()) {
    // Each row's text band starts 2 * s into the row. A row is 1.25 * F + 4 * s tall, which leaves
    // 2 * s above and below.
    const QRectF line(innerLeft, y + 2 * s, innerWidth, 1.25 * F);
    const QColor color = p_.colorForName ? p_.colorForName(name) : chart_texts::seriesColor(name);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(line.left(), line.center().y() - F / 2, F, F), 2, 2);
    const QString value = QString::number(*p_.values.find(name), 'f', 2);
    const double valueWidth = fm.horizontalAdvance(value);
    const double nameLeft = line.left() + F + 6 * s;
    // The name gets whatever lies between the swatch and the value, less an 8 * s gap. It never
    // goes below zero and is elided to fit.
    const double nameWidth = std::max(0.0, line.right() - valueWidth - 8 * s - nameLeft);
    p.setPen(p_.textColor);
    p.drawText(QRectF(nameLeft, line.top(), nameWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(name, Qt::ElideRight, nameWidth));
    // The value is right-aligned in a box one pixel wider than its advance, ending at the inner
    // right edge.
    p.drawText(QRectF(line.right() - valueWidth - 1, line.top(), valueWidth + 1, line.height()),
               Qt::AlignRight | Qt::AlignVCenter, value);
    y += rowHeight();
  }
}

void LegendValueOverlay::setHovered(bool hovered) {
  // Repeated enter or leave events for the same state are ignored, so the fade does not restart.
  if (hovered_ == hovered) return;
  hovered_ = hovered;
  fade_->stop();
  // Starting from the current opacity lets a reversal mid-fade continue from where it is instead
  // of jumping.
  fade_->setStartValue(opacity_);
  fade_->setEndValue(hovered ? kOpacityHovered : kOpacityResting);
  fade_->start();
  relayout();
  // raise lifts the legend above its siblings, so the expanded rows cover the chart.
  raise();
}

void LegendValueOverlay::enterEvent(QEnterEvent*) { setHovered(true); }
void LegendValueOverlay::leaveEvent(QEvent*) { setHovered(false); }

void LegendValueOverlay::contextMenuEvent(QContextMenuEvent* event) {
  // Opens the menu for the first row under the pointer. A click on the header or padding opens
  // nothing.
  for (const QString& name : rowNames())
    if (rowRect(name).contains(event->pos())) {
      showRowMenu(name);
      return;
    }
}

void LegendValueOverlay::showRowMenu(const QString& name) {
  // Only one row menu is open at a time.
  if (menu_) menu_->close();
  const QColor color = p_.colorForName ? p_.colorForName(name) : chart_texts::seriesColor(name);
  // The colour and value are captured when the menu opens, so the dialogs show them as of that
  // moment. The value is empty when the name has none.
  const std::optional<double> value = p_.values.find(name) ? std::optional(*p_.values.find(name)) : std::nullopt;
  auto* menu = new QMenu(this);
  // Deleting on close clears the menu_ QPointer once the menu is gone.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("legendRowMenu"));
  const QColor iconColor = ThemeColors::current().text;
  // The QPointer checks that the overlay still exists when an action fires.
  QPointer<LegendValueOverlay> self(this);
  menu->addAction(themedIcon(Icon::list, iconColor), QStringLiteral("Properties"), this, [self, name, value, color] {
    if (self) self->showPropertiesDialog(name, value, color);
  });
  menu->addAction(themedIcon(Icon::edit, iconColor), QStringLiteral("Graph Color"), this, [self, name, color] {
    if (self) self->showGraphColorDialog(name, color);
  });
  menu_ = menu;
  // Pops up at the row's bottom-left, mapped to global coordinates.
  menu->popup(mapToGlobal(rowRect(name).bottomLeft()));
}

ContentDialog* LegendValueOverlay::showGraphColorDialog(const QString& name, const QColor& current) {
  auto* dialog = new ContentDialog(QStringLiteral("Graph Color — ") + name, window());
  dialog->setObjectName(QStringLiteral("graphColorDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setMaximumContentSize(368, 756);
  // The shared colour holds the current choice for the circles, the ring picker and the Apply
  // button, and lives as long as any of their callbacks.
  auto picked = std::make_shared<QColor>(current);

  auto* content = new QWidget(dialog);
  content->setFixedWidth(320);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new QLabel(QStringLiteral("Quick colors"), content));
  column->addSpacing(8);
  auto* circles = new QWidget(content);
  auto* flow = new FlowLayout(circles, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  column->addWidget(circles);
  column->addSpacing(16);
  column->addWidget(new QLabel(QStringLiteral("Custom color"), content));
  column->addSpacing(8);
  auto* ring = new ColorRingPicker(content);
  ring->setObjectName(QStringLiteral("customColorPicker"));
  column->addWidget(ring);

  std::vector<QuickColorCircle*> quick;
  // Created empty and filled in after the loop, because the function it holds needs the finished
  // circle list. Each circle calls through this shared pointer.
  auto pick = std::make_shared<std::function<void(QColor)>>();
  for (quint32 argbValue : chart_texts::seriesPalette()) {
    auto* c = new QuickColorCircle(QColor::fromRgba(argbValue), [pick](QColor col) { (*pick)(col); }, circles);
    c->setObjectName(QStringLiteral("quickColor_") + QString::number(argbValue, 16).toUpper());
    flow->addWidget(c);
    quick.push_back(c);
  }
  // The circles live as long as the dialog; keep their list with it.
  auto circlesList = std::make_shared<std::vector<QuickColorCircle*>>(quick);
  *pick = [picked, circlesList, ring](QColor col) {
    *picked = col;
    // A circle is ringed exactly when its ARGB matches the picked colour. Picking a circle also
    // moves the ring picker to that colour.
    for (auto* c : *circlesList) c->setRinged(c->color().rgba() == picked->rgba());
    ring->setColor(col);
  };
  ring->setColor(current);
  // Sets the initial rings to match the current colour before the dialog opens.
  for (auto* c : *circlesList) c->setRinged(c->color().rgba() == current.rgba());
  // Changes from the ring picker update the choice and the rings, but do not set the ring's colour
  // again.
  connect(ring, &ColorRingPicker::colorChanged, dialog, [picked, circlesList](QColor col) {
    *picked = col;
    for (auto* c : *circlesList) c->setRinged(c->color().rgba() == picked->rgba());
  });
  dialog->body()->addWidget(content);

  // The callback is copied so the button lambdas do not refer to the overlay.
  auto onChanged = p_.onColorChanged;
  // Reset reports no colour, leaving the default to the owner.
  dialog->addButton(QStringLiteral("Reset to Default"), false, [dialog, onChanged, name] {
    if (onChanged) onChanged(name, std::nullopt);
    dialog->accept();
  });
  dialog->addButton(QStringLiteral("Apply"), true, [dialog, onChanged, name, picked] {
    if (onChanged) onChanged(name, *picked);
    dialog->accept();
  });
  // Cancel reports nothing to the owner.
  dialog->addButton(QStringLiteral("Cancel"), false, [dialog] { dialog->reject(); });
  dialog->open();
  return dialog;
}

ContentDialog* LegendValueOverlay::showPropertiesDialog(const QString& name, std::optional<double> value,
                                                        const QColor& color) {
  auto* dialog = new ContentDialog(QStringLiteral("Channel Properties"), window());
  dialog->setObjectName(QStringLiteral("channelPropertiesDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setMaximumContentSize(368, 756);
  auto* grid = new QWidget(dialog);
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(0);
  layout->setVerticalSpacing(6);
  layout->setColumnMinimumWidth(0, 110);
  layout->setColumnStretch(1, 1);
  // Each label has a fixed 110 px width, matching column 0's minimum width.
  auto propertyRow = [&](int row, const QString& label, QWidget* text) {
    auto* l = new QLabel(label, grid);
    QFont f = l->font();
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    l->setFixedWidth(110);
    layout->addWidget(l, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(text, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
  };
  auto* nameText = new QLabel(name, grid);
  nameText->setObjectName(QStringLiteral("propertyName"));
  nameText->setWordWrap(true);
  propertyRow(0, QStringLiteral("Name"), nameText);
  // Shows three decimals, where the legend shows two, or a dash when there is no value.
  auto* valueText = new QLabel(value ? QString::number(*value, 'f', 3) : QStringLiteral("—"), grid);
  valueText->setObjectName(QStringLiteral("propertyValue"));
  propertyRow(1, QStringLiteral("Current Value"), valueText);
  auto* swatch = new Swatch(color, grid);
  swatch->setObjectName(QStringLiteral("propertyColor"));
  propertyRow(2, QStringLiteral("Color"), swatch);
  dialog->body()->addWidget(grid);
  dialog->addButton(QStringLiteral("Close"), true, [dialog] { dialog->accept(); });
  dialog->open();
  return dialog;
}

}  // namespace oskro
