/*
 * Shows the unit's faults in a stacked view of four pages: a ring while loading, an empty message,
 * a scrolled list, or a failure text. load and clear are coroutines that copy the repository
 * pointer and hold a QPointer to the dialog, so a dialog closed mid-request just drops the result.
 * A generation counter lets only the latest load apply its result. A clear covers the content with
 * a dim overlay, waits kAfterClear after success, starts a fresh load and calls onCleared.
 */
#include "features/faults/presentation/errors_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "components/controls/info_bar.h"
#include "components/controls/progress_ring.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "core/base/timing.h"

namespace oskro {

namespace {

// Black at 35 % over the content, with a ring in its centre.
class ClearOverlay : public QWidget {
 public:
  explicit ClearOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("clearOverlay"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new ProgressRing(36), 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // 89 of 255 gives the 35 % shade; the overlay is a child of the stack, so resizeEvent and
    // setClearing keep its geometry matched.
    p.fillRect(rect(), QColor(0, 0, 0, 89));
  }
};

// Rethrows the captured exception to read its message; a null pointer and a non-std exception both
// give "Unknown error".
QString failureText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("Unknown error");
}

// Equal stretches above and below centre the widget vertically in its page.
QWidget* centred(QWidget* inner) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->addStretch(1);
  layout->addWidget(inner, 0, Qt::AlignCenter);
  layout->addStretch(1);
  return box;
}

}  // namespace

// Builds two or three lines: faultId 7 with no description and componentId 3 labelled "Pump" gives
// "#7: Unknown error", "Component: Pump", then the type line. The component line is left out for
// ids of 0 or below, and an id without a label shows its number.
QStringList ProblemsDialog::entryLines(const FaultItemData& fault) {
  QStringList lines;
  lines << QStringLiteral("#") + QString::number(fault.faultId) + QStringLiteral(": ") +
               fault.description.value_or(QStringLiteral("Unknown error"));
  if (fault.componentId > 0)
    lines << QStringLiteral("Component: ") + fault.componentLabel.value_or(QString::number(fault.componentId));
  lines << QStringLiteral("Type: %1, Mode: %2, Category: %3").arg(fault.type).arg(fault.mode).arg(fault.category);
  return lines;
}

ProblemsDialog::ProblemsDialog(std::shared_ptr<DeviceErrorRepository> repository, std::function<void()> onCleared,
                               QWidget* parent)
    : ContentDialog(QStringLiteral("Problems"), parent),
      repository_(std::move(repository)),
      onCleared_(std::move(onCleared)) {
  setObjectName(QStringLiteral("problemsDialog"));
  setMaximumContentSize(520, 420);
  content_ = new QStackedWidget;
  content_->setObjectName(QStringLiteral("problemsContent"));
  content_->setMinimumSize(420, 220);
  // Pages 0 to 3 are selected by number in load, showFaults and showFailure, so the order of
  // addWidget here must stay.
  content_->addWidget(centred(new ProgressRing(36)));  // 0: loading
  auto* empty = new QLabel(QStringLiteral("No problems detected."));
  empty->setObjectName(QStringLiteral("noProblems"));
  content_->addWidget(centred(empty));  // 1
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_ = new QWidget;
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(4, 4, 4, 4);
  listLayout_->setSpacing(0);
  scroll->setWidget(list_);
  content_->addWidget(scroll);  // 2
  failure_ = new QLabel;
  failure_->setObjectName(QStringLiteral("problemsFailure"));
  failure_->setWordWrap(true);
  failure_->setAlignment(Qt::AlignCenter);
  auto* failurePage = new QWidget;
  auto* failureLayout = new QVBoxLayout(failurePage);
  failureLayout->setContentsMargins(16, 16, 16, 16);
  failureLayout->addStretch(1);
  failureLayout->addWidget(failure_);  // full width, so the wrapped text gets its height
  failureLayout->addStretch(1);
  content_->addWidget(failurePage);  // 3
  body()->addWidget(content_, 1);
  // Parented to the stack rather than placed in a layout, so it floats over whichever page is
  // showing.
  overlay_ = new ClearOverlay(content_);
  overlay_->hide();
  clearButton_ = addButton(QStringLiteral("Clear"), true, [this] { clear(); });
  addButton(QStringLiteral("Close"), false, [this] { reject(); });
  // The first load starts here; its result arrives later through showFaults or showFailure.
  load();
}

void ProblemsDialog::resizeEvent(QResizeEvent* event) {
  ContentDialog::resizeEvent(event);
  overlay_->setGeometry(content_->rect());
}

QCoro::Task<> ProblemsDialog::load() {
  QPointer<ProblemsDialog> self(this);
  // Each load takes a new number; an earlier load that finishes after a later one sees a mismatch
  // and discards its result.
  const int generation = ++generation_;
  content_->setCurrentIndex(0);
  shown_.clear();
  // Copied so the repository stays alive during the await even if the dialog goes away.
  auto repository = repository_;
  std::exception_ptr error;
  QList<FaultModel> faults;
  try {
    faults = co_await repository->getFaults();
  } catch (...) {
    error = std::current_exception();
  }
  // Nothing is touched if the dialog was destroyed or a newer load has started.
  if (!self || generation != self->generation_) co_return;
  if (error)
    self->showFailure(QStringLiteral("The problems could not be read: ") + failureText(error));
  else
    self->showFaults(std::move(faults));
}

void ProblemsDialog::showFaults(QList<FaultModel> faults) {
  // Stable, so faults with equal numbers keep the unit's order.
  std::stable_sort(faults.begin(), faults.end(),
                   [](const FaultModel& a, const FaultModel& b) { return a.faultId < b.faultId; });
  shown_ = faults;
  // Removes the previous entries, dividers, spacers and trailing stretch before rebuilding; spacer
  // items have no widget, so only the item itself is freed.
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const ThemeColors colors = ThemeColors::current();
  for (int i = 0; i < faults.size(); ++i) {
    if (i > 0) {
      listLayout_->addSpacing(8);
      auto* divider = new QFrame;
      divider->setFrameShape(QFrame::HLine);
      divider->setFixedHeight(1);
      divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colors.divider.name(QColor::HexArgb)));
      listLayout_->addWidget(divider);
      listLayout_->addSpacing(8);
    }
    auto* entry = new QWidget;
    entry->setObjectName(QStringLiteral("faultEntry"));
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(iconPixmap(Icon::warning, colors.error, 16));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    const QStringList texts = entryLines(faults[i]);
    for (int l = 0; l < texts.size(); ++l) {
      auto* label = new QLabel(texts[l]);
      // Plain text, so descriptions from the database are never read as rich text.
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setObjectName(QStringLiteral("faultLine"));
      QFont f = label->font();
      // The first line, with the number and description, is bold; the others are set to 12 points.
      if (l == 0)
        f.setBold(true);
      else
        f.setPointSize(12);
      label->setFont(f);
      lines->addWidget(label);
    }
    row->addLayout(lines, 1);
    listLayout_->addWidget(entry);
  }
  listLayout_->addStretch(1);
  // An empty list shows page 1, otherwise page 2.
  content_->setCurrentIndex(faults.isEmpty() ? 1 : 2);
  // Emitted after both success and failure, so listeners see each completed load.
  emit listShown();
}

void ProblemsDialog::showFailure(const QString& text) {
  failure_->setText(text);
  content_->setCurrentIndex(3);
  emit listShown();
}

void ProblemsDialog::setClearing(bool clearing) {
  clearing_ = clearing;
  clearButton_->setEnabled(!clearing);
  overlay_->setGeometry(content_->rect());
  overlay_->setVisible(clearing);
  overlay_->raise();
}

QCoro::Task<> ProblemsDialog::clear() {
  // A second request while clearing is ignored.
  if (clearing_) co_return;
  QPointer<ProblemsDialog> self(this);
  setClearing(true);
  auto repository = repository_;
  std::exception_ptr error;
  try {
    co_await repository->clearFaults();
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  if (error) {
    // On failure the overlay ends and "Clear" is enabled again; shown_ and the list stay as they
    // were.
    self->setClearing(false);
    InfoBar::showOn(self, QStringLiteral("The problems could not be cleared: ") + failureText(error),
                    InfoBarSeverity::error);
    emit self->clearFinished(false);
    co_return;
  }
  co_await timing::sleep(kAfterClear);
  if (!self) co_return;
  // load switches to the ring page and runs on by itself; it is not awaited, so the overlay ends
  // before the new list arrives.
  self->load();
  if (self->onCleared_) self->onCleared_();
  // onCleared may close or delete the dialog, so self is checked again.
  if (!self) co_return;
  self->setClearing(false);
  emit self->clearFinished(true);
}

ProblemsDialog* showErrorsDialog(QWidget* context, std::shared_ptr<DeviceErrorRepository> repository,
                                 std::function<void()> onCleared) {
  // Parented to the context's top-level window; with no context the dialog has no parent.
  auto* dialog = new ProblemsDialog(std::move(repository), std::move(onCleared), context ? context->window() : nullptr);
  // Qt deletes the dialog once it closes, so the returned pointer is only valid until then; open
  // returns without blocking.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

}  // namespace oskro
