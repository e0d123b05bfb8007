/*
 * Builds the dialogs around adaptation: a waiting dialog that polls live engine and brake values
 * until a procedure's condition is met, the "Adaptation" setup dialog that starts output or static
 * adaptation and resets the touchpoint or the whole dynamic adaptation, and an "Adaptation in
 * progress" dialog with its cancel question. Every dialog is opened window-modal with open(),
 * deletes itself on close, and copies its result into a local of the waiting coroutine from its
 * finished signal before that coroutine resumes at untilDialogEnded. Because the view, the dialog
 * or a button can be destroyed while a coroutine is suspended on the unit or on a dialog, each
 * coroutine holds QPointers and re-checks them after every co_await before touching members.
 */
#include "features/adaptation/presentation/adaptation_dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "components/controls/progress_ring.h"
#include "components/dialogs/confirmation_dialog.h"
#include "components/dialogs/dialog_end.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "core/base/timing.h"
#include "features/adaptation/presentation/adaptation_widgets.h"

namespace oskro {

namespace {

// Pause after a start the unit accepted, before the setup dialog turns from busy to success.
constexpr std::chrono::milliseconds kAfterStart{600};

// Turns a caught exception into the text shown after "... failed: ".
QString failureTextOf(std::exception_ptr failure) { return DeviceConfigurationCubit::failureText(failure); }

// Asks a yes/no question without blocking the event loop; false when closed any other way
// or when `view` goes meanwhile.
QCoro::Task<bool> askConfirmation(QWidget* view, QString title, QString message, QString confirm, QString cancel,
                                  QString objectName) {
  // Guarded so that a view destroyed while the question is open makes the answer false instead of
  // leaving a dangling parent.
  QPointer<QWidget> owner(view);
  if (!owner) co_return false;
  QPointer<ConfirmationDialog> dialog = new ConfirmationDialog(title, message, confirm, cancel, owner->window());
  dialog->setObjectName(objectName);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  bool answer = false;
  // Runs while the dialog still exists, before its deletion on close; it writes into this
  // coroutine's local, which stays alive because the coroutine is suspended at untilDialogEnded.
  QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [&answer, d = dialog.data()] { answer = d->answer(); });
  co_await untilDialogEnded(dialog.data());
  // A confirmed answer still counts as false when the asking view was destroyed meanwhile.
  co_return answer && owner;
}

}  // namespace

// --- precondition -----------------------------------------------------------------------

AdaptationPreconditionDialog::AdaptationPreconditionDialog(AdaptationPrecondition precondition,
                                                           std::optional<DeviceLiveDataResponseModel> reading,
                                                           AdaptationContext context, QWidget* parent)
    : GuardedContentDialog(textsOf(precondition).title, parent),
      precondition_(precondition),
      reading_(std::move(reading)),
      context_(std::move(context)),
      timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("adaptationPreconditionDialog"));
  setMinimumWidth(440);
  setMaximumContentSize(520, 600);
  auto* instruction = new QLabel(textsOf(precondition).instruction);
  instruction->setObjectName(QStringLiteral("preconditionInstruction"));
  instruction->setWordWrap(true);
  body()->addWidget(instruction);
  // Both rows are updated through showReading, which casts them back to PreconditionStatusRow.
  rpmRow_ = new PreconditionStatusRow(QStringLiteral("preconditionRpm"));
  brakeRow_ = new PreconditionStatusRow(QStringLiteral("preconditionBrake"));
  body()->addWidget(rpmRow_);
  body()->addWidget(brakeRow_);
  auto* waiting = new QHBoxLayout;
  waiting->setSpacing(8);
  waiting->addWidget(new ProgressRing(16));
  statusText_ = new QLabel;
  statusText_->setObjectName(QStringLiteral("preconditionStatus"));
  statusText_->setProperty("role", "secondary");
  statusText_->setWordWrap(true);
  waiting->addWidget(statusText_, 1);
  body()->addLayout(waiting);
  // The timer is stopped before closing so no further poll starts; met_ stays false, so result()
  // reports false.
  addButton(QStringLiteral("Cancel"), false, [this] {
    timer_->stop();
    done(QDialog::Rejected);
  });
  // Fills the rows at once from the reading passed in, which may be empty and then shows
  // "Reading...".
  showReading();
  connect(timer_, &QTimer::timeout, this, [this] { refresh(); });
  timing::start(*timer_, kPollPeriod);
  // First poll on the next event-loop turn instead of after the first 500 ms period.
  QTimer::singleShot(0, this, [this] { refresh(); });
}

// Swallows only Escape; together with the empty reject() in the header, the dialog can end only
// through its own buttons or done().
void GuardedContentDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  ContentDialog::keyPressEvent(event);
}

// Each row's met flag comes from isRpmMet/isBrakeMet on the last reading, so a missing reading is
// handed to them as well.
void AdaptationPreconditionDialog::showReading() {
  const auto& texts = textsOf(precondition_);
  static_cast<PreconditionStatusRow*>(rpmRow_)->set(
      QStringLiteral("Engine RPM"), reading_ ? QString::number(reading_->rpm) : QStringLiteral("Reading..."),
      texts.rpmRequirement, isRpmMet(precondition_, reading_));
  static_cast<PreconditionStatusRow*>(brakeRow_)->set(
      QStringLiteral("Brake"),
      reading_ ? (reading_->brake ? QStringLiteral("Brake applied") : QStringLiteral("Brake released"))
               : QStringLiteral("Reading..."),
      texts.brakeRequirement, isBrakeMet(precondition_, reading_));
  // A poll failure leaves status_ set; a successful read clears it and the default waiting text
  // returns.
  statusText_->setText(status_.value_or(QStringLiteral("Waiting until condition is met...")));
}

// The timer fires every 500 ms while one read may take longer, so inFlight_ keeps reads from
// overlapping and met_ stops polling once the dialog has accepted.
QCoro::Task<> AdaptationPreconditionDialog::refresh() {
  if (inFlight_ || met_) co_return;
  inFlight_ = true;
  QPointer<AdaptationPreconditionDialog> self(this);
  auto reading = co_await readFreshAdaptationLiveData(context_.liveData.data(), context_.config);
  // The dialog may have been deleted or closed while the read was pending; inFlight_ is cleared
  // only when the object still exists.
  if (!self || !isVisible()) {
    if (self) inFlight_ = false;
    co_return;
  }
  inFlight_ = false;
  // A failed read keeps the previous reading_ on screen and only changes the status text.
  if (!reading) {
    status_ = QStringLiteral("Waiting for Engine RPM and Brake live data...");
  } else {
    reading_ = reading;
    status_.reset();
    // met_ is set before done() so that result(), read from the finished signal, returns true.
    if (isMet(precondition_, reading_)) {
      timer_->stop();
      met_ = true;
      showReading();
      done(QDialog::Accepted);
      co_return;
    }
  }
  showReading();
}

// Reads once up front; when the condition already holds, no dialog is shown at all.
QCoro::Task<bool> ensureAdaptationPrecondition(QWidget* view, AdaptationPrecondition precondition,
                                               AdaptationContext context) {
  QPointer<QWidget> owner(view);
  const auto reading = co_await readFreshAdaptationLiveData(context.liveData.data(), context.config);
  if (!owner) co_return false;
  if (isMet(precondition, reading)) co_return true;
  QPointer<AdaptationPreconditionDialog> dialog =
      new AdaptationPreconditionDialog(precondition, reading, std::move(context), owner->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  bool met = false;
  // dialog.data() has the dialog's own type, so result() here is its met_ flag, not QDialog's
  // result code.
  QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [&met, d = dialog.data()] { met = d->result(); });
  dialog->open();
  co_await untilDialogEnded(dialog.data());
  // Met but with the view gone counts as false.
  co_return met && owner;
}

// --- setup ------------------------------------------------------------------------------

AdaptationSetupDialog::AdaptationSetupDialog(AdaptationContext context, DynamicAdaptationLearningState learning,
                                             std::optional<QString> message, QWidget* parent)
    : ContentDialog(QStringLiteral("Adaptation"), parent),
      context_(std::move(context)),
      message_(std::move(message)),
      learning_(learning) {
  setObjectName(QStringLiteral("adaptationSetupDialog"));
  setMinimumWidth(520);
  setMaximumContentSize(600, 800);
  auto* intro = new QLabel(QStringLiteral("Choose how the device should adapt its configuration:"));
  intro->setWordWrap(true);
  body()->addWidget(intro);

  auto* output = new AdaptationOptionButton(Icon::configuration, QStringLiteral("Output Adaptation"),
                                            QStringLiteral("Adapts only output channels without recalculating models."));
  output->setObjectName(QStringLiteral("outputAdaptationButton"));
  auto* statics = new AdaptationOptionButton(Icon::settings, QStringLiteral("Static Adaptation"),
                                             QStringLiteral("Performs a full static recalculation."));
  statics->setObjectName(QStringLiteral("staticAdaptationButton"));
  touchpoint_ = new AdaptationOptionButton(
      Icon::refresh, QStringLiteral("Touchpoint Adaptation reset"),
      QStringLiteral("Resetting touchpoint adaptation will require the device to relearn touchpoints."));
  touchpoint_->setObjectName(QStringLiteral("touchpointResetButton"));
  factory_ = new AdaptationOptionButton(Icon::trash, QStringLiteral("Factory reset Dynamic adaptation"),
                                        QStringLiteral("Removes all tables and learned data"));
  factory_->setObjectName(QStringLiteral("factoryResetButton"));
  // The four option buttons are enabled and disabled together by rebuild().
  buttons_ = {output, statics, touchpoint_, factory_};
  for (auto* button : buttons_) body()->addWidget(button);

  connect(output, &QPushButton::clicked, this, [this, output] {
    runAdaptation(output, AdaptationType::outputsOnly, AdaptationPrecondition::output,
                  QStringLiteral("Running output adaptation..."), QStringLiteral("Output adaptation completed successfully"),
                  QStringLiteral("Output adaptation could not be started"));
  });
  connect(statics, &QPushButton::clicked, this, [this, statics] {
    runAdaptation(statics, AdaptationType::controlersOnly, AdaptationPrecondition::static_,
                  QStringLiteral("Running static adaptation..."), QStringLiteral("Static adaptation completed successfully"),
                  QStringLiteral("Static adaptation could not be started"));
  });
  connect(touchpoint_, &QPushButton::clicked, this, [this] { resetTouchpoint(); });
  connect(factory_, &QPushButton::clicked, this, [this] { factoryReset(); });

  ring_ = new ProgressRing(20);
  ring_->setObjectName(QStringLiteral("setupBusy"));
  body()->addWidget(ring_, 0, Qt::AlignHCenter);
  successRow_ = new QWidget;
  successRow_->setObjectName(QStringLiteral("setupSuccess"));
  auto* successLine = new QHBoxLayout(successRow_);
  successLine->setContentsMargins(0, 0, 0, 0);
  successLine->setSpacing(6);
  const QColor green = metColor();
  auto* successIcon = new QLabel;
  successIcon->setPixmap(iconPixmap(Icon::checkCircle, green, 18, devicePixelRatioF()));
  successLine->addWidget(successIcon);
  auto* successText = new QLabel(QStringLiteral("Adaptation successful"));
  successText->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(green.name()));
  successLine->addWidget(successText, 1);
  body()->addWidget(successRow_);
  messageText_ = new QLabel;
  messageText_->setObjectName(QStringLiteral("setupMessage"));
  messageText_->setWordWrap(true);
  body()->addWidget(messageText_);

  // Both buttons just close; Finish is shown only after a success and Close is disabled while
  // busy, both set in rebuild().
  addButton(QStringLiteral("Finish"), true, [this] { close(); });
  addButton(QStringLiteral("Close"), false, [this] { close(); });
  rebuild();
}

// Derives every widget from busy_, success_, message_ and learning_; each state change ends by
// calling it. The touchpoint badge has two states, while the factory badge distinguishes all three
// learning states.
void AdaptationSetupDialog::rebuild() {
  for (auto* button : buttons_) button->setEnabled(!busy_);
  touchpoint_->setBadge(learning_ == DynamicAdaptationLearningState::learnt ? QStringLiteral("Learnt")
                                                                           : QStringLiteral("Not Learnt"),
                        learning_ == DynamicAdaptationLearningState::learnt ? metColor() : notLearntColor());
  switch (learning_) {
    case DynamicAdaptationLearningState::learnt: factory_->setBadge(QStringLiteral("Learnt"), metColor()); break;
    case DynamicAdaptationLearningState::partiallyLearntTouchpointMissing:
      factory_->setBadge(QStringLiteral("Partially Learnt - left Touchpoint"), pendingColor());
      break;
    case DynamicAdaptationLearningState::notLearnt: factory_->setBadge(QStringLiteral("Not Learnt"), notLearntColor()); break;
  }
  ring_->setVisible(busy_);
  successRow_->setVisible(success_);
  messageText_->setVisible(message_.has_value());
  messageText_->setText(message_.value_or(QString()));
  // Looked up by label text; a missing button is skipped.
  if (auto* finish = button(QStringLiteral("Finish"))) finish->setVisible(success_);
  if (auto* closing = button(QStringLiteral("Close"))) closing->setEnabled(!busy_);
  adjustSize();
}

// Clears success_ so the success row of an earlier action hides when a new one starts.
void AdaptationSetupDialog::setBusy(const QString& message) {
  busy_ = true;
  success_ = false;
  message_ = message;
  rebuild();
}

QCoro::Task<> AdaptationSetupDialog::runAdaptation(AdaptationOptionButton* button, AdaptationType type,
                                                   AdaptationPrecondition precondition, QString atStart, QString atEnd,
                                                   QString notStarted) {
  QPointer<AdaptationOptionButton> shown(button);
  QPointer<AdaptationSetupDialog> self(this);
  // The precondition wait is anchored on the clicked button; if the button or dialog goes
  // meanwhile, nothing is started.
  const bool ready = co_await ensureAdaptationPrecondition(button, precondition, context_);
  if (!ready || !shown || !self) co_return;
  setBusy(atStart);
  // Starts as invalid so a missing holder takes the not-started branch.
  AdaptationStatus status = AdaptationStatus::invalid;
  if (context_.holder) status = co_await context_.holder->startAdaptation(type);
  if (!self) co_return;
  if (status == AdaptationStatus::invalid) {
    // The start did not go through; the holder's notification tells why.
    busy_ = false;
    message_ = notStarted;
    rebuild();
    co_return;
  }
  // Success is reported after kAfterStart once the unit accepted the start.
  co_await timing::sleep(kAfterStart);
  if (!shown || !self) co_return;
  busy_ = false;
  success_ = true;
  message_ = atEnd;
  rebuild();
}

// Busy is shown before the holder is called, so the checksum question, if the holder asks it,
// appears over a busy dialog.
QCoro::Task<> AdaptationSetupDialog::resetTouchpoint() {
  QPointer<AdaptationSetupDialog> self(this);
  setBusy(QStringLiteral("Resetting touchpoint adaptation..."));
  std::exception_ptr failure;
  bool reset = false;
  try {
    if (!context_.holder) throw std::runtime_error("Device disconnected");
    // Handed to the holder for the damaged-checksum case; it captures only the QPointer and
    // answers false once the dialog is gone.
    std::function<QCoro::Task<bool>()> confirm = [self]() -> QCoro::Task<bool> {
      if (!self) co_return false;
      const bool yes = co_await askConfirmation(
          self.data(), QStringLiteral("Damaged dynamic adaptation"),
          QStringLiteral("The dynamic adaptation segment does not match its checksum. Reset the touchpoint "
                         "adaptation anyway and store the segment with a new checksum?"),
          QStringLiteral("Reset anyway"), QStringLiteral("Cancel"), QStringLiteral("resealConfirmation"));
      co_return yes;
    };
    reset = co_await context_.holder->resetTouchpointAdaptation(std::move(confirm));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  busy_ = false;
  // Three outcomes: an exception gives the failure text, a reset marks only the touchpoint as
  // missing, and a declined reseal clears the message.
  if (failure) {
    message_ = QStringLiteral("Touchpoint adaptation reset failed: ") + failureTextOf(failure);
  } else if (reset) {
    learning_ = DynamicAdaptationLearningState::partiallyLearntTouchpointMissing;
    message_ = QStringLiteral("Touchpoint adaptation has been reset");
  } else {
    message_.reset();  // the user kept the segment as it is
  }
  rebuild();
}

// Unlike the touchpoint reset, confirmation comes first and busy is set only after a yes.
QCoro::Task<> AdaptationSetupDialog::factoryReset() {
  QPointer<AdaptationSetupDialog> self(this);
  const bool confirmed = co_await askConfirmation(
      this, QStringLiteral("Factory reset Dynamic adaptation"),
      QStringLiteral("Remove every table and item from dynamic adaptation?"), QStringLiteral("Factory Reset"),
      QStringLiteral("Cancel"), QStringLiteral("factoryResetConfirmation"));
  if (!confirmed || !self) co_return;
  setBusy(QStringLiteral("Factory resetting dynamic adaptation..."));
  std::exception_ptr failure;
  try {
    if (!context_.holder) throw std::runtime_error("Device disconnected");
    co_await context_.holder->factoryResetDynamicAdaptation();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  busy_ = false;
  if (failure) {
    message_ = QStringLiteral("Dynamic adaptation factory reset failed: ") + failureTextOf(failure);
  } else {
    // A factory reset removes all learned data, so the badges fall back to "Not Learnt".
    learning_ = DynamicAdaptationLearningState::notLearnt;
    message_ = QStringLiteral("Dynamic adaptation has been factory reset");
  }
  rebuild();
}

// A failed read of the learning state does not stop the dialog; it opens with "Not Learnt" and the
// error as its message.
QCoro::Task<QPointer<AdaptationSetupDialog>> showAdaptationSetupDialog(QWidget* view, AdaptationContext context) {
  QPointer<QWidget> owner(view);
  DynamicAdaptationLearningState learning = DynamicAdaptationLearningState::notLearnt;
  std::optional<QString> message;
  std::exception_ptr failure;
  try {
    if (!context.holder) throw std::runtime_error("Device disconnected");
    learning = co_await context.holder->getDynamicAdaptationLearningState();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) message = QStringLiteral("Could not read dynamic adaptation: ") + failureTextOf(failure);
  // A null handle tells the caller the view went away while the state was read.
  if (!owner) co_return QPointer<AdaptationSetupDialog>();
  QPointer<AdaptationSetupDialog> dialog = new AdaptationSetupDialog(std::move(context), learning, message, owner->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  co_return dialog;
}

// --- progress and cancel ----------------------------------------------------------------

QPointer<ContentDialog> showAdaptationProgressDialog(QWidget* view, AdaptationContext context,
                                                     std::function<void()> cancelled, const QString& statusLabel) {
  // Without a view there is no window to parent to, so no dialog is made.
  if (!view) return nullptr;
  // Guarded, so Escape and the window's close leave it open during the run.
  auto* dialog = new GuardedContentDialog(QStringLiteral("Adaptation in progress"), view->window());
  dialog->setObjectName(QStringLiteral("adaptationProgressDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setMinimumWidth(400);
  dialog->setMaximumContentSize(480, 400);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(new ProgressRing(24));
  auto* label = new QLabel(statusLabel.toUpper());
  label->setObjectName(QStringLiteral("progressStatus"));
  label->setStyleSheet(QStringLiteral("font-weight: 600;"));
  row->addWidget(label, 1);
  dialog->body()->addLayout(row);
  auto* hint = new QLabel(QStringLiteral("Please wait until adaptation completes."));
  hint->setWordWrap(true);
  dialog->body()->addWidget(hint);
  QPointer<ContentDialog> handle(dialog);
  QPointer<QWidget> caller(view);
  // The handler launches a coroutine lambda that takes its values as parameters instead of
  // captures: parameters are copied into the coroutine frame, while captures would live in the
  // temporary closure destroyed while the coroutine is suspended.
  dialog->addButton(QStringLiteral("Cancel Adaptation"), true, [handle, caller, context, cancelled] {
    [](QPointer<ContentDialog> handle, QPointer<QWidget> caller, AdaptationContext context,
       std::function<void()> cancelled) -> QCoro::Task<> {
      // Asked from the caller's view, so that the question outlives this dialog when the
      // status bar closes it meanwhile.
      QWidget* asker = caller ? caller.data() : static_cast<QWidget*>(handle.data());
      const auto answer = co_await showAdaptationCancelConfirmDialog(asker);
      // Covers both "No" and an unset answer from Escape.
      if (answer != true) co_return;
      // Order matters: the unit is reset, the caller learns of the cancel, and only then is this
      // dialog closed, if the status bar has not closed it already.
      if (context.holder) context.holder->resetDevice();
      if (cancelled) cancelled();
      if (handle) handle->done(QDialog::Accepted);
    }(handle, caller, context, cancelled);
  });
  dialog->open();
  return handle;
}

// Not guarded, so Escape closes it without setting the "answer" property.
QCoro::Task<std::optional<bool>> showAdaptationCancelConfirmDialog(QWidget* view) {
  if (!view) co_return std::nullopt;
  QPointer<ContentDialog> dialog = new ContentDialog(QStringLiteral("Cancel Adaptation"), view->window());
  dialog->setObjectName(QStringLiteral("adaptationCancelConfirm"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setMinimumWidth(380);
  dialog->setMaximumContentSize(440, 600);
  auto* text = new QLabel(QStringLiteral("Are you sure you want to cancel the adaptation process?\n\n"
                                         "After cancellation the device will be restarted."));
  text->setWordWrap(true);
  dialog->body()->addWidget(text);
  // The answer travels with the dialog; Escape leaves it unset.
  ContentDialog* d = dialog.data();
  d->addButton(QStringLiteral("No"), false, [d] {
    // The answer is stored on the dialog itself so the finished handler can tell a button from
    // Escape.
    d->setProperty("answer", false);
    d->done(QDialog::Rejected);
  });
  d->addButton(QStringLiteral("Yes, Cancel"), true, [d] {
    d->setProperty("answer", true);
    d->done(QDialog::Accepted);
  });
  std::optional<bool> answer;
  QObject::connect(d, &QDialog::finished, d, [&answer, d] {
    const QVariant v = d->property("answer");
    // An unset property leaves the result empty, which callers read as neither yes nor no.
    if (v.isValid()) answer = v.toBool();
  });
  dialog->open();
  co_await untilDialogEnded(d);
  co_return answer;
}

}  // namespace oskro
