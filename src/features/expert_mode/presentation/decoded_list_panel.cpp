/*
 * Builds the read-only views used to show decoded configuration items: a monospace text view, a
 * clickable row per DecodedListItem with an optional delete button, a scrolling panel of rows with
 * their count, and a modal details dialog. The panel gives each row a closure that passes the
 * row's item to onOpen. The dialog shows the widget from the item's editorBuilder when it returns
 * one, else the details text, and runs onDelete only after the dialog has ended.
 */
#include "features/expert_mode/presentation/decoded_list_panel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFontDatabase>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QToolButton>
#include <memory>

#include "components/controls/elided_label.h"
#include "components/dialogs/content_dialog.h"
#include "components/dialogs/dialog_end.h"
#include "components/theme/theme_colors.h"

namespace oskro {

QPlainTextEdit* makeDecodedTextView(const QString& text, QWidget* parent) {
  auto* view = new QPlainTextEdit(parent);
  view->setObjectName(QStringLiteral("decodedText"));
  view->setReadOnly(true);
  view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The system's fixed-pitch face at 12 points stands for the named one, not on every machine.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(12);
  view->setFont(font);
  view->setPlainText(text);
  // The line height is merged into every block after setPlainText, because it formats the blocks
  // that exist at that moment.
  QTextCursor cursor(view->document());
  cursor.select(QTextCursor::Document);
  QTextBlockFormat format;
  format.setLineHeight(135, QTextBlockFormat::ProportionalHeight);
  cursor.mergeBlockFormat(format);
  return view;
}

// onTap may be empty; the row then only passes release events on to QFrame.
DecodedListRow::DecodedListRow(const DecodedListItem& item, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), item_(item), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("decodedRow"));
  setProperty("role", "card");
  setAttribute(Qt::WA_StyledBackground, true);
  setCursor(Qt::PointingHandCursor);
  const ThemeColors colors = ThemeColors::current();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 6, 6, 6);
  row->setSpacing(10);
  auto* icon = new QLabel(this);
  icon->setPixmap(iconPixmap(item.icon, colors.accentBrush, 16, devicePixelRatioF()));
  icon->setFixedSize(16, 16);
  row->addWidget(icon, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  auto* title = new ElidedLabel(item.title, 1, this);
  title->setObjectName(QStringLiteral("rowTitle"));
  QFont f = title->font();
  f.setWeight(QFont::DemiBold);
  title->setFont(f);
  auto* subtitle = new ElidedLabel(item.subtitle, 1, this);
  subtitle->setObjectName(QStringLiteral("rowSubtitle"));
  subtitle->setProperty("role", "secondary");
  texts->addWidget(title);
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  if (item.onDelete) {
    auto* remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("deleteItem"));
    remove->setIcon(themedIcon(Icon::trash, colors.error));
    remove->setIconSize(QSize(16, 16));
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("Delete"));
    const auto onDelete = item.onDelete;
    connect(remove, &QToolButton::clicked, this, [onDelete] { onDelete(); });
    row->addWidget(remove, 0, Qt::AlignVCenter);
  }
}

// The tap fires only for a left-button release inside the row, so dragging off the row cancels it.
// The callback is copied and run from the copy because it may rebuild the page and destroy this
// row, including onTap_; returning at once afterward avoids touching the row again.
void DecodedListRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
    const auto tap = onTap_;
    tap();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

// With no items the panel shows "No <title> found." and builds no scroll area; the object name
// includes the title so each panel can be found separately.
DecodedListPanel::DecodedListPanel(const QString& title, QList<DecodedListItem> items,
                                   std::function<void(const DecodedListItem&)> onOpen, QWidget* parent)
    : QFrame(parent), items_(std::move(items)) {
  setObjectName(QStringLiteral("decodedPanel_") + title);
  setProperty("role", "card");
  setAttribute(Qt::WA_StyledBackground, true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(14, 10, 14, 10);
  auto* heading = new QLabel(title, this);
  heading->setObjectName(QStringLiteral("panelTitle"));
  QFont f = heading->font();
  f.setWeight(QFont::DemiBold);
  heading->setFont(f);
  auto* count = new QLabel(QString::number(items_.size()), this);
  count->setObjectName(QStringLiteral("panelCount"));
  count->setProperty("role", "secondary");
  header->addWidget(heading, 1);
  header->addWidget(count);
  column->addLayout(header);
  auto* divider = new QFrame(this);
  divider->setProperty("role", "divider");
  column->addWidget(divider);
  if (items_.isEmpty()) {
    auto* empty = new QLabel(QStringLiteral("No ") + title + QStringLiteral(" found."), this);
    empty->setObjectName(QStringLiteral("panelEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setProperty("role", "secondary");
    column->addWidget(empty, 1);
    return;
  }
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("panelScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget(scroll);
  list->setProperty("role", "transparent");
  list->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(8, 8, 8, 8);
  rows->setSpacing(4);
  // Each row captures its own copy of the item and of onOpen, so tapping passes exactly that item.
  for (const auto& item : items_) rows->addWidget(new DecodedListRow(item, [onOpen, item] { onOpen(item); }, list));
  // The trailing stretch keeps short lists packed at the top instead of spreading the rows out.
  rows->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
}

// Each side is 80% of the window, clamped to 620..900: a 1000×700 window gives 800×620 (560 is
// raised to 620), and a width of 1400 gives 900.
QSize segmentDetailsDialogBounds(const QSize& window) {
  const auto bound = [](int side) { return std::clamp(static_cast<int>(side * 0.8), 620, 900); };
  return {bound(window.width()), bound(window.height())};
}

// A null context shows nothing. The dialog deletes itself on close, so the buttons use the raw
// pointer only while it is open, and the code after untilDialogEnded relies only on the
// coroutine's own copies.
QCoro::Task<> showSegmentDetailsDialog(QWidget* context, DecodedListItem item, std::function<void()> onCopied) {
  if (!context) co_return;
  QWidget* window = context->window();
  QPointer<ContentDialog> dialog = new ContentDialog(item.title, window);
  dialog->setObjectName(QStringLiteral("segmentDetailsDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  const QSize bounds = segmentDetailsDialogBounds(window->size());
  dialog->setMaximumContentSize(bounds.width(), bounds.height());
  // An editor builder that returns null falls back to the text view, as does an item without one.
  QWidget* body = item.editorBuilder ? item.editorBuilder() : nullptr;
  if (!body) body = makeDecodedTextView(item.details);
  // Reparented to the dialog so the body is deleted together with it.
  body->setParent(dialog);
  dialog->body()->addWidget(body, 1);
  auto deleteAfter = std::make_shared<bool>(false);
  ContentDialog* raw = dialog.data();
  const QString details = item.details;
  // Copy always puts the details text on the clipboard, even when an editor widget is shown, then
  // closes the dialog and only then reports back.
  auto* copy = dialog->addButton(QStringLiteral("Copy"), false, [raw, details, onCopied] {
    QApplication::clipboard()->setText(details);
    raw->close();
    if (onCopied) onCopied();
  });
  copy->setFixedWidth(160);
  if (item.onDelete) {
    // Delete only records the choice and closes the dialog; the flag is shared so both the button
    // and the coroutine can still read it once the dialog has gone.
    auto* remove = dialog->addButton(QStringLiteral("Delete"), false, [raw, deleteAfter] {
      *deleteAfter = true;
      raw->close();
    });
    remove->setFixedWidth(160);
  }
  auto* close = dialog->addButton(QStringLiteral("Close"), true, [raw] { raw->close(); });
  close->setFixedWidth(160);
  dialog->resize(bounds);
  dialog->open();
  co_await untilDialogEnded(dialog.data());
  // The item was taken by value, so its onDelete is still valid after the dialog and the row that
  // opened it are gone; deletion runs only after the dialog has ended.
  if (*deleteAfter && item.onDelete) co_await item.onDelete();
}

}  // namespace oskro
