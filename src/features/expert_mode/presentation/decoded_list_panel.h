#pragma once

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QString>
#include <functional>

#include "components/icons/icons.h"

class QPlainTextEdit;

namespace oskro {

// One decoded item of a storage segment, listed in a panel and opened in the details dialog.
struct DecodedListItem {
  Icon icon = Icon::segments;
  QString title;
  QString subtitle;
  QString details;
  // When given and it makes a view, the details dialog shows that view in place of `details`.
  std::function<QWidget*()> editorBuilder;
  // When given, the row has a delete button and the dialog a "Delete" button.
  std::function<QCoro::Task<>()> onDelete;
};

// A card listing decoded items: the title with the item count, a divider, then the rows (or
// "No <title> found."). A clicked row is handed to `onOpen`.
class DecodedListPanel : public QFrame {
  Q_OBJECT
 public:
  DecodedListPanel(const QString& title, QList<DecodedListItem> items, std::function<void(const DecodedListItem&)> onOpen,
                   QWidget* parent = nullptr);
  const QList<DecodedListItem>& items() const { return items_; }

 private:
  QList<DecodedListItem> items_;
};

// One item: icon, title and subtitle cut to one line each, and a delete button when it has one.
class DecodedListRow : public QFrame {
  Q_OBJECT
 public:
  DecodedListRow(const DecodedListItem& item, std::function<void()> onTap, QWidget* parent = nullptr);
  const DecodedListItem& item() const { return item_; }

 protected:
  void mouseReleaseEvent(class QMouseEvent* event) override;

 private:
  DecodedListItem item_;
  std::function<void()> onTap_;
};

// The modal details of one item, at most 0.8 of the window each way held between 620 and 900
// pixels: the editor or the details text, "Copy" (always the details text; then closes and runs
// `onCopied`), "Delete" (closes, then runs the item's delete) and "Close". Completes when the
// dialog has closed and a delete it started has finished.
QCoro::Task<> showSegmentDetailsDialog(QWidget* context, DecodedListItem item, std::function<void()> onCopied);

// The largest size of the details dialog over a window of this size.
QSize segmentDetailsDialogBounds(const QSize& window);

// Selectable fixed-pitch text (12 points, lines 1.35 apart) for decoded texts.
QPlainTextEdit* makeDecodedTextView(const QString& text, QWidget* parent = nullptr);

}  // namespace oskro
