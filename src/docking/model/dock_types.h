#pragma once

#include <optional>
#include <string_view>

namespace oskro {

// The side a panel calls home and the side of a container. There is no top side.
enum class DockSide { left, right, bottom, center };

// The strip on which an auto-hidden panel is parked.
enum class AutoSide { left, right, bottom };

// horizontal: the two children side by side (a on the left); vertical: a above b.
enum class SplitAxis { horizontal, vertical };

// Where a panel is put relative to a target.
enum class DropZone { left, right, top, bottom, center, tabbar, none };

// The value names; they are also the spellings in the layout JSON.
std::string_view dockSideName(DockSide side);
std::string_view autoSideName(AutoSide side);
std::string_view splitAxisName(SplitAxis axis);
std::string_view dropZoneName(DropZone zone);

std::optional<DockSide> dockSideFromName(std::string_view name);
std::optional<AutoSide> autoSideFromName(std::string_view name);
std::optional<SplitAxis> splitAxisFromName(std::string_view name);
std::optional<DropZone> dropZoneFromName(std::string_view name);

// True for the zones that place a panel beside a target: left, right, top and bottom.
bool isEdgeZone(DropZone zone);

}  // namespace oskro
