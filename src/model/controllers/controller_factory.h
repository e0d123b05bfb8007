#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "model/controllers/controller_services.h"
#include "model/controllers/json_controller.h"
#include "model/controllers/map_list_model.h"

namespace oskro {

class CanbusPresetAutoConnect;
class IODeviceModel;

// Maker and owner of one configuration's controllers. Controllers come from the
// reference database's catalogue (table "controllers": type, label, description
// file); each one is appended to the map list and to the controller list once its
// description is loaded. The order of the controller list is the stored order.
class ControllerFactory : public QObject, public IControllerFactory {
  Q_OBJECT

 public:
  ControllerFactory(MapListModel& mapListModel, CanbusPresetAutoConnect& autoConnect, IODeviceModel& ioDeviceModel,
                    QObject* parent = nullptr);

  MapListModel& mapListModel() override { return mapListModel_; }
  CanbusPresetAutoConnect& autoConnect() const { return autoConnect_; }
  IODeviceModel& ioDeviceModel() const { return model_; }

  // The controllers in creation order; the configuration holder removes single ones
  // here (the map list keeps them).
  std::vector<std::shared_ptr<JsonController>>& controllers() { return controllers_; }
  const std::vector<std::shared_ptr<JsonController>>& controllers() const { return controllers_; }
  std::vector<IJsonController*> controllerList() const override;

  // New controllers of a type, their maps numbered from 0; gives the whole list.
  QCoro::Task<std::vector<std::shared_ptr<JsonController>>> createControllerByType(int type);
  // New controllers of a catalogue label, their maps not numbered.
  QCoro::Task<> createController(QString label);
  // Re-creates a stored controller and decodes its stored bytes. Fails with
  // "Controller [" + type + "] doesn't exists" when the catalogue lacks the type; a
  // description or bytes that cannot be read fail with their error and add nothing.
  QCoro::Task<> createControllerWithType(qint64 id, int type, QByteArray config) override;

  // Numbers node and its subtree depth first from next (categories use up a number
  // too; a node's table gets the number as its map id); gives the next free number.
  static qint64 assignMapIds(MapItemData& node, qint64 next);

  // Drops every controller, then empties the map list.
  void clear();

 private:
  enum class Numbering { fromZero, none };
  // Loads one catalogue row's controller; null when the factory went away meanwhile.
  QCoro::Task<bool> createNew(int type, QString file, Numbering numbering);
  void append(std::shared_ptr<JsonController> controller);

  MapListModel& mapListModel_;
  CanbusPresetAutoConnect& autoConnect_;
  IODeviceModel& model_;
  std::vector<std::shared_ptr<JsonController>> controllers_;
};

}  // namespace oskro
