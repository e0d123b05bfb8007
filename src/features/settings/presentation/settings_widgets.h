#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <functional>

#include "core/preferences/app_theme.h"

class QVBoxLayout;

namespace oskro {

class ElidedLabel;

// The body of a settings tab: a vertically scrolling column whose items fill the width,
// followed by 40 pixels of empty space.
class SettingsTabContent : public QScrollArea {
  Q_OBJECT
 public:
  explicit SettingsTabContent(const QList<QWidget*>& children = {}, QWidget* parent = nullptr);
  void addItem(QWidget* child);
  QWidget* body() const { return body_; }

 private:
  QWidget* body_;
  QVBoxLayout* column_;
};

// One settings row: the title in capitals with an optional description (at most two
// lines, cut with an ellipsis) at the left, the control at the right.
class SettingsRowItem : public QFrame {
  Q_OBJECT
 public:
  SettingsRowItem(const QString& title, const std::optional<QString>& description, QWidget* control,
                  QWidget* parent = nullptr);
  QString title() const;
  ElidedLabel* descriptionLabel() const { return description_; }
  QWidget* control() const { return control_; }

 private:
  QLabel* title_;
  ElidedLabel* description_ = nullptr;
  QWidget* control_;
};

// A section heading.
class SettingsSectionTitle : public QLabel {
  Q_OBJECT
 public:
  explicit SettingsSectionTitle(const QString& text, QWidget* parent = nullptr);
};

// A line of explanatory text.
class SettingsDescription : public QLabel {
  Q_OBJECT
 public:
  explicit SettingsDescription(const QString& text, QWidget* parent = nullptr);
};

// One accent colour button: 40 x 40 in the swatch's colour, "light" while pressed,
// "lighter" under the pointer, with a check mark when selected.
class SettingsColorBlock : public QAbstractButton {
  Q_OBJECT
 public:
  SettingsColorBlock(const AccentColor& swatch, bool selected, std::function<void()> onPressed,
                     QWidget* parent = nullptr);

  const AccentColor& swatch() const { return swatch_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  // The colour the block shows now.
  QColor shownColor() const;
  // The colour of the check mark: black on light colours, white on dark ones.
  QColor checkColor() const;
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  AccentColor swatch_;
  bool selected_;
  bool hovered_ = false;
};

}  // namespace oskro
