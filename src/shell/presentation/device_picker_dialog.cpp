/*
 * A modal picker for a device type read from the reference database. showDevicePickerDialog opens
 * the dialog with only a spinner, starts fillPicker without awaiting it, and waits for the dialog
 * to end. fillPicker reads the device list, then either adds one DeviceTypeRow per type or shows
 * the read failure, and only then do the title and button footer appear. Each row blends its
 * selected and hovered looks through one animation. Pressing a row selects it and enables OK.
 */
#include "shell/presentation/device_picker_dialog.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <exception>

#include "components/controls/progress_ring.h"
#include "components/dialogs/dialog_end.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "core/base/timing.h"
#include "core/storage/asset_path.h"
#include "core/storage/database_helper.h"
#include "shell/domain/home_rules.h"

namespace oskro {

DeviceTypeImage::DeviceTypeImage(const ConfigDeviceType& type, QWidget* parent) : QWidget(parent) {
  setObjectName("deviceTypeImage");
  setFixedSize(36, 36);
  // Without an asset path, the picture stays null and the icon keeps its default size.
  if (const auto path = deviceTypeAssetPath(type)) {
    const QString file = assetPath(*path);
    if (!file.isEmpty()) picture_.load(file);
    // A picture that does not load gives way to a slightly larger icon.
    if (picture_.isNull()) iconSize_ = 24;
  }
}

void DeviceTypeImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!picture_.isNull()) {
    // The picture is scaled to fit 36×36 and centred; for example, 72×36 becomes 36×18 drawn at y
    // = 9.
    const QSize size = picture_.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect box(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawPixmap(box, picture_);
    return;
  }
  // The icon square is centred; with iconSize_ 24 it starts at (6, 6).
  const QRectF box((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0, iconSize_, iconSize_);
  paintIcon(painter, Icon::controller, box, ThemeColors::current().secondaryText);
}

DeviceTypeRow::DeviceTypeRow(const ConfigDeviceType& type, QWidget* parent)
    : QWidget(parent), type_(type), look_(new QVariantAnimation(this)) {
  setObjectName("deviceTypeRow");
  look_->setStartValue(0.0);
  look_->setEndValue(1.0);
  look_->setEasingCurve(QEasingCurve::OutCubic);
  connect(look_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double t = value.toDouble();
    // Each share moves from where it stood at the animation's start toward 1 or 0 per the current
    // flag. For example, selectedFrom_ 0.4 with selected_ true at t 0.5 gives 0.7.
    selectedShare_ = selectedFrom_ + ((selected_ ? 1.0 : 0.0) - selectedFrom_) * t;
    hoveredShare_ = hoveredFrom_ + ((hovered_ ? 1.0 : 0.0) - hoveredFrom_) * t;
    update();
  });
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(12);
  row->addWidget(new DeviceTypeImage(type, this));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = new QLabel(type.deviceName, this);
  name->setObjectName("deviceTypeName");
  name->setTextFormat(Qt::PlainText);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  auto* pattern = new QLabel(type.pattern, this);
  pattern->setObjectName("deviceTypePattern");
  pattern->setTextFormat(Qt::PlainText);
  QFont small = pattern->font();
  small.setPointSize(10);
  pattern->setFont(small);
  // The application's style sheet sets label colours: the secondary colour goes the same way.
  pattern->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().secondaryText.name()));
  texts->addWidget(name);
  texts->addWidget(pattern);
  row->addLayout(texts, 1);
}

void DeviceTypeRow::setSelected(bool selected) {
  // An unchanged selection returns early, so the animation is not restarted.
  if (selected_ == selected) return;
  selected_ = selected;
  animateLook();
}

void DeviceTypeRow::animateLook() {
  // From wherever the look is now, so a change during a change does not jump.
  selectedFrom_ = selectedShare_;
  hoveredFrom_ = hoveredShare_;
  // Stopping first lets start run from its beginning with the new duration.
  look_->stop();
  look_->setDuration(timing::scaledMs(timing::Millis(120)));
  look_->start();
}

void DeviceTypeRow::paintEvent(QPaintEvent*) {
  const ThemeColors colors = ThemeColors::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Selected: an accent tint and border; hovered and not selected: a light tint.
  const double s = selectedShare_;
  QColor fill = colors.accentBrush;
  // Fill alpha is 0.16 when fully selected and 0.06 when only hovered. For example, s = 0.5 with
  // full hover gives 0.08 + 0.03 = 0.11.
  fill.setAlphaF(static_cast<float>(0.16 * s + 0.06 * hoveredShare_ * (1 - s)));
  QColor border = colors.accentBrush;
  border.setAlphaF(static_cast<float>(s));
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.fillPath(path, fill);
  // The border is skipped once its alpha reaches 0, which happens when the row is not selected.
  if (border.alpha() > 0) painter.strokePath(path, QPen(border, 1));
}

void DeviceTypeRow::enterEvent(QEnterEvent*) {
  hovered_ = true;
  animateLook();
}
void DeviceTypeRow::leaveEvent(QEvent*) {
  hovered_ = false;
  animateLook();
}
void DeviceTypeRow::mousePressEvent(QMouseEvent* event) {
  // Only a left-button press emits pressed; no release is awaited.
  if (event->button() == Qt::LeftButton) emit pressed();
}

DevicePickerDialog::DevicePickerDialog(QWidget* parent)
    : ContentDialog(QStringLiteral("Select Device Type"), parent),
      loadingBox_(new QWidget),
      listBox_(new QWidget),
      listLayout_(new QVBoxLayout(listBox_)),
      failure_(new QLabel) {
  setObjectName("devicePickerDialog");
  setMaximumContentSize(520, 640);
  setMinimumWidth(420);
  loadingBox_->setFixedHeight(80);
  auto* ring = new QHBoxLayout(loadingBox_);
  ring->addWidget(new ProgressRing(32, loadingBox_), 0, Qt::AlignCenter);
  body()->addWidget(loadingBox_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(4);
  auto* scroller = new QScrollArea;
  scroller->setObjectName("deviceTypeList");
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidget(listBox_);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list stays hidden until the device types arrive.
  scroller->hide();
  body()->addWidget(scroller, 1);
  failure_->setObjectName("devicePickerFailure");
  failure_->setTextFormat(Qt::PlainText);
  failure_->setWordWrap(true);
  failure_->hide();
  body()->addWidget(failure_);
  cancel_ = addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
  ok_ = addButton(QStringLiteral("OK"), true, [this] {
    // OK accepts only once a row has been picked; the button is also disabled until then.
    if (selected_) accept();
  });
  ok_->setEnabled(false);
  // While loading, only the spinner shows, without the title or buttons.
  setChromeVisible(false);
}

void DevicePickerDialog::setChromeVisible(bool visible) {
  // The title label is found by its "role" property and the footer by its object name. Both are
  // set up by ContentDialog.
  for (auto* label : findChildren<QLabel*>())
    if (label->property("role").toString() == QLatin1String("dialogTitle")) label->setVisible(visible);
  if (auto* footer = findChild<QWidget*>(QStringLiteral("contentDialogFooter"))) footer->setVisible(visible);
}

void DevicePickerDialog::setDeviceTypes(const QList<ConfigDeviceType>& types) {
  loading_ = false;
  loadingBox_->hide();
  failure_->hide();
  for (const auto& type : types) {
    auto* row = new DeviceTypeRow(type, listBox_);
    connect(row, &DeviceTypeRow::pressed, this, [this, row] { select(row); });
    listLayout_->addWidget(row);
    rows_ << row;
  }
  listLayout_->addStretch(1);
  if (auto* scroller = findChild<QScrollArea*>(QStringLiteral("deviceTypeList"))) {
    // The minimum height allows 58 px per type, up to 360. For example, 4 types give 232, 10 give
    // 360, and none gives 0.
    scroller->setMinimumHeight(std::min(360, int(types.size()) * 58));
    scroller->show();
  }
  setChromeVisible(true);
  adjustSize();
}

void DevicePickerDialog::showReadFailure(const QString& message) {
  loading_ = false;
  loadingBox_->hide();
  failure_->setText(message);
  failure_->show();
  setChromeVisible(true);
  // On failure, OK is hidden and only Cancel remains.
  ok_->hide();
  adjustSize();
}

void DevicePickerDialog::select(DeviceTypeRow* row) {
  // The chosen type is copied from the row, and only that row is marked selected.
  selected_ = row->type();
  for (auto* r : rows_) r->setSelected(r == row);
  ok_->setEnabled(true);
}

namespace {

// Fills the picker once the list is read; stops quietly when the picker went first.
QCoro::Task<> fillPicker(QPointer<DevicePickerDialog> dialog) {
  try {
    DatabaseHelper helper;
    // Any std::exception from the helper or from the read becomes the failure text shown in the
    // dialog.
    QCoro::Task<QList<ConfigDeviceType>> reading = helper.getDeviceList();
    const QList<ConfigDeviceType> types = co_await std::move(reading);
    if (dialog) dialog->setDeviceTypes(types);
  } catch (const std::exception& e) {
    if (dialog) dialog->showReadFailure(QString::fromUtf8(e.what()));
  }
}

}  // namespace

QCoro::Task<std::optional<ConfigDeviceType>> showDevicePickerDialog(QPointer<QWidget> context) {
  // Without a context widget, no dialog opens and nothing is chosen.
  if (!context) co_return std::nullopt;
  // The dialog is parented to the context's top-level window.
  QPointer<DevicePickerDialog> dialog = new DevicePickerDialog(context->window());
  dialog->open();
  // fillPicker is started without being awaited, so the wait for the dialog's end begins at once
  // while the list is read.
  fillPicker(dialog);
  co_await untilDialogEnded(dialog);
  std::optional<ConfigDeviceType> chosen;
  // The dialog may be gone after the wait, in which case nothing is chosen. Only an accepted
  // result yields the selection.
  if (dialog) {
    if (dialog->result() == QDialog::Accepted) chosen = dialog->selected();
    dialog->deleteLater();
  }
  co_return chosen;
}

}  // namespace oskro
