// Renderer: the PC screen drawn into a user's terminal of any size. It remembers what the
// terminal shows and makes one batch of bytes per frame that changes only the cells that
// differ, looking only at the rows the screen model names as changed (its damage): code page 437
// as UTF-8, the 16 PC colours (bright foregrounds as the terminal's
// bright colours, the blink bit as blinking), and the cursor where the PC has it.
//
// At 80 x 25 or larger the screen sits whole at the terminal's top left and nothing outside it
// is touched. Smaller (80 x 24 included), a view of the screen follows the cursor and the
// terminal's row below the view holds a hint that the screen is larger. Every glyph is placed
// by an explicit cursor move whenever the terminal's own wrapping could come into play.
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "screen/screen_model.h"

namespace console {

// A frame at most this often while the program writes: a flood of output costs one frame per
// interval, not one per read.
inline constexpr std::chrono::milliseconds kFrameInterval{16};

class Renderer {
 public:
  // The terminal's size; the next frame redraws it whole.
  void resize(int rows, int columns);
  // How the terminal takes the glyphs: UTF-8 unless its locale says otherwise.
  void set_charset(screen::cp437::Charset charset) { charset_ = charset; }
  // The next frame redraws the whole terminal (after anything else drew on it).
  void invalidate() {
    shown_valid_ = false;
    needs_clear_ = true;
  }

  // The bytes that bring the terminal to show `screen` with the cursor at `cursor`; empty
  // when nothing changed. `changed` names the rows that changed since the last frame (the
  // model's take_damage()); the others still show what the last frame drew. A frame that
  // redraws the whole view (the first, a new size, a moved view) reads every row regardless.
  std::string frame(const screen::ScreenModel& screen, const std::bitset<screen::kMemoryRows>& changed,
                    screen::CursorPos cursor);

  // What the view shows now, in screen cells: its top-left cell and its size.
  int view_top() const { return top_; }
  int view_left() const { return left_; }
  int view_rows() const { return view_rows_; }
  int view_columns() const { return view_cols_; }

 private:
  void place_view(screen::CursorPos cursor);
  void draw_cell(std::string& out, int row, int col, screen::Cell cell);
  void draw_hint(std::string& out);
  void move_to(std::string& out, int row, int col);
  void select(std::string& out, std::uint8_t attr);

  int rows_ = screen::kModeRows;
  int cols_ = screen::kColumns;
  int view_rows_ = screen::kModeRows;
  int view_cols_ = screen::kColumns;
  bool hint_ = false;
  int top_ = 0;
  int left_ = 0;

  // What the terminal shows of the view, cell by cell (view_rows_ x view_cols_).
  std::vector<screen::Cell> shown_;
  bool shown_valid_ = false;
  bool needs_clear_ = true;
  std::string shown_hint_;
  // The terminal's cursor and colours, when known.
  std::optional<std::pair<int, int>> at_;
  std::optional<std::uint8_t> attr_;
  std::optional<bool> cursor_shown_;
  std::optional<std::pair<int, int>> cursor_at_;
  screen::cp437::Charset charset_ = screen::cp437::Charset::kUtf8;
};

}  // namespace console
