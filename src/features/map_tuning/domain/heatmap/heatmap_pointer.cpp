/*
 * Routes pointer events over the table into selection changes and into requests the widget carries
 * out, such as taking focus or opening a menu or an editor. handle first works out which part of
 * the table is under the pointer, then acts on the event type. A press records drag state in the
 * router; later moves extend the selection from it and the release clears it. MenuSlot tracks the
 * one open context menu by id, so a new request first closes the open menu, and a late close of an
 * older menu does not free the slot.
 */
#include "features/map_tuning/domain/heatmap/heatmap_pointer.h"

namespace oskro::heatmap {

PointerTarget PointerRouter::targetAt(const HeatmapGrid& grid, double x, double y) {
  // Cells are tested before headers and the corner, so a point inside a cell always counts as a
  // cell hit.
  if (grid.hitTestCell(x, y)) return PointerTarget::cell;
  if (grid.hitTestRowHeader(x, y)) return PointerTarget::rowHeader;
  if (grid.hitTestColumnHeader(x, y)) return PointerTarget::columnHeader;
  if (grid.hitTestCorner(x, y)) return PointerTarget::corner;
  return PointerTarget::none;
}

PointerOutcome PointerRouter::handle(HeatmapGrid& grid, const PointerEvent& e, bool editorHasFocus,
                                     const MenuConditions& menus) {
  PointerOutcome out;
  // A grid without rows or columns ignores every event.
  if (grid.rows() < 1 || grid.columns() < 1) return out;
  const PointerTarget target = targetAt(grid, e.x, e.y);
  switch (e.type) {
    case PointerEvent::Type::down: {
      // Focus is decided first and is kept even when the press only opens a menu; it is not taken
      // while a header label editor or the cell editor holds it.
      out.takeFocus = !grid.axisLabelEditing() && !editorHasFocus;
      cornerPressed_ = false;
      // A secondary press while the primary button is held opens no menu; it falls through to the
      // primary check below, which ignores it.
      if (e.button == PointerButton::secondary && !e.primaryHeld) {
        MenuRequest menu;
        menu.target = target;
        if (target == PointerTarget::cell) {
          const CellIndex clicked = *grid.hitTestCell(e.x, e.y);
          menu.cell = clicked;
          // Building the cell menu may move a single selected cell to the clicked one.
          menu.entries = cellMenu(grid, clicked);
        } else if (target == PointerTarget::rowHeader) {
          menu.index = *grid.hitTestRowHeader(e.x, e.y);
          menu.entries = rowHeaderMenu(menus.adjustableSize, menus.yWizard);
        } else if (target == PointerTarget::columnHeader) {
          menu.index = *grid.hitTestColumnHeader(e.x, e.y);
          menu.entries = columnHeaderMenu(menus.adjustableSize, menus.xWizard);
        } else if (target == PointerTarget::corner) {
          menu.entries = cornerMenu(menus.xWizard, menus.yWizard);
        }
        // A press outside every part of the table opens no menu and selects nothing.
        if (target != PointerTarget::none) out.menu = std::move(menu);
        return out;
      }
      // Only the primary button alone selects.
      if (e.button != PointerButton::primary || e.othersHeld) return out;
      if (grid.isInsideEditingCell(e.x, e.y)) {
        out.leftToEditor = true;
        return out;
      }
      // Any other primary press commits the open edit before the selection changes.
      grid.commitEdit();
      if (target == PointerTarget::cell) {
        const CellIndex cell = *grid.hitTestCell(e.x, e.y);
        dragStart_ = cell;
        dragging_ = true;
        grid.selectRange(cell, cell);
      } else if (target == PointerTarget::rowHeader) {
        rowDrag_ = *grid.hitTestRowHeader(e.x, e.y);
        grid.selectRowHeaderRange(*rowDrag_);
      } else if (target == PointerTarget::columnHeader) {
        columnDrag_ = *grid.hitTestColumnHeader(e.x, e.y);
        grid.selectColumnHeaderRange(*columnDrag_);
      } else if (target == PointerTarget::corner) {
        // The corner only records the press; selecting everything waits for a release over the
        // corner.
        cornerPressed_ = true;
      }
      return out;
    }
    case PointerEvent::Type::move: {
      if (!e.primaryHeld) return out;
      if (dragging_ && dragStart_) {
        // While the drag passes over the editing cell, the selection holds so the editor stays
        // open.
        if (grid.isInsideEditingCell(e.x, e.y)) return out;
        // Moving off every cell keeps the last selected rectangle.
        if (const auto cell = grid.hitTestCell(e.x, e.y)) grid.selectRange(*dragStart_, *cell);
      } else if (rowDrag_) {
        if (const auto row = grid.hitTestRowHeader(e.x, e.y)) grid.selectRowHeaderRange(*row, *rowDrag_);
      } else if (columnDrag_) {
        if (const auto column = grid.hitTestColumnHeader(e.x, e.y)) grid.selectColumnHeaderRange(*column, *columnDrag_);
      }
      return out;
    }
    case PointerEvent::Type::up: {
      // A touch release of another button leaves a cell drag running; a mouse release always ends
      // it.
      if (e.mouse || e.button == PointerButton::primary) {
        dragging_ = false;
        dragStart_.reset();
      }
      if (e.button != PointerButton::primary) return out;
      // The headers' release and the corner's tap give the grid the keyboard focus, unless a
      // header label editor has just opened and holds it.
      if (rowDrag_ || columnDrag_) out.takeFocus = !grid.axisLabelEditing();
      rowDrag_.reset();
      columnDrag_.reset();
      // The corner flag clears on every primary release, so a corner press that is released
      // elsewhere selects nothing.
      if (std::exchange(cornerPressed_, false) && target == PointerTarget::corner) {
        grid.selectAll();
        out.takeFocus = !grid.axisLabelEditing();
      }
      return out;
    }
    case PointerEvent::Type::doubleTap: {
      if (e.button != PointerButton::primary) return out;
      // Double taps only ask for editors; the pair's flag is true for a column header, which is
      // the x axis.
      if (target == PointerTarget::cell) out.editCell = grid.hitTestCell(e.x, e.y);
      else if (target == PointerTarget::rowHeader) out.editLabel = std::pair{false, *grid.hitTestRowHeader(e.x, e.y)};
      else if (target == PointerTarget::columnHeader) out.editLabel = std::pair{true, *grid.hitTestColumnHeader(e.x, e.y)};
      return out;
    }
  }
  return out;
}

void PointerRouter::tapOutside(HeatmapGrid& grid) {
  grid.commitEdit();
  if (!grid.selection().empty()) grid.clearSelection();
}

MenuSlot::Opening MenuSlot::request() {
  // A new request forgets the menu named as closing by an earlier request.
  closing_.reset();
  if (!open_) return Opening::now;
  // The open menu moves to closing, and the slot stays empty until opened() names the new menu.
  closing_ = std::exchange(open_, std::nullopt);
  return Opening::afterFrame;
}

void MenuSlot::closed(std::uint64_t id) {
  // A close of a menu that was already replaced, arriving after the new one opened, leaves the new
  // menu in the slot.
  if (open_ == id) open_.reset();
}

}  // namespace oskro::heatmap
