#pragma once

#include <QList>
#include <QWidget>
#include <vector>

class QLabel;

namespace oskro {

class CanbusSignalInput;
class FlowLayout;

// A labelled form field `width` wide: the label in 12-point text, 4 below it the child.
QWidget* labeledField(const QString& label, QWidget* child, int width);
// Form fields side by side, wrapping when the width runs out.
QWidget* rowFields(const QList<QWidget*>& children);

// The data bytes of a frame as two-digit hex cells with their index below, the bytes a receive
// input covers tinted with the accent colour.
class BytesPreviewGrid : public QWidget {
  Q_OBJECT
 public:
  explicit BytesPreviewGrid(QWidget* parent = nullptr);
  void setBytes(std::vector<int> bytes, const CanbusSignalInput* input);
  void setBytes(std::vector<int> bytes, std::vector<bool> highlight);
  const std::vector<bool>& highlighted() const { return highlight_; }
  QStringList cellTexts() const;

 private:
  void rebuild();

  std::vector<int> bytes_;
  std::vector<bool> highlight_;
  FlowLayout* flow_;
};

}  // namespace oskro
