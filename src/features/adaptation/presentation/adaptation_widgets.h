#pragma once

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "components/icons/icons.h"
#include "features/adaptation/domain/transmission_adaptation_controller.h"

class QVariantAnimation;

namespace oskro {

// The colours the adaptation views give their states, readable in both looks.
QColor metColor();         // green: met, learnt, done
QColor pendingColor();     // orange: not met yet, partially learnt, running
QColor notLearntColor();   // red: not learnt, failed
QColor finishedColor();    // purple: the whole run finished

// One choice of the setup dialog: icon, bold title, smaller description and an optional
// badge, outlined with the accent colour.
class AdaptationOptionButton : public QPushButton {
  Q_OBJECT
 public:
  AdaptationOptionButton(Icon icon, const QString& title, const QString& description, QWidget* parent = nullptr);
  void setBadge(const QString& text, const QColor& color);
  QString badgeText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {300, 60}; }
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void restyle();
  Icon icon_;
  QLabel* iconLabel_;
  QLabel* title_;
  QLabel* description_;
  QLabel* badge_;
  QColor badgeColor_;
  bool restyling_ = false;
};

// One line of the precondition dialog: label over value, the requirement at the end; met
// in green, not met in orange.
class PreconditionStatusRow : public QFrame {
  Q_OBJECT
 public:
  explicit PreconditionStatusRow(const QString& objectName, QWidget* parent = nullptr);
  void set(const QString& label, const QString& value, const QString& requirement, bool met);
  QString value() const { return value_->text(); }
  bool met() const { return met_; }

 private:
  QLabel* icon_;
  QLabel* label_;
  QLabel* value_;
  QLabel* requirement_;
  bool met_ = false;
};

// The segmented progress bar of the gear view: one segment per tile and the percentage.
class GearProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit GearProgressBar(QWidget* parent = nullptr);
  void set(int segments, int doneCount, int activeIndex, bool finished, const QString& text);
  QString text() const { return text_; }
  QColor segmentColor(int index) const;
  QColor textColor() const;
  QSize sizeHint() const override { return {320, 34}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<QColor> targets() const;
  int segments_ = 0;
  int done_ = 0;
  int active_ = -1;
  bool finished_ = false;
  QString text_ = QStringLiteral("0%");
  std::vector<QColor> shown_;
  std::vector<QColor> from_;
  QVariantAnimation* fade_;
};

// One gear tile: status icon (turning while running), title and message on one line each.
class GearTile : public QFrame {
  Q_OBJECT
 public:
  explicit GearTile(QWidget* parent = nullptr);
  void set(const GearAdaptItem& item, int spinAngle);
  QString titleText() const { return title_; }
  QString messageText() const { return message_; }
  GearAdaptStatus status() const { return status_; }
  QSize sizeHint() const override { return {72, 78}; }
  QSize minimumSizeHint() const override { return {44, 78}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
  QString message_;
  GearAdaptStatus status_ = GearAdaptStatus::waiting;
  int angle_ = 0;
};

}  // namespace oskro
