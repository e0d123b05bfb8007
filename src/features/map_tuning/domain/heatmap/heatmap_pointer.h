#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "features/map_tuning/domain/heatmap/heatmap_grid.h"
#include "features/map_tuning/domain/heatmap/heatmap_menus.h"

namespace oskro::heatmap {

enum class PointerButton { none, primary, secondary, other };

// A pointer event over the table, in the coordinates of the table's box (origin at the top
// left of the corner cell).
struct PointerEvent {
  enum class Type { down, move, up, doubleTap };
  Type type = Type::down;
  double x = 0;
  double y = 0;
  // The button that went down or up (down, up, doubleTap).
  PointerButton button = PointerButton::primary;
  // The buttons held: down and move (primary alone, or others with it).
  bool primaryHeld = false;
  bool othersHeld = false;
  // From a mouse: its release always ends a drag.
  bool mouse = true;
};

enum class PointerTarget { none, cell, rowHeader, columnHeader, corner };

// The context menu a secondary press asks for, with its entries as they stand.
struct MenuRequest {
  PointerTarget target = PointerTarget::none;
  int index = -1;                     // the row or column of a header menu
  std::optional<CellIndex> cell;      // the clicked cell of a cell menu
  std::vector<MenuEntry> entries;
};

// What the widget does after an event besides the grid's own changes.
struct PointerOutcome {
  bool takeFocus = false;              // the grid takes the keyboard focus
  bool leftToEditor = false;           // the press belongs to the open cell editor
  std::optional<MenuRequest> menu;     // open this menu
  std::optional<CellIndex> editCell;   // a double tap on a cell: edit it (its picker, if any)
  std::optional<std::pair<bool, int>> editLabel;  // a double tap on a header: (x axis, index)
};

// The conditions of the menus' items.
struct MenuConditions {
  bool adjustableSize = false;
  bool xWizard = false;
  bool yWizard = false;
};

// Turns pointer gestures over the table into selections: a primary press on a cell starts a
// drag that selects the rectangle up to the cell under the pointer; a press on a row or column
// header selects whole rows or columns, and dragging widens the range from the pressed header;
// a tap on the corner selects every cell. A press inside the edited cell is left to its
// editor; any other press commits the open edit first. Secondary presses ask for menus, double
// taps for editors.
class PointerRouter {
 public:
  PointerOutcome handle(HeatmapGrid& grid, const PointerEvent& event, bool editorHasFocus, const MenuConditions& menus);
  bool dragging() const { return dragging_; }
  std::optional<CellIndex> dragStart() const { return dragStart_; }
  // A tap that hits neither a cell nor the table: the open edit commits, a selection clears.
  static void tapOutside(HeatmapGrid& grid);

 private:
  static PointerTarget targetAt(const HeatmapGrid& grid, double x, double y);
  std::optional<CellIndex> dragStart_;
  bool dragging_ = false;
  std::optional<int> rowDrag_;
  std::optional<int> columnDrag_;
  bool cornerPressed_ = false;
};

// At most one context menu is open. Asking for another while one is open closes that one; the
// new one opens after the current frame, once the closing menu has let go of the pointer.
class MenuSlot {
 public:
  enum class Opening { now, afterFrame };
  // Gives when the new menu opens; with `afterFrame` the menu that was open is to be closed
  // (`closing()` names it until the next request).
  Opening request();
  std::optional<std::uint64_t> closing() const { return closing_; }
  // The new menu is shown: it is the open one.
  void opened(std::uint64_t id) { open_ = id; }
  // A menu closed. The slot is free again when it was the open one; the grid takes the
  // keyboard focus either way.
  void closed(std::uint64_t id);
  std::optional<std::uint64_t> open() const { return open_; }

 private:
  std::optional<std::uint64_t> open_;
  std::optional<std::uint64_t> closing_;
};

}  // namespace oskro::heatmap
