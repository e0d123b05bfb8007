#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <memory>

#include "core/storage/sqlite_database.h"
#include "model/kinds/canbus_preset_json.h"

namespace oskro {

class CanbusPresetAutoConnect;
class IODeviceModel;

// Creates the CAN presets of one configuration from the catalogue of the reference
// database (table presets) and their JSON descriptions. Each query runs on the
// database handle of that moment.
class CanbusPresetFactory {
 public:
  CanbusPresetFactory(IODeviceModel& model, CanbusPresetAutoConnect& autoConnect)
      : model(model), autoConnect(autoConnect) {}

  // The labels of the catalogue, in label order.
  QCoro::Task<QStringList> list();
  // A new preset of that label with its own preset inputs and outputs (already in the
  // model), named after the preset and on the first network of that CAN ID; null when
  // the catalogue has no such label. The caller adds the preset to the model.
  QCoro::Task<std::unique_ptr<CanbusPresetJson>> create(QString label, qint64 canbusId);
  // The same by preset kind (the first catalogue row of that kind).
  QCoro::Task<std::unique_ptr<CanbusPresetJson>> createByTypeId(qint64 type, qint64 canbusId);
  // Rebuilds a stored preset (CanbusEntityHandler of a network) and appends it to the
  // model: its input and output fields find the preset devices already read by their
  // CAN object ids, and only missing ones are created. A kind the catalogue does not
  // list adds nothing; the kind's first catalogue row is used. Throws DeviceConfigError
  // on bytes the preset's message layout rejects (nothing is added then).
  QCoro::Task<> createFromConfig(qint64 canbusId, qint64 type, QByteArray bytes);

  IODeviceModel& model;
  CanbusPresetAutoConnect& autoConnect;

 private:
  QCoro::Task<std::unique_ptr<CanbusPresetJson>> createNew(QString sql, SqlValue key, qint64 canbusId);
};

}  // namespace oskro
