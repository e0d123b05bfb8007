#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "features/live_data/domain/device_live_data_state.h"
#include "features/live_data/domain/live_view_records.h"
#include "features/live_data/presentation/transmission_status_bar.h"
#include "model/log/log_channel.h"
#include "model/log/log_channel_builder.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace oskro {

class ContentDialog;
class ToggleSwitch;

// The latest value of one channel in a rounded pill; painted, so a new value never lays the
// screen out again.
class ValuePill : public QWidget {
  Q_OBJECT
 public:
  explicit ValuePill(QWidget* parent = nullptr);
  void setText(const QString& text);
  const QString& text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

// One channel of the box grid: the name (two lines at most), the value in yellow, a star.
class ChannelBox : public QWidget {
  Q_OBJECT
 public:
  ChannelBox(QString name, std::function<void()> onStar, QWidget* parent = nullptr);
  void setValueText(const QString& text);
  void setBookmarked(bool bookmarked);
  const QString& valueText() const { return value_; }
  QToolButton* star() const { return star_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRectF valueBox() const;
  QString name_;
  QString value_;
  bool bookmarked_ = false;
  QToolButton* star_;
  QRectF nameBox_;
  int namePixels_ = 13;
};

// The live data page: every log channel of the loaded configuration by group in tabs
// ("BOOKMARKS", "ALL", the groups), as a list or a grid of boxes, with bookmarks by channel
// name and the alerts dialog. It only listens to the packets; each packet redraws the values
// in place.
class LiveDataScreen : public QWidget {
  Q_OBJECT
 public:
  explicit LiveDataScreen(LiveDataHolders holders, QWidget* parent = nullptr);

  // The channels of a tab: bookmarks (0), all (1) or a group (2 and above).
  QList<LogChannel> channelsOfTab(int tab) const;
  static QString tabTitle(int tab, const QStringList& groupNames);  // header text
  int selectedTab() const { return selectedTab_; }
  void selectTab(int tab);
  bool boxView() const { return boxView_; }
  void setBoxView(bool on);
  const QStringList& bookmarks() const { return bookmarks_; }
  void toggleBookmark(const QString& name);
  const QStringList& groupNames() const { return groupNames_; }
  const std::map<int, int>& latestValues() const { return latestValues_; }
  // The value shown for a channel: its latest value, or "N/A".
  QString shownValue(const LogChannel& channel) const;
  bool bookmarksLoaded() const { return bookmarksLoaded_; }
  bool storesIdle() const { return store_->idle(); }

  // Parts, for tests.
  QLabel* headerTitle() const { return title_; }
  QLabel* channelCount() const { return count_; }
  QToolButton* alertsButton() const { return alertsButton_; }
  QString alertsBadgeText() const;
  QColor alertsBadgeColor() const { return badgeColor_; }
  ToggleSwitch* boxViewSwitch() const { return boxSwitch_; }
  QLabel* bodyMessage() const { return message_; }
  QList<QAbstractButton*> tabTiles() const { return tiles_; }
  // The values shown in the current body, by channel name (first of a name).
  QString valueShownFor(const QString& channelName) const;
  int boxColumns() const { return boxColumns_; }
  QWidget* boxArea() const;

 signals:
  void bookmarksLoadedChanged();
  void valuesShown();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<> startLive();
  QCoro::Task<> loadBookmarks();
  void buildTabs();
  void rebuildTabList();
  void rebuildBody();
  void updateValues();
  void updateHeader();
  void arrangeBoxes();
  void onLiveState(const DeviceLiveDataState& state);
  void persistBookmarks();

  LiveDataHolders holders_;
  LogChannelGroups groups_;
  QStringList groupNames_;
  QStringList bookmarks_;
  bool bookmarksLoaded_ = false;
  bool bookmarksChangedBeforeLoad_ = false;
  bool tabsBuilt_ = false;
  bool boxView_ = false;
  int selectedTab_ = 0;
  std::map<int, int> latestValues_;
  bool updatePending_ = false;

  QWidget* tabList_ = nullptr;
  QVBoxLayout* tabLayout_ = nullptr;
  QList<QAbstractButton*> tiles_;
  QLabel* title_ = nullptr;
  QToolButton* alertsButton_ = nullptr;
  QLabel* alertsBadge_ = nullptr;
  QColor badgeColor_;
  ToggleSwitch* boxSwitch_ = nullptr;
  QLabel* count_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QLabel* message_ = nullptr;
  QScrollArea* listScroll_ = nullptr;
  QScrollArea* boxScroll_ = nullptr;
  QWidget* boxHost_ = nullptr;
  QLabel* noChannels_ = nullptr;
  QWidget* main_ = nullptr;
  int boxColumns_ = 1;
  struct Row {
    LogChannel channel;
    ValuePill* pill = nullptr;
    ChannelBox* box = nullptr;
    QToolButton* star = nullptr;
  };
  std::vector<Row> rows_;
  RecordStoreQueue* store_;
};

// Opens the live data page in a dialog without title (80 % of the window each way, kept
// between 520 and 900 pixels) with "Close"; it deletes itself when closed.
ContentDialog* showLiveDataDialog(QWidget* context, LiveDataHolders holders);

}  // namespace oskro
