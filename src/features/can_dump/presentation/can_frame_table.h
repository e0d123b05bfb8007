#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QTableView>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "features/can_dump/domain/candump_state.h"

namespace oskro {

// The first eight byte values a row shows; empty for a missing cell.
using ShownBytes = std::array<std::optional<int>, 8>;

// What one table row shows: the identifier, the eight byte texts, DLC, bus and time.
struct FastCanRow {
  static constexpr int kColumns = 12;  // ID, B0..B7, DLC, CAN, Time
  static constexpr int kTimeColumn = 11;

  static ShownBytes values(const FrameRow& row);
  // The value as two upper-case hex digits, or "–" for none.
  static QString fmtVal(std::optional<int> value);
  // The text of a column; `timeText` for the time column, by default the seconds with 3 decimals.
  static QString text(const FrameRow& row, int column, const std::optional<QString>& timeText = std::nullopt);
  static QString heading(int column);
  static Qt::Alignment alignment(int column);
  // How byte column i compares the value shown now with the one shown last time.
  enum class Change { none, same, changed };
  static Change compare(std::optional<int> before, std::optional<int> now);
};

// The rows of a CAN frame table. Every row remembers, keyed by identifier, the eight values it
// showed at the previous refresh, so a changed byte is marked for exactly one refresh even when
// rows move. A refresh with the same identifiers in the same order only announces the rows that
// changed.
class FastCanRowModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using TimeText = std::function<QString(double)>;
  explicit FastCanRowModel(QObject* parent = nullptr);

  void setTimeText(TimeText timeText) { timeText_ = std::move(timeText); }
  void setRows(std::vector<FrameRow> rows);
  const std::vector<FrameRow>& rows() const { return rows_; }
  FastCanRow::Change change(int row, int byteIndex) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Colours of a changed byte and of an empty one; the normal text colour comes from the palette.
  static QColor changedColor();
  static QColor emptyColor();

 private:
  std::vector<FrameRow> rows_;
  std::vector<ShownBytes> previous_;
  QHash<FrameKey, ShownBytes> shown_;
  TimeText timeText_;
};

// A flat, lazily painted view of a FastCanRowModel: a semi-bold heading on a coloured band,
// zebra rows, the time column twice as wide as each other column.
class CanFrameTableView : public QTableView {
  Q_OBJECT
 public:
  explicit CanFrameTableView(QWidget* parent = nullptr);
  // Empty space below the last row (room for a floating bar).
  void setBottomSpace(int pixels);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutColumns();
};

}  // namespace oskro
