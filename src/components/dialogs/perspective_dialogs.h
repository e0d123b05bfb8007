#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "components/dialogs/content_dialog.h"
#include "core/storage/perspective_store.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace oskro {

class MultiSelectFlyout;

// Opens the load dialog for the saved perspectives of a category: load, rename or delete
// one, or import pasted JSON. `onSelected` receives the JSON to apply; when it throws a
// std::exception, the dialog stays open and shows the exception's text. Completes when the
// dialog has closed (after any reopening by a delete or a rename). Fails, before any dialog
// shows, when the store cannot be read; opens nothing when `context` is gone by then.
QCoro::Task<> showImportPerspectiveDialog(QPointer<QWidget> context, PerspectiveEnum category,
                                          std::function<void(const QString&)> onSelected);

// Opens the save dialog that stores `json` under a new or an existing name of the category,
// asking before it overwrites. Completes when the dialog has closed.
QCoro::Task<> showExportPerspectiveDialog(QPointer<QWidget> context, PerspectiveEnum category, QString json);

// Asks whether the perspective `name` may be overwritten; true only when the user confirms.
QCoro::Task<bool> confirmOverwrite(QPointer<QWidget> context, QString name);

// The "Saved ..." line of a perspective row: local date and time with milliseconds.
QString perspectiveSavedText(const QDateTime& savedAt);

// Whether pasted text can be imported: not blank once trimmed, and JSON of any kind.
bool isImportableJson(const QString& text);

// The list of a category's perspectives with the JSON import below it.
class PerspectiveLoadDialog : public ContentDialog {
  Q_OBJECT
 public:
  // How the dialog ended: closed, a JSON handed to the caller, or to be opened again
  // with a fresh list after a delete or a rename.
  enum class Outcome { closed, selected, reopen };

  PerspectiveLoadDialog(PerspectiveEnum category, const QList<NamedPerspective>& perspectives,
                        std::function<void(const QString&)> onSelected, QWidget* parent = nullptr);

  Outcome outcome() const { return outcome_; }
  QPlainTextEdit* importEdit() const { return import_; }
  QLabel* importStatus() const { return status_; }
  QPushButton* importButton() const { return importButton_; }
  // The row buttons ("Rename", "Delete", "Load") of the perspective at `row`.
  QPushButton* rowButton(int row, const QString& text) const;

 private:
  void updateStatus();
  void load(const QString& json);
  QCoro::Task<> removePerspective(QString name);
  QCoro::Task<> renamePerspective(QString name);

  PerspectiveEnum category_;
  std::function<void(const QString&)> onSelected_;
  Outcome outcome_ = Outcome::closed;
  QPlainTextEdit* import_;
  QLabel* status_;
  QPushButton* importButton_ = nullptr;
  QList<QWidget*> rows_;
};

// Gives one perspective a new name.
class PerspectiveRenameDialog : public ContentDialog {
  Q_OBJECT
 public:
  PerspectiveRenameDialog(PerspectiveEnum category, QString currentName, QWidget* parent = nullptr);

  QLineEdit* nameEdit() const { return name_; }

 private:
  QCoro::Task<> rename();

  PerspectiveEnum category_;
  QString current_;
  QLineEdit* name_;
  bool busy_ = false;
};

// Stores the caller's JSON under a new or an existing name.
class PerspectiveSaveDialog : public ContentDialog {
  Q_OBJECT
 public:
  PerspectiveSaveDialog(PerspectiveEnum category, QStringList names, QString json, QWidget* parent = nullptr);

  MultiSelectFlyout* flyout() const { return flyout_; }
  QLineEdit* nameEdit() const { return name_; }
  QPlainTextEdit* preview() const { return preview_; }

 private:
  QCoro::Task<> save();

  PerspectiveEnum category_;
  QStringList names_;
  QString json_;
  MultiSelectFlyout* flyout_;
  QLineEdit* name_;
  QPlainTextEdit* preview_;
  bool busy_ = false;
};

}  // namespace oskro
