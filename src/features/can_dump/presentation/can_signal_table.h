#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "features/can_dump/domain/can_signal.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace oskro {

// What the expert view hands to its signal table.
struct CanSignalTableParams {
  CanSignalList signalList;
  QHash<QString, QString> analysis;  // signal id -> one-line summary
  std::vector<std::int64_t> buses;
  std::map<std::int64_t, std::vector<std::int64_t>> framesByBus;
  std::function<void(const CanSignalList&)> onChanged;
  std::function<void()> onAdd;
  int plotCount = 1;
  bool collapsed = false;
  std::function<void()> onToggleCollapsed;
};

class CanSignalRow;

// The editable grid of signal definitions. It owns no list: every edit changes the signal
// object in place and publishes a new list of the same objects through onChanged. Text cells
// are made once per signal and keep what the user typed; typed values are committed 250 ms
// after the last keystroke of that field, and a pending commit is never dropped.
class CanSignalTable : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDebounceMs = 250;
  static constexpr int kGridWidth = 1620;
  // Header texts and widths, left to right.
  static const std::vector<std::pair<QString, int>>& columns();

  explicit CanSignalTable(CanSignalTableParams params, QWidget* parent = nullptr);
  ~CanSignalTable() override;

  void setParams(CanSignalTableParams params);
  const CanSignalTableParams& params() const { return params_; }

  // The row of a signal, while listed.
  QWidget* rowFor(const QString& id) const;
  // The text box of a field ("frame", "offset", ..., "comment") of a signal's row.
  QLineEdit* field(const QString& id, const QString& key) const;
  int rowCount() const { return int(rowOrder_.size()); }
  QString titleText() const;
  QPushButton* titleButton(const QString& text) const;
  // The centred text shown for an empty list, or "" with rows.
  QString emptyText() const;

  void copyRow(const CanSignalPtr& signal);
  void pasteRows();
  void confirmClear();

 private:
  friend class CanSignalRow;
  void syncRows();
  void commit(const CanSignalPtr& signal, const std::function<void(CanSignalDefinition&)>& apply);
  void replaceAt(int position, const std::function<void(CanSignalDefinition&)>& apply);
  void removeAt(int position);

  CanSignalTableParams params_;
  std::map<QString, CanSignalRow*> rows_;
  std::vector<CanSignalRow*> rowOrder_;
  QToolButton* toggle_;
  QLabel* title_;
  QPushButton* clear_;
  QPushButton* paste_;
  QPushButton* add_;
  QScrollArea* grid_;
  QWidget* rowsHost_;
  QVBoxLayout* rowsLayout_;
  QLabel* empty_;
};

}  // namespace oskro
