/*
 * Shows the log channels of the current configuration as tabs (Bookmarks, All, then one per group)
 * beside a body that shows them either as rows or as a grid of painted boxes, and redraws their
 * latest values as live-data packets arrive. The constructor builds the fixed chrome. buildTabs
 * then fills groups_ and groupNames_, and rebuildTabList and rebuildBody recreate the tiles and
 * the rows_ table. Every later value update, bookmark toggle and box layout walks that table.
 * Bookmarks load through a coroutine and are written back through a RecordStoreQueue; a toggle
 * made before the load finishes wins over the loaded list. Packets only store values and schedule
 * one deferred updateValues per event-loop turn.
 */
#include "features/live_data/presentation/live_data_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "components/controls/info_bar.h"
#include "components/controls/toggle_switch.h"
#include "components/dialogs/content_dialog.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "core/storage/app_config_store.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/live_data/domain/file_logging_switch.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "features/live_data/domain/live_view_rules.h"
#include "features/live_data/presentation/live_data_alerts_dialog.h"

namespace oskro {

namespace {

// These colours stay the same in every theme. Orange is used for the bookmark star, the tile
// marker and the alerts badge when no alert is active. Yellow is used for box values, and red for
// the badge while an alert is active.
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kYellow(0xFF, 0xD5, 0x4F);
const QColor kRed(0xE5, 0x39, 0x35);

// Comparator for the stable_sort in channelsOfTab. It orders by name only, so channels with equal
// names keep their group order.
bool byName(const LogChannel& a, const LogChannel& b) { return a.name < b.name; }

// A tile of the tab list: icon, title (shrinking to 12 pixels for groups), the accent marker
// when selected and, for the bookmarks, an orange star while there are bookmarks.
class TabTile : public QAbstractButton {
 public:
  // Tiles are checkable so that the selected one paints the tinted background, the bold title and
  // the chevron. WA_Hover makes entering and leaving the tile repaint it for the hover tint.
  TabTile(Icon icon, QString title, bool shrink, QWidget* parent)
      : QAbstractButton(parent), icon_(icon), shrink_(shrink) {
    setText(title);
    setAttribute(Qt::WA_Hover);
    setCheckable(true);
    setFixedHeight(38);
    setCursor(Qt::PointingHandCursor);
  }
  // Repaints only when the marker actually changes.
  void setMarker(bool marker) {
    if (marker_ != marker) {
      marker_ = marker;
      update();
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeColors colors = ThemeColors::current();
    QColor back;
    // Checked wins over hover. A tile that is neither leaves back invalid and draws no background.
    if (isChecked()) {
      back = colors.accentBrush;
      back.setAlphaF(0.18);
    } else if (underMouse()) {
      back = colors.text;
      back.setAlphaF(0.06);
    }
    if (back.isValid()) {
      p.setPen(Qt::NoPen);
      p.setBrush(back);
      p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
    }
    // The icon sits at x 10 and the title starts at x 36.
    paintIcon(p, icon_, QRectF(10, (height() - 18) / 2.0, 18, 18), isChecked() ? colors.accentBrush : colors.text);
    double right = width() - 8;
    if (isChecked()) {
      paintIcon(p, Icon::chevronRight, QRectF(width() - 26, (height() - 18) / 2.0, 18, 18), colors.accentBrush);
      right -= 20;
    }
    QFont f = font();
    f.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
    // Text room runs from x 36 to right. For example, a checked tile 220 pixels wide gives right =
    // 220 - 8 - 20 = 192 and room 156, or 138 when the star marker takes its 18 pixels.
    double room = right - 36;
    if (marker_) room -= 18;
    // Group titles step down from 14 to 12 pixels until they fit; past that point they are elided
    // instead.
    if (shrink_) {
      int px = 14;
      f.setPixelSize(px);
      while (px > 12 && QFontMetricsF(f).horizontalAdvance(text()) > room) f.setPixelSize(--px);
    }
    p.setFont(f);
    p.setPen(colors.text);
    const QString shown = QFontMetricsF(f).elidedText(text(), Qt::ElideRight, room);
    p.drawText(QRectF(36, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (marker_) {
      // The star follows the drawn text, which may be elided, 4 pixels after it rather than at the
      // tile's right edge.
      const double x = 36 + QFontMetricsF(f).horizontalAdvance(shown) + 4;
      paintIcon(p, Icon::star, QRectF(x, (height() - 14) / 2.0, 14, 14), kOrange);
    }
  }

 private:
  Icon icon_;
  bool shrink_;
  bool marker_ = false;
};

// Builds the star button used by list rows and channel boxes. The connection uses the star as its
// context, so it ends when the star is destroyed.
QToolButton* starButton(QWidget* parent, std::function<void()> onStar) {
  auto* star = new QToolButton(parent);
  star->setObjectName("bookmarkStar");
  star->setAutoRaise(true);
  star->setIconSize(QSize(18, 18));
  star->setCursor(Qt::PointingHandCursor);
  QObject::connect(star, &QToolButton::clicked, star, [onStar] { onStar(); });
  return star;
}

// Sets the filled orange star or the outlined grey one, and also records the state as a dynamic
// property on the button.
void paintStar(QToolButton* star, bool bookmarked) {
  star->setIcon(themedIcon(bookmarked ? Icon::star : Icon::starOutline,
                           bookmarked ? kOrange : QColor(0x9E, 0x9E, 0x9E)));
  star->setProperty("bookmarked", bookmarked);
}

}  // namespace

// --- ValuePill ---------------------------------------------------------------------------------

ValuePill::ValuePill(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

// Equal text is skipped so that an unchanged value costs no repaint.
void ValuePill::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

// The height is one font line plus 10 pixels. The width of 80 is only a hint, since the pill
// expands horizontally.
QSize ValuePill::sizeHint() const { return {80, QFontMetrics(font()).height() + 10}; }

void ValuePill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeColors colors = ThemeColors::current();
  QColor back = colors.text;
  back.setAlphaF(0.10);
  p.setPen(Qt::NoPen);
  p.setBrush(back);
  // A radius of half the height gives fully round ends.
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(colors.text);
  p.drawText(rect(), Qt::AlignCenter, text_);
}

// --- ChannelBox --------------------------------------------------------------------------------

ChannelBox::ChannelBox(QString name, std::function<void()> onStar, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), star_(starButton(this, std::move(onStar))) {
  setObjectName("channelBox");
}

// The value area is the lower 45 % of the box, less an 8-pixel bottom margin, inset 6 pixels on
// each side. For example, a 120 × 100 box gives the rect (6, 55, 108, 37).
QRectF ChannelBox::valueBox() const { return QRectF(6, height() * 0.55, width() - 12, height() * 0.45 - 8); }

void ChannelBox::setValueText(const QString& text) {
  if (text == value_) return;
  value_ = text;
  // Only the figure is drawn again.
  update(valueBox().toAlignedRect());
}

// The border weight changes too, so the whole box repaints, not just the value area.
void ChannelBox::setBookmarked(bool bookmarked) {
  bookmarked_ = bookmarked;
  paintStar(star_, bookmarked);
  update();
}

void ChannelBox::resizeEvent(QResizeEvent*) {
  // Keeps the star in the top-right corner, 2 pixels in from each edge.
  star_->move(width() - star_->width() - 2, 2);
  // The name shrinks down to 9 pixels to fit two lines; found once per size, not per value.
  nameBox_ = QRectF(10, 24, width() - 20, height() * 0.5 - 14);
  QFont f = font();
  int px = 13;
  // Lays the name out word-wrapped inside nameBox_. The size is accepted when the name needs at
  // most two lines and no word is wider than the box.
  auto fits = [&] {
    f.setPixelSize(px);
    const QFontMetrics m(f);
    const QRect needed = m.boundingRect(nameBox_.toRect(), Qt::AlignHCenter | Qt::TextWordWrap, name_);
    return needed.height() <= m.lineSpacing() * 2 && needed.width() <= nameBox_.width();
  };
  while (px > 9 && !fits()) --px;
  namePixels_ = px;
}

void ChannelBox::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeColors colors = ThemeColors::current();
  const QRectF figure = valueBox();
  // A repaint region that lies inside the value area comes from setValueText. Only the card
  // background and the value are redrawn there, so the border and the name stay untouched.
  if (figure.contains(QRectF(event->rect()))) {
    p.fillRect(figure, colors.card);
    QFont v = font();
    v.setPixelSize(21);  // 16 points
    v.setBold(true);
    p.setFont(v);
    p.setPen(kYellow);
    p.drawText(figure, Qt::AlignCenter, value_);
    return;
  }
  QColor border(0x9E, 0x9E, 0x9E);
  // Bookmarked boxes get a stronger and thicker border.
  border.setAlphaF(bookmarked_ ? 0.9 : 0.35);
  p.setPen(QPen(border, bookmarked_ ? 1.6 : 1));
  p.setBrush(colors.card);
  p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
  // The name on two lines at most, in the size found when the box was laid out.
  const QRectF nameBox = nameBox_;
  QFont f = font();
  f.setPixelSize(namePixels_);
  p.setFont(f);
  p.setPen(colors.text);
  p.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, name_);
  QFont v = font();
  v.setPixelSize(21);  // 16 points
  v.setBold(true);
  p.setFont(v);
  p.setPen(kYellow);
  p.drawText(figure, Qt::AlignCenter, value_);
}

// --- LiveDataScreen ----------------------------------------------------------------------------

LiveDataScreen::LiveDataScreen(LiveDataHolders holders, QWidget* parent)
    : QWidget(parent), holders_(holders),
      store_(new RecordStoreQueue(kBookmarksCategory, kBookmarksRecord, this)) {
  setObjectName("liveDataScreen");
  // A storage failure of the bookmark queue shows a warning bar on this screen; the bookmarks in
  // memory stay as they are.
  connect(store_, &RecordStoreQueue::storeFailed, this, [this](const QString& message) {
    InfoBar::showOn(this, QStringLiteral("Bookmarks could not be saved: ") + message, InfoBarSeverity::warning);
  });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  noChannels_ = new QLabel(QStringLiteral("No channels found"), this);
  noChannels_->setAlignment(Qt::AlignCenter);
  outer->addWidget(noChannels_);
  main_ = new QWidget(this);
  outer->addWidget(main_);
  auto* row = new QHBoxLayout(main_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);

  // The tab list is a fixed 220-pixel scrolling column, and tabList_ resizes with the scroll area.
  auto* tabScroll = new QScrollArea(main_);
  tabScroll->setFixedWidth(220);
  tabScroll->setWidgetResizable(true);
  tabScroll->setFrameShape(QFrame::NoFrame);
  tabList_ = new QWidget(tabScroll);
  tabLayout_ = new QVBoxLayout(tabList_);
  tabLayout_->setContentsMargins(0, 0, 0, 0);
  tabLayout_->setSpacing(2);
  tabScroll->setWidget(tabList_);
  row->addWidget(tabScroll);

  auto* card = new QFrame(main_);
  card->setObjectName("liveDataCard");
  card->setFrameShape(QFrame::StyledPanel);
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(12, 10, 12, 10);
  auto* header = new QHBoxLayout;
  title_ = new QLabel(card);
  title_->setObjectName("liveDataTitle");
  // The Ignored horizontal policy lets a long title shrink instead of widening the header.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont titleFont = title_->font();
  titleFont.setPixelSize(18);
  titleFont.setBold(true);
  title_->setFont(titleFont);
  header->addWidget(title_, 1);
  alertsButton_ = new QToolButton(card);
  alertsButton_->setObjectName("configureAlertsButton");
  alertsButton_->setToolTip(QStringLiteral("Configure alerts"));
  alertsButton_->setAutoRaise(true);
  alertsButton_->setIconSize(QSize(20, 20));
  alertsButton_->setFixedSize(34, 30);
  // The rule-count badge is a child of the alerts button. It is placed in updateHeader and lets
  // clicks pass through to the button.
  alertsBadge_ = new QLabel(alertsButton_);
  alertsBadge_->setAlignment(Qt::AlignCenter);
  alertsBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  alertsBadge_->hide();
  connect(alertsButton_, &QToolButton::clicked, this, [this] {
    // The dialog is always given the channels of the All tab, whatever tab is selected.
    showLiveDataAlertsDialog(this, holders_.alerts, channelsOfTab(1));
  });
  header->addWidget(alertsButton_);
  header->addSpacing(8);
  header->addWidget(new QLabel(QStringLiteral("Box View"), card));
  boxSwitch_ = new ToggleSwitch(card);
  boxSwitch_->setObjectName("boxViewSwitch");
  // Switch changes go through setBoxView. That method returns early when the view already matches,
  // so its own setChecked call does not loop back.
  connect(boxSwitch_, &ToggleSwitch::toggled, this, [this](bool on) { setBoxView(on); });
  header->addWidget(boxSwitch_);
  header->addSpacing(8);
  count_ = new QLabel(card);
  count_->setObjectName("channelCountPill");
  count_->setStyleSheet(QStringLiteral("QLabel { border-radius: 10px; padding: 2px 10px; background: rgba(128,128,128,60); }"));
  header->addWidget(count_);
  cardLayout->addLayout(header);

  // The stack holds the message label, the list scroll area and the box scroll area; rebuildBody
  // and updateValues choose which one is shown.
  stack_ = new QStackedWidget(card);
  message_ = new QLabel(stack_);
  message_->setAlignment(Qt::AlignCenter);
  stack_->addWidget(message_);
  listScroll_ = new QScrollArea(stack_);
  listScroll_->setWidgetResizable(true);
  listScroll_->setFrameShape(QFrame::NoFrame);
  stack_->addWidget(listScroll_);
  boxScroll_ = new QScrollArea(stack_);
  // Not widget-resizable, because arrangeBoxes sizes boxHost_ itself from the viewport width and
  // the row count. Horizontal scrolling is off since boxes always span the viewport width.
  boxScroll_->setWidgetResizable(false);
  boxScroll_->setFrameShape(QFrame::NoFrame);
  boxScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stack_->addWidget(boxScroll_);
  cardLayout->addWidget(stack_, 1);
  row->addWidget(card, 1);

  // Each holder is optional. A missing bloc or cubit just leaves that feature unconnected.
  if (holders_.liveData)
    connect(holders_.liveData, &DeviceLiveDataBloc::stateChanged, this, &LiveDataScreen::onLiveState);
  if (holders_.alerts) connect(holders_.alerts, &LiveDataAlertCubit::stateChanged, this, [this] { updateHeader(); });
  // Both coroutines start here and may continue after the constructor returns. buildTabs runs
  // synchronously, so the body may first show without the stored bookmarks.
  startLive();
  loadBookmarks();
  buildTabs();
}

// Reads the app configuration and applies its save-logs-to-file setting to the file logging
// switch. The QPointer check covers the screen being destroyed while the load is awaited.
QCoro::Task<> LiveDataScreen::startLive() {
  QPointer<LiveDataScreen> self(this);
  const AppConfig config = co_await AppConfigStore::load();
  if (!self || !holders_.fileLogging) co_return;
  holders_.fileLogging->applySetting(config.saveLogsToFile);
}

// Loads the bookmarks record. A std::exception thrown while loading or decoding leaves loaded
// empty, and the current list is then kept.
QCoro::Task<> LiveDataScreen::loadBookmarks() {
  QPointer<LiveDataScreen> self(this);
  std::optional<QStringList> loaded;
  try {
    const QList<NamedPerspective> records = co_await PerspectiveStore::loadAll(QString::fromLatin1(kBookmarksCategory));
    if (const auto record = pickRecord(records, QString::fromLatin1(kBookmarksRecord)))
      loaded = decodeBookmarks(record->json);
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  // A toggle made before the load finished has already been persisted, so the stored list is
  // dropped in favour of it.
  if (loaded && !bookmarksChangedBeforeLoad_) {
    bookmarks_ = *loaded;
    rebuildTabList();
    rebuildBody();
  }
  // Set even when the load failed or found nothing, so the store queue and listeners learn that
  // loading is over.
  bookmarksLoaded_ = true;
  store_->markLoaded();
  emit bookmarksLoadedChanged();
}

void LiveDataScreen::buildTabs() {
  const ConfigurationState state =
      holders_.configuration ? holders_.configuration->state() : ConfigurationState{ConfigurationInitial{}};
  // Regroups the channels from the configuration state, or from the initial state when there is no
  // configuration cubit.
  groups_ = LogChannelBuilder::grouped(state);
  groupNames_.clear();
  for (const auto& [name, channels] : groups_) groupNames_ << name;
  // Groups are sorted by name, so tab 2 + i always shows groupNames_[i].
  std::sort(groupNames_.begin(), groupNames_.end());
  // The selection is kept only while it still names a tab. For example, with 3 groups, tabs 0 to 4
  // exist and anything above 4 falls back to 0.
  if (selectedTab_ > groupNames_.size() + 1) selectedTab_ = 0;
  tabsBuilt_ = true;
  rebuildTabList();
  rebuildBody();
}

QString LiveDataScreen::tabTitle(int tab, const QStringList& groupNames) {
  if (tab == 0) return QStringLiteral("Bookmarks");
  if (tab == 1) return QStringLiteral("All");
  // An out-of-range group index yields an empty title through QList::value.
  return groupNames.value(tab - 2);
}

QList<LogChannel> LiveDataScreen::channelsOfTab(int tab) const {
  QList<LogChannel> result;
  // Bookmarks and All gather channels from every group, skip negative ids and sort by name. A
  // channel listed in several groups appears once per group.
  if (tab <= 1) {
    for (const auto& [name, channels] : groups_)
      for (const LogChannel& c : channels)
        if (c.channelId >= 0 && (tab == 1 || bookmarks_.contains(c.name))) result << LogChannel{c.channelId, c.name, {}};
    std::stable_sort(result.begin(), result.end(), byName);
    return result;
  }
  const QString name = groupNames_.value(tab - 2);
  // An unknown group gives an empty list. Group tabs keep the builder's order and also keep
  // negative ids.
  if (const QList<LogChannel>* channels = groups_.find(name))
    for (const LogChannel& c : *channels) result << LogChannel{c.channelId, c.name, {}};
  return result;
}

void LiveDataScreen::selectTab(int tab) {
  selectedTab_ = tab;
  rebuildTabList();
  rebuildBody();
}

// The early return also stops the switch's toggled signal from re-entering after the setChecked
// call below.
void LiveDataScreen::setBoxView(bool on) {
  if (on == boxView_) return;
  boxView_ = on;
  if (boxSwitch_->isChecked() != on) boxSwitch_->setChecked(on);
  rebuildBody();
}

void LiveDataScreen::toggleBookmark(const QString& name) {
  // Records a change made before the stored list arrived, so that loadBookmarks does not overwrite
  // it.
  if (!bookmarksLoaded_) bookmarksChangedBeforeLoad_ = true;
  // Toggling works by name, so every row that shares the name changes together.
  if (bookmarks_.contains(name))
    bookmarks_.removeAll(name);
  else
    bookmarks_ << name;
  persistBookmarks();
  // On the Bookmarks tab the set of channels itself changes, so the body is rebuilt. On other tabs
  // only the stars and box borders are repainted in place.
  if (selectedTab_ == 0) {
    rebuildBody();
  } else {
    for (Row& row : rows_) {
      const bool on = bookmarks_.contains(row.channel.name);
      if (row.star) paintStar(row.star, on);
      if (row.box) row.box->setBookmarked(on);
    }
  }
  // Rebuilt so that the Bookmarks tile marker follows whether any bookmark is left.
  rebuildTabList();
}

void LiveDataScreen::persistBookmarks() { store_->store(encodeBookmarks(bookmarks_)); }

QString LiveDataScreen::shownValue(const LogChannel& channel) const {
  const auto it = latestValues_.find(int(channel.channelId));
  // Values are keyed by channel id. A channel missing from the latest packet shows N/A.
  return it == latestValues_.end() ? QStringLiteral("N/A") : QString::number(it->second);
}

QString LiveDataScreen::valueShownFor(const QString& channelName) const {
  for (const Row& row : rows_)
    if (row.channel.name == channelName) return row.pill ? row.pill->text() : row.box->valueText();
  return {};
}

QString LiveDataScreen::alertsBadgeText() const { return alertsBadge_->isHidden() ? QString() : alertsBadge_->text(); }

void LiveDataScreen::rebuildTabList() {
  // Tiles are deleted later because this can run from inside a tile's own clicked handler, via
  // selectTab.
  for (QAbstractButton* tile : tiles_) tile->deleteLater();
  tiles_.clear();
  while (QLayoutItem* item = tabLayout_->takeAt(0)) delete item;
  auto add = [&](Icon icon, const QString& title, bool shrink, int index) {
    auto* tile = new TabTile(icon, title, shrink, tabList_);
    tile->setChecked(index == selectedTab_);
    // Only the Bookmarks tile carries the star marker, which is shown while any bookmark exists.
    if (index == 0) tile->setMarker(!bookmarks_.isEmpty());
    connect(tile, &QAbstractButton::clicked, this, [this, index] { selectTab(index); });
    tabLayout_->addWidget(tile);
    tiles_ << tile;
  };
  add(Icon::bookmarks, QStringLiteral("BOOKMARKS"), false, 0);
  add(Icon::apps, QStringLiteral("ALL"), false, 1);
  for (int i = 0; i < groupNames_.size(); ++i) add(Icon::list, groupNames_[i], true, i + 2);
  tabLayout_->addStretch(1);
}

void LiveDataScreen::rebuildBody() {
  const bool any = !groupNames_.isEmpty();
  noChannels_->setVisible(!any);
  main_->setVisible(any);
  if (!any) return;
  // Catches a selection past the last group after the groups shrank. It falls back to Bookmarks
  // and rebuilds the tiles so the right one is checked.
  if (selectedTab_ >= groupNames_.size() + 2) {
    selectedTab_ = 0;
    rebuildTabList();
  }
  const QList<LogChannel> channels = channelsOfTab(selectedTab_);
  title_->setText(tabTitle(selectedTab_, groupNames_));
  count_->setText(QStringLiteral("Channels: ") + QString::number(channels.size()));
  updateHeader();
  rows_.clear();
  // The old bodies are detached and deleted later. rows_ was cleared just before because its
  // pointers belong to them.
  if (QWidget* old = listScroll_->takeWidget()) old->deleteLater();
  if (QWidget* old = boxScroll_->takeWidget()) old->deleteLater();
  boxHost_ = nullptr;
  // An empty tab, such as Bookmarks with none set, shows a message and builds no rows.
  if (channels.isEmpty()) {
    message_->setText(QStringLiteral("No channels in this group"));
    stack_->setCurrentWidget(message_);
    return;
  }
  if (boxView_) {
    // Boxes have no layout; arrangeBoxes positions them by hand.
    boxHost_ = new QWidget;
    for (const LogChannel& c : channels) {
      const QString name = c.name;
      auto* box = new ChannelBox(name, [this, name] { toggleBookmark(name); }, boxHost_);
      box->setBookmarked(bookmarks_.contains(name));
      // rows_ keeps each channel with its widgets, so value updates and bookmark changes reach
      // them without a rebuild.
      rows_.push_back({c, nullptr, box, box->star()});
    }
    boxScroll_->setWidget(boxHost_);
    arrangeBoxes();
  } else {
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(0);
    int i = 0;
    for (const LogChannel& c : channels) {
      // A 1-pixel divider in the theme's divider colour goes between rows, never before the first
      // row.
      if (i++ > 0) {
        auto* line = new QFrame(list);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeColors::current().divider.name()));
        layout->addWidget(line);
      }
      auto* rowWidget = new QWidget(list);
      auto* row = new QHBoxLayout(rowWidget);
      row->setContentsMargins(4, 4, 4, 4);
      const QString name = c.name;
      QToolButton* star = starButton(rowWidget, [this, name] { toggleBookmark(name); });
      paintStar(star, bookmarks_.contains(name));
      row->addWidget(star);
      auto* label = new QLabel(name, rowWidget);
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      // The name and the value share the row in a 5 : 2 ratio.
      row->addWidget(label, 5);
      auto* pill = new ValuePill(rowWidget);
      row->addWidget(pill, 2);
      layout->addWidget(rowWidget);
      rows_.push_back({c, pill, nullptr, star});
    }
    layout->addStretch(1);
    listScroll_->setWidget(list);
  }
  // Fills the new widgets from the values already received. With no data yet, the No data message
  // is shown instead.
  updateValues();
}

void LiveDataScreen::arrangeBoxes() {
  if (!boxHost_) return;
  // Each box is the viewport width divided by the column count, with a 1.2 aspect ratio. For
  // example, 600 pixels and 4 columns give 150 × 125 boxes; 10 boxes then need 3 rows, so boxHost_
  // becomes 600 × 375.
  const int width = boxScroll_->viewport()->width();
  boxColumns_ = boxGridColumns(width);
  const double boxW = double(width) / boxColumns_;
  const double boxH = boxW / 1.2;
  int i = 0;
  for (Row& row : rows_) {
    if (!row.box) continue;
    row.box->setGeometry(int((i % boxColumns_) * boxW), int((i / boxColumns_) * boxH), int(boxW), int(boxH));
    ++i;
  }
  const int rowsNeeded = (i + boxColumns_ - 1) / boxColumns_;
  boxHost_->resize(width, int(std::ceil(rowsNeeded * boxH)));
}

QWidget* LiveDataScreen::boxArea() const { return boxScroll_->viewport(); }

void LiveDataScreen::resizeEvent(QResizeEvent*) {
  // Deferred to the next event-loop turn so that the viewport already has its new width when the
  // boxes are placed.
  QTimer::singleShot(0, this, [this] { arrangeBoxes(); });
}

void LiveDataScreen::updateValues() {
  // Cleared first so the next packet can schedule another update.
  updatePending_ = false;
  if (rows_.empty()) return;
  // With no packet yet, the message replaces the body even though rows exist.
  if (latestValues_.empty()) {
    message_->setText(QStringLiteral("No data available"));
    stack_->setCurrentWidget(message_);
    return;
  }
  QWidget* wanted = boxView_ ? static_cast<QWidget*>(boxScroll_) : listScroll_;
  if (stack_->currentWidget() != wanted) {
    stack_->setCurrentWidget(wanted);
    // A box area that has just become current may not have its final viewport size yet, so the
    // boxes are placed again on the next turn.
    if (boxView_) QTimer::singleShot(0, this, [this] { arrangeBoxes(); });
  }
  for (Row& row : rows_) {
    const QString text = shownValue(row.channel);
    if (row.pill) row.pill->setText(text);
    if (row.box) row.box->setValueText(text);
  }
  emit valuesShown();
}

void LiveDataScreen::updateHeader() {
  if (!holders_.alerts) return;
  const LiveDataAlertState& state = holders_.alerts->state();
  const bool anyRules = !state.rules.empty();
  // Red while any alert is active, orange otherwise.
  const QColor color = state.hasActiveAlerts() ? kRed : kOrange;
  alertsButton_->setIcon(themedIcon(Icon::bell, ThemeColors::current().text));
  // No rules means no badge. The badge counts rules, not active alerts.
  if (!anyRules) {
    alertsBadge_->hide();
    return;
  }
  const QString text = QString::number(state.rules.size());
  // The badge is restyled and resized only when the count or the colour changes. For example, "3"
  // gives a 16 × 16 badge, while wider text grows it to its advance plus 8. The badge is anchored
  // to the button's top-right corner.
  if (alertsBadge_->text() != text || color != badgeColor_) {
    alertsBadge_->setText(text);
    badgeColor_ = color;
    alertsBadge_->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: white; border-radius: 8px; font-size: 10px; font-weight: 700; }")
            .arg(color.name()));
    alertsBadge_->setFixedSize(std::max(16, alertsBadge_->fontMetrics().horizontalAdvance(text) + 8), 16);
    alertsBadge_->move(alertsButton_->width() - alertsBadge_->width(), 0);
  }
  alertsBadge_->show();
}

void LiveDataScreen::onLiveState(const DeviceLiveDataState& state) {
  const auto* received = std::get_if<DeviceLiveDataReceived>(&state);
  // Any other state, or a received state without data, leaves the last values on screen.
  if (!received || !received->data) return;
  latestValues_ = latestValuesOf(*received->data);
  // Packets are coalesced. Only the newest values are kept, and one updateValues runs per
  // event-loop turn.
  if (updatePending_) return;
  updatePending_ = true;
  QTimer::singleShot(0, this, [this] { updateValues(); });
}

ContentDialog* showLiveDataDialog(QWidget* context, LiveDataHolders holders) {
  // The dialog is parented to the context's top-level window. Without a context it has no parent
  // and assumes a 1000 × 800 room.
  QWidget* window = context ? context->window() : nullptr;
  auto* dialog = new ContentDialog(QString(), window);
  dialog->setObjectName("liveDataDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  const QSize room = window ? window->size() : QSize(1000, 800);
  // For example, a 1400 × 700 window gives 900 × 560: 1120 is clamped to 900 and 560 stays as it
  // is.
  const int w = std::clamp(int(room.width() * 0.8), 520, 900);
  const int h = std::clamp(int(room.height() * 0.8), 520, 900);
  dialog->setMaximumContentSize(w, h);
  auto* screen = new LiveDataScreen(holders, dialog);
  dialog->body()->addWidget(screen, 1);
  dialog->addButton(QStringLiteral("Close"), false, [dialog] { dialog->accept(); });
  dialog->setFixedSize(w, h);
  dialog->open();
  return dialog;
}

}  // namespace oskro
