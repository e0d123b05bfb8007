/*
 * Holds the dialogs for loading, importing, renaming, saving and overwriting named perspectives
 * kept by PerspectiveStore, and the coroutines that open them. Each dialog is opened without
 * blocking, awaited with untilDialogEnded() and then deleted later. Every resume is guarded with
 * QPointer, because the context widget or dialog may be destroyed while a store call or dialog is
 * pending. The load dialog reports an outcome, and showImportPerspectiveDialog() reloads the list
 * and reopens it while that outcome is reopen, which is how a rename or delete shows up. Store
 * failures are logged and leave the dialog as it was.
 */
#include "components/dialogs/perspective_dialogs.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

#include "components/controls/elided_label.h"
#include "components/dialogs/dialog_end.h"
#include "components/controls/multi_select_flyout.h"

namespace oskro {

namespace {

// The context's top-level window becomes the dialog's parent, or null once the context is gone.
QWidget* dialogParent(const QPointer<QWidget>& context) { return context ? context->window() : nullptr; }

QFrame* divider() {
  auto* line = new QFrame;
  line->setProperty("role", "divider");
  line->setFixedHeight(1);
  return line;
}

// A text box sized to hold `lines` lines of its font.
int linesHeight(const QPlainTextEdit* edit, int lines) {
  // Example: a 16-pixel line spacing gives 96 for 6 lines, plus twice the document margin, the
  // widget's top and bottom margins and 4 pixels of slack.
  const QFontMetrics metrics(edit->font());
  const QMargins margins = edit->contentsMargins();
  return lines * metrics.lineSpacing() + static_cast<int>(2 * edit->document()->documentMargin()) + margins.top() +
         margins.bottom() + 4;
}

void logStoreFailure(const char* what) {
  try {
    // Rethrows the exception being handled, so this must be called from inside a catch block;
    // outside one a bare throw calls std::terminate.
    throw;
  } catch (const std::exception& e) {
    qWarning().noquote() << what << e.what();
  } catch (...) {
    qWarning().noquote() << what << "unknown error";
  }
}

}  // namespace


QString perspectiveSavedText(const QDateTime& savedAt) {
  // Shown in local time down to milliseconds, year first.
  return QStringLiteral("Saved ") + savedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

bool isImportableJson(const QString& text) {
  const QByteArray trimmed = text.trimmed().toUtf8();
  if (trimmed.isEmpty()) return false;
  // accept() only checks that the text parses, without building a JSON value; whitespace-only text
  // was rejected above.
  return nlohmann::json::accept(trimmed.constBegin(), trimmed.constEnd());
}

// ---------------------------------------------------------------------------------------

PerspectiveLoadDialog::PerspectiveLoadDialog(PerspectiveEnum category, const QList<NamedPerspective>& perspectives,
                                             std::function<void(const QString&)> onSelected, QWidget* parent)
    : ContentDialog(QStringLiteral("Load Perspective"), parent),
      category_(category),
      onSelected_(std::move(onSelected)),
      import_(new QPlainTextEdit),
      status_(new QLabel) {
  // Each row shows a name and save time with Rename, Delete and Load; below the rows a text box
  // takes pasted JSON that Import loads.
  setObjectName("perspectiveLoadDialog");
  setMaximumContentSize(640, 540);
  setMinimumWidth(560);

  if (perspectives.isEmpty()) {
    auto* empty = new QLabel(QStringLiteral("No saved perspectives yet."));
    empty->setObjectName("perspectiveListEmpty");
    empty->setProperty("role", "secondary");
    body()->addWidget(empty);
  } else {
    auto* list = new QWidget;
    list->setObjectName("perspectiveList");
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const NamedPerspective& perspective : perspectives) {
      auto* row = new QFrame;
      // Row object names carry the row's index, the same index rowButton() takes.
      row->setObjectName(QStringLiteral("perspectiveRow_%1").arg(rows_.size()));
      row->setProperty("role", "settingsRow");
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(12, 8, 8, 8);
      line->setSpacing(8);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      auto* name = new ElidedLabel(perspective.name);
      QFont bold = name->font();
      bold.setWeight(QFont::DemiBold);
      name->setFont(bold);
      name->setToolTip(perspective.name);
      auto* saved = new QLabel(perspectiveSavedText(perspective.savedAt));
      saved->setProperty("role", "caption");
      texts->addWidget(name);
      texts->addWidget(saved);
      line->addLayout(texts, 1);
      auto* rename = new QPushButton(QStringLiteral("Rename"));
      auto* remove = new QPushButton(QStringLiteral("Delete"));
      auto* load = new QPushButton(QStringLiteral("Load"));
      load->setProperty("accent", true);
      for (auto* button : {rename, remove, load}) {
        button->setAutoDefault(false);
        line->addWidget(button);
      }
      // Each button captures the name or JSON by value, so it does not depend on the list passed
      // in.
      connect(rename, &QPushButton::clicked, this, [this, n = perspective.name] { renamePerspective(n); });
      connect(remove, &QPushButton::clicked, this, [this, n = perspective.name] { removePerspective(n); });
      connect(load, &QPushButton::clicked, this, [this, json = perspective.json] { this->load(json); });
      column->addWidget(row);
      rows_.append(row);
    }
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("perspectiveListScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    // Room for about three rows before the list scrolls.
    list->adjustSize();
    // The first row's height plus spacing stands for every row; at 56 pixels the list asks for
    // 196, or less if the whole list is shorter.
    const int rowHeight = rows_.first()->sizeHint().height() + column->spacing();
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), rowHeight * 3 + rowHeight / 2));
    body()->addWidget(scroll, 1);
  }

  body()->addWidget(divider());
  auto* importTitle = new QLabel(QStringLiteral("Import from JSON"));
  importTitle->setProperty("role", "rowTitle");
  body()->addWidget(importTitle);
  import_->setObjectName("perspectiveImportEdit");
  import_->setPlaceholderText(QStringLiteral("Paste perspective JSON here..."));
  import_->setTabChangesFocus(true);
  // The paste box grows between three and six lines of its font.
  import_->setMaximumHeight(linesHeight(import_, 6));
  import_->setMinimumHeight(linesHeight(import_, 3));
  body()->addWidget(import_);
  status_->setObjectName("perspectiveImportStatus");
  status_->setVisible(false);
  body()->addWidget(status_);

  importButton_ = addButton(QStringLiteral("Import"), true, [this] { load(import_->toPlainText().trimmed()); });
  addButton(QStringLiteral("Close"), false, [this] { reject(); });
  connect(import_, &QPlainTextEdit::textChanged, this, &PerspectiveLoadDialog::updateStatus);
  // Run once so an empty box starts with Import disabled and no status text.
  updateStatus();
}

QPushButton* PerspectiveLoadDialog::rowButton(int row, const QString& text) const {
  if (row < 0 || row >= rows_.size()) return nullptr;
  for (auto* button : rows_[row]->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

void PerspectiveLoadDialog::updateStatus() {
  const QString text = import_->toPlainText();
  const bool blank = text.trimmed().isEmpty();
  const bool valid = isImportableJson(text);
  status_->setVisible(!blank);
  status_->setText(valid ? QStringLiteral("Valid JSON") : QStringLiteral("Invalid JSON"));
  // The style sheet keys on the role property, so unpolish and polish make the new role take
  // effect.
  status_->setProperty("role", valid ? "success" : "error");
  status_->style()->unpolish(status_);
  status_->style()->polish(status_);
  importButton_->setEnabled(valid);
}

void PerspectiveLoadDialog::load(const QString& json) {
  // Set before the callback because accept() ends the dialog and the caller reads outcome()
  // afterwards.
  outcome_ = Outcome::selected;
  // Applying the JSON may rebuild the calling view, and this dialog with it.
  QPointer<PerspectiveLoadDialog> self(this);
  try {
    // Only std::exception is caught here; its message becomes the status text.
    if (onSelected_) onSelected_(json);
  } catch (const std::exception& e) {
    // A document the caller cannot use: the dialog stays open and says why.
    if (!self) return;
    outcome_ = Outcome::closed;
    status_->setVisible(true);
    status_->setText(QString::fromUtf8(e.what()));
    status_->setProperty("role", "error");
    status_->style()->unpolish(status_);
    status_->style()->polish(status_);
    return;
  }
  if (self) accept();
}

QCoro::Task<> PerspectiveLoadDialog::removePerspective(QString name) {
  QPointer<PerspectiveLoadDialog> self(this);
  // Copied before the await because the dialog may be gone when the coroutine resumes; name is a
  // by-value parameter for the same reason.
  const PerspectiveEnum category = category_;
  try {
    co_await PerspectiveStore::remove(perspectiveCategory(category), name);
  } catch (...) {
    // The dialog stays as it was.
    logStoreFailure("Deleting the perspective failed:");
    co_return;
  }
  if (!self) co_return;
  // Reopen makes showImportPerspectiveDialog() fetch the list again without the deleted entry.
  self->outcome_ = Outcome::reopen;
  self->accept();
}

QCoro::Task<> PerspectiveLoadDialog::renamePerspective(QString name) {
  QPointer<PerspectiveLoadDialog> self(this);
  // The rename dialog is a child of this one and opened without blocking; the QPointers notice if
  // either is destroyed during the wait.
  QPointer<PerspectiveRenameDialog> dialog = new PerspectiveRenameDialog(category_, name, this);
  dialog->open();
  co_await untilDialogEnded(dialog);
  // Only an accepted rename dialog counts, and its result is read before it is scheduled for
  // deletion.
  const bool renamed = dialog && dialog->result() == QDialog::Accepted;
  if (dialog) dialog->deleteLater();
  // Cancel closes only the rename dialog; a rename, done or not, reopens the list.
  if (!self || !renamed) co_return;
  self->outcome_ = Outcome::reopen;
  self->accept();
}

// ---------------------------------------------------------------------------------------

PerspectiveRenameDialog::PerspectiveRenameDialog(PerspectiveEnum category, QString currentName, QWidget* parent)
    : ContentDialog(QStringLiteral("Rename Perspective"), parent),
      category_(category),
      current_(std::move(currentName)),
      name_(new QLineEdit(current_)) {
  setObjectName("perspectiveRenameDialog");
  setMinimumWidth(360);
  name_->setObjectName("perspectiveRenameEdit");
  body()->addWidget(name_);
  addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
  addButton(QStringLiteral("Rename"), true, [this] { rename(); });
}

QCoro::Task<> PerspectiveRenameDialog::rename() {
  // busy_ ignores further Rename clicks while the store call runs.
  if (busy_) co_return;
  QPointer<PerspectiveRenameDialog> self(this);
  const QString newName = name_->text().trimmed();
  // An empty or unchanged name closes the dialog without touching the store.
  if (!newName.isEmpty() && newName != current_) {
    busy_ = true;
    try {
      co_await PerspectiveStore::rename(perspectiveCategory(category_), newName, current_);
    } catch (...) {
      logStoreFailure("Renaming the perspective failed:");
      if (self) self->busy_ = false;
      co_return;
    }
    if (!self) co_return;
    self->busy_ = false;
  }
  self->accept();
}

// ---------------------------------------------------------------------------------------

PerspectiveSaveDialog::PerspectiveSaveDialog(PerspectiveEnum category, QStringList names, QString json,
                                             QWidget* parent)
    : ContentDialog(QStringLiteral("Save Perspective"), parent),
      category_(category),
      names_(std::move(names)),
      json_(std::move(json)),
      name_(new QLineEdit),
      preview_(new QPlainTextEdit) {
  // A flyout of existing names fills the name box when one is picked; the box also takes a new
  // name. The JSON being saved is shown read-only.
  setObjectName("perspectiveSaveDialog");

  body()->addWidget(new QLabel(QStringLiteral("Choose or create a perspective name")));
  QVariantList items;
  for (const QString& name : names_) items.append(name);
  // The flyout starts on a member that stands for no name.
  const QVariantList none{QVariant()};
  flyout_ = new MultiSelectFlyout(
      items, none,
      [](const QVariant& item) {
        // The null item shows the prompt; real items show their name.
        return item.isNull() ? QStringLiteral("Select existing perspective (optional)") : item.toString();
      },
      [this](const QVariantList& set) {
        // Picking the null item or nothing clears the name box; otherwise the first picked name is
        // copied in.
        const QVariant first = set.isEmpty() ? QVariant() : set.first();
        name_->setText(first.isNull() ? QString() : first.toString());
      },
      QStringLiteral("Not selected"), QStringLiteral("Filter..."), nullptr, false);
  flyout_->setObjectName("perspectiveNameFlyout");
  body()->addWidget(flyout_);

  name_->setObjectName("perspectiveNameEdit");
  name_->setPlaceholderText(QStringLiteral("Perspective name"));
  body()->addWidget(name_);

  auto* previewTitle = new QLabel(QStringLiteral("JSON Data (read-only preview)"));
  previewTitle->setProperty("role", "rowTitle");
  body()->addWidget(previewTitle);
  auto* box = new QWidget;
  box->setObjectName("perspectivePreviewBox");
  box->setFixedSize(560, 200);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  preview_->setObjectName("perspectivePreview");
  preview_->setReadOnly(true);
  preview_->setPlainText(json_);
  // No wrapping keeps JSON lines whole; the fixed 560 x 200 box scrolls instead.
  preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
  preview_->setMinimumHeight(std::min(200, linesHeight(preview_, 8)));
  boxLayout->addWidget(preview_);
  body()->addWidget(box);

  addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
  addButton(QStringLiteral("Save"), true, [this] { save(); });
}

QCoro::Task<> PerspectiveSaveDialog::save() {
  // Repeat clicks are ignored while a prompt or store call is pending; busy_ is set before the
  // overwrite prompt for that reason.
  if (busy_) co_return;
  QPointer<PerspectiveSaveDialog> self(this);
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) co_return;
  busy_ = true;
  // A name already in the list asks for confirmation first; declining clears busy_ and leaves the
  // dialog open.
  if (names_.contains(name)) {
    const bool overwrite = co_await confirmOverwrite(QPointer<QWidget>(this), name);
    if (!self) co_return;
    if (!overwrite) {
      self->busy_ = false;
      co_return;
    }
  }
  // Copies are taken before the store await, since the dialog may be destroyed by then.
  const PerspectiveEnum category = category_;
  const QString json = json_;
  try {
    co_await PerspectiveStore::save(perspectiveCategory(category), name, json);
  } catch (...) {
    // The dialog stays open as it was.
    logStoreFailure("Saving the perspective failed:");
    if (self) self->busy_ = false;
    co_return;
  }
  if (!self) co_return;
  self->busy_ = false;
  self->accept();
}

// ---------------------------------------------------------------------------------------

QCoro::Task<> showImportPerspectiveDialog(QPointer<QWidget> context, PerspectiveEnum category,
                                          std::function<void(const QString&)> onSelected) {
  for (;;) {
    // Each pass reads the list again, so a rename or delete shows in the reopened dialog.
    const QList<NamedPerspective> perspectives = co_await PerspectiveStore::loadAll(perspectiveCategory(category));
    // The caller may be gone after the await; then nothing is shown.
    if (!context) co_return;
    QPointer<PerspectiveLoadDialog> dialog =
        new PerspectiveLoadDialog(category, perspectives, onSelected, dialogParent(context));
    dialog->open();
    co_await untilDialogEnded(dialog);
    // A dialog destroyed before it could report counts as closed.
    const auto outcome = dialog ? dialog->outcome() : PerspectiveLoadDialog::Outcome::closed;
    // The dialog and its text boxes go once it has closed.
    if (dialog) dialog->deleteLater();
    // Only reopen loops; selected or closed ends the coroutine.
    if (outcome != PerspectiveLoadDialog::Outcome::reopen || !context) co_return;
  }
}

QCoro::Task<> showExportPerspectiveDialog(QPointer<QWidget> context, PerspectiveEnum category, QString json) {
  // The existing names let the save dialog spot an overwrite.
  const QStringList names = co_await PerspectiveStore::getNames(perspectiveCategory(category));
  if (!context) co_return;
  QPointer<PerspectiveSaveDialog> dialog = new PerspectiveSaveDialog(category, names, json, dialogParent(context));
  dialog->open();
  co_await untilDialogEnded(dialog);
  if (dialog) dialog->deleteLater();
}

QCoro::Task<bool> confirmOverwrite(QPointer<QWidget> context, QString name) {
  // No context means no question and no overwrite.
  if (!context) co_return false;
  QPointer<ContentDialog> dialog = new ContentDialog(QStringLiteral("Overwrite Existing Perspective?"), context);
  dialog->setObjectName("perspectiveOverwriteDialog");
  dialog->setMaximumContentSize(480, 756);
  dialog->setMinimumWidth(440);
  auto* message = new QLabel(QStringLiteral("A perspective named \"") + name +
                             QStringLiteral("\" already exists.\nDo you want to overwrite it?"));
  message->setObjectName("overwriteMessage");
  message->setWordWrap(true);
  // Plain text so a name with markup is shown as typed.
  message->setTextFormat(Qt::PlainText);
  dialog->body()->addWidget(message);
  // Shared so the button lambda and this coroutine both hold it and it outlives the dialog; it
  // stays false unless Overwrite is pressed, so any other close answers no.
  auto answer = std::make_shared<bool>(false);
  // The button lambdas capture a raw pointer; the buttons are children of the dialog and go with
  // it.
  QDialog* raw = dialog;
  dialog->addButton(QStringLiteral("Cancel"), false, [raw] { raw->reject(); });
  dialog->addButton(QStringLiteral("Overwrite"), true, [raw, answer] {
    *answer = true;
    raw->accept();
  });
  dialog->open();
  co_await untilDialogEnded(dialog);
  if (dialog) dialog->deleteLater();
  co_return *answer;
}

}  // namespace oskro
