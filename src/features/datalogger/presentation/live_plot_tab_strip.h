#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "components/icons/icons.h"

class QLineEdit;
class QHBoxLayout;
class QVariantAnimation;

namespace oskro {

struct LivePlotTabs;

// A 20 x 24 button with a 10-pixel white glyph and a faint hover highlight.
class LiveTabIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  LiveTabIconButton(Icon icon, const QString& tooltip, std::function<void()> onPressed, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {20, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Icon icon_;
  bool hovered_ = false;
};

// One live plot tab in the strip: its title upper-cased, or an inline editor while renamed.
// Enter commits, Escape cancels, losing focus commits.
class LivePlotTabButton : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    QString title;
    bool isActive = false;
    bool isEditing = false;
    bool canClose = false;
    std::function<void()> onSelect;
    std::function<void()> onStartRename;
    std::function<void(const QString&)> onRename;
    std::function<void()> onCancelRename;
    std::function<void()> onClose;
  };
  static constexpr int kMinWidth = 86;
  static constexpr int kMaxWidth = 160;
  static constexpr int kHeight = 31;

  explicit LivePlotTabButton(Params params, QWidget* parent = nullptr);
  // New values from the strip (the editor follows the title; editing just begun selects all).
  void setParams(Params params);
  const Params& params() const { return p_; }
  QLineEdit* editor() const { return editor_; }
  bool isHovered() const { return hovered_; }
  QList<LiveTabIconButton*> iconButtons() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void commitEdit();
  void cancelEdit();
  void relayout();
  QFont titleFont() const;

  Params p_;
  QLineEdit* editor_;
  LiveTabIconButton* rename_;
  LiveTabIconButton* close_;
  bool hovered_ = false;
  bool isCommitting_ = false;
  bool cancelling_ = false;
  QVariantAnimation* widthAnimation_;
};

// The 32-pixel strip above the live plots: the tab buttons, 1 pixel apart, and the add button.
class LivePlotTabStrip : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void(int)> select;
    std::function<void(int)> startRename;
    std::function<void(int, const QString&)> rename;
    std::function<void(int)> cancelRename;
    std::function<void(int)> close;
    std::function<void()> add;
  };
  explicit LivePlotTabStrip(Actions actions, QWidget* parent = nullptr);
  // Shows the tabs as they are now.
  void sync(const LivePlotTabs& tabs);
  QList<LivePlotTabButton*> buttons() const { return buttons_; }
  QAbstractButton* addButton() const { return add_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Actions actions_;
  QHBoxLayout* row_;
  QList<LivePlotTabButton*> buttons_;
  QAbstractButton* add_;
};

}  // namespace oskro
