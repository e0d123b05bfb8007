#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace oskro::architecture {

// The layers of src/, lowest first. A file may include files of its own layer and of the
// layers below it, never of a layer above. This table is the one place the order is written.
//
//   protobuf    generated message classes of the unit, the configuration and the firmware server
//   core        infrastructure: base, utils, storage, preferences, platform, routing, network,
//               serial, the service locator
//   link        the unit link: frames, data source, write pump, device repository, operation
//               gate, segment answers, discovery
//   model       the device model: parameter tree, devices and kinds, CAN, presets, controllers
//               and maps, the configuration codec, log channels, firmware versions
//   components  shared widgets; the look reaches them from core/preferences
//   docking     the docking layout (model) and the docking area (widgets)
//   features    one folder per feature, each with data, domain and presentation
//   shell       main window, navigation, start-up, application-wide holders, composition root
//   app, tools  the executables
//
// Besides the order:
// - Features depend on each other in one direction only: the graph of "feature A includes
//   feature B" has no circle. The same holds for the folders of core, components and docking.
// - Code without widgets never includes widgets: protobuf, core, link, model, docking/model and
//   every data and domain folder include no file of a widget folder (components, docking
//   outside its model, presentation, app) and no header of Qt's widget modules.
struct Layer {
  std::string folder;
  int rank;
};
const std::vector<Layer>& layers();

struct Include {
  int line = 0;
  std::string target;  // as written between the quotes or angle brackets
  bool angled = false;
};

struct SourceFile {
  std::string path;  // relative to the source root, with forward slashes
  std::vector<Include> includes;
};

struct Violation {
  std::string file;
  int line = 0;
  std::string include;
  std::string rule;
  // "file:line includes \"include\": rule"
  std::string toString() const;
};

// Reads every .h, .cpp and .c file below `root` with its #include lines.
std::vector<SourceFile> readSourceTree(const std::filesystem::path& root);

// The names of the headers of Qt's widget modules, read from their include folders.
std::set<std::string> widgetHeaderNames(const std::vector<std::filesystem::path>& folders);

// Every break of the rules above. Quoted includes are resolved against the source root
// first and the including file's folder second; includes of files outside the tree
// (generated code, libraries) are checked only against `widgetHeaders`.
std::vector<Violation> checkIncludes(const std::vector<SourceFile>& files,
                                     const std::set<std::string>& widgetHeaders);

}  // namespace oskro::architecture
