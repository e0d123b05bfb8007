/*
 * Maps each docking enum to its lowercase name and back, using small constant tables that two
 * shared templates scan in order. Each table lists every enumerator once with a distinct name, so
 * both directions are one-to-one. The same names are the spellings in the layout JSON.
 */
#include "docking/model/dock_types.h"

#include <array>
#include <utility>

namespace oskro {

namespace {

constexpr std::array<std::pair<DockSide, std::string_view>, 4> kDockSides{{
    {DockSide::left, "left"},
    {DockSide::right, "right"},
    {DockSide::bottom, "bottom"},
    {DockSide::center, "center"},
}};
constexpr std::array<std::pair<AutoSide, std::string_view>, 3> kAutoSides{{
    {AutoSide::left, "left"},
    {AutoSide::right, "right"},
    {AutoSide::bottom, "bottom"},
}};
constexpr std::array<std::pair<SplitAxis, std::string_view>, 2> kAxes{{
    {SplitAxis::horizontal, "horizontal"},
    {SplitAxis::vertical, "vertical"},
}};
constexpr std::array<std::pair<DropZone, std::string_view>, 7> kZones{{
    {DropZone::left, "left"},
    {DropZone::right, "right"},
    {DropZone::top, "top"},
    {DropZone::bottom, "bottom"},
    {DropZone::center, "center"},
    {DropZone::tabbar, "tabbar"},
    {DropZone::none, "none"},
}};

template <typename E, std::size_t N>
std::string_view nameOf(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
  // A linear scan is fine for at most seven entries. A value missing from the table would give an
  // empty view instead of failing.
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  return {};
}

template <typename E, std::size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, std::string_view>, N>& table,
                         std::string_view name) {
  for (const auto& [v, n] : table) {
    // Matching is exact and case-sensitive, so "Left" gives no value and neither does an empty
    // name.
    if (n == name) return v;
  }
  return std::nullopt;
}

}  // namespace

std::string_view dockSideName(DockSide side) { return nameOf(kDockSides, side); }
std::string_view autoSideName(AutoSide side) { return nameOf(kAutoSides, side); }
std::string_view splitAxisName(SplitAxis axis) { return nameOf(kAxes, axis); }
std::string_view dropZoneName(DropZone zone) { return nameOf(kZones, zone); }

std::optional<DockSide> dockSideFromName(std::string_view name) { return valueOf(kDockSides, name); }
std::optional<AutoSide> autoSideFromName(std::string_view name) { return valueOf(kAutoSides, name); }
std::optional<SplitAxis> splitAxisFromName(std::string_view name) { return valueOf(kAxes, name); }
std::optional<DropZone> dropZoneFromName(std::string_view name) { return valueOf(kZones, name); }

bool isEdgeZone(DropZone zone) {
  return zone == DropZone::left || zone == DropZone::right || zone == DropZone::top ||
         zone == DropZone::bottom;
}

}  // namespace oskro
