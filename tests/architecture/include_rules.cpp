/*
 * Checks the layered include rules of the source tree. readSourceTree scans each source file for
 * include lines, and widgetHeaderNames collects the names under which Qt widget headers can be
 * included. checkIncludes resolves each quoted include to a file of the tree, then tests the layer
 * order, then the widget-free rule, and for an include between two different units records one
 * edge per unit pair. After all files, each edge whose target unit leads back to its own unit is
 * reported with the circle it closes. Every rank comes from layers(); the path helpers work on
 * slash-separated paths relative to the source root.
 */
#include "architecture/include_rules.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>

namespace oskro::architecture {

namespace fs = std::filesystem;

// Built once; app and tools share rank 8, so they may include each other. A path's first folder
// must equal a folder here to have a layer.
const std::vector<Layer>& layers() {
  static const std::vector<Layer> table{
      {"protobuf", 0},   {"core", 1},     {"link", 2},     {"model", 3}, {"components", 4},
      {"docking", 5},    {"features", 6}, {"shell", 7},    {"app", 8},   {"tools", 8},
  };
  return table;
}

// E.g. {"model/a.h", 3, "x.h", "r"} gives "model/a.h:3 includes \"x.h\": r".
std::string Violation::toString() const {
  return file + ":" + std::to_string(line) + " includes \"" + include + "\": " + rule;
}

namespace {

// Empty parts are dropped, so "a//b/" gives {"a", "b"} and a leading slash vanishes.
std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Only the first folder counts; a path such as "tests/x.cpp" has no layer and escapes the order
// check.
std::optional<Layer> layerOf(const std::string& path) {
  const auto parts = split(path);
  if (parts.empty()) return std::nullopt;
  for (const auto& layer : layers())
    if (layer.folder == parts.front()) return layer;
  return std::nullopt;
}

// The unit of a path that takes part in the circle rule: each feature, and each folder of
// core, components and docking. The link and the model are one unit each.
std::optional<std::string> unitOf(const std::string& path) {
  // Needs at least three parts, so "core/x.h" has no unit while "core/storage/kv.h" belongs to
  // "core/storage"; every other top folder gives none.
  const auto parts = split(path);
  if (parts.size() < 3) return std::nullopt;
  if (parts[0] == "features" || parts[0] == "core" || parts[0] == "components" || parts[0] == "docking")
    return parts[0] + "/" + parts[1];
  return std::nullopt;
}

// The last part is the file name and is never matched, so "features/a/data/x.h" has folder "data"
// but "features/a/data" as a file would not.
bool hasFolder(const std::string& path, const std::string& folder) {
  const auto parts = split(path);
  return parts.size() > 1 && std::find(parts.begin(), parts.end() - 1, folder) != parts.end() - 1;
}

// Widget folders: shared widgets, the docking area outside its model, every presentation
// folder and the executables.
bool isWidgetCode(const std::string& path) {
  // E.g. "docking/view/host.h" is widget code, "docking/model/layout.cpp" is not, and
  // "features/a/presentation/v.h" is through hasFolder.
  const auto parts = split(path);
  if (parts.empty()) return false;
  if (parts[0] == "components" || parts[0] == "app") return true;
  if (parts[0] == "docking") return !(parts.size() > 1 && parts[1] == "model");
  return hasFolder(path, "presentation");
}

// Code that must do without widgets: everything below the shared widgets, the docking model,
// and every data and domain folder.
bool mustBeWidgetFree(const std::string& path) {
  // Rank below 4 covers protobuf, core, link and model; "shell/domain/holders.h" is widget-free
  // through hasFolder even though shell sits above components.
  const auto layer = layerOf(path);
  if (!layer) return false;
  if (layer->rank < 4) return true;
  if (path.rfind("docking/model/", 0) == 0) return true;
  return hasFolder(path, "data") || hasFolder(path, "domain");
}

// A top-level file gives "", so its relative include becomes "/x.h", which normalise turns into
// "x.h".
std::string parentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// E.g. "features/b/domain/../../a/x.h" gives "features/a/x.h"; a ".." with nothing left to drop is
// kept, so a path leaving the root matches no known file.
std::string normalise(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& part : split(path)) {
    if (part == ".") continue;
    if (part == ".." && !out.empty()) {
      out.pop_back();
      continue;
    }
    out.push_back(part);
  }
  std::string joined;
  for (const auto& part : out) joined += (joined.empty() ? "" : "/") + part;
  return joined;
}

// The included file's path in the tree, or nothing when it lies outside.
std::optional<std::string> resolve(const SourceFile& file, const Include& include,
                                   const std::set<std::string>& known) {
  // Angled includes never resolve and so meet only the widget-header check; the root is tried
  // before the file's folder, so a root file shadows a neighbour of the same name.
  if (include.angled) return std::nullopt;
  const std::string fromRoot = normalise(include.target);
  if (known.count(fromRoot)) return fromRoot;
  const std::string fromHere = normalise(parentOf(file.path) + "/" + include.target);
  if (known.count(fromHere)) return fromHere;
  return std::nullopt;
}

// The first include seen between two units; it says where a circle through that pair is reported.
struct UnitEdge {
  std::string file;
  int line = 0;
  std::string include;
};

// Whether `from` reaches `to` through the graph; `path` then holds the way.
bool reaches(const std::map<std::string, std::map<std::string, UnitEdge>>& graph, const std::string& from,
             const std::string& to, std::vector<std::string>& path, std::set<std::string>& seen) {
  // Depth-first: on success path runs from the start to `to`, both included. seen is not cleared
  // on backtracking, so each unit is explored at most once per search, and neighbours are tried in
  // map order, which makes the circle found the alphabetically first one.
  path.push_back(from);
  if (from == to) return true;
  if (seen.insert(from).second) {
    const auto it = graph.find(from);
    if (it != graph.end())
      for (const auto& [next, edge] : it->second)
        if (reaches(graph, next, to, path, seen)) return true;
  }
  path.pop_back();
  return false;
}

}  // namespace

std::vector<SourceFile> readSourceTree(const fs::path& root) {
  // Allows blanks around '#' and "include" and captures the opening sign and the target; the
  // closing sign is not matched against the opener.
  static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<SourceFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const auto ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp" && ext != ".c") continue;
    SourceFile file;
    file.path = fs::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path());
    std::string text;
    int number = 0;
    std::smatch match;
    while (std::getline(in, text)) {
      ++number;
      if (std::regex_search(text, match, includeLine))
        file.includes.push_back({number, match[2].str(), match[1].str() == "<"});
    }
    files.push_back(std::move(file));
  }
  // Sorting by path makes reports independent of directory iteration order.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return files;
}

// Missing folders are skipped; a folder named QtWidgets holding QLabel adds "QLabel",
// "QtWidgets/QLabel" and "QtWidgets".
std::set<std::string> widgetHeaderNames(const std::vector<fs::path>& folders) {
  std::set<std::string> names;
  for (const auto& folder : folders) {
    if (!fs::is_directory(folder)) continue;
    const std::string module = folder.filename().string();
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      names.insert(name);
      names.insert(module + "/" + name);
    }
    names.insert(module);
  }
  return names;
}

std::vector<Violation> checkIncludes(const std::vector<SourceFile>& files, const std::set<std::string>& widgetHeaders) {
  std::set<std::string> known;
  for (const auto& file : files) known.insert(file.path);

  std::vector<Violation> found;
  std::map<std::string, std::map<std::string, UnitEdge>> unitGraph;

  for (const auto& file : files) {
    const auto ownLayer = layerOf(file.path);
    const auto ownUnit = unitOf(file.path);
    const bool widgetFree = mustBeWidgetFree(file.path);
    for (const auto& include : file.includes) {
      const auto target = resolve(file, include, known);
      // An include that resolves nowhere gets no layer or unit check, only the widget-header test,
      // and only in widget-free code.
      if (!target) {
        if (widgetFree && widgetHeaders.count(include.target))
          found.push_back({file.path, include.line, include.target,
                           "code without widgets includes a header of Qt's widget modules"});
        continue;
      }
      const auto targetLayer = layerOf(*target);
      // The first broken rule ends the include's checks, so each include gets at most one of these
      // reports, and a forbidden include adds no unit edge.
      if (ownLayer && targetLayer && targetLayer->rank > ownLayer->rank) {
        found.push_back({file.path, include.line, include.target,
                         "layer \"" + ownLayer->folder + "\" includes the higher layer \"" + targetLayer->folder + "\""});
        continue;
      }
      if (widgetFree && isWidgetCode(*target)) {
        found.push_back({file.path, include.line, include.target, "code without widgets includes widget code"});
        continue;
      }
      const auto targetUnit = unitOf(*target);
      // Only the first include of each unit pair is kept, taken in sorted file order, then in
      // include order.
      if (ownUnit && targetUnit && *ownUnit != *targetUnit && !unitGraph[*ownUnit].count(*targetUnit))
        unitGraph[*ownUnit][*targetUnit] = {file.path, include.line, include.target};
    }
  }

  // Every edge on a circle is reported once, so a circle of three units gives three reports,
  // ordered by source unit and then target unit. E.g. for edge features/a -> features/b, the path
  // found back is b, c, a, giving "features/a -> features/b -> features/c -> features/a".
  for (const auto& [from, targets] : unitGraph) {
    for (const auto& [to, edge] : targets) {
      std::vector<std::string> path;
      std::set<std::string> seen;
      if (!reaches(unitGraph, to, from, path, seen)) continue;
      std::string circle = from;
      for (const auto& step : path) circle += " -> " + step;
      found.push_back({edge.file, edge.line, edge.include, "folders include each other round the circle " + circle});
    }
  }
  return found;
}

}  // namespace oskro::architecture
