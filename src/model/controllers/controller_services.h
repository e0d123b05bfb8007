#pragma once

// What the device model and the configuration blob need of the controllers: the
// controllers' parameter and map trees, the map list and the controller factory.
// The controllers implement these; the configuration reader and writer, the preset
// auto-connect and the parameter editor use them.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <vector>

namespace oskro {

class ControllerParameters;
struct DynMessageDescriptor;
class MapItemData;

// One editable map table.
class IMapDataTableModel {
 public:
  virtual ~IMapDataTableModel() = default;
  // The map's id number; none until numbered.
  virtual std::optional<qint64> mapId() const = 0;
  // Sets the id number and notifies the table's listeners.
  virtual void setMapId(qint64 id) = 0;
  // The map's name and text id from its description (the text id may be empty).
  virtual QString metaName() const = 0;
  virtual QString metaMapId() const = 0;
  // The table as Map3D bytes: values times their scaling, truncated.
  virtual QByteArray serialize() const = 0;
  // Reads Map3D bytes into the table; throws when they cannot be read.
  virtual void deserialize(const QByteArray& bytes) = 0;
};

// A controller described by a JSON file.
class IJsonController {
 public:
  virtual ~IJsonController() = default;
  // The controller type number of the reference database.
  virtual int type() const = 0;
  virtual ControllerParameters* parameters() const = 0;
  virtual MapItemData* mapItemsDescription() const = 0;
  virtual const DynMessageDescriptor& descriptor() const = 0;
  // Empties the map from tag to value (the writer does so before encoding).
  virtual void clearTagValues() = 0;
  // A new message for the descriptor, filled from the parameter tree and then from
  // the map tree, as bytes.
  virtual QByteArray encodeConfigToProto(ControllerParameters* parameters, MapItemData* maps,
                                         const DynMessageDescriptor& descriptor) = 0;
};

// The ordered list of map containers, one per controller.
class IMapListModel {
 public:
  virtual ~IMapListModel() = default;
  // Every table of every container: container by container, each tree pre-order.
  virtual std::vector<IMapDataTableModel*> mapList() const = 0;
  // Hands the bytes to the first table of the tree (pre-order) whose map id is
  // mapId (a table without id counts as 0); false when none matches. Failures of the
  // table's reading reach the caller.
  virtual bool setConfig(MapItemData* root, qint64 mapId, const QByteArray& bytes) = 0;
};

// Maker and owner of one configuration's controllers.
class IControllerFactory {
 public:
  virtual ~IControllerFactory() = default;
  virtual IMapListModel& mapListModel() = 0;
  // The controllers in creation order.
  virtual std::vector<IJsonController*> controllerList() const = 0;
  // Re-creates the stored controllers of a type and decodes their stored bytes.
  // Fails with "Controller [" + type + "] doesn't exists" when the catalogue lacks
  // the type. The id is the stored one and is not used.
  virtual QCoro::Task<> createControllerWithType(qint64 id, int type, QByteArray config) = 0;
};

}  // namespace oskro
