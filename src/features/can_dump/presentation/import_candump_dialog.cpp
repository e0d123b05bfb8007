/*
 * Lets the user pick a CAN dump to import from the capture files that an async listFiles callback
 * supplies, or from any file chosen through a shared, replaceable picker. The constructor builds a
 * two-page stack, with a progress ring at index 0 and the file list at index 1, and then starts
 * load. load swaps to the list once the files arrive. select keeps selectedIndex_, the row tints
 * and the Import button in step. Both Import and a manual pick hand a QFileInfo to onOpen and then
 * close the dialog.
 */
#include "features/can_dump/presentation/import_candump_dialog.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

#include "components/controls/progress_ring.h"
#include "components/icons/icons.h"
#include "core/storage/storage_paths.h"
#include "features/can_dump/domain/imported_playback.h"
#include "features/can_dump/presentation/can_dump_theme.h"

namespace oskro {

const QString ImportCandumpDialog::kFileFilter = QStringLiteral("CAN dumps (*.log *.txt *.candump *.csv)");

namespace {

class DesktopCandumpFilePicker : public CandumpFilePicker {
 public:
  // QFileDialog::getOpenFileName returns an empty string when the user cancels.
  QString pickFile(QWidget* parent, const QString& startFolder, const QString& filter) override {
    return QFileDialog::getOpenFileName(parent, QString(), startFolder, filter);
  }
};

// A function-local static created on first use and returned by reference, so setShared can replace
// it in place.
std::shared_ptr<CandumpFilePicker>& sharedPicker() {
  static std::shared_ptr<CandumpFilePicker> picker = std::make_shared<DesktopCandumpFilePicker>();
  return picker;
}

// One file of the list: a document icon and the file name; the chosen row is tinted.
class FileRow : public QWidget {
 public:
  FileRow(const QFileInfo& file, int index, std::function<void(int)> onTap, QWidget* parent)
      : QWidget(parent), index_(index), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("candumpFile%1").arg(index));
    setMinimumHeight(40);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(iconPixmap(Icon::canDump, palette().color(QPalette::Text), 18, devicePixelRatioF()));
    row->addWidget(icon);
    auto* name = new QLabel(file.fileName());
    QFont f = name->font();
    f.setWeight(QFont::DemiBold);
    name->setFont(f);
    row->addWidget(name, 1);
  }
  void setSelected(bool selected) {
    selected_ = selected;
    update();
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Only the left button selects, by passing the row's own index back.
    if (event->button() == Qt::LeftButton) onTap_(index_);
  }
  // The box is inset by 1 px so the pen is not clipped at the edges. A selected row gets an 18%
  // accent fill and a 1.4 px accent outline. Other rows alternate zebra colours by index parity.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (selected_) {
      QColor fill = can_dump_theme::accent();
      fill.setAlphaF(0.18f);
      p.setBrush(fill);
      p.setPen(QPen(can_dump_theme::accent(), 1.4));
    } else {
      p.setBrush(can_dump_theme::zebra(index_ % 2 == 0));
      p.setPen(QPen(can_dump_theme::border(), 0.8));
    }
    p.drawRoundedRect(box, 6, 6);
  }

 private:
  int index_;
  std::function<void(int)> onTap_;
  bool selected_ = false;
};

}  // namespace

CandumpFilePicker& CandumpFilePicker::shared() { return *sharedPicker(); }

void CandumpFilePicker::setShared(std::shared_ptr<CandumpFilePicker> picker) {
  // A null picker restores the desktop one, so shared() always has an object to return.
  sharedPicker() = picker ? std::move(picker) : std::make_shared<DesktopCandumpFilePicker>();
}

ImportCandumpDialog::ImportCandumpDialog(ListFiles listFiles, OnOpen onOpen, QWidget* parent)
    : ContentDialog(QStringLiteral("Import CAN Dump"), parent),
      listFiles_(std::move(listFiles)),
      onOpen_(std::move(onOpen)),
      stack_(new QStackedWidget),
      rowsHost_(new QWidget),
      rows_(new QVBoxLayout(rowsHost_)) {
  setObjectName(QStringLiteral("importCandumpDialog"));
  auto* content = new QWidget;
  content->setFixedSize(560, 400);
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->addWidget(stack_);

  auto* loadingPage = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loadingPage);
  loadingLayout->addWidget(new ProgressRing(32), 0, Qt::AlignCenter);
  stack_->addWidget(loadingPage);

  auto* listPage = new QWidget;
  auto* listLayout = new QVBoxLayout(listPage);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(12);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("candumpFileList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  rows_->setContentsMargins(0, 0, 8, 0);
  rows_->setSpacing(8);
  scroll->setWidget(rowsHost_);
  listLayout->addWidget(scroll, 1);
  auto* pick = new QPushButton(QStringLiteral("Select File..."));
  pick->setObjectName(QStringLiteral("selectFile"));
  connect(pick, &QPushButton::clicked, this, [this] { pickManualFile(); });
  listLayout->addWidget(pick, 0, Qt::AlignRight);
  stack_->addWidget(listPage);
  body()->addWidget(content);

  addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
  // Import stays disabled until select picks a valid row.
  addButton(QStringLiteral("Import"), true, [this] { importSelected(); })->setEnabled(false);
  // The task is not awaited, so the constructor returns while the files are still being listed.
  load();
}

QCoro::Task<> ImportCandumpDialog::load() {
  QPointer<ImportCandumpDialog> self(this);
  QList<QFileInfo> entries;
  // Any exception from listing is treated as an empty list, so the dialog still leaves the loading
  // page.
  try {
    if (listFiles_) entries = co_await listFiles_();
  } catch (...) {
    entries.clear();
  }
  // The dialog may be closed and destroyed during the await; members are touched only after this
  // check.
  if (!self) co_return;
  files_ = sortedCandumpFiles(std::move(entries));
  loading_ = false;
  rebuildRows();
  stack_->setCurrentIndex(1);
}

void ImportCandumpDialog::rebuildRows() {
  // Empties the layout, including the trailing stretch; a stretch item has no widget, and deleting
  // that null pointer does nothing.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (int i = 0; i < files_.size(); ++i) {
    auto* row = new FileRow(files_[i], i, [this](int index) { select(index); }, rowsHost_);
    // Reapplies the tint of a selection that survives the rebuild.
    row->setSelected(i == selectedIndex_);
    rows_->addWidget(row);
  }
  rows_->addStretch(1);
}

void ImportCandumpDialog::select(int index) {
  // Anything out of range clears the selection; for example, select(5) with 3 files gives -1 and
  // disables Import.
  selectedIndex_ = (index >= 0 && index < files_.size()) ? index : -1;
  for (int i = 0; i < files_.size(); ++i)
    if (auto* row = static_cast<FileRow*>(rows_->itemAt(i)->widget())) row->setSelected(i == selectedIndex_);
  button(QStringLiteral("Import"))->setEnabled(selectedIndex_ >= 0);
}

void ImportCandumpDialog::importSelected() {
  if (selectedIndex_ < 0) return;
  const QFileInfo file = files_[selectedIndex_];
  if (onOpen_) onOpen_(file);
  accept();
}

void ImportCandumpDialog::pickManualFile() {
  QPointer<ImportCandumpDialog> self(this);
  const OnOpen onOpen = onOpen_;  // the dialog may be gone once the desktop's dialog returns
  const QString path = CandumpFilePicker::shared().pickFile(this, getCandumpPath(), kFileFilter);
  // A cancelled pick leaves the dialog open on its list.
  if (path.isEmpty()) return;
  if (onOpen) onOpen(QFileInfo(path));
  // Closes only if the dialog survived the blocking picker and is still shown.
  if (self && isVisible()) accept();
}

}  // namespace oskro
