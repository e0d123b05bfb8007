/*
 * Shows a controller adaptation gear by gear and keeps it in step with the unit. The constructor
 * restores the controller's kept state or makes fresh tiles, and attaches its api to the
 * controller. It then starts open(), which asks for the unit's status once and either starts a run
 * or begins polling. Polling, each live packet and the start path all reach sync(). A
 * one-question-at-a-time guard keeps their requests from overlapping. State changes end in
 * rebuild() to repaint, with mirror() or publishFlags() passing the result to the controller;
 * closeView() stops both timers and detaches.
 */
#include "features/adaptation/presentation/transmission_adaptation_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "components/controls/progress_ring.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "core/base/timing.h"
#include "features/adaptation/presentation/adaptation_dialogs.h"
#include "features/adaptation/presentation/adaptation_widgets.h"

namespace oskro {

namespace {
// With kSpinTurn at 900 ms, each 30 ms tick advances 360 × 30 / 900 = 12 degrees, so a full turn
// takes 30 ticks.
constexpr int kSpinStepMs = 30;
}

TransmissionAdaptationScreen::TransmissionAdaptationScreen(TransmissionAdaptationController* controller,
                                                           AdaptationContext context, int gearCount, QWidget* parent)
    : QWidget(parent), controller_(controller), context_(std::move(context)), spin_(new QTimer(this)) {
  setObjectName(QStringLiteral("transmissionAdaptationScreen"));
  // Opening: the kept state, or fresh tiles.
  if (controller_) state_ = controller_->state();
  // Kept gears win over gearCount, which only sizes a fresh set.
  if (state_.gears.empty()) state_.gears = gear_adaptation::makeInitialGears(gearCount);
  // When the controller reports an attached api, its running and finished flags override those of
  // the kept state.
  if (controller_ && controller_->attached()) {
    state_.running = controller_->attached()->running;
    state_.finished = controller_->attached()->finished;
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  auto* icon = new QLabel;
  icon->setPixmap(iconPixmap(Icon::car, ThemeColors::current().accentBrush, 28, devicePixelRatioF()));
  header->addWidget(icon);
  auto* title = new QLabel(QStringLiteral("Transmission Adaptation"));
  title->setProperty("role", "dialogTitle");
  header->addWidget(title, 1);
  busy_ = new ProgressRing(20);
  busy_->setObjectName(QStringLiteral("adaptationBusy"));
  header->addWidget(busy_);
  column->addLayout(header);
  message_ = new QLabel;
  message_->setObjectName(QStringLiteral("adaptationMessage"));
  message_->setProperty("role", "secondary");
  column->addWidget(message_);
  bar_ = new GearProgressBar;
  column->addWidget(bar_);
  auto* line = new QHBoxLayout;
  line->setSpacing(6);
  // Tiles are created once, here. Later loops stop at the smaller of the tile count and the gear
  // count.
  for (std::size_t i = 0; i < state_.gears.size(); ++i) {
    auto* tile = new GearTile;
    tile->setObjectName(QStringLiteral("gearTile%1").arg(i));
    line->addWidget(tile, 1);
    tiles_.push_back(tile);
  }
  column->addLayout(line);
  column->addStretch(1);

  connect(spin_, &QTimer::timeout, this, [this] {
    // Whole degrees that wrap at 360. Only tiles whose gear is running are redrawn on each tick.
    angle_ = (angle_ + 360 * kSpinStepMs / int(kSpinTurn.count())) % 360;
    for (std::size_t i = 0; i < tiles_.size() && i < state_.gears.size(); ++i)
      if (state_.gears[i].status == GearAdaptStatus::running) tiles_[i]->set(state_.gears[i], angle_);
  });

  // The flags are set before attach, so the controller sees current values as soon as it is
  // attached.
  api_.running = state_.running;
  api_.finished = state_.finished;
  if (controller_) controller_->attach(&api_);
  setSpinning(state_.running);
  mirror();
  rebuild();

  if (context_.liveData)
    connect(context_.liveData.data(), &DeviceLiveDataBloc::stateChanged, this,
            [this](const DeviceLiveDataState& s) { onLiveState(s); });
  // The coroutine is started without being awaited. It runs until its first suspension, then
  // carries on by itself.
  open();
  // Deferred to a later turn of the event loop, and skipped if the view has been closed by then.
  QTimer::singleShot(0, this, [this] {
    if (shown()) startRequiredCapture();
  });
}

// closed_ makes closeView act only once, so running it from both the dialog's finished signal and
// the destructor stops and detaches only once.
TransmissionAdaptationScreen::~TransmissionAdaptationScreen() { closeView(); }

bool TransmissionAdaptationScreen::polling() const { return poll_ != nullptr; }
bool TransmissionAdaptationScreen::spinning() const { return spin_->isActive(); }

void TransmissionAdaptationScreen::closeView() {
  if (closed_) return;
  closed_ = true;
  stopPolling();
  spin_->stop();
  mirror();
  if (controller_) controller_->detach(&api_);
}

bool TransmissionAdaptationScreen::beginQuery() {
  // With a controller, the guard lives there and covers every view of that controller. Without
  // one, syncInFlight_ serves as the guard, and callers clear it after the answer arrives.
  if (controller_) return controller_->tryBeginUnitQuery();
  if (syncInFlight_) return false;
  syncInFlight_ = true;
  return true;
}

// Takes a controller pointer captured before the await, because the view itself may be gone when
// the answer arrives.
void TransmissionAdaptationScreen::endQuery(QPointer<TransmissionAdaptationController> controller) {
  if (controller) controller->endUnitQuery();
}

void TransmissionAdaptationScreen::mirror() {
  if (controller_) controller_->updateFromState(state_);
}

void TransmissionAdaptationScreen::publishFlags() {
  api_.running = state_.running;
  api_.finished = state_.finished;
}

void TransmissionAdaptationScreen::setSpinning(bool on) {
  // Starting only when inactive keeps repeated calls with true from restarting the timer.
  if (on && !spin_->isActive()) spin_->start(kSpinStepMs);
  if (!on) spin_->stop();
}

void TransmissionAdaptationScreen::startPolling() {
  // Any existing poll timer is removed first, so there is at most one.
  stopPolling();
  poll_ = new QTimer(this);
  connect(poll_, &QTimer::timeout, this, [this] {
    if (shown()) sync();
  });
  timing::start(*poll_, kPollPeriod);
}

void TransmissionAdaptationScreen::stopPolling() {
  if (!poll_) return;
  poll_->stop();
  // deleteLater is used because this can run inside that timer's own timeout handler, through
  // sync.
  poll_->deleteLater();
  poll_ = nullptr;
}

QCoro::Task<> TransmissionAdaptationScreen::open() {
  // These QPointers detect deletion across the awaits; each resume checks self before touching
  // members.
  QPointer<TransmissionAdaptationScreen> self(this);
  QPointer<TransmissionAdaptationController> controller(controller_);
  // Without a unit there is nothing to ask: the stand-alone repository's "idle" would
  // start or finish a run that does not exist.
  if (!context_.holder || !context_.holder->isConnected()) co_return;
  // A question of an earlier opening may still be on the way.
  while (!beginQuery()) {
    // Waits in kQueryWait steps while another question is pending, and gives up if the view is
    // deleted or closed.
    co_await timing::sleep(kQueryWait);
    if (!self || !shown()) co_return;
  }
  const AdaptationStatus status = co_await context_.holder->getAdaptationStatus();
  // The guard is released even if the view is gone, through the controller pointer taken before
  // the await.
  endQuery(controller);
  if (!self) co_return;
  // syncInFlight_ is a member of the view, so it is cleared only after self is known to be alive.
  syncInFlight_ = false;
  if (!shown()) co_return;
  // An idle unit has no run yet, so one is started. Any other status means a run exists, and it is
  // followed by polling.
  if (status == AdaptationStatus::idle) {
    co_await startAdaptation();
    co_return;
  }
  startPolling();
  sync();
}

QCoro::Task<> TransmissionAdaptationScreen::startAdaptation() {
  QPointer<TransmissionAdaptationScreen> self(this);
  // The run begins only once the touchpoint precondition dialog reports ready and the view is
  // still open.
  const bool ready = co_await ensureAdaptationPrecondition(this, AdaptationPrecondition::touchpoint, context_);
  if (!ready || !self || !shown()) co_return;
  // The run starts from the last live adaptation gear if a reading has arrived, and without one
  // otherwise.
  gear_adaptation::beginRun(state_, lastReading_ ? std::optional<int>(lastReading_->adaptationGear) : std::nullopt);
  // The local state shows the run as started before the unit is asked to start it.
  setSpinning(true);
  publishFlags();
  rebuild();
  mirror();
  if (!context_.holder) co_return;
  QPointer<TransmissionAdaptationController> controller(controller_);
  while (!beginQuery()) {
    co_await timing::sleep(kQueryWait);
    if (!self || !shown()) co_return;
  }
  // The same guard and wait loop as in open() come before the start request.
  const AdaptationStatus status = co_await context_.holder->startAdaptation(AdaptationType::controlersOnly);
  endQuery(controller);
  if (!self) co_return;
  syncInFlight_ = false;
  if (!shown()) co_return;
  if (status == AdaptationStatus::controllerAdaptation) state_.controllerAdaptationSeen = true;
  startPolling();
  sync();
}

QCoro::Task<> TransmissionAdaptationScreen::sync() {
  if (!context_.holder || !context_.holder->isConnected()) {
    // The unit is gone: stop asking; nothing answered by the stand-alone repository counts.
    stopPolling();
    setSpinning(false);
    co_return;
  }
  // A sync asked for while a question is on the way is dropped.
  if (!beginQuery()) co_return;
  QPointer<TransmissionAdaptationScreen> self(this);
  QPointer<TransmissionAdaptationController> controller(controller_);
  const AdaptationStatus status = co_await context_.holder->getAdaptationStatus();
  endQuery(controller);
  if (!self) co_return;
  syncInFlight_ = false;
  if (!shown()) co_return;
  // applyStatus turns the unit's status into gear and flag changes. The spin, the api flags and
  // the stop on finish all follow from its result.
  gear_adaptation::applyStatus(state_, status);
  setSpinning(state_.running);
  publishFlags();
  // A finished run stops polling and is mirrored at once, so the controller keeps the final state.
  if (state_.finished) {
    stopPolling();
    mirror();
  }
  rebuild();
  if (controller_) controller_->notify();
}

void TransmissionAdaptationScreen::onLiveState(const DeviceLiveDataState& s) {
  const auto* received = std::get_if<DeviceLiveDataReceived>(&s);
  // Only received packets count, and only while the view is open and has a live-data source.
  if (!received || !received->data || !shown() || !context_.liveData) return;
  lastReading_ = DeviceLiveDataResponseModel::fromPacket(*received->data, context_.liveData->requestedChannels());
  // While running, the live gear updates the tiles right away, without waiting for a poll.
  if (state_.running) {
    gear_adaptation::applyLiveGear(state_, lastReading_->adaptationGear);
    rebuild();
    mirror();
  }
  // Each packet also asks for the status. If a question is already pending, the guard in sync
  // drops this one.
  sync();
}

void TransmissionAdaptationScreen::startRequiredCapture() {
  // A capture is started only when no channels are requested yet, so an existing capture is left
  // as it is.
  if (!context_.liveData || !context_.liveData->requestedChannels().empty()) return;
  const auto loaded = context_.loadedConfig();
  DeviceLiveDataChannels channels = requiredAdaptationCaptureChannels(loaded.get());
  if (!channels.empty()) context_.liveData->add(DeviceLiveDataStart{std::move(channels), false});
}

void TransmissionAdaptationScreen::rebuild() {
  busy_->setVisible(state_.running);
  message_->setText(state_.message);
  // While running, the active segment is the first gear not yet done; otherwise it is -1 (none).
  // For example, 3 of 6 done while running makes segment 3 active.
  bar_->set(int(state_.gears.size()), state_.doneCount, state_.running ? state_.doneCount : -1, state_.finished,
            gear_adaptation::percentText(state_.progress));
  for (std::size_t i = 0; i < tiles_.size() && i < state_.gears.size(); ++i) tiles_[i]->set(state_.gears[i], angle_);
}

QPointer<ContentDialog> showTransmissionAdaptationDialog(QWidget* view, AdaptationContext context,
                                                         TransmissionAdaptationController* controller, int gearCount,
                                                         std::function<void()> onClose) {
  // Without a view there is no window to parent the dialog to, so no handle is returned.
  if (!view) return nullptr;
  auto* dialog = new ContentDialog(QString(), view->window());
  dialog->setObjectName(QStringLiteral("transmissionAdaptationDialog"));
  // The dialog deletes itself on close, and callers keep only the QPointer, which then turns null.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog's own title label is hidden, since the screen draws its own header.
  for (auto* label : dialog->findChildren<QLabel*>())
    if (label->property("role").toString() == QLatin1String("dialogTitle")) label->hide();
  dialog->setMinimumWidth(440);
  dialog->setMaximumContentSize(700, 600);
  auto* screen = new TransmissionAdaptationScreen(controller, context, gearCount);
  dialog->body()->addWidget(screen, 1);
  QPointer<ContentDialog> handle(dialog);
  // finished fires on every way the dialog closes, Escape included, so the view always stops its
  // timers and detaches.
  QObject::connect(dialog, &QDialog::finished, screen, [screen] { screen->closeView(); });
  // The handle is checked first, since the dialog may already have been deleted.
  auto closeAndTell = [handle, onClose] {
    if (!handle) return;
    handle->done(QDialog::Accepted);
    if (onClose) onClose();
  };
  auto* done = dialog->addButton(QStringLiteral("Done"), true, closeAndTell);
  auto* hide = dialog->addButton(QStringLiteral("Hide"), false, closeAndTell);
  auto* cancel = dialog->addButton(QStringLiteral("Cancel"), true, [handle, context, onClose] {
    // A coroutine lambda that is invoked at once. It takes its values as parameters so they
    // outlive the button handler across the await.
    [](QPointer<ContentDialog> handle, AdaptationContext context, std::function<void()> onClose) -> QCoro::Task<> {
      if (!handle) co_return;
      const auto answer = co_await showAdaptationCancelConfirmDialog(handle.data());
      // Anything other than an explicit true leaves the dialog open and the unit untouched.
      if (answer != true) co_return;
      if (context.holder) context.holder->resetDevice();
      // Checked again, because the dialog may have closed while the confirmation was open.
      if (!handle) co_return;
      handle->done(QDialog::Accepted);
      if (onClose) onClose();
    }(handle, context, onClose);
  });
  // The buttons are held as QPointers, so the lambda does nothing once any of them is deleted.
  auto actions = [controller, done = QPointer<QPushButton>(done), hide = QPointer<QPushButton>(hide),
                  cancel = QPointer<QPushButton>(cancel)] {
    if (!done || !hide || !cancel) return;
    // Without a controller the run never counts as finished, so "Done" stays hidden.
    const bool finished = controller && controller->isFinished();
    done->setVisible(finished);
    hide->setVisible(!finished);
    cancel->setVisible(!finished);
  };
  // The dialog is the connection's context, so the connection ends when the dialog is deleted.
  if (controller) QObject::connect(controller, &TransmissionAdaptationController::changed, dialog, actions);
  // Called once now, so the buttons are correct before any change arrives.
  actions();
  // Opens at the 700 px maximum content width, at the height the content asks for.
  dialog->resize(700, dialog->sizeHint().height());
  // open() returns at once, so the handle goes back to the caller while the dialog stays up.
  dialog->open();
  return handle;
}

}  // namespace oskro
