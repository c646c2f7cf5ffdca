// The BIOS video services on display page 0, as a program calls them through interrupt 10h.
// ScreenModel is the in-memory implementation; the terminal and the console host implement the
// same calls on a real display.
#pragma once

#include <span>

#include "screen/screen_types.h"

namespace screen {

class Video {
 public:
  virtual ~Video() = default;

  // Function 00h: sets the mode, which clears the screen and puts the cursor at the top left.
  virtual void set_mode(std::uint8_t mode) = 0;
  // Function 0Fh.
  virtual std::uint8_t get_mode() = 0;
  // Functions 02h and 03h.
  virtual void set_cursor(CursorPos pos) = 0;
  virtual CursorPos get_cursor() = 0;
  // Function 08h: the cell under the cursor (a blank with the normal attribute off the memory).
  virtual Cell read_cell() = 0;
  // Function 09h with a count of 1: writes at the cursor, which does not move.
  virtual void write_cell(Cell cell) = 0;
  // Cells from the cursor on, along the row and into the next ones, up to the end of the page;
  // the cursor stays (function 09h with a count, one cell at a time or as a run). Cell by cell
  // through the calls above unless the display can do better (one across a link is one
  // request, so that a program drawing rows does not cost a round trip a cell).
  virtual void write_cells(std::span<const Cell> cells);
  // Function 0Eh: BEL, BS, CR and LF act; other bytes are written at the cursor keeping the
  // cell's attribute, the cursor moves on, wraps after column 80 and scrolls at the last row.
  virtual void teletype(std::uint8_t ch) = 0;
  // The whole page, kMemoryCells cells row by row, in one call; the cursor is left where it
  // was. Cell by cell through the calls above unless the display can do better (one across a
  // link answers in one request).
  virtual void read_page(std::span<Cell, kMemoryCells> cells);
  virtual void write_page(std::span<const Cell, kMemoryCells> cells);
  // Hands drawing that an implementation buffers to the display; called before the program
  // waits for a key and when it ends.
  virtual void flush() {}

  // The display's own copy of the whole screen, where it keeps one (a terminal's alternate
  // screen), for a display whose cells cannot be read back: save_display() comes before the
  // program draws over the user's screen, and restore_display() answers whether it brought
  // that screen (and the cursor) back itself.
  virtual void save_display() {}
  virtual bool restore_display() { return false; }

  // Another program drew on this display (a started host program writes to the terminal
  // itself): where the cursor stands has to be learnt from the display again.
  virtual void another_program_drew() {}

  // Whether all 80 x 25 cells can be seen: a terminal smaller than that shows only part.
  virtual bool shows_whole_screen() const { return true; }
};

}  // namespace screen
