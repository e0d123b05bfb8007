/*
 * Shows an overlay on the home page while files are dragged over it, and loads the dropped file.
 * The overlay filters the home page's events, so drags are taken and drops are handled without the
 * page's own code. A drop picks the first local file with a supported name and reads it on a
 * worker thread, while the overlay's card shows a ring. After the overlay has gone, the file is
 * dispatched by extension: a configuration is parsed, a backup is restored, and a CAN dump or log
 * is handed to its page through a pending-import notifier.
 */
#include "shell/presentation/global_file_drop.h"

#include <QCoro/QCoroFuture>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "components/controls/progress_ring.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "core/base/pending_file_import.h"
#include "core/base/timing.h"
#include "core/routing/app_routes.h"
#include "core/routing/router.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/expert_mode/domain/offline_segment_cache.h"
#include "link/discovery/serial_device_cubit.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/home_rules.h"
#include "shell/presentation/device_picker_dialog.h"
#include "shell/presentation/dropped_backup_restore.h"
#include "shell/presentation/my_home_page.h"

namespace oskro {

namespace {

// MIME formats that let a drag count as a possible file even when it carries no local URL.
const QStringList& binaryFormats() {
  static const QStringList formats = {QStringLiteral("application/octet-stream"), QStringLiteral("application/x-binary"),
                                      QStringLiteral("binary/octet-stream")};
  return formats;
}

// Shown under the card's title, so the user sees which extensions do what before releasing.
const QString kHint = QStringLiteral(
    ".conf/.zoz loads configuration, .gcub restores backup, .candump opens CAN Dump, .log opens Data Logger.");

// The read's result: a non-empty error means failure. An empty file with no error still goes on,
// with empty bytes.
struct ReadOutcome {
  QByteArray bytes;
  QString error;
};

// Reads one file whole (on a worker thread).
ReadOutcome readWhole(const QString& path, const QString& name) {
  ReadOutcome outcome;
  // A folder is refused here with its own message, before any attempt to open it.
  if (QFileInfo(path).isDir()) {
    outcome.error = QStringLiteral("Could not read %1: it is a folder").arg(name);
    return outcome;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    outcome.error = QStringLiteral("Could not read %1: %2").arg(name, file.errorString());
    return outcome;
  }
  outcome.bytes = file.readAll();
  // The error is checked after readAll, so a read that fails partway is reported even though some
  // bytes came back.
  if (file.error() != QFileDevice::NoError)
    outcome.error = QStringLiteral("Could not read %1: %2").arg(name, file.errorString());
  return outcome;
}

}  // namespace

QString DroppedAppFile::extension() const { return droppedFileExtension(name); }

// Any local URL or binary format is enough, so an unsupported file still gets the overlay and is
// only turned down at drop time with a warning.
bool dropMayContainAppFile(const QMimeData* data) {
  if (!data) return false;
  if (data->hasUrls())
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) return true;
  for (const QString& format : binaryFormats())
    if (data->hasFormat(format)) return true;
  return false;
}

// The overlay is a child of the home page and lets mouse events through, so it never blocks
// clicks. Drag events come to it only through the filter installed on the page, which must accept
// drops for them to arrive. It starts hidden.
GlobalFileDrop::GlobalFileDrop(MyHomePage* home, ShellContext& context)
    : QWidget(home), home_(home), context_(context) {
  setObjectName("globalDropOverlay");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  home->setAcceptDrops(true);
  home->installEventFilter(this);
  card_ = new QWidget(this);
  card_->setObjectName("globalDropCard");
  card_->setAttribute(Qt::WA_StyledBackground, true);
  card_->setMaximumWidth(380);
  auto* row = new QHBoxLayout(card_);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(12);
  cardIcon_ = new QLabel(card_);
  cardIcon_->setFixedSize(40, 40);
  cardIcon_->setObjectName("globalDropIcon");
  row->addWidget(cardIcon_, 0, Qt::AlignTop);
  ring_ = new ProgressRing(28, card_);
  row->addWidget(ring_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  title_ = new QLabel(card_);
  title_->setObjectName("globalDropTitle");
  QFont bold = title_->font();
  bold.setBold(true);
  bold.setPixelSize(15);
  title_->setFont(bold);
  auto* hint = new QLabel(kHint, card_);
  hint->setObjectName("globalDropHint");
  hint->setWordWrap(true);
  texts->addWidget(title_);
  texts->addWidget(hint);
  row->addLayout(texts, 1);
  hide();
}

void GlobalFileDrop::refresh() {
  // Shown while a drag hovers or a file loads, and only while the home page exists and is not
  // closing.
  const bool shown = (hovering_ || loading_) && home_ && !home_->isClosing();
  if (!shown) {
    hide();
    return;
  }
  const ThemeColors colors = ThemeColors::current();
  QColor tint = colors.accentBrush;
  tint.setAlphaF(0.18);
  // The style sheet is rebuilt on each refresh, so a theme change shows the next time the card
  // appears.
  card_->setStyleSheet(QStringLiteral("#globalDropCard { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                      "#globalDropIcon { background: %3; border-radius: 8px; }"
                                      "QLabel { color: %4; background: transparent; }")
                           .arg(colors.surface.name(), colors.accentBrush.name(), tint.name(QColor::HexArgb),
                                colors.text.name()));
  // While loading, the ring takes the icon's place.
  ring_->setVisible(loading_);
  cardIcon_->setVisible(!loading_);
  static_cast<QLabel*>(cardIcon_)->setPixmap(iconPixmap(Icon::download, colors.accentBrush, 24, devicePixelRatioF()));
  static_cast<QLabel*>(cardIcon_)->setAlignment(Qt::AlignCenter);
  title_->setText(loading_ ? QStringLiteral("Loading file...") : QStringLiteral("Release to load file"));
  // The overlay covers the whole page. The card is at most 380 px wide, or the width less 32: a
  // 300 px page gives 268. It sits 24 px from the right edge and 49 px (24 + 25) from the bottom.
  setGeometry(home_->rect());
  card_->setFixedWidth(std::min(380, width() - 32));
  card_->adjustSize();
  card_->move(width() - card_->width() - 24, height() - card_->height() - 24 - 25);
  show();
  raise();
  update();
}

// The page is dimmed with black at alpha 70, then tinted with the accent at 0.08. The 3 px border
// is inset by 1.5 px so the whole stroke falls inside the widget.
void GlobalFileDrop::paintEvent(QPaintEvent*) {
  const ThemeColors colors = ThemeColors::current();
  QPainter painter(this);
  QColor tint = colors.accentBrush;
  tint.setAlphaF(0.08);
  painter.fillRect(rect(), QColor(0, 0, 0, 70));
  painter.fillRect(rect(), tint);
  painter.setPen(QPen(colors.accentBrush, 3));
  painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

void GlobalFileDrop::setHovering(bool hovering) {
  // Unchanged values skip the refresh.
  if (hovering_ == hovering) return;
  hovering_ = hovering;
  refresh();
}

void GlobalFileDrop::setLoading(bool loading) {
  if (loading_ == loading) return;
  loading_ = loading;
  refresh();
}

bool GlobalFileDrop::eventFilter(QObject* watched, QEvent* event) {
  if (watched != home_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // While a file loads, new drags are refused. DragMove is handled like DragEnter, so each
      // move is accepted again.
      if (loading_ || !dropMayContainAppFile(drag->mimeData())) {
        drag->ignore();
        return true;
      }
      // Only the enter turns hovering on; later moves just keep accepting.
      if (event->type() == QEvent::DragEnter) setHovering(true);
      // Copy is used when the source allows it; otherwise whatever the source proposes.
      if (drag->possibleActions() & Qt::CopyAction)
        drag->setDropAction(Qt::CopyAction);
      else
        drag->setDropAction(drag->proposedAction());
      drag->accept();
      return true;
    }
    case QEvent::DragLeave:
      setHovering(false);
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (loading_) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      handleDrop(drop->mimeData()->urls());
      return true;
    }
    case QEvent::Resize:
      if (isVisible()) refresh();
      // The resize is not consumed, so the home page still handles it.
      return false;
    default:
      return false;
  }
}

QCoro::Task<> GlobalFileDrop::handleDrop(QList<QUrl> urls) {
  // A second drop while one is loading is ignored.
  if (loading_) co_return;
  QPointer<GlobalFileDrop> self(this);
  // Set directly rather than through setHovering, since setLoading refreshes the overlay right
  // after.
  hovering_ = false;
  setLoading(true);
  // The names decide before anything is read; only the chosen file is read, off the event loop.
  std::optional<std::pair<QString, QString>> chosen;  // path, name
  // Only the first local file with a supported name is taken; the rest of the drop is ignored. A
  // path with no file name uses the whole path as its name.
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty()) name = path;
    if (isSupportedGlobalDropName(name)) {
      chosen = std::make_pair(path, name);
      break;
    }
  }
  if (!chosen) {
    home_->showInfoBar(unsupportedDropMessage(), InfoBarSeverity::warning);
  } else {
    QFuture<ReadOutcome> reading = QtConcurrent::run(readWhole, chosen->first, chosen->second);
    const ReadOutcome outcome = co_await reading;
    // The overlay may have been destroyed during the read; then no member is touched.
    if (!self) co_return;
    if (!home_) {
      loading_ = false;
      co_return;
    }
    if (!outcome.error.isEmpty()) {
      home_->showInfoBar(outcome.error, InfoBarSeverity::error);
    } else {
      // dispatch is not awaited, so the loading state ends and dropHandled is emitted before the
      // file's action runs.
      dispatch(DroppedAppFile{chosen->second, outcome.bytes});  // scheduled, not awaited
    }
  }
  setLoading(false);
  emit dropHandled();
}

// Waits twice: a zero sleep lets the overlay's hiding reach the screen, then 180 ms for a backup
// or 120 ms otherwise. An unknown extension does nothing and emits no dispatched signal. Only a
// configuration load is awaited.
QCoro::Task<> GlobalFileDrop::dispatch(DroppedAppFile file) {
  QPointer<GlobalFileDrop> self(this);
  const QString extension = file.extension();
  // After the next frame, so the overlay has gone first.
  co_await timing::sleep(std::chrono::milliseconds(0));
  const auto delay = extension == QLatin1String("gcub") ? kBackupDelay : kPageDelay;
  co_await timing::sleep(delay);
  if (!self || !home_) co_return;
  if (extension == QLatin1String("conf") || extension == QLatin1String("zoz")) {
    emit dispatched(extension);
    QCoro::Task<> loading = loadDroppedConfiguration(std::move(file));
    co_await std::move(loading);
  } else if (extension == QLatin1String("gcub")) {
    emit dispatched(extension);
    restoreDroppedBackup(home_, &context_, std::move(file));  // not awaited
  } else if (extension == QLatin1String("candump")) {
    openDroppedFileInPage(routes::canDump, pending_imports::canDump(), file);
    emit dispatched(extension);
  } else if (extension == QLatin1String("log")) {
    openDroppedFileInPage(routes::dataLogger, pending_imports::dataLogger(), file);
    emit dispatched(extension);
  }
}

// The device name comes from the connected unit's serial number, or else from the picker;
// cancelling the picker ends the load. After parsing, the offline segment cache is cleared and the
// page is told no offline backup is loaded.
QCoro::Task<> GlobalFileDrop::loadDroppedConfiguration(DroppedAppFile file) {
  QPointer<GlobalFileDrop> self(this);
  ConfigurationCubit* cubit = context_.holders ? context_.holders->configurationCubit() : nullptr;
  if (!cubit) co_return;
  QPointer<ConfigurationCubit> holder(cubit);
  std::optional<QString> deviceName;
  if (const SerialDevicePtr unit = currentDevice(context_.holders->serialDeviceCubit().state())) {
    deviceName = unit->serialNumber;
  } else {
    QCoro::Task<std::optional<ConfigDeviceType>> picking = showDevicePickerDialog(QPointer<QWidget>(home_.data()));
    const std::optional<ConfigDeviceType> type = co_await std::move(picking);
    // The cubit is checked again, because it may have gone while the picker was open.
    if (!type || !self || !home_ || !holder) co_return;
    deviceName = type->deviceName;
  }
  QCoro::Task<> parsing = holder->parseConfig(file.bytes, deviceName, file.name, false);
  co_await std::move(parsing);
  if (!self || !home_) co_return;
  OfflineSegmentCache::clear();
  home_->setOfflineBackupLoaded(false);
}

// The file is stored as a shared, immutable pending import before navigating, so it is already set
// when the page opens. Without a router it is only stored.
void GlobalFileDrop::openDroppedFileInPage(const QString& route, PendingImportNotifier& notifier,
                                           const DroppedAppFile& file) {
  notifier.set(std::make_shared<const PendingFileImport>(PendingFileImport{file.name, file.bytes}));
  if (context_.router) context_.router->go(route);
}

}  // namespace oskro
