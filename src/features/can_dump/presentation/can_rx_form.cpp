/*
 * Builds small form pieces and the byte preview of a received frame. labeledField stacks a caption
 * over a fixed-width child, and rowFields puts fields in a FlowLayout that wraps them.
 * BytesPreviewGrid keeps a byte vector and a parallel highlight vector. Both setBytes overloads
 * end in rebuild, which throws away every cell and makes one byteCell per byte, so the grid's
 * state is only bytes_ and highlight_.
 */
#include "features/can_dump/presentation/can_rx_form.h"

#include <QBoxLayout>
#include <QLabel>

#include "components/controls/flow_layout.h"
#include "features/can_dump/domain/can_rx_preview.h"
#include "features/can_dump/presentation/can_dump_theme.h"

namespace oskro {

QWidget* labeledField(const QString& label, QWidget* child, int width) {
  auto* box = new QWidget;
  box->setFixedWidth(width);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  // The caption is left-aligned, so it stays at the field's left edge even though the box is
  // `width` wide.
  auto* caption = new QLabel(label);
  QFont f = caption->font();
  f.setPointSize(12);
  caption->setFont(f);
  layout->addWidget(caption, 0, Qt::AlignLeft);
  layout->addWidget(child);
  return box;
}

QWidget* rowFields(const QList<QWidget*>& children) {
  auto* row = new QWidget;
  // 12 is the spacing between fields, both across and between wrapped lines.
  auto* flow = new FlowLayout(row, 12);
  flow->setContentsMargins(0, 0, 0, 0);
  for (QWidget* child : children) flow->addWidget(child);
  return row;
}

namespace {

// One byte: the hex value in a rounded box, its index in bold below.
QWidget* byteCell(int index, int value, bool highlighted) {
  auto* cell = new QWidget;
  cell->setObjectName(QStringLiteral("byteCell%1").arg(index));
  auto* layout = new QVBoxLayout(cell);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  // Only the low byte shows, as two uppercase hex digits: 10 gives "0A", and 300 (0x12C) gives
  // "2C".
  auto* box = new QLabel(QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper());
  box->setObjectName(QStringLiteral("byteValue"));
  box->setAlignment(Qt::AlignCenter);
  box->setFixedWidth(70);
  box->setFont(can_dump_theme::monoFont());
  // Stripes alternate by index; a highlighted byte swaps its stripe for the accent colour at 25%
  // opacity.
  QColor fill = can_dump_theme::zebra(index % 2 == 0);
  if (highlighted) {
    fill = can_dump_theme::accent();
    fill.setAlphaF(0.25f);
  }
  // HexArgb keeps the alpha in the stylesheet colour as #AARRGGBB, so the 25% tint survives.
  box->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 0.6px solid %2; border-radius: 4px; padding: 6px 8px; }")
                         .arg(fill.name(QColor::HexArgb), can_dump_theme::border().name()));
  auto* number = new QLabel(QString::number(index));
  number->setAlignment(Qt::AlignCenter);
  QFont f = number->font();
  f.setPointSize(12);
  f.setBold(true);
  number->setFont(f);
  layout->addWidget(box);
  layout->addWidget(number);
  return cell;
}

}  // namespace

BytesPreviewGrid::BytesPreviewGrid(QWidget* parent) : QWidget(parent), flow_(new FlowLayout(this, 8)) {
  setObjectName(QStringLiteral("bytesPreviewGrid"));
  flow_->setContentsMargins(0, 0, 0, 0);
  // rebuild is handed to can_dump_theme::follow, so the cells are made again with the theme's
  // current colours when it calls back.
  can_dump_theme::follow(this, [this] { rebuild(); });
}

void BytesPreviewGrid::setBytes(std::vector<int> bytes, const CanbusSignalInput* input) {
  const int count = int(bytes.size());
  // Without a receive input the mask is all false and has one entry per byte.
  setBytes(std::move(bytes), input ? rxHighlightMask(*input, count) : std::vector<bool>(std::size_t(count), false));
}

void BytesPreviewGrid::setBytes(std::vector<int> bytes, std::vector<bool> highlight) {
  bytes_ = std::move(bytes);
  highlight_ = std::move(highlight);
  // Pads with false, or cuts, so rebuild can index highlight_ for every byte. For example, 8 bytes
  // with 3 flags gain 5 false flags.
  highlight_.resize(bytes_.size(), false);
  rebuild();
}

QStringList BytesPreviewGrid::cellTexts() const {
  QStringList out;
  // Reads back what the cells show, in the order of the grid's child labels named byteValue.
  for (QLabel* l : findChildren<QLabel*>(QStringLiteral("byteValue"))) out << l->text();
  return out;
}

void BytesPreviewGrid::rebuild() {
  // Empties the layout one item at a time and deletes each old cell widget along with its layout
  // item.
  while (QLayoutItem* item = flow_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    QWidget* cell = byteCell(int(i), bytes_[i], highlight_[i]);
    flow_->addWidget(cell);
    cell->show();  // at once, also while the grid is already shown
  }
  updateGeometry();
}

}  // namespace oskro
