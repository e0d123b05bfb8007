#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "features/live_data/domain/device_live_data_models.h"
#include "features/live_data/domain/live_view_rules.h"

class QVariantAnimation;

namespace oskro {

class CircularGauge;
class LiveDataAlertBadge;
class PedalImageButton;
class ProgressBarGauge;

// Holds one value view and puts an alert badge over its top-right corner while the value's
// channel has an active alert. The badge is laid over the content and never moves it.
class AlertBadgeHost : public QWidget {
  Q_OBJECT
 public:
  AlertBadgeHost(QWidget* content, QWidget* parent = nullptr);
  // The badge's size and how far it stands out above and to the right.
  void setBadgeGeometry(double size, double up, double right);
  void setAlert(const LiveDataActiveAlert* alert);
  LiveDataAlertBadge* badge() const { return badge_; }
  bool badgeShown() const;
  QWidget* content() const { return content_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeBadge();
  QWidget* content_;
  LiveDataAlertBadge* badge_ = nullptr;
  double size_ = 16, up_ = 6, right_ = 4;
};

// One labelled value of the label view: an icon and the title over the value. Painted, with a
// fixed size, so that new values never lay the bar out again.
class LabelValueItem : public QWidget {
  Q_OBJECT
 public:
  LabelValueItem(QString title, int iconIndex, QWidget* parent = nullptr);
  void setValueText(const QString& text);
  void setLook(double scale, const QColor& accent);
  const QString& valueText() const { return value_; }
  const QString& title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
  int icon_;
  QString value_;
  double scale_ = 1;
  QColor accent_;
};

// The six labelled values of the transmission (gear, clutches, torque, temperature, speed):
// one row with dividers, or wrapped and centred when compact.
class LabelView : public QWidget {
  Q_OBJECT
 public:
  explicit LabelView(QWidget* parent = nullptr);
  void setData(const DeviceLiveDataResponseModel& data, const ActiveAlertsByChannel& alerts);
  void setLook(const QColor& accent, double scale, bool compact);

  int itemCount() const { return int(items_.size()); }
  QString valueText(int index) const;
  QString titleText(int index) const;
  AlertBadgeHost* host(int index) const { return hosts_[std::size_t(index)]; }
  double scale() const { return scale_; }
  bool compact() const { return compact_; }
  // The item width for the scale: 130 x scale kept between 92 and 130.
  static double itemWidth(double scale);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void arrange();
  std::vector<LabelValueItem*> items_;
  std::vector<AlertBadgeHost*> hosts_;
  std::vector<QString> channels_;
  QColor accent_;
  double scale_ = 1;
  bool compact_ = false;
};

// The gear in a rounded box, with the take-up badge over its top-right corner when shown.
class GearDisplay : public QWidget {
  Q_OBJECT
 public:
  explicit GearDisplay(QWidget* parent = nullptr);
  void setGear(const QString& text);
  void setTakeup(std::optional<TakeupBadge> badge);
  void setLook(const QColor& accent, double scale);
  const QString& gearText() const { return gear_; }
  const std::optional<TakeupBadge>& takeup() const { return takeup_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString gear_;
  std::optional<TakeupBadge> takeup_;
  QColor accent_;
  double scale_ = 1;
};

// The dashboard of the transmission: clutch bars, the speed dial, the gear with the brake
// indicator, the RPM dial, torque, temperature and pedal bars.
class GaugeView : public QWidget {
  Q_OBJECT
 public:
  struct Scales {
    double clutchPressureMax = 2000;
    double torqueMax = 1200;
    double temperatureMax = 160;
    double speedMax = 300;
    double rpmMax = 8000;
    std::optional<double> rpmRedZoneFrom;
  };
  explicit GaugeView(Scales scales, QWidget* parent = nullptr);
  // `showTakeup`: a ZOZ unit is connected.
  void setData(const DeviceLiveDataResponseModel& data, const ActiveAlertsByChannel& alerts, bool showTakeup);
  void setLook(const QColor& accent, double scale);
  void setRpmRange(double max, std::optional<double> redZoneFrom);

  CircularGauge* speedGauge() const { return speed_; }
  CircularGauge* rpmGauge() const { return rpm_; }
  ProgressBarGauge* bar(const QString& title) const;
  GearDisplay* gearDisplay() const { return gear_; }
  PedalImageButton* brake() const { return brake_; }
  AlertBadgeHost* hostFor(const QString& channel) const;
  double scale() const { return scale_; }

 private:
  Scales scales_;
  double scale_ = -1;
  QColor accent_;
  std::vector<std::pair<QString, ProgressBarGauge*>> bars_;
  std::vector<std::pair<QString, AlertBadgeHost*>> hosts_;  // by channel name
  QWidget* left_;
  QWidget* right_;
  CircularGauge* speed_;
  CircularGauge* rpm_;
  GearDisplay* gear_;
  PedalImageButton* brake_;
  class QBoxLayout* leftLayout_;
  class QBoxLayout* rightLayout_;
  class QBoxLayout* middleLayout_;
  class QBoxLayout* sideLayout_;
};

// Stands in for the collapsed panel of custom values: an icon with the number of values and a
// green dot while live data flows. Key (object name) "collapsed-custom-floating".
class CollapsedLiveDataButton : public QAbstractButton {
  Q_OBJECT
 public:
  CollapsedLiveDataButton(QColor accent, int count, bool live, std::function<void()> onPressed,
                          QWidget* parent = nullptr);
  void setCount(int count);
  void setLive(bool live);
  void setAccent(const QColor& accent);
  QString countText() const;
  bool live() const { return live_; }
  double dotOpacity() const { return dot_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor accent_;
  int count_;
  bool live_;
  double dot_;
  QVariantAnimation* fade_;
};

}  // namespace oskro
