/*
 * Turns CAN frame rows into a twelve-column table and paints it cheaply. FastCanRow maps one
 * FrameRow to the text, heading and alignment of each column. FastCanRowModel keeps the current
 * rows and, per frame key, the byte values shown at the previous setRows; data() compares the two
 * to colour each byte. setRows either resets the model, when the key sequence differs, or emits
 * dataChanged only for runs of changed rows. CanFrameTableView paints every cell through
 * FastCellDelegate, which reads the model's roles directly, and refits column widths on each
 * resize.
 */
#include "features/can_dump/presentation/can_frame_table.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QResizeEvent>
#include <QScrollBar>

#include "features/can_dump/presentation/can_dump_theme.h"

namespace oskro {

// Copies at most eight cell values; slots past the end of row.cells stay empty, so a row with
// three cells yields its three values followed by five empty slots.
ShownBytes FastCanRow::values(const FrameRow& row) {
  ShownBytes out{};
  for (std::size_t i = 0; i < 8 && i < row.cells.size(); ++i) out[i] = row.cells[i].value;
  return out;
}

QString FastCanRow::fmtVal(std::optional<int> value) {
  if (!value) return QStringLiteral("–");
  // Keeps only the low byte and pads it to two digits: 0x1A3 gives "A3", 7 gives "07".
  return QStringLiteral("%1").arg(*value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QString FastCanRow::text(const FrameRow& row, int column, const std::optional<QString>& timeText) {
  // The identifier is shown in upper-case hex without padding, so 0x1A gives "1A".
  if (column == 0) return QString::number(row.msgId, 16).toUpper();
  if (column >= 1 && column <= 8) {
    const int i = column - 1;
    // Bytes at or past the DLC show a dash even when a cell value exists; with DLC 2, column 4
    // (byte 3) gives "–".
    if (i >= row.dlc) return QStringLiteral("–");
    return fmtVal(values(row)[std::size_t(i)]);
  }
  if (column == 9) return QString::number(row.dlc);
  if (column == 10) return QStringLiteral("CAN %1").arg(row.canId);
  // Without a converter the seconds are shown with three decimals, so 12.3456 gives "12.346".
  if (column == kTimeColumn) return timeText ? *timeText : QString::number(row.timestamp, 'f', 3);
  // Unknown columns give an empty text, which the delegate paints as its stripe only.
  return {};
}

QString FastCanRow::heading(int column) {
  if (column == 0) return QStringLiteral("ID");
  if (column >= 1 && column <= 8) return QStringLiteral("B%1").arg(column - 1);
  if (column == 9) return QStringLiteral("DLC");
  if (column == 10) return QStringLiteral("CAN");
  if (column == kTimeColumn) return QStringLiteral("Time");
  return {};
}

Qt::Alignment FastCanRow::alignment(int column) {
  if (column == 0) return Qt::AlignLeft | Qt::AlignVCenter;
  if (column == kTimeColumn) return Qt::AlignRight | Qt::AlignVCenter;
  return Qt::AlignCenter;
}

FastCanRow::Change FastCanRow::compare(std::optional<int> before, std::optional<int> now) {
  // A value missing on either side counts as none, which data() draws in the grey empty colour.
  if (!before || !now) return Change::none;
  return *before == *now ? Change::same : Change::changed;
}

FastCanRowModel::FastCanRowModel(QObject* parent) : QAbstractTableModel(parent) {}

// Builds each incoming row's baseline from the bytes last shown under its key. The new key map
// holds only the current rows, so a key that drops out and later returns is treated as new. With
// duplicate keys, the last row of a call wins.
void FastCanRowModel::setRows(std::vector<FrameRow> rows) {
  std::vector<ShownBytes> previous;
  previous.reserve(rows.size());
  QHash<FrameKey, ShownBytes> shown;
  shown.reserve(qsizetype(rows.size()));
  for (const FrameRow& row : rows) {
    const ShownBytes now = FastCanRow::values(row);
    const auto last = shown_.constFind(row.key());
    // A key not seen before takes its own bytes as baseline, so a newly shown row has no byte
    // marked as changed.
    previous.push_back(last != shown_.constEnd() ? *last : now);
    shown.insert(row.key(), now);
  }
  // Rows are updated in place only when the count and the order of keys both match the current
  // rows.
  const bool sameIds = rows.size() == rows_.size() &&
                       std::equal(rows.begin(), rows.end(), rows_.begin(),
                                  [](const FrameRow& a, const FrameRow& b) { return a.key() == b.key(); });
  // Row positions may have shifted, so the whole model is reset.
  if (!sameIds) {
    beginResetModel();
    rows_ = std::move(rows);
    previous_ = std::move(previous);
    shown_ = std::move(shown);
    endResetModel();
    return;
  }
  std::vector<int> changed;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!(rows[i] == rows_[i]) || previous[i] != previous_[i]) changed.push_back(int(i));
  rows_ = std::move(rows);
  previous_ = std::move(previous);
  shown_ = std::move(shown);
  // Neighbouring changed rows are announced together.
  for (std::size_t i = 0; i < changed.size();) {
    std::size_t j = i;
    while (j + 1 < changed.size() && changed[j + 1] == changed[j] + 1) ++j;
    emit dataChanged(index(changed[i], 0), index(changed[j], FastCanRow::kColumns - 1));
    i = j + 1;
  }
}

FastCanRow::Change FastCanRowModel::change(int row, int byteIndex) const {
  // Out-of-range rows, and byte indices outside 0..7, report none.
  if (row < 0 || std::size_t(row) >= rows_.size() || byteIndex < 0 || byteIndex >= 8) return FastCanRow::Change::none;
  return FastCanRow::compare(previous_[std::size_t(row)][std::size_t(byteIndex)],
                             FastCanRow::values(rows_[std::size_t(row)])[std::size_t(byteIndex)]);
}

// The table is flat: a valid parent has no children.
int FastCanRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int FastCanRowModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FastCanRow::kColumns; }

QColor FastCanRowModel::changedColor() { return can_dump_theme::isDark() ? QColor(0xFF, 0x5C, 0x5C) : QColor(0xD0, 0x10, 0x10); }
QColor FastCanRowModel::emptyColor() { return can_dump_theme::isDark() ? QColor(0x8A, 0x8A, 0x8A) : QColor(0x80, 0x80, 0x80); }

QVariant FastCanRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || std::size_t(index.row()) >= rows_.size()) return {};
  const FrameRow& row = rows_[std::size_t(index.row())];
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      // The time column uses the converter set through setTimeText when there is one.
      if (column == FastCanRow::kTimeColumn && timeText_) return FastCanRow::text(row, column, timeText_(row.timestamp));
      return FastCanRow::text(row, column);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(FastCanRow::alignment(column));
    case Qt::FontRole:
      // The ID and the eight byte columns use the monospaced font.
      if (column <= 8) return can_dump_theme::monoFont();
      return {};
    case Qt::BackgroundRole:
      // Stripes alternate by row parity.
      return can_dump_theme::zebra(index.row() % 2 == 0);
    case Qt::ForegroundRole:
      // Byte colours: none is grey, changed is red, and same falls through to the palette text
      // colour used by every other column.
      if (column >= 1 && column <= 8) {
        switch (change(index.row(), column - 1)) {
          case FastCanRow::Change::none: return emptyColor();
          case FastCanRow::Change::changed: return changedColor();
          case FastCanRow::Change::same: break;
        }
      }
      return QApplication::palette().color(QPalette::Text);
    default:
      return {};
  }
}

QVariant FastCanRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only the horizontal header gets text; the view hides the vertical one.
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return FastCanRow::heading(section);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(FastCanRow::alignment(section));
  return {};
}

namespace {

// Draws a cell as the toolkit's item painter would here (stripe, text in its font, colour and
// alignment, cut with "…" when too wide) without its general path: a busy bus repaints every
// cell many times a second, and that path costs most of a repaint.
class FastCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant background = index.data(Qt::BackgroundRole);
    // The background is filled before the empty-text check, so cells with no text still show their
    // stripe.
    if (background.canConvert<QColor>()) painter->fillRect(option.rect, background.value<QColor>());
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    const QVariant font = index.data(Qt::FontRole);
    const QFont shownFont = font.canConvert<QFont>() ? font.value<QFont>() : option.font;
    const QVariant ink = index.data(Qt::ForegroundRole);
    const QVariant align = index.data(Qt::TextAlignmentRole);
    const Qt::Alignment alignment =
        align.isValid() ? Qt::Alignment(align.toInt()) : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The item painter's text margin.
    const QRect box = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    painter->setFont(shownFont);
    painter->setPen(ink.canConvert<QColor>() ? ink.value<QColor>() : option.palette.color(QPalette::Text));
    const QFontMetrics metrics(shownFont);
    // Text is elided on the right only when its full width exceeds the box; otherwise it is drawn
    // as is.
    const QString shown = metrics.horizontalAdvance(text) > box.width() ? metrics.elidedText(text, Qt::ElideRight, box.width()) : text;
    painter->drawText(box, int(alignment), shown);
  }

 private:
  static constexpr int kTextMargin = 3;
};

}  // namespace

CanFrameTableView::CanFrameTableView(QWidget* parent) : QTableView(parent) {
  setObjectName(QStringLiteral("canFrameTable"));
  // The delegate is parented to the view, which owns it.
  setItemDelegate(new FastCellDelegate(this));
  setShowGrid(false);
  setFrameShape(QFrame::NoFrame);
  // Item rules in a style sheet would send every cell through the slow style sheet painter.
  horizontalHeader()->setMinimumSectionSize(24);
  // The table is display-only: it takes no selection, no editing and no focus.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(26);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setFixedHeight(30);
  // The callback rebuilds the header band and its border colour for the current theme, then
  // repaints the viewport.
  can_dump_theme::follow(this, [this] {
    const QColor band = can_dump_theme::isDark() ? QColor(0x2A, 0x3A, 0x4A) : QColor(0xDD, 0xE7, 0xF2);
    horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background: %1; font-weight: 600; border: none;"
                                 " border-bottom: 1px solid %2; padding: 0 6px; }")
                      .arg(band.name(), can_dump_theme::border().name()));
    viewport()->update();
  });
}

// Leaves the given number of pixels empty under the viewport.
void CanFrameTableView::setBottomSpace(int pixels) { setViewportMargins(0, 0, 0, pixels); }

void CanFrameTableView::resizeEvent(QResizeEvent* event) {
  // The base resize runs first, so the viewport width read by layoutColumns is already the new
  // one.
  QTableView::resizeEvent(event);
  layoutColumns();
}

void CanFrameTableView::layoutColumns() {
  const int width = viewport()->width();
  // Width is split into thirteen units of at least 24 px, one per column and two for Time. For a
  // width of 1300, eleven columns get 100 each and Time gets the remaining 200.
  const int unit = std::max(24, width / (FastCanRow::kColumns + 1));
  for (int c = 0; c < FastCanRow::kColumns - 1; ++c) setColumnWidth(c, unit);
  setColumnWidth(FastCanRow::kTimeColumn, std::max(2 * unit, width - unit * (FastCanRow::kColumns - 1)));
}

}  // namespace oskro
