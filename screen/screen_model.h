// ScreenModel: the one text screen of the suite. It holds page 0's 43 x 80 cells, the cursor
// and the video mode, carries out the BIOS video calls, and interprets bytes written through
// the console device as an ANSI console driver does. It records which rows changed (its damage)
// so that a renderer compares and redraws only those. Tests, the console host and direct mode's shadow all use it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "screen/ansi_parser.h"
#include "screen/screen_types.h"
#include "screen/video.h"

namespace screen {

// What the screen's cells go through, step by step, for a display that shows each change as
// it happens (direct mode) rather than by redrawing the rows that changed.
class ScreenListener {
 public:
  virtual ~ScreenListener() = default;
  virtual void cell_written(int row, int col, Cell cell) = 0;
  // Rows 0 to rows()-1 moved up by one; the last of them is blank.
  virtual void scrolled_up() = 0;
  // Rows `from` to rows()-1 moved down by `by` rows (up, when `by` is negative), as the
  // driver's ESC[L and ESC[M move them; the rows this opened are blanks of `attr`, and no
  // row_erased is told for them.
  virtual void rows_shifted(int from, int by, std::uint8_t attr) = 0;
  // A line feed took the cursor down to `row` without scrolling.
  virtual void line_fed(int row) = 0;
  virtual void row_erased(int row, int first_col, int last_col, std::uint8_t attr) = 0;
  // The whole screen was cleared to blanks of `attr` (a mode set, the driver's ESC[2J); the
  // cursor is at the top left. No row_erased is told for it.
  virtual void screen_cleared(std::uint8_t attr) = 0;
  virtual void bell() = 0;
};

class ScreenModel final : public Video, private AnsiHandler {
 public:
  ScreenModel();

  // Told of every change from here on; null for none. A copy of the model keeps it.
  void set_listener(ScreenListener* listener) { listener_ = listener; }

  // Video (BIOS interrupt 10h).
  void set_mode(std::uint8_t mode) override;
  std::uint8_t get_mode() override;
  void set_cursor(CursorPos pos) override;
  CursorPos get_cursor() override;
  Cell read_cell() override;
  void write_cell(Cell cell) override;
  void teletype(std::uint8_t ch) override;

  // The console driver: bytes that reach the screen through DOS output.
  void write_console(std::span<const std::uint8_t> bytes);
  // Bytes a program writes to the console host's terminal: UTF-8 text, each character shown as
  // the code page 437 cell of its glyph ("?" for one the code page lacks or a malformed
  // sequence), around the console driver's sequences; controls a terminal ignores (NUL, CAN
  // outside a sequence, ...) are ignored. A character may arrive split across calls.
  void write_terminal(std::span<const std::uint8_t> bytes);

  // Reading back.
  Cell cell(int row, int col) const;
  // A row as UTF-8 (code page 437 glyphs), trailing blanks kept: always 80 characters.
  std::string row_text(int row) const;
  // The cells of a row of the memory (0 to kMemoryRows-1), left to right.
  std::span<const Cell, kColumns> row_cells(int row) const { return line(row); }
  int rows() const { return mode_rows_; }
  CursorPos cursor() const { return cursor_; }
  std::uint8_t console_attribute() const { return sgr_attr_; }
  int bell_count() const { return bells_; }

  // What the console driver answers the program, as keys it would read (a cursor position
  // report for ESC[6n), taken once.
  std::string take_replies() { return std::exchange(replies_, {}); }

  // Rows changed since the last call: the console host's renderer compares only these with
  // what the terminal shows, and direct mode's text lines picture only these.
  std::bitset<kMemoryRows> take_damage();

 private:
  // AnsiHandler: what the console driver does with parsed events.
  void print(std::uint8_t ch) override;
  void execute(std::uint8_t control) override;
  void csi_dispatch(std::span<const int> params, std::uint8_t final_byte) override;

  void put_char_at_cursor(std::uint8_t ch, std::uint8_t attr);
  // Prints a run of printable ASCII, as print() would one byte at a time; answers how many of
  // the bytes it took (up to the end of the cursor's row).
  std::size_t print_run(std::span<const std::uint8_t> text);
  // Where row `row` of the memory is kept: the mode's rows turn as a ring, so a scroll moves
  // no cells.
  std::array<Cell, kColumns>& line(int row) { return cells_[slot(row)]; }
  const std::array<Cell, kColumns>& line(int row) const { return cells_[slot(row)]; }
  std::size_t slot(int row) const {
    return static_cast<std::size_t>(row < mode_rows_ ? (first_row_ + row) % mode_rows_ : row);
  }
  void advance_cursor();
  void line_feed();
  void scroll_up();
  // Rows from `from` to the mode's last move down (up) by `by`; the rows opened are blank.
  void shift_rows_down(int from, int by);
  void shift_rows_up(int from, int by);
  void clear_rows(int first, int last, std::uint8_t attr);
  // The rows a shift opened, blanks of the driver's colour; the listener hears of the shift.
  void clear_opened_rows(int first, int last);
  // Rows 0 to `last`, blanks of `attr`, the cursor home: one event for the listener.
  void clear_screen(int last, std::uint8_t attr);
  void erase_in_row(int row, int first_col, int last_col, std::uint8_t attr);

  std::array<std::array<Cell, kColumns>, kMemoryRows> cells_{};
  int first_row_ = 0;  // the slot of the mode's row 0
  CursorPos cursor_{};
  CursorPos saved_cursor_{};
  std::uint8_t mode_ = kTextMode;
  int mode_rows_ = kModeRows;
  std::uint8_t sgr_attr_ = kNormalAttribute;
  int bells_ = 0;
  std::string replies_;
  std::bitset<kMemoryRows> damage_;
  AnsiParser parser_;
  // A UTF-8 character begun by write_terminal and not yet complete.
  char32_t utf8_code_ = 0;
  int utf8_left_ = 0;
  ScreenListener* listener_ = nullptr;
};

}  // namespace screen
