/*
 * Gives Video its default page and run calls by moving the cursor to each cell in turn and using
 * the single-cell calls, then putting the cursor back, so callers find it where it was.
 */
#include "screen/video.h"

#include <algorithm>

namespace screen {
namespace {

// Row-major: the row is the index divided by kColumns, the column is the remainder.
CursorPos position_of(std::size_t index) {
  return {static_cast<std::uint8_t>(index / kColumns), static_cast<std::uint8_t>(index % kColumns)};
}

}  // namespace

void Video::read_page(std::span<Cell, kMemoryCells> cells) {
  const CursorPos cursor = get_cursor();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    set_cursor(position_of(i));
    cells[i] = read_cell();
  }
  set_cursor(cursor);
}

void Video::write_cells(std::span<const Cell> cells) {
  const CursorPos cursor = get_cursor();
  // A cursor off the memory writes nothing, which also keeps the subtraction below from
  // underflowing.
  if (cursor.row >= kMemoryRows || cursor.col >= kColumns) return;
  const std::size_t first = std::size_t{cursor.row} * kColumns + cursor.col;
  // A run longer than what is left of the page stops at its last cell instead of wrapping to the
  // top.
  const std::size_t count = std::min(cells.size(), kMemoryCells - first);
  for (std::size_t i = 0; i < count; ++i) {
    set_cursor(position_of(first + i));
    write_cell(cells[i]);
  }
  set_cursor(cursor);
}

void Video::write_page(std::span<const Cell, kMemoryCells> cells) {
  const CursorPos cursor = get_cursor();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    set_cursor(position_of(i));
    write_cell(cells[i]);
  }
  set_cursor(cursor);
}

}  // namespace screen
