/*
 * Builds the firmware loader page and the widgets it needs. LoaderScreen owns a LoaderBloc, feeds
 * it events from its buttons, the serial device's connection changes and a ping ticker, and
 * redraws from each published state in onState: a ring while waiting, the summary, version list,
 * log and progress overlay once loaded, and modal dialogs for the agreement, errors and
 * cancelling. ScrollableLog appends only new lines and follows the end unless the user scrolled
 * away, ProgressOverlay covers the components area during an upload, and SafeHtmlBrowser shows the
 * agreement without scripts or resource loads. The first connection is requested from the event
 * loop after construction, and the destructor hands the holder to a coroutine that closes it
 * before deleting it.
 */
#include "features/loader/presentation/loader_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

#include "components/controls/circular_gradient_progress.h"
#include "components/controls/multi_select_flyout.h"
#include "components/controls/progress_ring.h"
#include "components/dialogs/confirmation_dialog.h"
#include "components/dialogs/content_dialog.h"
#include "components/theme/theme_colors.h"
#include "core/base/firmware_upload_flag.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/utils/ticker.h"
#include "features/loader/data/loader_repository.h"
#include "features/loader/domain/firmware_selection.h"
#include "features/loader/domain/loader_bloc.h"
#include "link/discovery/serial_device.h"
#include "link/discovery/serial_device_cubit.h"

namespace oskro {

// --- outside HTML ------------------------------------------------------------------------------

SafeHtmlBrowser::SafeHtmlBrowser(QWidget* parent) : QTextBrowser(parent) {
  // Link clicks neither replace the shown text nor open an outside program.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setReadOnly(true);
}

// The non-greedy match removes each script element separately, up to its closing tag or to the end
// of the text when none follows: "a<script>x</script>b" becomes "ab".
QString SafeHtmlBrowser::withoutScripts(const QString& html) {
  static const QRegularExpression script(QStringLiteral("<script\\b[^>]*>.*?(</script\\s*>|$)"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
  QString out = html;
  out.remove(script);
  return out;
}

void SafeHtmlBrowser::setSafeHtml(const QString& html) { setHtml(withoutScripts(html)); }

// Every image, stylesheet or other resource is answered with an empty value, so nothing is
// fetched; requests are only counted.
QVariant SafeHtmlBrowser::loadResource(int, const QUrl&) {
  ++resourceRequests_;
  return {};
}

// --- log -----------------------------------------------------------------------------------------

ScrollableLog::ScrollableLog(QWidget* parent)
    : QWidget(parent), list_(new QListWidget(this)), animation_(new QVariantAnimation(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_->setObjectName(QStringLiteral("loaderLog"));
  list_->setWordWrap(true);
  list_->setResizeMode(QListView::Adjust);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(list_);
  // The scroll duration follows the app's timing scale.
  animation_->setDuration(timing::scaledMs(std::chrono::milliseconds(kScrollMs)));
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    // Marks this scroll as programmatic so the scroll bar handler below leaves followEnd_ alone.
    scrolling_ = true;
    list_->verticalScrollBar()->setValue(value.toInt());
    scrolling_ = false;
  });
  connect(animation_, &QVariantAnimation::finished, this, [this] {
    // Lines that came during the animation moved the end further.
    QScrollBar* bar = list_->verticalScrollBar();
    if (followEnd_ && bar->value() != bar->maximum()) jumpToEnd();
  });
  // A scroll by the user decides, where it rests, whether the list follows its end.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (scrolling_) return;
    // A user scroll wins over a running follow animation.
    if (animation_->state() == QAbstractAnimation::Running) animation_->stop();
    // Scroll steps are pixels, so resting closer than kFollowDistance pixels to the bottom turns
    // following on, and anything further up turns it off.
    followEnd_ = list_->verticalScrollBar()->maximum() - value < kFollowDistance;
  });
}

void ScrollableLog::setLines(const LogLines& lines) {
  const int shown = list_->count();
  bool rebuild = lines.size() < shown;
  if (!rebuild && shown > 0 && list_->item(shown - 1)->text() != lines.at(shown - 1)) rebuild = true;
  if (!rebuild && shown > 0 && list_->item(0)->text() != lines.at(0)) rebuild = true;
  const int before = list_->count();
  if (rebuild) {
    // Clearing moves the scroll bar; the flag keeps that from counting as a user scroll.
    scrolling_ = true;
    list_->clear();
    scrolling_ = false;
  }
  for (qsizetype i = list_->count(); i < lines.size(); ++i) list_->addItem(lines.at(i));
  // Deferred to the event loop so the new items are laid out and the bar's maximum includes them.
  if (list_->count() != before && followEnd_) QTimer::singleShot(0, this, [this] { jumpToEnd(); });
}

void ScrollableLog::jumpToEnd() {
  QScrollBar* bar = list_->verticalScrollBar();
  // A running animation is not restarted; its finished handler catches up with any newer end.
  if (animation_->state() == QAbstractAnimation::Running) return;  // its end follows the new lines
  if (bar->value() == bar->maximum()) return;
  animation_->setStartValue(bar->value());
  animation_->setEndValue(bar->maximum());
  animation_->start();
}

// --- overlay -------------------------------------------------------------------------------------

ProgressOverlay::ProgressOverlay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("progressOverlay"));
  auto* outer = new QVBoxLayout(this);
  outer->setAlignment(Qt::AlignCenter);
  panel_ = new QFrame(this);
  panel_->setObjectName(QStringLiteral("overlayPanel"));
  panel_->setProperty("role", "card");
  panel_->setAutoFillBackground(true);
  panel_->setFixedWidth(200);
  outer->addWidget(panel_, 0, Qt::AlignCenter);
  auto* layout = new QVBoxLayout(panel_);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  // Page 0 shows upload progress and page 1 the waiting text; showFor picks the page.
  content_ = new QStackedWidget(panel_);
  // Uploading: the gauge and "sent / total".
  auto* uploading = new QWidget;
  auto* up = new QVBoxLayout(uploading);
  up->setContentsMargins(0, 0, 0, 0);
  gauge_ = new CircularGradientProgress(0, QStringLiteral("0%"));
  gauge_->setObjectName(QStringLiteral("uploadGauge"));
  up->addWidget(gauge_, 0, Qt::AlignHCenter);
  sent_ = new QLabel;
  sent_->setObjectName(QStringLiteral("uploadSent"));
  sent_->setAlignment(Qt::AlignCenter);
  up->addWidget(sent_);
  content_->addWidget(uploading);
  // Waiting: a ring and a text.
  auto* waiting = new QWidget;
  auto* wl = new QVBoxLayout(waiting);
  wl->setContentsMargins(0, 0, 0, 0);
  wl->addWidget(new ProgressRing(40), 0, Qt::AlignHCenter);
  waiting_ = new QLabel;
  waiting_->setObjectName(QStringLiteral("overlayText"));
  waiting_->setAlignment(Qt::AlignCenter);
  waiting_->setWordWrap(true);
  wl->addWidget(waiting_);
  content_->addWidget(waiting);
  layout->addWidget(content_);
  cancel_ = new QPushButton(QStringLiteral("Cancel Flashing"));
  cancel_->setObjectName(QStringLiteral("cancelFlashing"));
  layout->addWidget(cancel_);
  connect(cancel_, &QPushButton::clicked, this, &ProgressOverlay::cancelRequested);
  // Stays hidden until showFor finds a busy status.
  hide();
}

void ProgressOverlay::showFor(const LoaderLoaded& state) {
  const double progress = state.progress.value_or(0.0);
  const bool busy = state.status == LoaderStatus::startingUploading ||
                    state.status == LoaderStatus::waitingResponseFromServer ||
                    state.status == LoaderStatus::enteringBootloader;
  // Idle, or progress at 1.0 or more, hides the overlay even while a status is busy.
  if (!busy || progress >= 1.0) {
    hide();
    return;
  }
  const int total = state.total.value_or(0);
  // Example: total 200 with remaining 50 shows "150 / 200", and progress 0.755 gives floor(75.5 +
  // 0.5) = 76, so "76%". Without a total it shows "0 / 0".
  const int sent = total - state.remaining.value_or(0);
  if (state.status == LoaderStatus::startingUploading) {
    gauge_->setProgress(progress);
    gauge_->setCenterText(QStringLiteral("%1%").arg(static_cast<qint64>(std::floor(progress * 100.0 + 0.5))));
    sent_->setText(QStringLiteral("%1 / %2").arg(state.total ? sent : 0).arg(total));
    content_->setCurrentIndex(0);
  } else {
    waiting_->setText(state.status == LoaderStatus::waitingResponseFromServer
                          ? QStringLiteral("Please wait")
                          : QStringLiteral("Switching device to bootloader mode..."));
    content_->setCurrentIndex(1);
  }
  // Matches the parent's area now; OverlayFollower keeps it matched on later resizes.
  if (parentWidget()) setGeometry(parentWidget()->rect());
  raise();
  QWidget::show();
}

QString ProgressOverlay::sentText() const { return sent_->text(); }

void ProgressOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A half-transparent black layer dims everything beneath the panel.
  p.fillRect(rect(), QColor(0, 0, 0, 128));
}

// --- page ------------------------------------------------------------------------------------------

namespace {

QPushButton* makeButton(const QString& text, const char* name, bool filled) {
  auto* b = new QPushButton(text);
  b->setObjectName(QString::fromLatin1(name));
  b->setProperty("accent", filled);
  return b;
}

// Keeps the overlay over the whole components area.
class OverlayFollower : public QObject {
 public:
  // Parented to the host, so it goes with it; returning false lets the host handle its resize as
  // usual.
  OverlayFollower(QWidget* host, QWidget* overlay) : QObject(host), overlay_(overlay) { host->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) overlay_->setGeometry(static_cast<QWidget*>(watched)->rect());
    return false;
  }

 private:
  QWidget* overlay_;
};

}  // namespace

// Name and firmware are HTML-escaped so markup in them shows as text; any mode other than
// bootloader reads APPLICATION.
QString LoaderScreen::summaryHtml(const QString& deviceName, DeviceMode mode, const QString& firmware) {
  return QStringLiteral("Connected Device: <b style='color:#0c83c0'>") + deviceName.toHtmlEscaped() +
         QStringLiteral("</b><br />Device Mode: <b style='color:#0c83c0'>") +
         (mode == DeviceMode::bootloader ? QStringLiteral("BOOTLOADER") : QStringLiteral("APPLICATION")) +
         QStringLiteral("</b><br />Installed Firmware: <b style='color:#0c83c0'>") + firmware.toHtmlEscaped() +
         QStringLiteral("</b>");
}

LoaderScreen::LoaderScreen(SerialDeviceCubit* serialDevice, QWidget* parent)
    : QWidget(parent), serialDevice_(serialDevice), bloc_(std::make_unique<LoaderBloc>()) {
  setObjectName(QStringLiteral("loaderScreen"));
  // The ticker calls tick every kPingIntervalMs once started with startPing.
  ticker_ = std::make_unique<Ticker>([this](std::chrono::microseconds elapsed) { tick(elapsed); }, kPingIntervalMs);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(12);
  auto* title = new QLabel(QStringLiteral("Firmware Loader"));
  title->setObjectName(QStringLiteral("pageTitle"));
  title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 600;"));
  layout->addWidget(title);

  // Page 0 is the waiting ring, page 1 the loaded components; onState switches between them.
  body_ = new QStackedWidget;
  layout->addWidget(body_, 1);
  auto* waitingPage = new QWidget;
  auto* wl = new QVBoxLayout(waitingPage);
  wl->addWidget(new ProgressRing(48), 0, Qt::AlignCenter);
  body_->addWidget(waitingPage);

  components_ = new QWidget;
  components_->setObjectName(QStringLiteral("loaderComponents"));
  auto* cl = new QVBoxLayout(components_);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(12);
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("summaryBar"));
  const ThemeColors colors = ThemeColors::current();
  QColor wash = colors.success;
  // The success colour washed out for the bar's background, a little stronger on dark themes.
  wash.setAlphaF(colors.isDark() ? 0.18 : 0.12);
  bar->setStyleSheet(QStringLiteral("#summaryBar { background: %1; border: 1px solid %2; border-radius: 4px; }")
                         .arg(wash.name(QColor::HexArgb), colors.success.name()));
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(14, 10, 14, 10);
  summary_ = new QLabel;
  summary_->setObjectName(QStringLiteral("deviceSummary"));
  summary_->setTextFormat(Qt::RichText);
  summary_->setOpenExternalLinks(false);
  summary_->setTextInteractionFlags(Qt::NoTextInteraction);
  bl->addWidget(summary_, 1);
  cl->addWidget(bar);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  versionsSlot_ = new QWidget;
  auto* vl = new QHBoxLayout(versionsSlot_);
  vl->setContentsMargins(0, 0, 0, 0);
  row->addWidget(versionsSlot_, 3);
  upload_ = makeButton(QStringLiteral("Upload firmware"), "uploadFirmware", true);
  ping_ = makeButton(QStringLiteral("Start Ping"), "pingButton", true);
  clear_ = makeButton(QStringLiteral("Clear logs"), "clearLogs", false);
  row->addWidget(upload_, 1);
  row->addWidget(ping_, 1);
  row->addWidget(clear_, 1);
  cl->addLayout(row);
  log_ = new ScrollableLog;
  cl->addWidget(log_, 1);
  // A child of the components area, so it covers only that area and leaves the title visible.
  overlay_ = new ProgressOverlay(components_);
  new OverlayFollower(components_, overlay_);
  body_->addWidget(components_);

  connect(upload_, &QPushButton::clicked, this, [this] {
    // Lets the agreement dialog of this upload open once, even when the dialog state is published
    // again.
    eulaShown_ = false;
    bloc_->add(UploadFirmwareFromServer{});
  });
  connect(ping_, &QPushButton::clicked, this, [this] { pinging_ ? stopPing() : startPing(); });
  connect(clear_, &QPushButton::clicked, this, [this] { bloc_->add(ClearLogs{}); });
  connect(overlay_, &ProgressOverlay::cancelRequested, this, &LoaderScreen::askCancel);
  connect(bloc_.get(), &LoaderBloc::stateChanged, this, &LoaderScreen::onState);
  if (serialDevice_) connect(serialDevice_, &SerialDeviceCubit::stateChanged, this, &LoaderScreen::onConnection);
  // Draws the holder's current state before any signal arrives.
  onState(bloc_->state());
  // After the page's first set-up.
  QPointer<LoaderScreen> self(this);
  // The page may be gone before the timer fires; the guarded pointer skips the event then.
  QTimer::singleShot(0, this, [self] {
    if (self) self->bloc_->add(ConnectToServer{});
  });
}

LoaderScreen::~LoaderScreen() {
  ticker_->stop();
  closeOwnDialogs();
  // Clears the shared selected firmware version.
  lastSelectedFirmwareVersion() = QString();
  // The holder goes with the page; its close disposes the server link.
  bloc_->disconnect(this);
  // The coroutine owns the holder until its close has finished, and only then schedules its
  // deletion.
  LoaderBloc* bloc = bloc_.release();
  [](LoaderBloc* holder) -> QCoro::Task<> {
    auto closing = holder->close();
    co_await std::move(closing);
    holder->deleteLater();
  }(bloc);
  // Failures while looking up or disposing the server repository are swallowed so the destructor
  // cannot throw.
  try {
    if (locator().isRegistered<LoaderRepository>()) {
      auto server = locator().get<LoaderRepository>();
      [](std::shared_ptr<LoaderRepository> repository) -> QCoro::Task<> {
        try {
          auto disposing = repository->dispose();
          co_await std::move(disposing);
        } catch (...) {
        }
      }(server);
    }
  } catch (...) {
  }
}

void LoaderScreen::onConnection(const SerialDeviceState& state) {
  if (isConnected(state)) {
    // While the process-wide upload flag is set, a reconnect of the unit does not restart the
    // server connection.
    if (!isFirmwareUploadRunning()) bloc_->add(ConnectToServer{});
    return;
  }
  // Losing the unit stops pinging and logs that it stopped.
  stopPing();
}

void LoaderScreen::onState(const LoaderState& state) {
  // An error shows the ring page and its dialog; clearing shownError_ lets a later loaded state
  // with the same message show it again.
  if (const auto* error = std::get_if<LoaderError>(&state)) {
    stopPing();
    body_->setCurrentIndex(0);
    shownError_.reset();
    showError(error->message);
    return;
  }
  if (const auto* dialog = std::get_if<LoaderEulaDialog>(&state)) {
    showLoaded(dialog->previous);
    // The agreement opens only once per upload click, however often the dialog state repeats.
    if (!eulaShown_) {
      eulaShown_ = true;
      showEula(dialog->htmlText);
    }
    return;
  }
  if (const auto* loaded = std::get_if<LoaderLoaded>(&state)) {
    showLoaded(*loaded);
    if (loaded->errorMessage && !loaded->errorMessage->isEmpty()) {
      // Repeated states carrying the same message do not reopen the dialog.
      if (shownError_ != loaded->errorMessage) {
        shownError_ = loaded->errorMessage;
        showError(*loaded->errorMessage);
      }
    } else {
      shownError_.reset();
    }
    return;
  }
  // Loading stops pinging; loading and initial both show the ring page.
  if (std::holds_alternative<LoaderLoading>(state)) stopPing();
  shownError_.reset();
  body_->setCurrentIndex(0);
}

void LoaderScreen::showLoaded(const LoaderLoaded& state) {
  body_->setCurrentIndex(1);
  QString name;
  // The name is empty unless the serial device reports a connected device.
  if (serialDevice_) {
    if (const auto* connected = std::get_if<SerialDeviceConnected>(&serialDevice_->state()); connected && connected->device)
      name = connected->device->name;
  }
  summary_->setText(summaryHtml(name, state.deviceMode, state.currentFirmware));
  std::optional<QString> chosen;
  // Example: versions ["2.1", "2.0"] with "1.9" selected shows "2.1"; with no versions nothing is
  // selected.
  if (state.selectedVersion && state.serverVersions.contains(*state.selectedVersion)) chosen = state.selectedVersion;
  else if (!state.serverVersions.isEmpty()) chosen = state.serverVersions.first();
  QVariantList selected;
  if (chosen) selected << *chosen;
  // The flyout is rebuilt only when the version list changes; otherwise only its selection follows
  // the state.
  if (!versionsBuilt_ || shownVersions_ != state.serverVersions) {
    versionsBuilt_ = true;
    shownVersions_ = state.serverVersions;
    if (versions_) versions_->deleteLater();
    QVariantList items;
    for (const QString& v : state.serverVersions) items << v;
    QPointer<LoaderScreen> self(this);
    versions_ = new MultiSelectFlyout(
        items, selected, [](const QVariant& v) { return v.toString(); },
        [self](const QVariantList& chosenItems) {
          // Only the first chosen item becomes the selected version.
          if (self && !chosenItems.isEmpty()) self->bloc_->add(SelectVersion{chosenItems.first().toString()});
        },
        QStringLiteral("Not selected"), QStringLiteral("Filter..."), nullptr, false, versionsSlot_);
    versions_->setObjectName(QStringLiteral("versionList"));
    versionsSlot_->layout()->addWidget(versions_);
  } else {
    versions_->setSelected(selected);
  }
  // Uploading stays possible while idle or switching to the bootloader, and not while sending or
  // waiting for the server.
  upload_->setEnabled(state.status != LoaderStatus::startingUploading &&
                      state.status != LoaderStatus::waitingResponseFromServer);
  log_->setLines(state.logs);
  overlay_->showFor(state);
}

void LoaderScreen::closeOwnDialogs() {
  // Each dialog deletes itself on close, which nulls its guarded pointer, so only one of the
  // page's dialogs is open at a time.
  for (const QPointer<ContentDialog>& dialog : {eulaDialog_, errorDialog_, cancelDialog_}) {
    if (dialog) dialog->close();
  }
}

void LoaderScreen::showEula(const QString& html) {
  closeOwnDialogs();
  auto* dialog = new ContentDialog(QStringLiteral("End-User License Agreement"), this);
  dialog->setObjectName(QStringLiteral("eulaDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QWidget* host = window();
  // Sixty percent of the window: 1200 × 800 gives a 720 × 480 dialog.
  const QSize size(host->width() * 6 / 10, host->height() * 6 / 10);
  dialog->setMaximumContentSize(size.width(), size.height());
  dialog->setMinimumSize(size);
  dialog->setFixedSize(size);
  auto* browser = new SafeHtmlBrowser;
  browser->setObjectName(QStringLiteral("eulaText"));
  browser->setSafeHtml(html);
  dialog->body()->addWidget(browser, 1);
  QPointer<LoaderScreen> self(this);
  QPointer<ContentDialog> handle(dialog);
  // Each answer closes the dialog before telling the holder.
  dialog->addButton(QStringLiteral("Accept"), true, [self, handle] {
    if (handle) handle->close();
    if (self) self->bloc_->add(AcceptEula{});
  });
  dialog->addButton(QStringLiteral("Decline"), false, [self, handle] {
    if (handle) handle->close();
    if (self) self->bloc_->add(DeclineEula{});
  });
  eulaDialog_ = dialog;
  dialog->open();
}

void LoaderScreen::showError(const QString& message) {
  closeOwnDialogs();
  auto* dialog = new ContentDialog(QStringLiteral("Flashing Error"), this);
  dialog->setObjectName(QStringLiteral("flashingError"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setMaximumContentSize(480, 600);
  dialog->setMinimumWidth(368);
  auto* text = new QLabel(message);
  text->setObjectName(QStringLiteral("flashingErrorMessage"));
  text->setWordWrap(true);
  // Plain text shows markup in the message literally.
  text->setTextFormat(Qt::PlainText);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  dialog->body()->addWidget(text);
  QPointer<ContentDialog> handle(dialog);
  dialog->addButton(QStringLiteral("OK"), true, [handle] {
    if (handle) handle->close();
  });
  errorDialog_ = dialog;
  dialog->open();
}

void LoaderScreen::askCancel() {
  // A second cancel request while the question is open is ignored.
  if (cancelDialog_) return;
  auto* dialog = new ConfirmationDialog(
      QStringLiteral("Cancel Firmware Flashing?"),
      QStringLiteral("Are you sure you want to cancel the firmware flashing process?\n\nInterrupting now may leave the "
                     "device in an unbootable state."),
      QStringLiteral("Continue flashing"), QStringLiteral("Yes, cancel"), this);
  dialog->setObjectName(QStringLiteral("cancelFlashingDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<LoaderScreen> self(this);
  // Only the dialog's cancelButton sends CancelUpload; the other choice just closes it.
  connect(dialog->cancelButton(), &QPushButton::clicked, this, [self] {
    if (self) self->bloc_->add(CancelUpload{});
  });
  cancelDialog_ = dialog;
  dialog->open();
}

void LoaderScreen::startPing() {
  if (pinging_) return;
  pinging_ = true;
  ping_->setText(QStringLiteral("Stop Ping"));
  // Logged before the first tick's ping, which the ticker sends at once.
  bloc_->add(AppendLog{QStringLiteral("Pinging started")});
  ticker_->start();
}

void LoaderScreen::stopPing() {
  // The ticker stops before the log line, so no ping follows "Pinging stopped".
  if (!pinging_) return;
  pinging_ = false;
  ping_->setText(QStringLiteral("Start Ping"));
  ticker_->stop();
  bloc_->add(AppendLog{QStringLiteral("Pinging stopped")});
}

void LoaderScreen::tick(std::chrono::microseconds elapsed) {
  // A tick that arrives after stopPing sends nothing.
  if (!pinging_) return;
  // Whole seconds of the (scalable) ping interval since the ticker started.
  const auto second = std::chrono::duration_cast<std::chrono::microseconds>(timing::scaled(std::chrono::milliseconds(1000)));
  bloc_->add(SendPing{static_cast<int>(elapsed.count() / second.count())});
}

}  // namespace oskro
