#pragma once

#include <QColor>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "components/icons/icons.h"
#include "features/map_tuning/domain/map_tree.h"

class QLineEdit;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace oskro {

class ConfigurationCubit;
class MapTuningCubit;
class MapTuningPendingChangesController;

// What a tree row paints, blended over 120 ms when it changes.
struct MapTreeRowLook {
  QColor fill;
  QColor border;
  QColor icon;        // the folder icon, or the plus and check of a map's square
  QColor badgeFill;   // a map's square badge (transparent for groups)
  QColor badgeBorder;
};

// A row of the map tree: indented by its depth, clicked anywhere, hover-marked, fading between
// its looks.
class MapTreeRowWidget : public QWidget {
  Q_OBJECT
 public:
  MapTreeRowWidget(QString label, int depth, std::function<void()> onTap, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  bool isHovered() const { return hovered_; }
  // The look the row is fading to (or shows).
  const MapTreeRowLook& targetLook() const { return to_; }
  QSize sizeHint() const override;

 protected:
  virtual MapTreeRowLook lookNow() const = 0;
  // Starts the fade to the look of the row's present state.
  void refreshLook();
  MapTreeRowLook shownLook() const;
  int indent() const { return 6 + depth_ * 12; }

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  QString label_;
  int depth_;
  std::function<void()> onTap_;
  bool hovered_ = false;

 private:
  MapTreeRowLook from_;
  MapTreeRowLook to_;
  double progress_ = 1;
  QVariantAnimation* fade_ = nullptr;
};

// A group: a folder icon, open while expanded, and the label in bold; highlighted while it holds
// an open map, while expanded and while hovered.
class MapTreeGroupRow : public MapTreeRowWidget {
  Q_OBJECT
 public:
  MapTreeGroupRow(QString label, bool expanded, bool containsOpen, std::function<void()> onTap, int depth = 0,
                  QWidget* parent = nullptr);
  bool expanded() const { return expanded_; }
  bool containsOpen() const { return containsOpen_; }
  void setState(bool expanded, bool containsOpen, std::function<void()> onTap);

 protected:
  MapTreeRowLook lookNow() const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool expanded_;
  bool containsOpen_;
};

// A map: a square badge with a plus, or a check while open, the label (bold while open) and, while
// the map is pending, a small badge "1".
class MapTreeLeafRow : public MapTreeRowWidget {
  Q_OBJECT
 public:
  MapTreeLeafRow(QString label, bool open, bool pending, std::function<void()> onTap, int depth = 0,
                 QWidget* parent = nullptr);
  bool isOpen() const { return open_; }
  bool isPending() const { return pending_; }
  void setState(bool open, bool pending, std::function<void()> onTap);

 protected:
  MapTreeRowLook lookNow() const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool open_;
  bool pending_;
};

// The flyout of the map tree: the filter box bound to the workspace's filter text, a divider and
// the rows of the loaded configuration's map tree. It follows the configuration, the workspace
// state and the pending maps; a click on a map opens or closes its panel, on a group expands or
// collapses it.
class MapTreeFlyout : public QFrame {
  Q_OBJECT
 public:
  MapTreeFlyout(MapTuningCubit* cubit, ConfigurationCubit* configuration, MapTuningPendingChangesController* pending,
                QWidget* parent);

  QLineEdit* filterBox() const { return filter_; }
  // The rows shown, top to bottom.
  std::vector<MapTreeRowWidget*> rows() const;
  MapTreeRowWidget* row(const QString& label) const;
  void rebuild();

 private:
  QPointer<MapTuningCubit> cubit_;
  QPointer<ConfigurationCubit> configuration_;
  QPointer<MapTuningPendingChangesController> pending_;
  QLineEdit* filter_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QHash<QString, MapTreeRowWidget*> byKey_;
  std::vector<MapTreeRowWidget*> shown_;
};

}  // namespace oskro
