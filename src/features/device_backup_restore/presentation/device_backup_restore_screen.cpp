/*
 * Builds the two-tab backup and restore screen and drives the cubit from it. Both tabs share one
 * selection of segments, and refresh re-derives every widget (tab buttons, action buttons,
 * checkboxes, counters, bars and segment rows) from that selection and the cubit's current state.
 * onState calls refresh for each published state, saves a finished backup to a file and shows
 * notifications as info bars. A restore runs from a file picker through decoding and a confirm
 * dialog to the cubit's restoreDevice, then reports the outcome. While the cubit is in progress
 * the other tab and the selection are locked, and a host dialog registered with holdOpenWhileBusy
 * cannot be closed.
 */
#include "features/device_backup_restore/presentation/device_backup_restore_screen.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <map>

#include "components/controls/flow_layout.h"
#include "components/controls/info_bar.h"
#include "components/dialogs/content_dialog.h"
#include "components/dialogs/dialog_end.h"
#include "components/icons/icons.h"
#include "components/theme/app_style.h"
#include "components/theme/theme_colors.h"
#include "core/base/timing.h"
#include "core/storage/storage_paths.h"

namespace oskro {

namespace {

// Tints for the backup and restore tabs (buttons, icons, body wash); kRunning colours the chip of
// a segment that is running.
const QColor kBackupTint(0x2E, 0xA0, 0x43);   // green
const QColor kRestoreTint(0x2F, 0x7F, 0xD8);  // blue
const QColor kRunning(0xE0, 0xB0, 0x20);      // yellow

// Any notification type not listed here falls back to the info severity.
InfoBarSeverity severityOf(NotificationType type) {
  switch (type) {
    case NotificationType::warning: return InfoBarSeverity::warning;
    case NotificationType::error: return InfoBarSeverity::error;
    case NotificationType::success: return InfoBarSeverity::success;
    default: return InfoBarSeverity::info;
  }
}

// Plain-text format makes file names and error texts appear literally, even when they contain
// markup characters.
QLabel* wrapped(const QString& text, const QString& name = {}) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  if (!name.isEmpty()) label->setObjectName(name);
  return label;
}

QLabel* heading(const QString& text, const QString& name = {}) {
  auto* label = new QLabel(text);
  QFont f = AppStyle::scaled(label->font(), 1.1);
  f.setBold(true);
  label->setFont(f);
  if (!name.isEmpty()) label->setObjectName(name);
  return label;
}

// The out-parameter receives the frame's own layout, so the caller can add content to the card it
// gets back.
QFrame* card(QVBoxLayout*& layout) {
  auto* frame = new QFrame;
  frame->setProperty("role", "card");
  layout = new QVBoxLayout(frame);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(8);
  return frame;
}

// The tab's body under a light wash of its colour.
class TintedBody : public QWidget {
 public:
  explicit TintedBody(QColor tint) : tint_(tint) {}

 protected:
  // A dark theme gets a slightly stronger wash (alpha 0.07) than a light one (0.05) so the tint
  // stays visible on either.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor wash = tint_;
    wash.setAlphaF(ThemeColors::current().isDark() ? 0.07 : 0.05);
    p.fillRect(rect(), wash);
  }

 private:
  QColor tint_;
};

// Joins the display labels in the set's own order.
QString labelsOf(const SegmentSet& segments) {
  QStringList labels;
  for (SegmentType s : segments) labels << segmentLabel(s);
  return labels.join(QStringLiteral(", "));
}

// The dialog is held in a QPointer because it can be destroyed while the coroutine waits; a path
// comes back only when the dialog still exists, was accepted and has a selected file, otherwise
// nullopt.
QCoro::Task<std::optional<QString>> nativeBrowse(QWidget* parent, QString startFolder) {
  QPointer<QFileDialog> dialog = new QFileDialog(parent, QString(), startFolder, QStringLiteral("Backup (*.gcub)"));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->open();
  co_await untilDialogEnded(dialog);
  std::optional<QString> picked;
  if (dialog && dialog->result() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
    picked = dialog->selectedFiles().first();
  if (dialog) dialog->deleteLater();
  co_return picked;
}

}  // namespace

// --- rows and headers --------------------------------------------------------------------------

SegmentRow::SegmentRow(SegmentType segment, QWidget* parent) : QWidget(parent), segment_(segment) {
  setObjectName(QStringLiteral("segmentRow_") + segmentName(segment));
  setMinimumHeight(30);
}

// Repaints only when the status or the selection actually changed.
void SegmentRow::set(SegmentStatus status, bool selected) {
  if (status == status_ && selected == selected_) return;
  status_ = status;
  selected_ = selected;
  update();
}

QString SegmentRow::label() const { return segmentLabel(segment_); }

// A row that is not selected reads SKIPPED whatever status it was given.
QString SegmentRow::chip() const {
  if (!selected_) return QStringLiteral("SKIPPED");
  switch (status_) {
    case SegmentStatus::pending: return QStringLiteral("PENDING");
    case SegmentStatus::running: return QStringLiteral("RUNNING");
    case SegmentStatus::done: return QStringLiteral("DONE");
    case SegmentStatus::error: return QStringLiteral("ERROR");
  }
  return {};
}

// Draws a 20 px icon circle at the left, a rounded status chip at the right, and the elided label
// between them; unselected rows are drawn at half opacity with the grey remove icon, and pending
// rows stay grey too.
void SegmentRow::paintEvent(QPaintEvent*) {
  const ThemeColors c = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!selected_) p.setOpacity(0.5);
  const QColor grey = c.secondaryText;
  QColor iconColor = grey;
  Icon icon = Icon::remove;
  QColor chipColor = grey;
  if (selected_) {
    switch (status_) {
      case SegmentStatus::done: iconColor = chipColor = c.success; icon = Icon::check; break;
      case SegmentStatus::error: iconColor = chipColor = c.error; icon = Icon::close; break;
      case SegmentStatus::running: iconColor = c.accentBrush; chipColor = kRunning; icon = Icon::refresh; break;
      case SegmentStatus::pending: break;
    }
  }
  const int h = height();
  // The circle is vertically centred: with a 30 px row its top sits at y = 5.
  const QRectF circle(2, (h - 20) / 2.0, 20, 20);
  QColor ring = iconColor;
  ring.setAlphaF(0.18);
  p.setPen(Qt::NoPen);
  p.setBrush(ring);
  p.drawEllipse(circle);
  paintIcon(p, icon, circle.adjusted(4, 4, -4, -4), iconColor);

  const QString chipText = chip();
  QFont chipFont = AppStyle::scaled(font(), 0.8);
  chipFont.setBold(true);
  const QFontMetrics cm(chipFont);
  // The 18 px added to the text width pads the chip by 9 px on each side of its text.
  const int chipWidth = cm.horizontalAdvance(chipText) + 18;
  const QRectF chipBox(width() - chipWidth - 2, (h - 20) / 2.0, chipWidth, 20);
  QColor chipFill = chipColor;
  chipFill.setAlphaF(0.18);
  p.setBrush(chipFill);
  p.setPen(QPen(chipColor, 1));
  p.drawRoundedRect(chipBox, 10, 10);
  p.setFont(chipFont);
  p.setPen(chipColor);
  p.drawText(chipBox, Qt::AlignCenter, chipText);

  p.setFont(font());
  p.setPen(c.text);
  // The label starts at x = 30, clear of the icon circle, and its width of chipLeft − 38 stops it
  // 8 px before the chip.
  const QRect text(30, 0, int(chipBox.left()) - 38, h);
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(label(), Qt::ElideRight, text.width()));
}

BackupDateHeader::BackupDateHeader(QString title, QWidget* parent) : QWidget(parent), title_(std::move(title)) {
  setObjectName(QStringLiteral("backupDateHeader"));
  setMinimumHeight(24);
}

void BackupDateHeader::paintEvent(QPaintEvent*) {
  const ThemeColors c = ThemeColors::current();
  QPainter p(this);
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  // The 24 px added to the text width leaves a 12 px gap between the centred title and each
  // divider line.
  const int textWidth = QFontMetrics(f).horizontalAdvance(title_) + 24;
  const int y = height() / 2;
  const int left = (width() - textWidth) / 2;
  p.setPen(QPen(c.divider, 1));
  // When the title is wider than the widget, left becomes negative and the clamp keeps the left
  // line from being drawn backwards.
  p.drawLine(0, y, std::max(0, left), y);
  p.drawLine(left + textWidth, y, width(), y);
  p.setPen(c.secondaryText);
  p.drawText(QRect(left, 0, textWidth, height()), Qt::AlignCenter, title_);
}

// --- dialogs -----------------------------------------------------------------------------------

QCoro::Task<std::optional<QFileInfo>> showChooseBackupDialog(QPointer<QWidget> context,
                                                             std::function<QString(const QFileInfo&)> subtitle,
                                                             QList<BackupFileGroup> groups,
                                                             std::function<void()> browse) {
  // Returns the chosen file, or nullopt when the screen is already gone, or when the dialog is
  // cancelled, closed or left through Browse.
  if (!context) co_return std::nullopt;
  QPointer<ContentDialog> dialog = new ContentDialog(QStringLiteral("Choose backup file"), context->window());
  dialog->setObjectName(QStringLiteral("chooseBackupDialog"));
  dialog->setMaximumContentSize(640, 620);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  list->setMaximumWidth(600);
  auto* layout = new QVBoxLayout(list);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  // Held in shared pointers because the button lambdas write them while the dialog runs and the
  // coroutine reads them after the dialog has ended.
  auto chosen = std::make_shared<std::optional<QFileInfo>>();
  auto browseAfter = std::make_shared<bool>(false);
  // The lambdas capture the raw dialog pointer; each connection uses that dialog as its context,
  // so the connection goes away with the dialog.
  QDialog* raw = dialog;
  const ThemeColors colors = ThemeColors::current();
  bool first = true;
  // Each group gets a date header followed by one flat button per file, with a 10 px gap before
  // every group after the first.
  for (const BackupFileGroup& group : groups) {
    if (!first) layout->addSpacing(10);
    first = false;
    layout->addWidget(new BackupDateHeader(group.title));
    for (const QFileInfo& file : group.files) {
      auto* line = new QPushButton;
      line->setObjectName(QStringLiteral("backupFileLine"));
      line->setProperty("filePath", file.filePath());
      line->setFlat(true);
      line->setCursor(Qt::PointingHandCursor);
      // The look's button rule sets a small min-height that would win over a fixed height; the
      // two lines of text need their own.
      line->setStyleSheet(QStringLiteral("QPushButton#backupFileLine { min-height: 40px; }"));
      auto* row = new QHBoxLayout(line);
      row->setContentsMargins(10, 4, 10, 4);
      auto* icon = new QLabel;
      icon->setPixmap(iconPixmap(Icon::download, colors.accentBrush, 20));
      row->addWidget(icon);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(0);
      auto* name = new QLabel(file.fileName());
      name->setTextFormat(Qt::PlainText);
      name->setObjectName(QStringLiteral("backupFileName"));
      auto* sub = new QLabel(subtitle(file));
      sub->setObjectName(QStringLiteral("backupFileSubtitle"));
      QPalette pal = sub->palette();
      pal.setColor(QPalette::WindowText, colors.secondaryText);
      sub->setPalette(pal);
      texts->addStretch(1);
      texts->addWidget(name);
      texts->addSpacing(2);
      texts->addWidget(sub);
      texts->addStretch(1);
      row->addLayout(texts, 1);
      // Clicking a file records it and accepts, which ends the wait below with that file as the
      // result.
      QObject::connect(line, &QPushButton::clicked, raw, [raw, chosen, file] {
        *chosen = file;
        raw->accept();
      });
      layout->addWidget(line);
    }
  }
  layout->addStretch(1);
  scroll->setWidget(list);
  dialog->body()->addWidget(scroll, 1);
  // Browse only sets a flag and rejects; the browse callback runs after this dialog has ended, so
  // the next picker does not open on top of it.
  dialog->addButton(QStringLiteral("Browse other path"), false, [raw, browseAfter] {
    *browseAfter = true;
    raw->reject();
  });
  dialog->addButton(QStringLiteral("Cancel"), false, [raw] { raw->reject(); });
  dialog->resize(640, 620);
  dialog->open();
  co_await untilDialogEnded(dialog);
  if (dialog) dialog->deleteLater();
  // A browse leaves chosen empty, so this call returns nullopt and the caller stops while the
  // browse flow carries on by itself.
  if (*browseAfter && browse) browse();
  co_return *chosen;
}

// Gives true only for Restore and false for Cancel; closing the dialog any other way, or a screen
// that is already gone, gives nullopt.
QCoro::Task<std::optional<bool>> showConfirmRestoreDialog(QPointer<QWidget> context, QString fileName,
                                                          QStringList notes, QString question) {
  if (!context) co_return std::nullopt;
  QPointer<ContentDialog> dialog = new ContentDialog(QStringLiteral("Restore backup?"), context->window());
  dialog->setObjectName(QStringLiteral("confirmRestoreDialog"));
  dialog->setMaximumContentSize(520, 600);
  // An empty question falls back to the default sentence naming the file.
  dialog->body()->addWidget(
      wrapped(question.isEmpty() ? QStringLiteral("This will erase and overwrite the selected device segments using ") +
                                       fileName + QLatin1Char('.')
                                 : question,
              QStringLiteral("dialogMessage")));
  // Each note is shown in the theme's error colour beneath the question.
  for (const QString& note : notes) {
    auto* label = wrapped(note, QStringLiteral("restoreNote"));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ThemeColors::current().error);
    label->setPalette(pal);
    dialog->body()->addWidget(label);
  }
  auto answer = std::make_shared<std::optional<bool>>();
  QDialog* raw = dialog;
  dialog->addButton(QStringLiteral("Cancel"), false, [raw, answer] {
    *answer = false;
    raw->reject();
  });
  dialog->addButton(QStringLiteral("Restore"), true, [raw, answer] {
    *answer = true;
    raw->accept();
  });
  dialog->open();
  co_await untilDialogEnded(dialog);
  if (dialog) dialog->deleteLater();
  co_return *answer;
}

// --- the screen --------------------------------------------------------------------------------

struct DeviceBackupRestoreScreen::TabWidgets {
  QPushButton* action = nullptr;
  QLabel* selectedFileBox = nullptr;
  QLabel* selectedFileName = nullptr;
  // Only the restore tab builds this box and its two labels; on the backup tab they stay null,
  // which refresh checks before touching them.
  QWidget* selectedFile = nullptr;
  QPushButton* toggleAll = nullptr;
  // Both maps are filled by buildTab with one entry for each segment from allSegmentTypes.
  std::map<SegmentType, QCheckBox*> checks;
  QLabel* progressHeading = nullptr;
  QLabel* counter = nullptr;
  QProgressBar* bar = nullptr;
  QLabel* message = nullptr;
  std::map<SegmentType, SegmentRow*> rows;
};

// The selection starts with every segment ticked; the unit-serial source and the file picker
// default to connectedUnitSerial and nativeBrowse, and either can be replaced through its setter.
DeviceBackupRestoreScreen::DeviceBackupRestoreScreen(QWidget* parent)
    : QWidget(parent),
      cubit_(new DeviceBackupRestoreCubit(this)),
      selected_(allSegmentTypes()),
      unitSerialSource_(connectedUnitSerial),
      browse_(nativeBrowse),
      backupWidgets_(std::make_unique<TabWidgets>()),
      restoreWidgets_(std::make_unique<TabWidgets>()) {
  setObjectName(QStringLiteral("deviceBackupRestoreScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(8);
  auto* tabs = new QHBoxLayout;
  tabs->setSpacing(6);
  const auto makeTab = [&](const QString& text, Icon icon, QColor tint, int index) {
    auto* button = new QPushButton(themedIcon(icon, tint), text);
    button->setObjectName(index == 0 ? QStringLiteral("backupTab") : QStringLiteral("restoreTab"));
    button->setCheckable(true);
    button->setMinimumHeight(34);
    QColor wash = tint;
    wash.setAlphaF(0.16);
    button->setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; border: 1px solid %2; }")
                              .arg(wash.name(QColor::HexArgb), tint.name()));
    connect(button, &QPushButton::clicked, this, [this, index] {
      // Tab clicks are ignored while busy, so the tab of the running operation stays in view.
      if (isBusy()) return;
      tabIndex_ = index;
      refresh();
    });
    tabs->addWidget(button, 1);
    return button;
  };
  backupTab_ = makeTab(QStringLiteral("Backup"), Icon::download, kBackupTint, 0);
  restoreTab_ = makeTab(QStringLiteral("Restore"), Icon::upload, kRestoreTint, 1);
  outer->addLayout(tabs);
  stack_ = new QStackedWidget;
  // Stack pages are added in tab order, so index 0 is backup and 1 is restore, matching tabIndex_.
  stack_->addWidget(buildTab(false, *backupWidgets_));
  stack_->addWidget(buildTab(true, *restoreWidgets_));
  outer->addWidget(stack_, 1);
  connect(cubit_, &DeviceBackupRestoreCubit::stateChanged, this, &DeviceBackupRestoreScreen::onState);
  // The first refresh sets checked, enabled and text state before any state has been published.
  refresh();
}

DeviceBackupRestoreScreen::~DeviceBackupRestoreScreen() {
  // The host outlives its child screen by a moment while it is torn down: leave it first.
  if (host_) host_->removeEventFilter(this);
  // Closing the cubit means the later steps of a running operation publish no further states to a
  // screen that is going away.
  cubit_->close();
}

// Builds one tab as a scroll area over a tinted body holding three cards: the action panel, the
// segment selector and the progress panel with one row per segment. It stores into w the widgets
// refresh later updates; the restore tab's action opens the backup picker and the backup tab's
// starts a backup.
QWidget* DeviceBackupRestoreScreen::buildTab(bool restore, TabWidgets& w) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(restore ? QStringLiteral("restoreTabBody") : QStringLiteral("backupTabBody"));
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new TintedBody(restore ? kRestoreTint : kBackupTint);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(12);

  // Action panel.
  QVBoxLayout* a = nullptr;
  auto* actionPanel = card(a);
  actionPanel->setObjectName(QStringLiteral("actionPanel"));
  auto* titleRow = new QHBoxLayout;
  auto* icon = new QLabel;
  icon->setPixmap(iconPixmap(restore ? Icon::upload : Icon::download, restore ? kRestoreTint : kBackupTint, 20));
  titleRow->addWidget(icon);
  titleRow->addWidget(heading(restore ? QStringLiteral("Restore from backup") : QStringLiteral("Create backup")), 1);
  w.action = new QPushButton(restore ? QStringLiteral("Choose Backup") : QStringLiteral("Backup"));
  w.action->setObjectName(restore ? QStringLiteral("chooseBackupButton") : QStringLiteral("backupButton"));
  w.action->setProperty("accent", true);
  titleRow->addWidget(w.action);
  a->addLayout(titleRow);
  if (restore) {
    a->addWidget(wrapped(QStringLiteral("Choose file shows recent .gcub backups from the device backup folder. "
                                        "Browse opens another path.")));
    a->addWidget(wrapped(QStringLiteral("Loads a .gcub backup file, erases selected segments, writes the backup "
                                        "data, then restarts the device.")));
    w.selectedFile = new QFrame;
    w.selectedFile->setObjectName(QStringLiteral("selectedFileBox"));
    w.selectedFile->setStyleSheet(QStringLiteral(
        "#selectedFileBox { border: 1px solid %1; border-radius: 6px; background: %2; }")
                                      .arg(kRestoreTint.name(), QColor(47, 127, 216, 30).name(QColor::HexArgb)));
    auto* box = new QVBoxLayout(w.selectedFile);
    box->setContentsMargins(10, 6, 10, 6);
    w.selectedFileBox = heading(QStringLiteral("Selected file"));
    w.selectedFileName = wrapped(QString(), QStringLiteral("selectedFileName"));
    box->addWidget(w.selectedFileBox);
    box->addWidget(w.selectedFileName);
    a->addWidget(w.selectedFile);
    // The picker coroutine is started here and not awaited; it reports every outcome itself.
    connect(w.action, &QPushButton::clicked, this, [this] { pickAndRestoreBackup(); });
  } else {
    a->addWidget(wrapped(QStringLiteral("Reads selected memory segments from the connected device and saves a "
                                        ".gcub file automatically.")));
    connect(w.action, &QPushButton::clicked, this, &DeviceBackupRestoreScreen::startBackup);
  }
  layout->addWidget(actionPanel);

  // Segment selector.
  QVBoxLayout* s = nullptr;
  auto* selector = card(s);
  selector->setObjectName(QStringLiteral("segmentSelector"));
  auto* selTitle = new QHBoxLayout;
  selTitle->addWidget(heading(QStringLiteral("Segments")), 1);
  w.toggleAll = new QPushButton;
  w.toggleAll->setObjectName(QStringLiteral("toggleAllButton"));
  connect(w.toggleAll, &QPushButton::clicked, this, &DeviceBackupRestoreScreen::toggleAll);
  selTitle->addWidget(w.toggleAll);
  s->addLayout(selTitle);
  auto* boxes = new QWidget;
  auto* flow = new FlowLayout(boxes, 6);
  for (SegmentType segment : allSegmentTypes()) {
    auto* check = new QCheckBox(segmentLabel(segment));
    check->setObjectName(QStringLiteral("segmentCheck_") + segmentName(segment));
    // Fixed 240 px checkboxes let the flow layout wrap them into even columns.
    check->setFixedWidth(240);
    connect(check, &QCheckBox::toggled, this, [this, segment](bool on) { toggleSegment(segment, on); });
    flow->addWidget(check);
    w.checks[segment] = check;
  }
  s->addWidget(boxes);
  layout->addWidget(selector);

  // Progress panel.
  QVBoxLayout* pr = nullptr;
  auto* progress = card(pr);
  progress->setObjectName(QStringLiteral("progressPanel"));
  auto* head = new QHBoxLayout;
  w.progressHeading = heading(QString(), QStringLiteral("progressHeading"));
  w.counter = new QLabel;
  w.counter->setObjectName(QStringLiteral("progressCounter"));
  head->addWidget(w.progressHeading, 1);
  head->addWidget(w.counter);
  pr->addLayout(head);
  w.bar = new QProgressBar;
  // The bar works in percent; refresh turns done/total into a value from 0 to 100.
  w.bar->setRange(0, 100);
  w.bar->setTextVisible(false);
  w.bar->setFixedHeight(4);
  pr->addWidget(w.bar);
  w.message = new QLabel;
  w.message->setObjectName(QStringLiteral("progressMessage"));
  pr->addWidget(w.message);
  for (SegmentType segment : allSegmentTypes()) {
    auto* row = new SegmentRow(segment);
    pr->addWidget(row);
    w.rows[segment] = row;
  }
  layout->addWidget(progress);
  layout->addStretch(1);
  scroll->setWidget(body);
  return scroll;
}

// Busy follows the cubit: only while its state is a progress state.
bool DeviceBackupRestoreScreen::isBusy() const { return oskro::isBusy(cubit_->state()); }

void DeviceBackupRestoreScreen::setUnitSerialSource(std::function<std::optional<QString>()> source) {
  unitSerialSource_ = std::move(source);
  // A new source can change whether a unit counts as connected, and that decides whether the
  // restore action is enabled.
  refresh();
}

void DeviceBackupRestoreScreen::setBrowseForFile(BrowseForFile browse) { browse_ = std::move(browse); }

std::optional<QString> DeviceBackupRestoreScreen::unitSerial() const {
  // Without a source the result is nullopt, which the screen treats as no unit connected.
  return unitSerialSource_ ? unitSerialSource_() : std::nullopt;
}

void DeviceBackupRestoreScreen::holdOpenWhileBusy(QDialog* host) {
  // The filter moves from the previous host to the new one; passing null only drops the old host.
  if (host_) host_->removeEventFilter(this);
  host_ = host;
  if (host) host->installEventFilter(this);
}

// While busy, a Close event on a dialog is ignored and swallowed and an Escape key press is
// swallowed before the dialog can reject itself, so the host stays open; any other event passes
// through.
bool DeviceBackupRestoreScreen::eventFilter(QObject* watched, QEvent* event) {
  if (isBusy() && qobject_cast<QDialog*>(watched)) {
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// A newly ticked segment is appended, so the selection keeps tick order without duplicates:
// starting from {A, B}, unticking and reticking A gives {B, A}.
void DeviceBackupRestoreScreen::toggleSegment(SegmentType segment, bool on) {
  auto it = std::find(selected_.begin(), selected_.end(), segment);
  if (on && it == selected_.end()) selected_.push_back(segment);
  if (!on && it != selected_.end()) selected_.erase(it);
  refresh();
}

// When every segment is ticked this clears them all; otherwise it selects all of them in their
// fixed order.
void DeviceBackupRestoreScreen::toggleAll() {
  if (selected_.size() == allSegmentTypes().size())
    selected_.clear();
  else
    selected_ = allSegmentTypes();
  refresh();
}

// Outside a progress state every row is pending; inside one, failure wins over done, and done wins
// over being the current segment.
SegmentStatus DeviceBackupRestoreScreen::segmentStatus(SegmentType segment) const {
  const auto* p = std::get_if<DeviceBackupRestoreProgress>(&cubit_->state());
  if (!p) return SegmentStatus::pending;
  const auto has = [segment](const SegmentSet& set) { return std::find(set.begin(), set.end(), segment) != set.end(); };
  if (has(p->failedSegments)) return SegmentStatus::error;
  if (has(p->doneSegments)) return SegmentStatus::done;
  if (p->current == segment) return SegmentStatus::running;
  return SegmentStatus::pending;
}

// Recomputes every widget from the selection and the cubit state; it can run at any time, since it
// only reads them.
void DeviceBackupRestoreScreen::refresh() {
  const bool busy = isBusy();
  const bool connected = unitSerial().has_value();
  const bool any = !selected_.empty();
  const bool allTicked = selected_.size() == allSegmentTypes().size();
  backupTab_->setChecked(tabIndex_ == 0);
  restoreTab_->setChecked(tabIndex_ == 1);
  // While busy only the tab of the running operation stays enabled.
  backupTab_->setEnabled(!busy || tabIndex_ == 0);
  restoreTab_->setEnabled(!busy || tabIndex_ == 1);
  stack_->setCurrentIndex(tabIndex_);

  const auto* progress = std::get_if<DeviceBackupRestoreProgress>(&cubit_->state());
  // Idle with three segments ticked, the counter reads 0/3 and the bar is empty; during an
  // operation both come from the progress state.
  const int total = progress ? progress->total : static_cast<int>(selected_.size());
  const int done = progress ? progress->done : 0;
  for (TabWidgets* w : {backupWidgets_.get(), restoreWidgets_.get()}) {
    const bool restore = w == restoreWidgets_.get();
    // An action needs an idle cubit and at least one ticked segment; the restore action also needs
    // a connected unit.
    w->action->setEnabled(!busy && any && (!restore || connected));
    if (w->selectedFile) {
      w->selectedFile->setVisible(selectedFileName_.has_value());
      w->selectedFileName->setText(selectedFileName_.value_or(QString()));
    }
    w->toggleAll->setText(allTicked ? QStringLiteral("Clear all") : QStringLiteral("Select all"));
    w->toggleAll->setEnabled(!busy);
    for (auto& [segment, check] : w->checks) {
      const bool ticked = std::find(selected_.begin(), selected_.end(), segment) != selected_.end();
      // The blocker keeps setChecked from firing toggled, which would call toggleSegment and start
      // another refresh.
      QSignalBlocker block(check);
      check->setChecked(ticked);
      check->setEnabled(!busy);
    }
    w->progressHeading->setText(!progress          ? QStringLiteral("Segment status")
                                : progress->isRestore ? QStringLiteral("Restore progress")
                                                      : QStringLiteral("Backup progress"));
    w->counter->setText(QString::number(done) + QLatin1Char('/') + QString::number(total));
    // Integer percent: 2 of 3 done gives 66; a total of zero shows an empty bar instead of
    // dividing by zero.
    w->bar->setValue(progress && total > 0 ? done * 100 / total : 0);
    w->message->setText(progress && progress->message ? *progress->message : QStringLiteral("Ready"));
    for (auto& [segment, row] : w->rows) {
      const bool ticked = std::find(selected_.begin(), selected_.end(), segment) != selected_.end();
      // Unticked rows are passed as pending but unselected, which shows the SKIPPED chip.
      row->set(ticked ? segmentStatus(segment) : SegmentStatus::pending, ticked);
    }
  }
  // busyChanged is emitted only when busy actually flips, not on every refresh.
  if (busy != wasBusy_) {
    wasBusy_ = busy;
    emit busyChanged(busy);
  }
}

// Refreshes first, then reacts: a restore success shows a success bar, a backup success that
// carries a map saves it to a file, and a notification becomes an info bar; progress and initial
// states only refresh.
void DeviceBackupRestoreScreen::onState(const DeviceBackupRestoreState& state) {
  refresh();
  whenOrNull(
      state,
      [this](bool isRestore, const std::optional<SegmentMap>& segments) {
        if (isRestore) {
          InfoBar::showOn(this, QStringLiteral("Restore completed successfully"), InfoBarSeverity::success);
        } else if (segments) {
          saveFinishedBackup(*segments);
        }
      },
      [this](NotificationType type, const QString& message) { InfoBar::showOn(this, message, severityOf(type)); });
}

// The cubit task is not awaited; its result reaches the screen as a success state through onState.
void DeviceBackupRestoreScreen::startBackup() {
  if (isBusy() || selected_.empty()) return;
  cubit_->backupDevice(selected_);
}

// With no unit serial the backup is dropped without a message; any std::exception thrown while
// saving becomes an error bar carrying its text.
QCoro::Task<> DeviceBackupRestoreScreen::saveFinishedBackup(SegmentMap segments) {
  const std::optional<QString> serial = unitSerial();
  if (!serial) co_return;  // without a unit nothing is saved
  QString failure;
  try {
    saveBackup(mapToDeviceData(*serial, segments));
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure.isEmpty())
    InfoBar::showOn(this, QStringLiteral("Backup saved to file"), InfoBarSeverity::success);
  else
    InfoBar::showOn(this, QStringLiteral("The backup could not be saved: ") + failure, InfoBarSeverity::error);
}

// Returns the decoded backup, or shows an error bar and returns nullopt when the file cannot be
// opened, exceeds kMaxBackupFileSize (checked before anything is read) or fails to decode with a
// BackupFileError.
std::optional<DecodedBackup> DeviceBackupRestoreScreen::readBackupFile(const QString& path, const QString& name) {
  QString failure;
  try {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      failure = QStringLiteral("The file %1 cannot be read: %2").arg(name, file.errorString());
    } else if (file.size() > kMaxBackupFileSize) {
      failure = QStringLiteral("The file %1 is not a device backup: it is far too large.").arg(name);
    } else {
      return decodeBackupBytes(name, file.readAll());
    }
  } catch (const BackupFileError& e) {
    failure = e.text();
  }
  InfoBar::showOn(this, failure, InfoBarSeverity::error);
  return std::nullopt;
}

QCoro::Task<> DeviceBackupRestoreScreen::pickAndRestoreBackup() {
  // The screen can be destroyed while a dialog is awaited, so every step after an await goes
  // through the QPointer and stops once it is null.
  QPointer<DeviceBackupRestoreScreen> self(this);
  if (isBusy()) co_return;
  QList<QFileInfo> files;
  try {
    files = recentBackupFiles(getDeviceBackupPath());
  } catch (const std::exception& e) {
    InfoBar::showOn(this, QString::fromUtf8(e.what()), InfoBarSeverity::error);
    co_return;
  }
  if (files.isEmpty()) {
    // An empty backup folder is reported by the cubit as a notification state instead of an info
    // bar shown here.
    cubit_->showError();
    co_return;
  }
  // The call is made before the wait: no temporaries live across it.
  std::function<void()> browse = [self] {
    // The browse flow runs after the chooser has ended, so it also has to check that the screen
    // still exists.
    if (self) self->browseAndRestoreBackup();
  };
  QCoro::Task<std::optional<QFileInfo>> choosing =
      showChooseBackupDialog(QPointer<QWidget>(this), backupFileSubtitle, groupBackupFilesByDate(files, timing::now()),
                             std::move(browse));
  const std::optional<QFileInfo> chosen = co_await std::move(choosing);
  // nullopt covers Cancel, a closed dialog and Browse; in the Browse case the separate browse flow
  // has already taken over.
  if (!self || !chosen) co_return;
  std::optional<DecodedBackup> backup = self->readBackupFile(chosen->filePath(), chosen->fileName());
  if (!backup || !self) co_return;
  QCoro::Task<> restoring = self->restorePickedBackup(std::move(*backup));
  co_await std::move(restoring);
}

QCoro::Task<> DeviceBackupRestoreScreen::browseAndRestoreBackup() {
  QPointer<DeviceBackupRestoreScreen> self(this);
  QString start;
  try {
    // When the backup folder cannot be resolved the picker simply opens with an empty start
    // folder.
    start = getDeviceBackupPath();
  } catch (const std::exception&) {
  }
  QCoro::Task<std::optional<QString>> picking = browse_(this, start);
  const std::optional<QString> picked = co_await std::move(picking);
  if (!self || !picked) co_return;
  std::optional<DecodedBackup> backup = self->readBackupFile(*picked, QFileInfo(*picked).fileName());
  if (!backup || !self) co_return;
  QCoro::Task<> restoring = self->restorePickedBackup(std::move(*backup));
  co_await std::move(restoring);
}

// The loaded backup and its file name are stored and shown before the question, so the
// selected-file box is already filled while the dialog is open.
QCoro::Task<> DeviceBackupRestoreScreen::restorePickedBackup(DecodedBackup backup) {
  QPointer<DeviceBackupRestoreScreen> self(this);
  loadedBackup_ = backup.segments;
  selectedFileName_ = backup.fileName;
  refresh();
  QStringList notes;
  try {
    // A BackupFileError from restoreNotes shows its text and ends the flow before any dialog
    // opens.
    notes = restoreNotes(*loadedBackup_, selected_, backup.serialNumber, unitSerial());
  } catch (const BackupFileError& e) {
    InfoBar::showOn(this, e.text(), InfoBarSeverity::error);
    co_return;
  }
  QCoro::Task<std::optional<bool>> asking = showConfirmRestoreDialog(QPointer<QWidget>(this), backup.fileName, notes);
  const std::optional<bool> confirmed = co_await std::move(asking);
  // Only an explicit Restore continues; Cancel gives false and a dismissed dialog gives nullopt,
  // and both stop here.
  if (confirmed != true || !self) co_return;
  QCoro::Task<RestoreOutcome> restoring =
      self->cubit_->restoreDevice(*self->loadedBackup_, std::optional<SegmentSet>(self->selected_));
  const RestoreOutcome outcome = co_await std::move(restoring);
  if (!self) co_return;
  // Segments left erased are reported whatever else happened; the Loaded bar then appears unless
  // the restore was refused or the reset could not be sent.
  if (!outcome.leftErased.empty()) {
    InfoBar::showOn(self, QStringLiteral("These segments are left erased on the device: ") +
                              labelsOf(outcome.leftErased) + QLatin1Char('.'),
                    InfoBarSeverity::error);
  }
  if (outcome.refused || outcome.resetError) co_return;
  InfoBar::showOn(self, QStringLiteral("Loaded: ") + backup.fileName, InfoBarSeverity::success);
}

}  // namespace oskro
