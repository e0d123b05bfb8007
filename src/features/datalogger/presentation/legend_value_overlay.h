#pragma once

#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/utils/insertion_ordered_map.h"

class QVariantAnimation;

namespace oskro {

class ContentDialog;

// The small legend a chart lays over the top-left of its plot: the shown time and one row per
// series with its colour, name and value. On low charts it shows only the rows that fit until
// the pointer rests on it. A right-click on a row opens "Properties" and "Graph Color".
class LegendValueOverlay : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    QStringList names;
    InsertionOrderedMap<QString, double> values;
    std::function<QColor(const QString&)> colorForName;
    std::function<void(const QString&, std::optional<QColor>)> onColorChanged;
    qint64 relMs = 0;
    double scale = 1.0;
    double maxHeight = 1e9;
    QColor backgroundColor;
    QColor borderColor;
    QColor textColor;
    QColor headerColor;
  };
  static constexpr double kOpacityHovered = 0.95;
  static constexpr double kOpacityResting = 0.82;
  static constexpr int kFadeMs = 180;
  static constexpr int kMaxWidth = 420;

  explicit LegendValueOverlay(QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return p_; }

  // The rows shown, in order.
  QStringList rowNames() const;
  // Height of all content, and the height shown while not hovered.
  double contentHeight() const;
  double restingHeight() const;
  bool hovered() const { return hovered_; }
  double boxOpacity() const { return opacity_; }
  // The row's rectangle in the legend's coordinates (empty when there is no such row).
  QRect rowRect(const QString& name) const;
  // The open row menu, if any (tests).
  QMenu* openMenu() const { return menu_; }

  // Opens the row's menu below its left edge.
  void showRowMenu(const QString& name);
  ContentDialog* showGraphColorDialog(const QString& name, const QColor& current);
  ContentDialog* showPropertiesDialog(const QString& name, std::optional<double> value, const QColor& color);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  double fontSize() const { return 10 * p_.scale; }
  double rowHeight() const;
  double headerHeight() const;
  int naturalWidth() const;
  void setHovered(bool hovered);
  void relayout();

  Params p_;
  bool hovered_ = false;
  double opacity_ = kOpacityResting;
  QVariantAnimation* fade_;
  QPointer<QMenu> menu_;
};

}  // namespace oskro
