/*
 * Draws the connector of the loaded configuration as a picture with one marker per pin, plus a
 * list with one row per pin, both rebuilt from ConfigurationCubit on each state change. The canvas
 * and every list row report hover and clicks back to PinoutVizPage. The page holds the pin list,
 * the hovered id and the selected id. refreshRows then restyles each row and repaints the canvas,
 * so both views always show the same hover and selection. PinoutCanvas is a friend and reads those
 * fields directly while it paints.
 */
#include "features/configuration/presentation/pinout_viz_page.h"

#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "components/controls/elided_label.h"
#include "components/theme/theme_colors.h"
#include "core/storage/asset_path.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/pinout_rules.h"
#include "model/config/config_deserialize.h"

namespace oskro {

// The connector picture with its markers, scaled into the area and centred.
class PinoutCanvas : public QWidget {
 public:
  explicit PinoutCanvas(PinoutVizPage* page) : QWidget(page), page_(page) {
    setObjectName(QStringLiteral("pinoutCanvas"));
    setMouseTracking(true);
    setMinimumSize(300, 160);
  }

  // The picture is kCanvasWidth by kCanvasHeight design units times this scale, centred in the
  // widget. Markers use the same scale, so they stay on the picture at any widget size.
  double scale() const { return pinout::scaleFor(width(), height()); }
  QRectF pictureRect() const {
    const double s = scale();
    const QSizeF size(pinout::kCanvasWidth * s, pinout::kCanvasHeight * s);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  }
  // posX and posY are design-unit offsets from the picture's top-left corner, and size is the
  // marker's diameter. For example, at scale 2 with posX 10 and size 8, the marker starts 20 px
  // right of the picture's left edge and is 16 px wide.
  QRectF markerRect(const ConnectorPin& pin) const {
    const double s = scale();
    const QPointF origin = pictureRect().topLeft();
    return QRectF(origin + QPointF(pin.posX * s, pin.posY * s), QSizeF(pin.size * s, pin.size * s));
  }
  // The hit test is the marker's circle, not its rectangle. For a marker spanning 100..120, the
  // centre is 110 and the radius 10: point (118, 110) hits (8² = 64 ≤ 100) and corner (119, 119)
  // misses (162 > 100). Where markers overlap, the first pin in list order wins.
  std::optional<qint64> pinAt(const QPointF& point) const {
    for (const ConnectorPin& pin : page_->pins_) {
      const QRectF r = markerRect(pin);
      const QPointF d = point - r.center();
      if (d.x() * d.x() + d.y() * d.y() <= (r.width() / 2) * (r.width() / 2)) return pin.pinId;
    }
    return std::nullopt;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF picture = pictureRect();
    // The renderer is rebuilt from the image path on every paint. When the path is empty or does
    // not load, only the markers are drawn.
    QSvgRenderer renderer(page_->image_);
    if (renderer.isValid()) {
      // Fitted into the box with its proportions kept.
      QSizeF size = renderer.defaultSize();
      size.scale(picture.size(), Qt::KeepAspectRatio);
      renderer.render(&p, QRectF(picture.center() - QPointF(size.width() / 2, size.height() / 2), size));
    }
    const double s = scale();
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(qRound(pinout::fontSize(s)));
    p.setFont(font);
    for (const ConnectorPin& pin : page_->pins_) {
      const QRectF r = markerRect(pin);
      // The border depends on the selected and hovered ids and on the whole pin list, so a marker
      // can be framed because of another pin's state.
      const auto border = pinout::borderOf(pin.pinId, page_->selected_, page_->hovered_, page_->pins_);
      p.setPen(QPen(argb(pinout::borderColor(border)), pinout::borderWidth(s)));
      p.setBrush(argb(pinout::pinFillColor(pin)));
      p.drawEllipse(r);
      p.setPen(Qt::white);
      p.drawText(r, Qt::AlignCenter, pin.pinNumber);
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // This runs on every mouse move. setHoveredPin returns early while the pointer stays over the
    // same pin, so repeated moves cost no restyle.
    const auto pin = pinAt(event->position());
    setCursor(pin ? Qt::PointingHandCursor : Qt::ArrowCursor);
    page_->setHoveredPin(pin);
  }
  void leaveEvent(QEvent*) override { page_->setHoveredPin(std::nullopt); }
  void mousePressEvent(QMouseEvent* event) override {
    // A click outside every marker leaves the current selection as it is.
    if (const auto pin = pinAt(event->position())) page_->selectPin(*pin);
  }

 private:
  PinoutVizPage* page_;
};

namespace {

// One pin of the list: its coloured circle, the assigned label and its functions.
class PinRow : public QFrame {
 public:
  // The number circle's fill is put into the style sheet as a #AARRGGBB colour, so its alpha is
  // kept.
  PinRow(PinoutVizPage* page, const ConnectorPin& pin, const QString& label, QWidget* parent)
      : QFrame(parent), page_(page), pinId_(pin.pinId), label_(label) {
    setObjectName(QStringLiteral("pinRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(12);
    auto* circle = new QLabel(pin.pinNumber, this);
    circle->setFixedSize(28, 28);
    circle->setAlignment(Qt::AlignCenter);
    circle->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 14px; font-size: 12px;"
                                         " font-weight: 700;")
                              .arg(argb(pinout::pinFillColor(pin)).name(QColor::HexArgb)));
    layout->addWidget(circle, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(0);
    auto* text = new ElidedLabel(label, 1, this);
    text->setObjectName(QStringLiteral("assignedLabel"));
    QFont font = text->font();
    // The "Not Assigned" text is drawn smaller and at normal weight, so assigned pins stand out.
    const bool assigned = label != QStringLiteral("Not Assigned");
    font.setPixelSize(assigned ? 14 : 12);
    font.setWeight(assigned ? QFont::Bold : QFont::Normal);
    text->setFont(font);
    column->addWidget(text);
    for (const auto& [function, channel] : pin.ioTypes) {
      // Each function line shows the text after the first '.' of the function's string form.
      auto* line = new QLabel(toString(function).section(QLatin1Char('.'), 1), this);
      line->setFixedWidth(120);
      QFont italic = line->font();
      italic.setItalic(true);
      italic.setPixelSize(10);
      line->setFont(italic);
      column->addWidget(line, 0, Qt::AlignLeft);
    }
    layout->addLayout(column, 1);
    setAttribute(Qt::WA_Hover);
  }
  qint64 pinId() const { return pinId_; }
  const QString& label() const { return label_; }
  // The "state" property is for the style sheet to select on. Selected outranks hovered, and
  // neither gives an empty value. Unpolish and polish make the style read the new value. Both are
  // skipped when the value is unchanged, so a hover move does not restyle every row.
  void showState(bool selected, bool hovered) {
    const QString state = selected ? QStringLiteral("selected") : hovered ? QStringLiteral("hovered") : QString();
    if (property("state").toString() == state) return;
    setProperty("state", state);
    style()->unpolish(this);
    style()->polish(this);
  }

 protected:
  // Row events call the same page methods as the canvas, which keeps the list and the picture in
  // step.
  void enterEvent(QEnterEvent*) override { page_->setHoveredPin(pinId_); }
  void leaveEvent(QEvent*) override { page_->setHoveredPin(std::nullopt); }
  void mousePressEvent(QMouseEvent*) override { page_->selectPin(pinId_); }

 private:
  PinoutVizPage* page_;
  qint64 pinId_;
  QString label_;
};

}  // namespace

PinoutVizPage::PinoutVizPage(ConfigurationCubit& configuration, QWidget* parent)
    : QWidget(parent), configuration_(configuration) {
  setObjectName(QStringLiteral("pinoutVizPage"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* area = new QWidget(this);
  auto* areaLayout = new QVBoxLayout(area);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  // The canvas is parented to the page so it can reach the page's fields, and the area layout then
  // takes it in. It shares the area with the empty notice, and only one of the two is visible at a
  // time.
  canvas_ = new PinoutCanvas(this);
  empty_ = new QLabel(area);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setObjectName(QStringLiteral("pinoutEmpty"));
  areaLayout->addWidget(canvas_, 1);
  areaLayout->addWidget(empty_, 1);
  layout->addWidget(area, 1);

  listCard_ = new QFrame(this);
  listCard_->setObjectName(QStringLiteral("pinList"));
  listCard_->setFixedWidth(300);
  auto* cardLayout = new QVBoxLayout(listCard_);
  cardLayout->setContentsMargins(12, 12, 12, 12);
  auto* scroll = new QScrollArea(listCard_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* rows = new QWidget(scroll);
  rows->setObjectName(QStringLiteral("pinRows"));
  list_ = new QVBoxLayout(rows);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(4);
  scroll->setWidget(rows);
  cardLayout->addWidget(scroll);
  layout->addWidget(listCard_);

  // Every state change rebuilds the page from scratch. hovered_ and selected_ are kept, so a
  // selection stays shown when the same pin id comes back.
  connect(&configuration_, &ConfigurationCubit::stateChanged, this, [this] { rebuild(); });
  rebuild();
}

void PinoutVizPage::rebuild() {
  // config may be null when no configuration is loaded. Pins and image are then cleared and the
  // empty notice is shown.
  const std::shared_ptr<ConfigDeserialize> config = ConfigurationStateX::config(configuration_.state());
  pins_.clear();
  image_.clear();
  // Only the first connector of the device type is shown.
  if (config && !config->deviceType.connectors.isEmpty()) {
    const ConnectorInfo& connector = config->deviceType.connectors.first();
    pins_ = connector.pins;
    image_ = assetPath(QStringLiteral("assets/config-oskro-jsons/connectors/") + connector.connectorImage);
  }
  // This loop takes out every old item, including the trailing stretch. The stretch has no widget,
  // so deleting its widget deletes null.
  while (QLayoutItem* item = list_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const ConnectorPin& pin : pins_)
    list_->addWidget(new PinRow(this, pin, pinout::assignedLabelForPin(pin, config.get()), list_->parentWidget()));
  // The stretch keeps the rows at the top. The dynamic_casts in refreshRows and rowOf skip it
  // because it has no widget.
  list_->addStretch(1);
  const bool none = pins_.isEmpty();
  // Example: with no config the text reads "No configuration loaded." A config whose device type
  // has no connector gets the second message.
  empty_->setText(!config ? QStringLiteral("No configuration loaded.")
                          : QStringLiteral("This device type has no connector to show."));
  empty_->setVisible(none);
  canvas_->setVisible(!none);
  listCard_->setVisible(!none);
  // The new rows get the kept hover and selection styles at once.
  refreshRows();
}

void PinoutVizPage::refreshRows() {
  for (int i = 0; i < list_->count(); ++i)
    if (auto* row = dynamic_cast<PinRow*>(list_->itemAt(i)->widget()))
      row->showState(selected_ == row->pinId(), hovered_ == row->pinId());
  canvas_->update();
}

void PinoutVizPage::setHoveredPin(std::optional<qint64> pin) {
  if (hovered_ == pin) return;
  hovered_ = pin;
  refreshRows();
}

// Unlike setHoveredPin, this does not return early. Clicking the selected pin again still
// refreshes, and nothing in this file clears the selection.
void PinoutVizPage::selectPin(qint64 pin) {
  selected_ = pin;
  refreshRows();
}

// A linear scan over the list items, which skips the stretch because it is not a PinRow.
QWidget* PinoutVizPage::rowOf(qint64 pin) const {
  for (int i = 0; i < list_->count(); ++i)
    if (auto* row = dynamic_cast<PinRow*>(list_->itemAt(i)->widget()); row && row->pinId() == pin) return row;
  return nullptr;
}

QString PinoutVizPage::rowLabel(qint64 pin) const {
  auto* row = dynamic_cast<PinRow*>(rowOf(pin));
  return row ? row->label() : QString();
}

}  // namespace oskro
