#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace oskro {

// A small card at the lower right: "Drop logs here" / ".csv, .log, .txt"; a click runs onTap.
class LogDropHintPanel : public QWidget {
  Q_OBJECT
 public:
  explicit LogDropHintPanel(std::function<void()> onTap, QWidget* parent = nullptr);
  // Places the card 18 pixels in from the lower right of the parent.
  void place();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> onTap_;
};

// Shown while a drag is over the screen: an accent tint and frame, 12 pixels in, and a card
// "Release to import logs". The pointer and the drop pass through it.
class LogDropOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit LogDropOverlay(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Shown while an import runs: the screen dimmed, all input swallowed, a card with the file name
// (or "Importing log"), the percentage and a gradient bar.
class LogImportOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit LogImportOverlay(QWidget* parent = nullptr);
  void setProgress(double progress, std::optional<QString> fileName);
  // "0%" .. "100%".
  static QString percentText(double progress);
  // The filled share of the bar, 0 .. 1.
  static double filledShare(double progress);
  QString shownName() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  double progress_ = 0;
  std::optional<QString> fileName_;
};

}  // namespace oskro
