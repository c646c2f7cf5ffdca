// The PC's screen on the user's terminal. Every call goes to the shadow first, and what reaches
// the terminal is the shadow's own steps as it makes them (ScreenListener), never a comparison
// of screens, because the shadow cannot know what the terminal showed before the program
// started. Screen row r is terminal row r+1; rows 25 to 42 of the video memory, and whatever
// falls outside a smaller terminal, exist only in the shadow.
//
// The terminal's cursor is moved only to draw a glyph or erase and at flush(), so cursor placing
// that draws nothing costs nothing. Scrolling goes through a scroll region of the screen's rows
// and ESC D, which every terminal treats alike, and never through a line feed; no glyph is ever
// left to the terminal's own wrapping.
#include "host/terminal_video.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <span>
#include <string>

#include "screen/cp437.h"
#include "screen/terminal_codes.h"

namespace host {
namespace {

using screen::terminal_codes::append_move;
using screen::terminal_codes::append_number;

constexpr std::size_t kOutputLimit = 64 * 1024;

constexpr std::string_view kEnterAlternate = "\x1b[?1049h";
constexpr std::string_view kLeaveAlternate = "\x1b[?1049l";
// Back onto the alternate screen without saving the cursor again (the user's cursor was saved
// on the way in); a terminal already showing it does nothing.
constexpr std::string_view kBackToAlternate = "\x1b[?1047h";

// Attribute 07h is the terminal's own colours, so a program that never sets one looks native;
// any other attribute is spelled out in full, so no earlier colour can linger.
void append_sgr(std::string& out, std::uint8_t attr) {
  if (attr == screen::kNormalAttribute) {
    out += "\x1b[0m";
    return;
  }
  screen::terminal_codes::append_colours(out, attr);
}

}  // namespace

TerminalVideo::TerminalVideo(TerminalPort& port) : port_(port) { shadow_.set_listener(this); }

void TerminalVideo::set_terminal_size(int rows, int columns) {
  visible_rows_ = std::clamp(rows, 1, screen::kModeRows);
  visible_cols_ = std::clamp(columns, 1, screen::kColumns);
}

bool TerminalVideo::shows_whole_screen() const {
  return visible_rows_ == screen::kModeRows && visible_cols_ == screen::kColumns;
}

void TerminalVideo::write_text_lines_to(int fd) { text_lines_ = std::make_unique<TextLines>(fd); }

void TerminalVideo::end_text_line() {
  if (!text_lines_) return;
  write_picture();
  text_lines_->end_line();
  text_lines_->flush();
}

void TerminalVideo::set_mode(std::uint8_t mode) {
  if (text_lines_) {
    // A cleared screen is drawn on afresh; a drawing it wipes out is written first.
    write_picture();
    start_picture();
  }
  position_known_ = true;
  shadow_.set_mode(mode);
}

std::uint8_t TerminalVideo::get_mode() { return shadow_.get_mode(); }

void TerminalVideo::set_cursor(screen::CursorPos pos) {
  // Placed even where it already stands: what follows is drawn, not written on.
  if (text_lines_) start_picture();
  shadow_.set_cursor(pos);
  position_known_ = true;
}

screen::CursorPos TerminalVideo::get_cursor() {
  need_position();
  return shadow_.get_cursor();
}

screen::Cell TerminalVideo::read_cell() {
  need_position();
  return shadow_.read_cell();
}

void TerminalVideo::write_cell(screen::Cell cell) {
  need_position();
  shadow_.write_cell(cell);
}

void TerminalVideo::teletype(std::uint8_t ch) {
  if (text_lines_ && !picture_) text_lines_->teletype(ch);
  need_position();
  shadow_.teletype(ch);
}

void TerminalVideo::write_console(std::span<const std::uint8_t> bytes) {
  need_position();
  shadow_.write_console(bytes);
}

void TerminalVideo::flush() {
  if (text_lines_) {
    write_picture();
    text_lines_->flush();
  }
  leave_scroll_region();
  if (position_known_) {
    const screen::CursorPos at = shadow_.get_cursor();
    if (visible(at.row, at.col)) move_terminal_cursor(at.row, at.col);
  }
  send_out();
}

void TerminalVideo::save_display() {
  need_position();
  leave_scroll_region();
  kept_shadow_ = std::make_unique<screen::ScreenModel>(shadow_);
  // Saves the cursor and shows an empty alternate screen.
  emit(kEnterAlternate);
  port_.alternate_screen_shown(true);
  terminal_cursor_.reset();
  terminal_attr_.reset();
}

bool TerminalVideo::restore_display() {
  if (!kept_shadow_) return false;
  leave_scroll_region();
  emit(kLeaveAlternate);
  port_.alternate_screen_shown(false);
  shadow_ = *kept_shadow_;
  kept_shadow_.reset();
  terminal_cursor_.reset();
  terminal_attr_.reset();
  return true;
}

void TerminalVideo::leave_alternate_screen() {
  if (!kept_shadow_) return;
  restore_display();
  flush();
}

void TerminalVideo::another_program_drew() {
  position_known_ = false;
  terminal_cursor_.reset();
  terminal_attr_.reset();
  in_scroll_region_ = false;
  if (kept_shadow_) emit(kBackToAlternate);
}

void TerminalVideo::cell_written(int row, int col, screen::Cell cell) {
  if (draws() && visible(row, col)) draw(row, col, cell);
}

void TerminalVideo::scrolled_up() {
  if (!draws()) return;
  if (!in_scroll_region_) {
    scratch_.clear();
    scratch_ += "\x1b[1;";
    append_number(scratch_, visible_rows_);
    scratch_ += 'r';
    append_move(scratch_, visible_rows_ - 1, 0);
    emit(scratch_);
    in_scroll_region_ = true;
  }
  // The new bottom row takes the background of the current colours on most terminals.
  select_attribute(screen::kNormalAttribute);
  emit(
      "\x1b"
      "D");
  terminal_cursor_ = Spot{visible_rows_ - 1, 0};
  // On a terminal shorter than the screen, its last row shows a row that was below it.
  if (visible_rows_ < screen::kModeRows) {
    for (int col = 0; col < visible_cols_; ++col) {
      draw(visible_rows_ - 1, col, shadow_.cell(visible_rows_ - 1, col));
    }
  }
}

void TerminalVideo::row_erased(int row, int first_col, int last_col, std::uint8_t attr) {
  if (!draws() || !visible(row, first_col)) return;
  leave_scroll_region();
  select_attribute(attr);
  move_terminal_cursor(row, first_col);
  // A whole row or its end as the terminal's own erase (so a wider terminal shows no leftovers
  // beside a cleared screen); a middle part exactly.
  if (first_col == 0 && last_col == screen::kColumns - 1) {
    emit("\x1b[2K");
  } else if (last_col == screen::kColumns - 1) {
    emit("\x1b[K");
  } else {
    scratch_.clear();
    scratch_ += "\x1b[";
    append_number(scratch_, std::min(last_col, visible_cols_ - 1) - first_col + 1);
    scratch_ += 'X';
    emit(scratch_);
  }
}

void TerminalVideo::bell() {
  if (draws()) emit("\a");
}

void TerminalVideo::need_position() {
  if (position_known_) return;
  position_known_ = true;
  send_out();
  auto reported = port_.ask_cursor(query_wait_);
  // Without an answer the shadow's cursor stands: the top left, or where output left it.
  if (!reported) return;
  // A terminal taller than the PC screen may have its cursor below row 25: the last row is as
  // close as the PC gets.
  const int row = std::clamp(reported->row, 0, screen::kModeRows - 1);
  const int col = std::clamp(reported->col, 0, screen::kColumns - 1);
  shadow_.set_cursor({static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col)});
  if (row == reported->row && col == reported->col) terminal_cursor_ = Spot{row, col};
}

void TerminalVideo::draw(int row, int col, screen::Cell cell) {
  leave_scroll_region();
  move_terminal_cursor(row, col);
  select_attribute(cell.attr);
  scratch_.clear();
  screen::cp437::append_utf8(scratch_, cell.ch);
  emit(scratch_);
  terminal_cursor_ = Spot{row, col + 1};
}

void TerminalVideo::start_picture() {
  if (picture_) return;
  text_lines_->end_line();
  (void)shadow_.take_damage();
  picture_ = true;
}

void TerminalVideo::write_picture() {
  if (!picture_) return;
  picture_ = false;
  const std::bitset<screen::kMemoryRows> changed = shadow_.take_damage();
  // Each changed row up to its last column that shows something. The picture runs from the
  // first such row to the last; a row between them left alone is a blank line of it, whatever
  // an earlier drawing left there.
  std::array<int, screen::kMemoryRows> widths{};
  int first = -1;
  int last = -1;
  for (int row = 0; row < shadow_.rows(); ++row) {
    if (!changed.test(static_cast<std::size_t>(row))) continue;
    const std::span<const screen::Cell, screen::kColumns> cells = shadow_.row_cells(row);
    int width = screen::kColumns;
    while (width > 0 && (cells[static_cast<std::size_t>(width - 1)].ch == ' ' ||
                         cells[static_cast<std::size_t>(width - 1)].ch == 0)) {
      --width;
    }
    if (width == 0) continue;
    widths[static_cast<std::size_t>(row)] = width;
    if (first < 0) first = row;
    last = row;
  }
  std::array<char, screen::kColumns> glyphs{};
  for (int row = first; first >= 0 && row <= last; ++row) {
    const std::span<const screen::Cell, screen::kColumns> cells = shadow_.row_cells(row);
    const std::size_t width = static_cast<std::size_t>(widths[static_cast<std::size_t>(row)]);
    for (std::size_t col = 0; col < width; ++col) glyphs[col] = static_cast<char>(cells[col].ch);
    text_lines_->add_row(screen::cp437::to_utf8({glyphs.data(), width}));
  }
}

void TerminalVideo::move_terminal_cursor(int row, int col) {
  if (terminal_cursor_ == Spot{row, col}) return;
  scratch_.clear();
  append_move(scratch_, row, col);
  emit(scratch_);
  terminal_cursor_ = Spot{row, col};
}

void TerminalVideo::select_attribute(std::uint8_t attr) {
  if (terminal_attr_ == attr) return;
  scratch_.clear();
  append_sgr(scratch_, attr);
  emit(scratch_);
  terminal_attr_ = attr;
}

void TerminalVideo::leave_scroll_region() {
  if (!in_scroll_region_) return;
  emit("\x1b[r");
  in_scroll_region_ = false;
  // Setting the region sends the cursor home on some terminals and not on others.
  terminal_cursor_.reset();
}

void TerminalVideo::emit(std::string_view bytes) {
  out_.append(bytes);
  if (out_.size() >= kOutputLimit) send_out();
}

void TerminalVideo::send_out() {
  if (out_.empty()) return;
  port_.send(out_);
  out_.clear();
}

}  // namespace host
