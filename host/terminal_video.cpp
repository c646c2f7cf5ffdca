// The BIOS screen on the user's terminal. Every call goes to the shadow first; what reaches the
// terminal is derived from the call, never from comparing screens, because the shadow cannot
// know what the terminal showed before the program started. Screen row r is terminal row r+1;
// rows 25 to 42 of the video memory exist only in the shadow.
//
// The terminal's cursor is moved only to draw a glyph and at flush(), so cursor placing that
// draws nothing costs nothing. Scrolling goes through a scroll region of the 25 rows and ESC D,
// which every terminal treats alike, and never through a line feed.
#include "host/terminal_video.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "screen/cp437.h"

namespace host {
namespace {

constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;

// The PC's attribute has blue in bit 0, ANSI numbers its colours with red there.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t kIntensity = 0x08;
constexpr std::uint8_t kBlink = 0x80;

bool on_screen(int row, int col) { return row < screen::kModeRows && col < screen::kColumns; }

void append_number(std::string& out, int value) {
  char digits[12];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;
  out.append(digits, end);
}

// Attribute 07h is the terminal's own colours, so a program that never sets one looks native;
// any other attribute is spelled out in full, so no earlier colour can linger.
void append_sgr(std::string& out, std::uint8_t attr) {
  if (attr == screen::kNormalAttribute) {
    out += "\x1b[0m";
    return;
  }
  const int fg = kPcToAnsi[attr & 0x07];
  const int bg = kPcToAnsi[(attr >> 4) & 0x07];
  out += "\x1b[0;";
  append_number(out, ((attr & kIntensity) != 0 ? 90 : 30) + fg);
  out += ';';
  append_number(out, 40 + bg);
  if ((attr & kBlink) != 0) out += ";5";
  out += 'm';
}

void append_move(std::string& out, int row, int col) {
  out += "\x1b[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, col + 1);
  out += 'H';
}

}  // namespace

TerminalVideo::TerminalVideo(Terminal& terminal) : terminal_(terminal) {}

void TerminalVideo::set_mode(std::uint8_t mode) {
  shadow_.set_mode(mode);
  position_known_ = true;
  follow_bios_cursor_ = true;
  leave_scroll_region();
  select_attribute(screen::kNormalAttribute);
  // Row by row, so a terminal taller than the PC screen keeps what is below it.
  for (int row = 0; row < screen::kModeRows; ++row) {
    move_terminal_cursor(row, 0);
    emit("\x1b[2K");
  }
}

std::uint8_t TerminalVideo::get_mode() { return shadow_.get_mode(); }

void TerminalVideo::set_cursor(screen::CursorPos pos) {
  shadow_.set_cursor(pos);
  position_known_ = true;
  follow_bios_cursor_ = true;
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
  follow_bios_cursor_ = true;
  const screen::CursorPos at = shadow_.get_cursor();
  if (on_screen(at.row, at.col)) draw(at.row, at.col, shadow_.cell(at.row, at.col));
}

void TerminalVideo::teletype(std::uint8_t ch) {
  need_position();
  const screen::CursorPos before = shadow_.get_cursor();
  shadow_.teletype(ch);
  follow_bios_cursor_ = true;
  // The teletype scrolls when a line feed, or a wrap past the last column, leaves the last row
  // (or any row below it, as the BIOS compares with the last row only).
  const bool at_or_below_last_row = before.row >= shadow_.rows() - 1;
  switch (ch) {
    case kBell:
      emit("\a");
      return;
    case kBackspace:
    case kCarriageReturn:
      return;
    case kLineFeed:
      if (at_or_below_last_row) scroll_screen();
      return;
    default:
      break;
  }
  const bool scrolled = before.col + 1 >= screen::kColumns && at_or_below_last_row;
  if (on_screen(before.row, before.col)) {
    // After a scroll the glyph's cell has moved up a row in the shadow, not yet on the terminal.
    const int shadow_row = scrolled ? before.row - 1 : before.row;
    draw(before.row, before.col, shadow_.cell(shadow_row, before.col));
  }
  if (scrolled) scroll_screen();
}

void TerminalVideo::flush() {
  leave_scroll_region();
  if (follow_bios_cursor_) {
    const screen::CursorPos at = shadow_.get_cursor();
    if (on_screen(at.row, at.col)) move_terminal_cursor(at.row, at.col);
  }
  terminal_.flush();
}

void TerminalVideo::save_display() {
  need_position();
  leave_scroll_region();
  kept_shadow_ = shadow_;
  // Saves the cursor and shows an empty alternate screen.
  emit("\x1b[?1049h");
  terminal_cursor_.reset();
  terminal_attr_.reset();
}

bool TerminalVideo::restore_display() {
  if (!kept_shadow_) return false;
  leave_scroll_region();
  emit("\x1b[?1049l");
  shadow_ = *kept_shadow_;
  kept_shadow_.reset();
  terminal_cursor_.reset();
  terminal_attr_.reset();
  follow_bios_cursor_ = true;
  return true;
}

void TerminalVideo::another_program_drew() {
  position_known_ = false;
  follow_bios_cursor_ = false;
  terminal_cursor_.reset();
  terminal_attr_.reset();
}

void TerminalVideo::before_console_output() {
  leave_scroll_region();
  if (follow_bios_cursor_ && position_known_) {
    const screen::CursorPos at = shadow_.get_cursor();
    if (on_screen(at.row, at.col)) move_terminal_cursor(at.row, at.col);
  }
  if (attr_changed_since_console_) {
    select_attribute(shadow_.console_attribute());
    attr_changed_since_console_ = false;
  }
}

void TerminalVideo::after_console_output(std::span<const std::uint8_t> bytes) {
  shadow_.write_console(bytes);
  // The terminal has interpreted the same bytes; from here on its cursor and colours are the
  // console driver's, not ours.
  terminal_cursor_.reset();
  terminal_attr_.reset();
  follow_bios_cursor_ = false;
}

void TerminalVideo::need_position() {
  if (position_known_) return;
  position_known_ = true;
  auto reported = terminal_.query_cursor(query_wait_);
  // Without an answer the shadow's cursor stands: the top left, or where DOS output left it.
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
  attr_changed_since_console_ = true;
}

void TerminalVideo::scroll_screen() {
  if (!in_scroll_region_) {
    scratch_.clear();
    scratch_ += "\x1b[1;";
    append_number(scratch_, screen::kModeRows);
    scratch_ += 'r';
    append_move(scratch_, screen::kModeRows - 1, 0);
    emit(scratch_);
    in_scroll_region_ = true;
  }
  // The new bottom row takes the background of the current colours on most terminals.
  select_attribute(shadow_.cell(screen::kModeRows - 1, 0).attr);
  emit(
      "\x1b"
      "D");
  terminal_cursor_.reset();
}

void TerminalVideo::leave_scroll_region() {
  if (!in_scroll_region_) return;
  emit("\x1b[r");
  in_scroll_region_ = false;
  // Setting the region sends the cursor home on some terminals and not on others.
  terminal_cursor_.reset();
}

}  // namespace host
