#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/utils/dyn_message.h"
#include "model/controllers/controller_parameters.h"
#include "model/controllers/controller_services.h"
#include "model/controllers/map_item_data.h"
#include "model/controllers/map_meta_data.h"

namespace oskro {

class CanbusPresetAutoConnect;
class IODeviceModel;
struct ControllerPlan;

// The base of all controllers.
class ControllerBase {
 public:
  virtual ~ControllerBase() = default;

  const QString& name() const { return name_; }
  void setName(const QString& name) { name_ = name; }

  // The root of the parameter tree; null before the description is loaded.
  virtual ControllerParameters* parameters() const = 0;

  // Every node of the parameter tree without children, depth first, a node before
  // its children; the root itself when it has none.
  std::vector<ControllerParameters*> getLeafParametersFromRoots() const;

 protected:
  QString name_;
};

// A controller described by a JSON file: a tree of typed parameters, a tree of
// categories and maps, and the layout of the controller's stored bytes (field
// number -> name and kind) taken from the "protoTag", "protoType" and "protoName"
// keys of the description.
class JsonController : public ControllerBase, public MapContainer, public IJsonController {
 public:
  // createdNew: made new from the catalogue (splitter outputs are created and preset
  // inputs connected at once), not re-created from a stored configuration.
  JsonController(IODeviceModel& ioDeviceModel, CanbusPresetAutoConnect& autoConnect, int type, bool createdNew);
  JsonController(const JsonController&) = delete;
  JsonController& operator=(const JsonController&) = delete;
  ~JsonController() override;

  IODeviceModel& ioDeviceModel() const { return model_; }
  CanbusPresetAutoConnect& autoConnect() const { return autoConnect_; }
  int type() const override { return type_; }
  bool createdNew() const { return createdNew_; }
  const MapAxisTemplates& axisTemplates() const { return axisTemplates_; }

  ControllerParameters* parameters() const override { return parameters_.get(); }
  MapItemData* mapItemsDescription() const override { return mapItemsDescription_.get(); }
  // Empty before the description is loaded.
  const DynMessageDescriptor& descriptor() const override;
  std::shared_ptr<const DynMessageDescriptor> sharedDescriptor() const { return descriptor_; }

  // Reads the description stored as `path` (beginning "data/") from the shipped
  // descriptions. Throws ControllerError when the path leaves the assets folder, the
  // file is missing, or the description cannot be read. A controller loads once.
  QCoro::Task<> loadDefinition(QString path);
  // The same from the description's text.
  void loadDefinitionText(const QByteArray& text);
  // The same from a parsed description (a shipped one is parsed once per process and
  // shared by every controller made from it).
  void loadDescription(const nlohmann::ordered_json& description);
  // The same from a description that never changes while it is shared: it is read
  // into a plan once per process (once for new and once for re-created controllers),
  // and every controller loaded from it is built from that plan.
  void loadDescription(std::shared_ptr<const nlohmann::ordered_json> description);

  // Where a stored description path lies among the shipped files
  // ("data/x.json" -> "assets/config-oskro-jsons/x.json"). Throws ControllerError for
  // a path that would leave the assets folder.
  static QString descriptionAssetPath(const QString& stored);

  // Field number -> (name, kind) of every entry of the description with a "protoTag"
  // above 0 and a "protoType": the "fields" tree, then the "maps" tree.
  static DynMessageDescriptor buildUnifiedDescriptor(const nlohmann::ordered_json& description);

  // The stored bytes: the parameters' values (devices as their pending ids, reals times
  // their scaling, flags as 1 or 0), then the maps' id numbers, in ascending field
  // number. Throws ControllerError or DynMessageError for a value its field cannot hold.
  QByteArray encodeConfigToProto(ControllerParameters* parameters, MapItemData* maps,
                                 const DynMessageDescriptor& descriptor) override;
  // Encoding always starts from an empty message: nothing is kept between writes.
  void clearTagValues() override {}

  // Reads stored bytes into the parameter tree in place, publishing every stored node.
  // Throws DynMessageError for bytes the codec cannot read and ControllerError for a
  // stored real that is not a finite number.
  void decodeParametersFromProto(ControllerParameters* root, const DynMessageDescriptor& descriptor,
                                 const QByteArray& bytes);
  // Reads the maps' id numbers from stored bytes into their tables.
  void decodeMapDataFromProto(MapItemData* root, const DynMessageDescriptor& descriptor, const QByteArray& bytes);

 private:
  using Json = nlohmann::ordered_json;
  std::shared_ptr<const DynMessageDescriptor> shareDescriptor(const DynMessageDescriptor& descriptor) const;
  // Checks that nothing is loaded yet and makes the roots named as the description.
  void beginLoad(const Json& description);
  void build(const ControllerPlan& plan);

  IODeviceModel& model_;
  CanbusPresetAutoConnect& autoConnect_;
  int type_;
  bool createdNew_;
  MapAxisTemplates axisTemplates_;
  std::unique_ptr<MapItemData> mapItemsDescription_;
  std::unique_ptr<ControllerParameters> parameters_;
  std::shared_ptr<const DynMessageDescriptor> descriptor_;
};

}  // namespace oskro
