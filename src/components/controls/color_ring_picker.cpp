/*
 * A colour picker whose whole state is color_, which the wheel, preview, hex field and three spin
 * boxes all read. Input from any of them goes through pickFromUser, which stores the colour,
 * rewrites every field via syncFields and emits colorChanged. setColor takes the same path but
 * emits nothing, and the first colour it receives also becomes the "before" half of the preview.
 * syncing_ stops the spin boxes' own change signals, fired while syncFields writes them, from
 * coming back as user picks.
 */
#include "components/controls/color_ring_picker.h"

#include <QConicalGradient>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace oskro {

namespace {
constexpr int kWheelSize = 220;
constexpr double kRingWidth = 22;

// hsvHue() is -1 for greys; clamping to 0 keeps white, grey and black at the red end of the ring
// and inside the spin box range.
int hueOf(const QColor& c) { return std::max(0, c.hsvHue()); }
}  // namespace

// Draws the ring and the square and turns presses and drags into colours for the owner; it reads
// owner_->color_ directly, so syncFields repaints it after every change.
class ColorRingPicker::Wheel : public QWidget {
 public:
  explicit Wheel(ColorRingPicker* owner) : QWidget(owner), owner_(owner) {
    setFixedSize(kWheelSize, kWheelSize);
    setObjectName(QStringLiteral("colorWheel"));
    setCursor(Qt::CrossCursor);
  }
  QRectF ring() const { return QRectF(rect()).adjusted(1, 1, -1, -1); }
  QRectF square() const {
    // The square is inscribed in the circle inside the ring, 6 px clear of it: a diagonal of 2 x
    // inner gives a side of inner x sqrt 2. At 220 px the ring radius is 109, inner is 81 and the
    // side is about 114.5.
    const double inner = ring().width() / 2 - kRingWidth - 6;
    const double side = inner * std::numbers::sqrt2;
    return QRectF(ring().center() - QPointF(side / 2, side / 2), QSizeF(side, side));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = ring();
    QConicalGradient hues(r.center(), 0);
    // Seven stops from 0 to 360 in steps of 60, with 360 wrapped to 0 so that both ends of the
    // ring meet in red.
    for (int i = 0; i <= 6; ++i) hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
    QPainterPath band;
    band.addEllipse(r);
    // Under the path's default odd-even fill, the second ellipse cuts a hole, leaving a band
    // kRingWidth wide.
    band.addEllipse(r.adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth));
    p.fillPath(band, hues);

    const QColor c = owner_->color_;
    const QRectF sq = square();
    QLinearGradient sat(sq.topLeft(), sq.topRight());
    sat.setColorAt(0, Qt::white);
    sat.setColorAt(1, QColor::fromHsv(hueOf(c), 255, 255));
    p.fillRect(sq, sat);
    // A transparent-to-black overlay from top to bottom darkens the white-to-hue gradient, so x is
    // saturation and y is value, with value 1 at the top.
    QLinearGradient val(sq.topLeft(), sq.bottomLeft());
    val.setColorAt(0, QColor(0, 0, 0, 0));
    val.setColorAt(1, Qt::black);
    p.fillRect(sq, val);

    // Markers: the hue on the ring, saturation and value in the square.
    const double angle = hueOf(c) * std::numbers::pi / 180.0;
    const double mid = r.width() / 2 - kRingWidth / 2;
    // y is negated because screen y grows downward, so hue 90 sits straight above the centre;
    // track() inverts the same mapping.
    const QPointF hueAt = r.center() + QPointF(std::cos(angle) * mid, -std::sin(angle) * mid);
    const QPointF svAt(sq.left() + c.hsvSaturationF() * sq.width(), sq.top() + (1 - c.valueF()) * sq.height());
    for (const QPointF& at : {hueAt, svAt}) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(Qt::black, 3));
      p.drawEllipse(at, 6, 6);
      p.setPen(QPen(Qt::white, 1.5));
      p.drawEllipse(at, 6, 6);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    const QPointF d = e->position() - ring().center();
    const double dist = std::hypot(d.x(), d.y());
    // The square is tested first, then the band from the outer edge inward by kRingWidth plus 4 px
    // of slack. A press on neither part sets none, so dragging changes nothing until the next
    // press.
    dragging_ = square().contains(e->position()) ? Part::square
                : (dist <= ring().width() / 2 && dist >= ring().width() / 2 - kRingWidth - 4) ? Part::ring
                                                                                              : Part::none;
    track(e->position());
  }
  void mouseMoveEvent(QMouseEvent* e) override { track(e->position()); }
  void mouseReleaseEvent(QMouseEvent*) override { dragging_ = Part::none; }

 private:
  enum class Part { none, ring, square };
  void track(QPointF at) {
    const QColor c = owner_->color_;
    if (dragging_ == Part::ring) {
      const QPointF d = at - ring().center();
      // This uses the marker's angle convention: d = (0, -50), straight above the centre, gives
      // atan2(50, 0) = 90 degrees. Negative angles wrap into 0..359, so -90 becomes 270.
      int hue = static_cast<int>(std::lround(std::atan2(-d.y(), d.x()) * 180.0 / std::numbers::pi));
      hue = (hue + 360) % 360;
      owner_->pickFromUser(QColor::fromHsv(hue, c.hsvSaturation(), c.value(), c.alpha()));
    } else if (dragging_ == Part::square) {
      const QRectF sq = square();
      // Both fractions are clamped, so dragging past the square's edges holds s and v at 0 or 1;
      // hue and alpha are kept.
      const double s = std::clamp((at.x() - sq.left()) / sq.width(), 0.0, 1.0);
      const double v = std::clamp(1 - (at.y() - sq.top()) / sq.height(), 0.0, 1.0);
      owner_->pickFromUser(QColor::fromHsvF(hueOf(c) / 360.0f, static_cast<float>(s), static_cast<float>(v), c.alphaF()));
    }
  }
  ColorRingPicker* owner_;
  Part dragging_ = Part::none;
};

namespace {
class Preview : public QWidget {
 public:
  // Keeps pointers to the picker's original_ and color_, so every repaint shows their current
  // values.
  Preview(const QColor* before, const QColor* now, QWidget* parent) : QWidget(parent), before_(before), now_(now) {
    setFixedSize(64, 28);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.setClipPath(clip);
    // The left half shows the colour the picker started with, the right half the current one.
    p.fillRect(QRectF(0, 0, width() / 2.0, height()), *before_);
    p.fillRect(QRectF(width() / 2.0, 0, width() / 2.0, height()), *now_);
  }

 private:
  const QColor* before_;
  const QColor* now_;
};
}  // namespace

// Both colours start white; the first setColor call replaces original_ as well.
ColorRingPicker::ColorRingPicker(QWidget* parent) : QWidget(parent), color_(Qt::white), original_(Qt::white) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  wheel_ = new Wheel(this);
  column->addWidget(wheel_, 0, Qt::AlignHCenter);

  auto* fields = new QWidget(this);
  auto* form = new QFormLayout(fields);
  form->setContentsMargins(0, 0, 0, 0);
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  preview_ = new Preview(&original_, &color_, fields);
  preview_->setObjectName(QStringLiteral("colorPreview"));
  form->addRow(QStringLiteral("Preview"), preview_);
  hex_ = new QLineEdit(fields);
  hex_->setObjectName(QStringLiteral("colorHex"));
  // Accepts an optional # and up to eight hex digits, so partial input is allowed while typing;
  // the length is checked on editingFinished.
  hex_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("#?[0-9A-Fa-f]{0,8}")), hex_));
  form->addRow(QStringLiteral("Hex"), hex_);
  auto spin = [&](const QString& label, const QString& name, int max) {
    auto* s = new QSpinBox(fields);
    s->setObjectName(name);
    s->setRange(0, max);
    form->addRow(label, s);
    return s;
  };
  hue_ = spin(QStringLiteral("Hue"), QStringLiteral("colorHue"), 359);
  sat_ = spin(QStringLiteral("Saturation"), QStringLiteral("colorSaturation"), 100);
  val_ = spin(QStringLiteral("Value"), QStringLiteral("colorValue"), 100);
  column->addWidget(fields);

  connect(hex_, &QLineEdit::editingFinished, this, [this] {
    QString t = hex_->text().trimmed();
    if (!t.startsWith(u'#')) t.prepend(u'#');
    // Six digits are RGB, eight are ARGB.
    if (t.size() != 7 && t.size() != 9) return syncFields();
    // QColor::fromString reads #RRGGBB and #AARRGGBB. An invalid result changes nothing and leaves
    // the typed text in place.
    const QColor c = QColor::fromString(t);
    if (c.isValid()) pickFromUser(c);
  });
  auto fromSpins = [this] {
    if (syncing_) return;
    // Keeps the current alpha, which none of the spin boxes shows.
    pickFromUser(QColor::fromHsvF(hue_->value() / 360.0f, sat_->value() / 100.0f, val_->value() / 100.0f, color_.alphaF()));
  };
  for (QSpinBox* s : {hue_, sat_, val_}) connect(s, &QSpinBox::valueChanged, this, fromSpins);
  // Fills the fields with the starting white.
  syncFields();
}

// The wheel works in its own coordinates; shifting by its position gives this widget's
// coordinates.
QRectF ColorRingPicker::ringRect() const { return wheel_->ring().translated(wheel_->pos()); }
QRectF ColorRingPicker::squareRect() const { return wheel_->square().translated(wheel_->pos()); }

void ColorRingPicker::setColor(const QColor& color) {
  color_ = color;
  if (!originalSet_) {
    original_ = color;
    originalSet_ = true;
  }
  syncFields();
}

void ColorRingPicker::pickFromUser(const QColor& color) {
  // For the same colour no signal goes out, but the fields are still rewritten, which turns typed
  // lower-case hex back into the canonical form.
  if (color.rgba() == color_.rgba() && color == color_) return syncFields();
  color_ = color;
  syncFields();
  emit colorChanged(color_);
}

void ColorRingPicker::syncFields() {
  syncing_ = true;
  // Hex is upper case and includes the alpha byte only when the colour is not opaque: #FF8800, or
  // #80FF8800.
  hex_->setText(color_.name(color_.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper());
  hue_->setValue(hueOf(color_));
  // Saturation and value are shown as whole numbers in 0..100, so 0.504 reads 50.
  sat_->setValue(static_cast<int>(std::lround(color_.hsvSaturationF() * 100)));
  val_->setValue(static_cast<int>(std::lround(color_.valueF() * 100)));
  syncing_ = false;
  wheel_->update();
  preview_->update();
}

}  // namespace oskro
