#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

#include "components/icons/icons.h"
#include "core/preferences/app_theme.h"

class QVariantAnimation;

namespace oskro {

class ProgressRing;

// A wide tile that runs an asynchronous action: icon, title over subtitle, and a progress
// ring while the action runs. A press while it runs is ignored, so an action never runs
// twice at once on one tile.
class ActionTileButton : public QWidget {
  Q_OBJECT
 public:
  using Action = std::function<QCoro::Task<>()>;

  ActionTileButton(Icon icon, const QString& title, const QString& subtitle, Action onPressed,
                   const AccentColor& accent, bool accentIcon, QWidget* parent = nullptr);

  bool isBusy() const { return busy_; }
  // Enabled when it has an action and is not busy.
  bool isTileEnabled() const { return static_cast<bool>(onPressed_) && !busy_; }
  bool isHovered() const { return hovered_; }
  ProgressRing* progressRing() const { return ring_; }

  // The colours for the current state (the painted ones move toward them).
  QColor targetBackground() const;
  QColor targetBorder() const;
  QColor iconColor() const;
  QColor titleColor() const;
  QColor subtitleColor() const;

  QSize sizeHint() const override;

 signals:
  void busyChanged(bool busy);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<> handlePressed();
  void restyle();

  Icon icon_;
  QString title_;
  QString subtitle_;
  Action onPressed_;
  AccentColor accent_;
  bool accentIcon_;
  bool busy_ = false;
  bool hovered_ = false;
  bool pressed_ = false;
  ProgressRing* ring_;
  QVariantAnimation* animation_;
  QColor shownBackground_;
  QColor shownBorder_;
  QColor fromBackground_;
  QColor fromBorder_;
};

}  // namespace oskro
