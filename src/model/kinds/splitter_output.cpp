/*
 * Writes a controller's splitter as the ids of the outputs in its root list node. Entries that are
 * not outputs, or that yield no id, are skipped, and the remaining ids keep list order.
 */
#include "model/kinds/splitter_output.h"

#include "config_outputs.pb.h"
#include "model/conversions.h"
#include "model/io_device_model.h"
#include "model/kinds/kind_support.h"

namespace oskro {

SplitterOutput::SplitterOutput(const IODeviceModel* model) : model_(model) {
  makeRootParameter(ParameterKind::outputList, QString());
}

QString SplitterOutput::deviceTypeName() const { return QStringLiteral("Controller"); }

QString SplitterOutput::defaultItemName() const { return QStringLiteral("Controller"); }

QByteArray SplitterOutput::serializeConfig() const {
  config::SplitterOutputConfigData message;
  for (const auto& ref : parameter()->deviceListValue()) {
    const auto* output = dynamic_cast<const ODevice*>(ref.data());
    if (!output) continue;
    // Without a model, newId is used. With a model, the model's id replaces it entirely, even when
    // that id is none.
    std::optional<qint64> id = output->newId;
    if (model_) id = conversion::referenceId(*model_, output);
    if (!id) continue;
    message.add_outputids(conversion::toInt32(*id, "outputIds"));
  }
  return kind_support::toBytes(message);
}

}  // namespace oskro
