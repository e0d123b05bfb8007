/*
 * Setters of the I/O map table. Each one stores its argument and then emits its own change signal,
 * even when the new value equals the old one.
 */
#include "model/controllers/io_map_widget.h"

namespace oskro {

IoMapWidget::IoMapWidget(QString title, QObject* parent) : QObject(parent), title_(std::move(title)) {}

void IoMapWidget::setInputValues(QList<qint64> values) {
  inputValues_ = std::move(values);
  emit inputValuesChanged();
}

void IoMapWidget::setOutputValues(QList<qint64> values) {
  outputValues_ = std::move(values);
  emit outputValuesChanged();
}

void IoMapWidget::setData(const QList<qint64>& inputValues, const QList<qint64>& outputValues) {
  // Inputs are set and signalled before outputs, so a listener of inputValuesChanged still sees
  // the old outputs.
  setInputValues(inputValues);
  setOutputValues(outputValues);
}

void IoMapWidget::setTitle(const QString& title) {
  title_ = title;
  emit titleChanged();
}

void IoMapWidget::setChannelLabel(std::optional<QString> label) {
  channelLabel_ = std::move(label);
  emit channelLabelChanged();
}

void IoMapWidget::setChannelId(std::optional<qint64> id) {
  channelId_ = id;
  emit channelIdChanged();
}

}  // namespace oskro
