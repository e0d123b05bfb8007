#pragma once

#include <QWidget>

namespace oskro {

// A text wrapped over at most `maxLines` lines; what does not fit ends in an ellipsis.
class ElidedLabel : public QWidget {
  Q_OBJECT
 public:
  explicit ElidedLabel(const QString& text = {}, int maxLines = 1, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }
  int maxLines() const { return maxLines_; }
  // The lines as drawn at the current width.
  QStringList visibleLines() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QStringList layoutLines(int width) const;

  QString text_;
  int maxLines_;
};

}  // namespace oskro
