/*
 * Shows the controller parameters assigned to deleted I/O and asks whether to go on.
 * InvalidAssignmentRow is a clickable button that paints a warning icon and its line, cut with an
 * ellipsis, with a tooltip holding the full text when cut. The dialog stacks the message, a scroll
 * area with at most kShownFindings rows plus a "+N more" line, and confirm and cancel buttons.
 * Clicking a row records that finding and rejects. showInvalidControllerAssignmentsDialog skips
 * the dialog when nothing is wrong, awaits its end, reads the outcome before deleteLater, then
 * navigates.
 */
#include "features/controllers/presentation/invalid_controller_assignments_dialog.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "components/dialogs/dialog_end.h"
#include "components/icons/icons.h"
#include "core/routing/router.h"
#include "model/config/config_deserialize.h"

namespace oskro {

namespace {
constexpr int kIconSize = 16;
constexpr int kIconGap = 8;
constexpr int kRowPadding = 4;
constexpr int kMinDialogWidth = 440;
constexpr int kMaxDialogWidth = 620;
constexpr int kMaxListHeight = 260;
const QColor kWarningColor(0xD8, 0x3B, 0x01);
}  // namespace

// ---------------------------------------------------------------------------------------

InvalidAssignmentRow::InvalidAssignmentRow(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover, true);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize InvalidAssignmentRow::sizeHint() const {
  const QFontMetrics metrics(font());
  // Width is the padding on both sides plus icon, gap and text. For example, 200 px of text gives
  // 4+16+8+200+4 = 232. Height is the taller of icon and font, plus padding.
  return {kIconSize + kIconGap + metrics.horizontalAdvance(text()) + 2 * kRowPadding,
          std::max(kIconSize, metrics.height()) + 2 * kRowPadding};
}

// The minimum is only icon and padding, so the layout may shrink the row below its text width and
// the text is then elided.
QSize InvalidAssignmentRow::minimumSizeHint() const { return {kIconSize + 2 * kRowPadding, sizeHint().height()}; }

QRect InvalidAssignmentRow::textRect() const {
  // The text starts 28 px in (padding 4, icon 16, gap 8) and ends 4 px before the right edge.
  return rect().adjusted(kRowPadding + kIconSize + kIconGap, 0, -kRowPadding, 0);
}

QString InvalidAssignmentRow::visibleText() const {
  // The width is clamped to 0 so a very narrow row elides to nothing instead of passing a negative
  // width.
  return QFontMetrics(font()).elidedText(text(), Qt::ElideRight, std::max(0, textRect().width()));
}

void InvalidAssignmentRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The icon is centred vertically. For example, a row 24 px high puts it at y = 4.
  const QRectF icon(kRowPadding, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
  paintIcon(painter, Icon::warning, icon, kWarningColor);
  QFont f = font();
  // Underlining follows both pointer hover and keyboard focus. The enter and leave handlers force
  // the repaint that shows the change.
  f.setUnderline(underMouse() || hasFocus());
  painter.setFont(f);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(textRect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, visibleText());
}

void InvalidAssignmentRow::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  update();
}

void InvalidAssignmentRow::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  update();
}

void InvalidAssignmentRow::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  // The whole line stays readable when it is cut.
  setToolTip(visibleText() == text() ? QString() : text());
}

// ---------------------------------------------------------------------------------------

QString InvalidControllerAssignmentsDialog::messageText(int count) {
  // For example, 1 gives "1 controller input/output parameter is assigned to deleted I/O." and 3
  // gives "3 … parameters are …".
  return QString::number(count) + QStringLiteral(" controller input/output ") +
         (count == 1 ? QStringLiteral("parameter is") : QStringLiteral("parameters are")) +
         QStringLiteral(" assigned to deleted I/O.");
}

InvalidControllerAssignmentsDialog::InvalidControllerAssignmentsDialog(QList<InvalidControllerAssignment> findings,
                                                                       const QString& confirmText, QWidget* parent)
    : ContentDialog(QStringLiteral("Invalid controller assignments"), parent),
      findings_(std::move(findings)),
      message_(new QLabel(messageText(static_cast<int>(findings_.size())))),
      list_(new QScrollArea) {
  setObjectName("invalidControllerAssignmentsDialog");
  setMaximumContentSize(kMaxDialogWidth, 756);

  message_->setObjectName("invalidAssignmentsMessage");
  message_->setWordWrap(true);
  message_->setTextFormat(Qt::PlainText);
  body()->addWidget(message_);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Rows exist only for the first kShownFindings (12) findings. The rest appear only in the count
  // of the "more" line.
  const int shown = std::min(static_cast<int>(findings_.size()), kShownFindings);
  for (int i = 0; i < shown; ++i) {
    auto* row = new InvalidAssignmentRow(findings_[i].displayLine());
    row->setObjectName(QStringLiteral("invalidAssignmentRow%1").arg(i));
    // The row's index is captured, so the click copies that finding into chosen_. It rejects, so
    // choosing a finding never counts as confirmed.
    connect(row, &QAbstractButton::clicked, this, [this, i] {
      chosen_ = findings_[i];
      reject();
    });
    rows_.append(row);
    column->addWidget(row);
  }
  if (findings_.size() > kShownFindings) {
    more_ =
        new QLabel(QStringLiteral("+") + QString::number(findings_.size() - kShownFindings) + QStringLiteral(" more"));
    more_->setObjectName("invalidAssignmentsMore");
    more_->setProperty("role", "secondary");
    more_->setContentsMargins(kRowPadding + kIconSize + kIconGap, kRowPadding, 0, kRowPadding);
    column->addWidget(more_);
  }
  // The stretch keeps the rows at the top when the scroll area is taller than its content.
  column->addStretch(1);
  list_->setObjectName("invalidAssignmentsList");
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidget(content);
  list_->setMaximumHeight(kMaxListHeight);
  // A short list gets exactly its content height and never scrolls. A long one is capped at 260 px
  // and scrolls.
  list_->setMinimumHeight(std::min(content->sizeHint().height(), kMaxListHeight));
  body()->addWidget(list_);
  // Wide enough for the longest line, up to the dialog's limit; longer lines are cut.
  int widest = 0;
  for (auto* row : rows_) widest = std::max(widest, row->sizeHint().width());
  // This adds 24 px on each side, the scroll bar's width and 4 more. For example, a widest row of
  // 500 with a 12 px bar gives 564, within the 440 to 620 range.
  const int margins = 2 * 24 + list_->verticalScrollBar()->sizeHint().width() + 4;
  setMinimumWidth(std::clamp(widest + margins, kMinDialogWidth, kMaxDialogWidth));

  // confirmed_ is set before accept, so the caller can read it after the dialog has ended.
  confirm_ = addButton(confirmText, true, [this] {
    confirmed_ = true;
    accept();
  });
  cancel_ = addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
}

// ---------------------------------------------------------------------------------------

QCoro::Task<bool> showInvalidControllerAssignmentsDialog(QPointer<QWidget> context,
                                                         std::shared_ptr<const ConfigDeserialize> configuration,
                                                         QString confirmText, QPointer<Router> router) {
  // With no configuration there is nothing to check, so the answer is yes without asking.
  if (!configuration) co_return true;
  auto findings = invalidControllerAssignments(*configuration);
  if (findings.isEmpty()) co_return true;
  // A vanished context gives false, because there is no window to parent the dialog to.
  if (!context) co_return false;
  QPointer<InvalidControllerAssignmentsDialog> dialog =
      new InvalidControllerAssignmentsDialog(std::move(findings), confirmText, context->window());
  dialog->open();
  // The dialog may be destroyed while this waits, so every later access goes through the QPointer.
  co_await untilDialogEnded(dialog.data());
  const bool confirmed = dialog && dialog->confirmed();
  // The choice is copied out before deleteLater, so navigating does not depend on the dialog still
  // existing.
  const std::optional<InvalidControllerAssignment> chosen = dialog ? dialog->chosen() : std::nullopt;
  if (dialog) dialog->deleteLater();
  // Navigation runs only after the dialog has closed, and only when a router is still alive.
  if (chosen && router) navigateToControllerAssignment(*router, *chosen);
  co_return confirmed;
}

}  // namespace oskro
