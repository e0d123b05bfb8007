#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace oskro {

// The table of a map input or map output, as the I/O map editor edits it: the input
// and output values of its points, a title, and the logger channel whose live value
// the editor marks (with its label as the title of the input axis). The owning
// device keeps it as the value of its "Map" node and reads the table from here when
// it writes its configuration. Every assignment notifies the views watching it.
class IoMapWidget : public QObject {
  Q_OBJECT

 public:
  explicit IoMapWidget(QString title = QStringLiteral("Map"), QObject* parent = nullptr);

  const QList<qint64>& inputValues() const { return inputValues_; }
  const QList<qint64>& outputValues() const { return outputValues_; }
  const QString& title() const { return title_; }
  const std::optional<QString>& channelLabel() const { return channelLabel_; }
  const std::optional<qint64>& channelId() const { return channelId_; }

  void setInputValues(QList<qint64> values);
  void setOutputValues(QList<qint64> values);
  // Replaces both lists with copies of the given ones.
  void setData(const QList<qint64>& inputValues, const QList<qint64>& outputValues);
  void setTitle(const QString& title);
  // The label of the input axis (an upper-case device name), or none.
  void setChannelLabel(std::optional<QString> label);
  void setInputName(std::optional<QString> label) { setChannelLabel(std::move(label)); }
  void setChannelId(std::optional<qint64> id);

 signals:
  void inputValuesChanged();
  void outputValuesChanged();
  void titleChanged();
  void channelLabelChanged();
  void channelIdChanged();

 private:
  QList<qint64> inputValues_;
  QList<qint64> outputValues_;
  QString title_;
  std::optional<QString> channelLabel_;
  std::optional<qint64> channelId_;
};

}  // namespace oskro
