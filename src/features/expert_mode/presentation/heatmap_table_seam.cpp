/*
 * Shows a HeatmapTableSpec in a QTableWidget. The first row and column hold the axis labels, and
 * every other cell holds a value coloured by heat over the spec's range. fill() recreates every
 * item from spec_ and sets filling_ meanwhile, so the itemChanged handler ignores the items it
 * creates. Typed labels and cells go out through the spec's callbacks, with table coordinates
 * shifted back by one. rebuild() swaps the spec and queues fill().
 */
#include "features/expert_mode/presentation/heatmap_table_seam.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "components/theme/theme_colors.h"

namespace oskro {

namespace {
// Blue through green to red over the range; equal ends give the middle colour.
QColor heat(double value, double lo, double hi) {
  // t is the value's place in the range, clamped to 0..1, and the hue runs from 0.66 at t=0 down
  // to 0 at t=1; e.g. lo 0, hi 200 and value 50 give t 0.25 and hue 0.495.
  const double t = hi > lo ? std::clamp((value - lo) / (hi - lo), 0.0, 1.0) : 0.5;
  return QColor::fromHsvF(static_cast<float>((1.0 - t) * 0.66), 0.55f, 0.85f);
}
}  // namespace

HeatmapTableSeam::HeatmapTableSeam(HeatmapTableSpec spec, QWidget* parent)
    : QWidget(parent), spec_(std::move(spec)), table_(new QTableWidget(this)) {
  setObjectName(QStringLiteral("heatmapTable"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* titles = new QLabel(this);
  titles->setObjectName(QStringLiteral("heatmapAxes"));
  titles->setProperty("role", "caption");
  titles->setText(spec_.yTitle + QStringLiteral(" \u2193   ") + spec_.xTitle + QStringLiteral(" \u2192"));
  column->addWidget(titles);
  table_->horizontalHeader()->hide();
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setDefaultSectionSize(64);
  table_->verticalHeader()->setDefaultSectionSize(26);
  column->addWidget(table_, 1);
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_) return;
    // Row 0 and column 0 are the label strip, so r or c is -1 there; the corner cell, where both
    // are -1, matches no branch.
    const int r = item->row() - 1, c = item->column() - 1;
    const QString text = item->text();
    if (r < 0 && c >= 0 && spec_.onColumnLabelChanged) spec_.onColumnLabelChanged(c, text);
    if (c < 0 && r >= 0 && spec_.onRowLabelChanged) spec_.onRowLabelChanged(r, text);
    if (r >= 0 && c >= 0 && spec_.onCellChanged) {
      bool ok = false;
      // Text that does not parse as a number is not committed, and the cell keeps the typed text
      // until the next fill.
      const double v = text.trimmed().toDouble(&ok);
      if (ok) spec_.onCellChanged(r, c, v);
    }
  });
  fill();
}

void HeatmapTableSeam::rebuild(HeatmapTableSpec spec) {
  spec_ = std::move(spec);
  // Later: a rebuild asked for from a cell's commit must not delete that cell under its editor.
  QMetaObject::invokeMethod(this, [this] { fill(); }, Qt::QueuedConnection);
}

void HeatmapTableSeam::fill() {
  filling_ = true;
  const ThemeColors colors = ThemeColors::current();
  // The grid is as wide as the longer of the column labels and the longest value row, and as tall
  // as the longer of rows and row labels; value() gives an empty label where a list is shorter.
  int columns = static_cast<int>(spec_.columnLabels.size());
  for (const auto& row : spec_.rows) columns = std::max(columns, static_cast<int>(row.size()));
  const int rows = static_cast<int>(std::max(spec_.rows.size(), spec_.rowLabels.size()));
  table_->clear();
  table_->setRowCount(rows + 1);
  table_->setColumnCount(columns + 1);
  const auto label = [&](const QString& text, bool editable) {
    auto* item = new QTableWidgetItem(text);
    item->setBackground(colors.card);
    item->setForeground(colors.secondaryText);
    QFont f = item->font();
    f.setWeight(QFont::DemiBold);
    item->setFont(f);
    item->setTextAlignment(Qt::AlignCenter);
    // Read-only labels keep only ItemIsEnabled, so they can be neither edited nor selected.
    if (!editable) item->setFlags(Qt::ItemIsEnabled);
    return item;
  };
  table_->setItem(0, 0, label(spec_.yTitle + QStringLiteral(" \\ ") + spec_.xTitle, false));
  for (int c = 0; c < columns; ++c)
    table_->setItem(0, c + 1, label(spec_.columnLabels.value(c), bool(spec_.onColumnLabelChanged)));
  for (int r = 0; r < rows; ++r) {
    table_->setItem(r + 1, 0, label(spec_.rowLabels.value(r), bool(spec_.onRowLabelChanged)));
    const auto row = spec_.rows.value(r);
    for (int c = 0; c < columns; ++c) {
      // A short row leaves its trailing cells without an item.
      if (c >= row.size()) continue;
      auto* item = new QTableWidgetItem(QString::number(row[c], 'f', spec_.decimals));
      item->setTextAlignment(Qt::AlignCenter);
      item->setBackground(heat(row[c], spec_.colorMin, spec_.colorMax));
      item->setForeground(QColor(20, 20, 20));
      if (!spec_.onCellChanged) item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      table_->setItem(r + 1, c + 1, item);
    }
  }
  // Wide enough for the longest text of each column (decimals included).
  table_->resizeColumnsToContents();
  // Each column gets 12 pixels of padding over its content and is at least 64 pixels wide.
  for (int c = 0; c < table_->columnCount(); ++c) table_->setColumnWidth(c, std::max(64, table_->columnWidth(c) + 12));
  filling_ = false;
}

HeatmapTableSeam* makeHeatmapTable(HeatmapTableSpec spec, QWidget* parent) {
  return new HeatmapTableSeam(std::move(spec), parent);
}

}  // namespace oskro
