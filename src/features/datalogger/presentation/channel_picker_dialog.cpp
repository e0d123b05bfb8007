/*
 * Lets the user pick plot channels: channelPickerGroups gathers titled channel lists from a data
 * logger holder, ChannelPickerDialog shows each group that matches the filter as a collapsible
 * three-column grid of ChannelTile toggles, and showChannelPickerDialog opens the dialog and
 * awaits its end. The selection lives only in the dialog's selected_ list, and refreshTiles
 * repaints every tile from it after each change. A filter edit discards the scroll content and
 * builds it again, so no tile survives one. Apply copies selected_ into result_, while Cancel
 * leaves result_ empty.
 */
#include "features/datalogger/presentation/channel_picker_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/dialogs/dialog_end.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "features/datalogger/domain/calculated_channels.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "model/config/configuration_state.h"
#include "model/log/log_channel_builder.h"

namespace oskro {

namespace {

// Selected-tile colour: the check mark uses it as is, the fill at 25 % opacity.
const QColor kYellow(0xF2, 0xD0, 0x24);

// One channel tile: its name on at most two lines, a check box mark, a yellow tint when selected.
class ChannelTile : public QWidget {
 public:
  // A negative channelId gives a disabled tile, with the forbidden cursor and the disabled text
  // colour; the object name and the channelName property let the dialog find tiles again with
  // findChildren.
  ChannelTile(const LogChannel& channel, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), name_(channel.name), enabled_(channel.channelId >= 0), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("channelTile"));
    setProperty("channelName", name_);
    setFixedHeight(48);
    setMinimumWidth(60);
    setCursor(enabled_ ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    setToolTip(name_);
    // A channel the unit does not log takes no taps; the group's buttons still reach it.
    setEnabled(enabled_);
  }
  void setSelected(bool selected) {
    selected_ = selected;
    setProperty("selected", selected);
    update();
  }
  bool isSelectedTile() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeColors theme = ThemeColors::current();
    // A half-pixel inset puts the 1 px outline on pixel centres, so the widget edge does not clip
    // it.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = kYellow;
    fill.setAlphaF(0.25f);
    p.setPen(QPen(theme.faintStroke, 1));
    p.setBrush(selected_ ? QBrush(fill) : Qt::NoBrush);
    p.drawRoundedRect(box, 6, 6);
    // An 18×18 mark, 10 px from the left and centred vertically: at the fixed height of 48 its top
    // is 24 − 9 = 15.
    const QRectF mark(10, height() / 2.0 - 9, 18, 18);
    if (selected_) {
      paintIcon(p, Icon::checkCircle, mark, kYellow);
    } else {
      p.setPen(QPen(Qt::gray, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(mark.adjusted(2, 2, -2, -2), 3, 3);
    }
    p.setPen(enabled_ ? theme.text : theme.disabledText);
    // Two lines at most, the second cut with an ellipsis.
    const QRectF textBox(mark.right() + 10, 4, width() - mark.right() - 18, height() - 8);
    const QFontMetricsF fm(font());
    QTextLayout layout(name_, font());
    layout.beginLayout();
    QStringList lines;
    // used ends just past the last laid-out character, so text beyond the second line shows up as
    // used < name_.size().
    int used = 0;
    while (lines.size() < 2) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(textBox.width());
      const QString text = name_.mid(line.textStart(), line.textLength());
      used = line.textStart() + line.textLength();
      lines << text.trimmed();
    }
    layout.endLayout();
    // With text left over, the last line is redone from its own start to the end of the name and
    // elided to the box width.
    if (used < name_.size() && !lines.isEmpty())
      lines.last() = fm.elidedText(name_.mid(layout.lineAt(lines.size() - 1).textStart()), Qt::ElideRight, textBox.width());
    // Centres the lines as a block: two 16 px lines give h = 32, so the first one starts 16 px
    // above the box centre.
    const double h = fm.height() * static_cast<double>(lines.size());
    double y = textBox.center().y() - h / 2;
    for (const QString& l : lines) {
      p.drawText(QRectF(textBox.left(), y, textBox.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, l);
      y += fm.height();
    }
  }
  // Fires only if the release is still inside the tile, so dragging off before releasing cancels
  // the tap.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (enabled_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
  }

 private:
  QString name_;
  bool enabled_;
  bool selected_ = false;
  std::function<void()> onTap_;
};

}  // namespace

// Holders not loaded from a file take the configuration's groups, and none at all when
// configuration is null. File holders get one group of every non-calculated name, with id -1 (a
// disabled tile) when the name has no id and an empty series when it has no samples. Calculated
// channels come last in their own group, which is added only when non-empty.
InsertionOrderedMap<QString, QList<LogChannel>> channelPickerGroups(DataLoggerCubit& holder,
                                                                     const ConfigurationState* configuration) {
  holder.ensureCalculatedChannels();
  InsertionOrderedMap<QString, QList<LogChannel>> groups;
  if (!holder.state().fromFile) {
    if (configuration)
      for (const auto& [title, channels] : LogChannelBuilder::grouped(*configuration)) groups.insertOrAssign(title, channels);
  } else {
    QList<LogChannel> inputs;
    for (const QString& name : holder.getChannels()) {
      if (calculated::isCalculatedChannelName(name)) continue;
      const int* id = holder.channelIdByName().find(name);
      const LogSeries* samples = holder.state().series.find(name);
      inputs.append(LogChannel{id ? *id : -1, name, samples ? *samples : LogSeries{}});
    }
    groups.insertOrAssign(QStringLiteral("File Inputs"), inputs);
  }
  const QList<LogChannel> custom = holder.getCustomChannels();
  if (!custom.isEmpty()) groups.insertOrAssign(QStringLiteral("Calculated Channels"), custom);
  return groups;
}

// The filter, the scroll area and the no-match label stack in the body; the last two share the
// stretch, and rebuildList shows exactly one of them. The always-on vertical scroll bar and the
// disabled horizontal one make the grid fit the viewport width.
ChannelPickerDialog::ChannelPickerDialog(InsertionOrderedMap<QString, QList<LogChannel>> groups, const QStringList& initial,
                                         const QString& title, QWidget* parent)
    : ContentDialog(title, parent), groups_(std::move(groups)), selected_(PlotSpec::channelSet(initial)) {
  setObjectName(QStringLiteral("channelPickerDialog"));
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("channelFilter"));
  filter_->setPlaceholderText(QStringLiteral("Filter channels…"));
  filter_->setClearButtonEnabled(true);
  body()->addWidget(filter_);
  body()->addSpacing(12);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("channelGroups"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  body()->addWidget(scroll_, 1);
  empty_ = new QLabel(QStringLiteral("No channels match the filter."), this);
  empty_->setObjectName(QStringLiteral("noChannelsMatch"));
  empty_->setAlignment(Qt::AlignCenter);
  body()->addWidget(empty_, 1);
  connect(filter_, &QLineEdit::textChanged, this, [this] { rebuildList(); });
  addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
  addButton(QStringLiteral("Apply"), true, [this] {
    result_ = selected_;
    accept();
  });
  // The initial empty filter matches every channel.
  rebuildList();
}

// Empty while the no-match label is shown; otherwise the titles of the headers now in the scroll
// content.
QStringList ChannelPickerDialog::shownGroups() const {
  QStringList out;
  if (!scroll_->isVisibleTo(this) || !scroll_->widget()) return out;
  for (auto* header : scroll_->widget()->findChildren<QLabel*>(QStringLiteral("groupTitle"))) out << header->text();
  return out;
}

QWidget* ChannelPickerDialog::tile(const QString& name) const {
  if (!scroll_->widget()) return nullptr;
  for (auto* t : scroll_->widget()->findChildren<QWidget*>(QStringLiteral("channelTile")))
    if (t->property("channelName").toString() == name) return t;
  return nullptr;
}

// Acts on the whole group, not only its filtered tiles, and appends the names not yet chosen in
// group order. An unknown title changes nothing.
void ChannelPickerDialog::selectAll(const QString& group) {
  if (const auto* channels = groups_.find(group))
    for (const auto& c : *channels)
      if (!selected_.contains(c.name)) selected_ << c.name;
  refreshTiles();
}

// removeAll drops every copy of each name in the group, including a name that was chosen through
// another group.
void ChannelPickerDialog::clearGroup(const QString& group) {
  if (const auto* channels = groups_.find(group))
    for (const auto& c : *channels) selected_.removeAll(c.name);
  refreshTiles();
}

// A name toggled on is appended, so Apply lists later picks after earlier ones.
void ChannelPickerDialog::toggle(const QString& name) {
  if (selected_.contains(name))
    selected_.removeAll(name);
  else
    selected_ << name;
  refreshTiles();
}

// The static_cast relies on channelTile being an object name that only ChannelTile sets; tiles in
// a collapsed section are reached too.
void ChannelPickerDialog::refreshTiles() {
  if (!scroll_->widget()) return;
  for (auto* t : scroll_->widget()->findChildren<QWidget*>(QStringLiteral("channelTile")))
    static_cast<ChannelTile*>(t)->setSelected(selected_.contains(t->property("channelName").toString()));
}

// A group keeps each channel whose lower-cased name contains the lower-cased filter; a group left
// with none gets no section.
void ChannelPickerDialog::rebuildList() {
  const QString q = filter_->text().toLower();
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 12, 0);
  column->setSpacing(8);
  int shown = 0;
  for (const auto& [title, channels] : groups_) {
    QList<LogChannel> visible;
    for (const auto& c : channels)
      if (c.name.toLower().contains(q)) visible << c;
    if (visible.isEmpty()) continue;
    ++shown;
    auto* section = new QWidget(list);
    section->setObjectName(QStringLiteral("channelGroup"));
    auto* sectionColumn = new QVBoxLayout(section);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    sectionColumn->setSpacing(8);
    auto* header = new QWidget(section);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    // Each rebuild starts every section expanded, so a collapse is lost on the next filter edit.
    auto* expand = new QToolButton(header);
    expand->setAutoRaise(true);
    expand->setCheckable(true);
    expand->setChecked(true);
    expand->setIcon(themedIcon(Icon::chevronDown, ThemeColors::current().text));
    row->addWidget(expand);
    auto* name = new QLabel(title, header);
    name->setObjectName(QStringLiteral("groupTitle"));
    QFont f = name->font();
    f.setWeight(QFont::DemiBold);
    name->setFont(f);
    row->addWidget(name, 1);
    auto* all = new QPushButton(QStringLiteral("Select All"), header);
    all->setObjectName(QStringLiteral("selectAll_") + title);
    // The title is captured by value, so the slot still knows its group after the loop moves on.
    connect(all, &QPushButton::clicked, this, [this, title] { selectAll(title); });
    row->addWidget(all);
    auto* clear = new QPushButton(QStringLiteral("Clear"), header);
    clear->setObjectName(QStringLiteral("clear_") + title);
    connect(clear, &QPushButton::clicked, this, [this, title] { clearGroup(title); });
    row->addWidget(clear);
    sectionColumn->addWidget(header);
    auto* tiles = new QWidget(section);
    auto* grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Tile i goes to row i / 3, column i % 3: the seventh tile (i = 6) starts row 2.
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    for (qsizetype i = 0; i < visible.size(); ++i) {
      const QString channel = visible[i].name;
      auto* t = new ChannelTile(visible[i], [this, channel] { toggle(channel); }, tiles);
      grid->addWidget(t, static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
    sectionColumn->addWidget(tiles);
    // With tiles as the context, the connection goes away with the section when a rebuild deletes
    // the old content.
    connect(expand, &QToolButton::toggled, tiles, [tiles, expand](bool open) {
      tiles->setVisible(open);
      expand->setIcon(themedIcon(open ? Icon::chevronDown : Icon::chevronRight, ThemeColors::current().text));
    });
    column->addWidget(section);
  }
  column->addStretch(1);
  // Deleting the taken widget frees the old groups, their tiles and their connections before the
  // new content is installed.
  delete scroll_->takeWidget();
  scroll_->setWidget(list);
  scroll_->setVisible(shown > 0);
  empty_->setVisible(shown == 0);
  // New tiles start unselected, so the current selection is painted onto them here.
  refreshTiles();
}

// initial and title are taken by value, so the coroutine frame owns them across the await.
QCoro::Task<std::optional<QStringList>> showChannelPickerDialog(QWidget* parent, DataLoggerCubit& holder,
                                                                const ConfigurationState* configuration,
                                                                QStringList initial, QString title) {
  auto groups = channelPickerGroups(holder, configuration);
  // The QPointer becomes null if the dialog is destroyed during the await.
  QPointer<ChannelPickerDialog> dialog = new ChannelPickerDialog(std::move(groups), initial, title, parent ? parent->window() : nullptr);
  // With delete-on-close off, the closed dialog still exists so that result() can be read;
  // deleteLater frees it afterwards.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  if (QWidget* w = parent ? parent->window() : nullptr) {
    // For example, a 1000×800 window gives 700×560.
    const QSize size(w->width() * 7 / 10, w->height() * 7 / 10);
    dialog->setMaximumContentSize(size.width(), size.height());
    dialog->resize(size);
  }
  dialog->open();
  co_await untilDialogEnded(dialog.data());
  // A destroyed dialog yields the same result as a cancel.
  if (!dialog) co_return std::nullopt;
  std::optional<QStringList> result = dialog->result();
  dialog->deleteLater();
  co_return result;
}

}  // namespace oskro
