/*
 * Reads a CAN dump from given bytes or from a file, parses it asynchronously with progress, and
 * replays it through ImportedPlayback into a frame table. A floating playback bar and an import
 * overlay sit on top of the page stack. refresh derives every visible state from importing_,
 * progress_, error_ and the playback, and it runs on each playback change and each progress
 * report. ScrubTrack reports presses and drags as a pixel x and a width, and the playback maps
 * these to a position. When the expert flag is on, an expert view replaces the table page; it is
 * built once from the loaded frames.
 */
#include "features/can_dump/presentation/imported_dump_tab.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEnterEvent>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <cmath>

#include "components/icons/icons.h"
#include "features/can_dump/data/candump_import_service.h"
#include "features/can_dump/domain/can_networks.h"
#include "features/can_dump/presentation/can_dump_theme.h"
#include "features/can_dump/presentation/can_expert_view_seam.h"
#include "features/can_dump/presentation/can_frame_table.h"

namespace oskro {

namespace {

// The bar is at most 700 px wide and keeps 16 px from the sides and the bottom.
constexpr int kBarMaxWidth = 700;
constexpr int kBarMargin = 16;
// Given to the table as bottom space through setBottomSpace.
constexpr int kBottomSpace = 75;

QLabel* centredLabel(const QString& name) {
  auto* label = new QLabel;
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

}  // namespace

ScrubTrack::ScrubTrack(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("scrubTrack"));
  setMinimumHeight(22);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Out-of-range fractions are pinned; for example, 1.3 draws as 1.0 and -0.2 draws as 0.0.
void ScrubTrack::setPosition(double fraction, bool enabled) {
  fraction_ = std::clamp(fraction, 0.0, 1.0);
  active_ = enabled;
  update();
}

// The track is inset by half the 18 px thumb, so the thumb stays whole at both ends. For example,
// at width 200 the track runs from 9 to 191, and fraction 0.5 puts the thumb at x = 100. The
// filled part is drawn at full accent, and only the thumb fades to 40% when inactive.
void ScrubTrack::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double thumb = 18;
  const double left = thumb / 2, right = width() - thumb / 2;
  const double y = height() / 2.0;
  const QRectF track(left, y - 3, std::max(0.0, right - left), 6);
  p.setPen(Qt::NoPen);
  p.setBrush(can_dump_theme::border());
  p.drawRoundedRect(track, 3, 3);
  const double x = left + fraction_ * (right - left);
  QColor accent = can_dump_theme::accent();
  p.setBrush(accent);
  p.drawRoundedRect(QRectF(left, y - 3, x - left, 6), 3, 3);
  if (!active_) accent.setAlphaF(0.4f);
  p.setBrush(accent);
  p.drawEllipse(QPointF(x, y), thumb / 2, thumb / 2);
}

// Emits the raw pixel x and the width; the playback converts them.
void ScrubTrack::mousePressEvent(QMouseEvent* event) {
  if (!active_ || event->button() != Qt::LeftButton) return;
  emit scrubbed(event->position().x(), width());
}

void ScrubTrack::mouseMoveEvent(QMouseEvent* event) {
  // A drag counts only while the left button is held and the track is active.
  if (!active_ || !(event->buttons() & Qt::LeftButton)) return;
  emit scrubbed(event->position().x(), width());
}

ImportedDumpTab::ImportedDumpTab(std::optional<QFileInfo> file, std::optional<QByteArray> bytes,
                                 BoolNotifier* expertMode, CanSignalListNotifier* sharedSignals, QWidget* parent,
                                 QString name)
    : QWidget(parent),
      file_(std::move(file)),
      bytes_(std::move(bytes)),
      name_(std::move(name)),
      expertMode_(expertMode),
      sharedSignals_(sharedSignals),
      pages_(new QStackedWidget(this)),
      tablePage_(new QWidget),
      tableOrText_(new QStackedWidget),
      table_(new CanFrameTableView),
      model_(new FastCanRowModel(this)),
      overlay_(new QWidget(this)),
      bar_(new QFrame(this)) {
  setObjectName(QStringLiteral("importedDumpTab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(pages_);

  // The table, or a text in its place.
  model_->setTimeText([this](double t) { return playback_._fmtTime(t); });
  table_->setModel(model_);
  table_->setBottomSpace(kBottomSpace);
  auto* textPage = new QWidget;
  auto* textLayout = new QVBoxLayout(textPage);
  textLayout->addStretch(1);
  emptyIcon_ = centredLabel(QStringLiteral("emptyIcon"));
  emptyIcon_->setPixmap(iconPixmap(Icon::error, QColor(0xE0, 0x4F, 0x4F), 40, devicePixelRatioF()));
  emptyTitle_ = centredLabel(QStringLiteral("emptyTitle"));
  emptyDetail_ = centredLabel(QStringLiteral("emptyDetail"));
  emptyDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  textLayout->addWidget(emptyIcon_);
  textLayout->addWidget(emptyTitle_);
  textLayout->addWidget(emptyDetail_);
  textLayout->addStretch(2);
  tableOrText_->addWidget(table_);
  tableOrText_->addWidget(textPage);
  auto* tableLayout = new QVBoxLayout(tablePage_);
  tableLayout->setContentsMargins(0, 0, 0, 0);
  tableLayout->addWidget(tableOrText_);
  pages_->addWidget(tablePage_);

  // The floating playback bar.
  bar_->setObjectName(QStringLiteral("playbackBar"));
  bar_->setAttribute(Qt::WA_StyledBackground);
  can_dump_theme::follow(bar_, [bar = bar_] {
    bar->setStyleSheet(QStringLiteral("#playbackBar { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(can_dump_theme::isDark() ? QStringLiteral("#2B2B2B") : QStringLiteral("#FFFFFF"),
                                can_dump_theme::border().name()));
  });
  barOpacity_ = new QGraphicsOpacityEffect(bar_);
  // The bar starts faded and reaches full opacity only while hovered, through setPlaybackHovered.
  barOpacity_->setOpacity(0.4);
  bar_->setGraphicsEffect(barOpacity_);
  // The tab watches the bar's Enter and Leave events through eventFilter.
  bar_->installEventFilter(this);
  auto* barLayout = new QVBoxLayout(bar_);
  barLayout->setContentsMargins(12, 8, 12, 8);
  barLayout->setSpacing(6);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  play_ = new QPushButton(QStringLiteral("Play"));
  play_->setObjectName(QStringLiteral("play"));
  reset_ = new QPushButton(QStringLiteral("Reset"));
  reset_->setObjectName(QStringLiteral("reset"));
  busChoice_ = new QComboBox;
  busChoice_->setObjectName(QStringLiteral("busChoice"));
  busChoice_->setFixedWidth(132);
  modeChoice_ = new QComboBox;
  modeChoice_->setObjectName(QStringLiteral("modeChoice"));
  modeChoice_->setFixedWidth(150);
  modeChoice_->addItem(QStringLiteral("Play by frame"), int(ImportedPlaybackMode::frameStep));
  modeChoice_->addItem(QStringLiteral("Time Play"), int(ImportedPlaybackMode::timeBased));
  // Time Play is selected at start.
  modeChoice_->setCurrentIndex(1);
  frameChip_ = new QLabel;
  frameChip_->setObjectName(QStringLiteral("frameChip"));
  can_dump_theme::follow(frameChip_, [chip = frameChip_] {
    chip->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 10px; padding: 2px 10px; }")
                            .arg(can_dump_theme::border().name()));
  });
  first->addWidget(play_);
  first->addWidget(reset_);
  first->addStretch(1);
  first->addWidget(busChoice_);
  first->addWidget(modeChoice_);
  first->addWidget(frameChip_);
  barLayout->addLayout(first);
  auto* second = new QHBoxLayout;
  second->setSpacing(10);
  track_ = new ScrubTrack;
  timeText_ = new QLabel;
  timeText_->setObjectName(QStringLiteral("timeText"));
  second->addWidget(track_, 1);
  second->addWidget(timeText_);
  barLayout->addLayout(second);

  connect(play_, &QPushButton::clicked, this, [this] { playback_.togglePlayback(); });
  connect(reset_, &QPushButton::clicked, this, [this] { playback_.reset(); });
  connect(track_, &ScrubTrack::scrubbed, this, [this](double x, double w) { playback_.scrubToPosition(x, w); });
  // activated fires only on user choice, so the setCurrentIndex calls in refresh do not feed back
  // into the playback. "All CAN" carries no data, so it gives an invalid QVariant and clears the
  // filter.
  connect(busChoice_, &QComboBox::activated, this, [this](int index) {
    const QVariant bus = busChoice_->itemData(index);
    playback_.setCanFilter(bus.isValid() ? std::optional<int>(bus.toInt()) : std::nullopt);
  });
  connect(modeChoice_, &QComboBox::activated, this, [this](int index) {
    playback_.setMode(ImportedPlaybackMode(modeChoice_->itemData(index).toInt()));
  });
  // Every playback change redraws the whole tab.
  connect(&playback_, &ImportedPlayback::changed, this, [this] { refresh(); });

  // The import overlay: dims the tab and takes every input while the dump is read.
  overlay_->setObjectName(QStringLiteral("importOverlay"));
  overlay_->setAttribute(Qt::WA_StyledBackground);
  can_dump_theme::follow(overlay_, [overlay = overlay_] {
    overlay->setStyleSheet(QStringLiteral("#importOverlay { background: rgba(0, 0, 0, 110); }"
                                          "#importCard { background: %1; border: 1px solid %2; border-radius: 8px; }")
                               .arg(can_dump_theme::isDark() ? QStringLiteral("#2B2B2B") : QStringLiteral("#FFFFFF"),
                                    can_dump_theme::border().name()));
  });
  auto* overlayLayout = new QVBoxLayout(overlay_);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("importCard"));
  card->setFixedWidth(320);
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(20, 16, 20, 16);
  cardLayout->setSpacing(10);
  auto* title = new QLabel(QStringLiteral("Importing CAN dump"));
  QFont tf = title->font();
  tf.setWeight(QFont::DemiBold);
  title->setFont(tf);
  percent_ = new QLabel(QStringLiteral("0%"));
  percent_->setObjectName(QStringLiteral("importPercent"));
  progressBar_ = new QProgressBar;
  // The bar uses a 0–1000 range for steps finer than whole percent; refresh maps a fraction of
  // 0.4567 to 456.
  progressBar_->setRange(0, 1000);
  progressBar_->setTextVisible(false);
  progressBar_->setFixedHeight(6);
  cardLayout->addWidget(title);
  cardLayout->addWidget(percent_);
  cardLayout->addWidget(progressBar_);
  overlayLayout->addWidget(card, 0, Qt::AlignCenter);

  if (expertMode_) connect(expertMode_, &BoolNotifier::changed, this, [this](bool on) { showExpert(on); });
  refresh();
  // Started without awaiting; the constructor returns while the dump is read.
  load();
}

// Playback is stopped before the tab's members are destroyed.
ImportedDumpTab::~ImportedDumpTab() { playback_.stopPlayback(); }

// bytes_ take precedence over file_; with neither, empty bytes are parsed. A file that cannot be
// opened throws into the same catch as a parse failure, so its message reaches the detail label.
// After the await, the frames go to playback, the bus list is rebuilt, the tab redraws and loaded
// is emitted.
QCoro::Task<> ImportedDumpTab::load() {
  QPointer<ImportedDumpTab> self(this);
  importing_ = true;
  progress_ = 0;
  error_.reset();
  std::vector<CanFrame> frames;
  std::optional<QString> error;
  try {
    QByteArray bytes;
    if (bytes_) {
      // Copied, so bytes_ stays available to this tab.
      bytes = *bytes_;
    } else if (file_) {
      QFile f(file_->absoluteFilePath());
      if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open %1: %2").arg(file_->fileName(), f.errorString()).toStdString());
      bytes = f.readAll();
    }
    // Named, not a temporary of the awaited expression: the compiler destroys such temporaries
    // twice, and the guard inside would then be released once too often.
    std::function<void(double)> onProgress = [self](double fraction) {
      if (!self) return;
      self->progress_ = fraction;
      self->refresh();
    };
    auto parsing = parseCandumpBytesWithProgress(std::move(bytes), std::move(onProgress));
    frames = co_await std::move(parsing);
  } catch (const std::exception& e) {
    error = QString::fromStdString(e.what());
    frames.clear();
  }
  // The tab may be gone once parsing finishes; nothing below runs then.
  if (!self) co_return;
  playback_.setFrames(std::move(frames));
  importing_ = false;
  error_ = error;
  busChoice_->clear();
  // Index 0 has no data and means no filter; each later entry carries its bus number.
  busChoice_->addItem(QStringLiteral("All CAN"));
  for (int bus : playback_._availableCanIds()) busChoice_->addItem(QStringLiteral("CAN %1").arg(bus), bus);
  refresh();
  // An expert flag that is already on opens the view now, since showExpert refuses while
  // importing.
  if (expertMode_ && expertMode_->value()) showExpert(true);
  emit loaded();
}

// Returns an empty string while importing or when there are rows, so the table shows. Otherwise a
// parse error comes first. With no frames, the message names name_, else the file name, else no
// name. Frames without visible rows give the slider hint.
QString ImportedDumpTab::emptyText() const {
  if (importing_ || !playback_.rows().empty()) return {};
  if (error_) return QStringLiteral("Could not parse this dump.");
  if (playback_.frames().empty()) {
    const QString name = !name_.isEmpty() ? name_ : file_ ? file_->fileName() : QString();
    return name.isEmpty() ? QStringLiteral("No CAN frames found in this dump")
                          : QStringLiteral("No CAN frames found in %1").arg(name);
  }
  return QStringLiteral("Move the slider forward to see frames at that time.");
}

void ImportedDumpTab::refresh() {
  // For example, a progress of 0.456 gives 45.6, which rounds to 46%, and the bar is set to 456.
  const int percent = int(std::lround(std::clamp(progress_ * 100, 0.0, 100.0)));
  percent_->setText(QStringLiteral("%1%").arg(percent));
  progressBar_->setValue(int(std::clamp(progress_, 0.0, 1.0) * 1000));
  overlay_->setVisible(importing_);
  bar_->setVisible(!importing_);

  // The table is empty while importing.
  model_->setRows(importing_ ? std::vector<FrameRow>{} : playback_.rows());
  const QString empty = emptyText();
  // Index 0 is the table and index 1 is the text page.
  tableOrText_->setCurrentIndex(empty.isEmpty() ? 0 : 1);
  emptyTitle_->setText(empty);
  emptyIcon_->setVisible(!importing_ && error_.has_value());
  emptyDetail_->setVisible(!importing_ && error_.has_value());
  emptyDetail_->setText(error_.value_or(QString()));

  const auto& frames = playback_.frames();
  const bool any = !frames.empty();
  play_->setText(playback_.playing() ? QStringLiteral("Pause") : QStringLiteral("Play"));
  play_->setEnabled(any);
  reset_->setEnabled(any);
  // Shown 1-based: currentIndex 0 of 10 frames reads "Frame 1/10"; with no frames it reads "Frame
  // 0/0".
  frameChip_->setText(QStringLiteral("Frame %1/%2").arg(any ? playback_.currentIndex() + 1 : 0).arg(frames.size()));
  track_->setPosition(playback_.positionFraction(), any);
  // frames is indexed only when it is not empty.
  const QString now = any ? playback_._fmtShortTime(frames[playback_.currentIndex()].timestamp) : QStringLiteral("--:--");
  const QString last = any ? playback_._fmtShortTime(frames.back().timestamp) : QStringLiteral("--:--");
  timeText_->setText(now + QStringLiteral(" / ") + last);
  const int modeIndex = modeChoice_->findData(int(playback_.mode()));
  if (modeIndex >= 0) modeChoice_->setCurrentIndex(modeIndex);
  // No filter selects index 0; a bus missing from the list makes findData return -1, which is
  // raised to 0.
  const int busIndex = playback_.busFilter() ? busChoice_->findData(*playback_.busFilter()) : 0;
  busChoice_->setCurrentIndex(std::max(0, busIndex));
}

// The expert view is built lazily on first use, with the frames copied at that moment. Its close
// callback clears the expert flag, and the flag's changed signal calls back here with false. The
// bar shows only on the table page and only when not importing.
void ImportedDumpTab::showExpert(bool on) {
  if (on && !importing_) {
    if (!expertView_) {
      CanExpertViewArgs args;
      args.frames = playback_.frames();
      args.onClose = [flag = QPointer<BoolNotifier>(expertMode_)] {
        if (flag) flag->setValue(false);
      };
      args.sharedSignals = sharedSignals_;
      expertView_ = canExpertViewFactory()(args, nullptr);
      // The view is created without a parent and is owned by pages_ once added.
      pages_->addWidget(expertView_);
    }
    pages_->setCurrentWidget(expertView_);
  } else {
    pages_->setCurrentWidget(tablePage_);
  }
  bar_->setVisible(!importing_ && pages_->currentWidget() == tablePage_);
  placeOverlays();
}

void ImportedDumpTab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlays();
}

// The overlay covers the whole tab, and the bar is centred above the bottom margin. For example,
// at width 1000 the bar is 700 wide at x = 150, and at width 300 it is 268 wide at x = 16. Both
// are raised above pages_.
void ImportedDumpTab::placeOverlays() {
  overlay_->setGeometry(rect());
  overlay_->raise();
  const int w = std::min(kBarMaxWidth, std::max(0, width() - 2 * kBarMargin));
  const int h = bar_->sizeHint().height();
  bar_->setGeometry((width() - w) / 2, height() - kBarMargin - h, w, h);
  bar_->raise();
}

// Only watches the bar's hover and passes every event on unchanged.
bool ImportedDumpTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bar_) {
    if (event->type() == QEvent::Enter) setPlaybackHovered(true);
    if (event->type() == QEvent::Leave) setPlaybackHovered(false);
  }
  return QWidget::eventFilter(watched, event);
}

void ImportedDumpTab::setPlaybackHovered(bool value) {
  if (value == hovered_) return;
  // Changed after the current frame, and only when it still differs then.
  QTimer::singleShot(0, this, [this, value] {
    if (value == hovered_) return;
    hovered_ = value;
    // A 180 ms fade to 1.0 on hover or 0.4 otherwise; the animation deletes itself when it stops.
    auto* fade = new QPropertyAnimation(barOpacity_, "opacity", this);
    fade->setDuration(180);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setEndValue(hovered_ ? 1.0 : 0.4);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  });
}

}  // namespace oskro
