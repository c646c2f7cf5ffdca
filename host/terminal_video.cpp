// The PC's screen on the user's terminal. Every call goes to the shadow first, and what reaches
// the terminal is the shadow's own steps as it makes them (ScreenListener), never a comparison
// of screens, because the shadow cannot know what the terminal showed before the program
// started. Rows 25 to 42 of the video memory, and whatever falls outside the terminal, exist
// only in the shadow.
//
// The terminal's cursor is moved only to draw a glyph or erase and at flush(), so cursor placing
// that draws nothing costs nothing. The terminal scrolls only as a whole, by ESC D on its last
// row, so that what leaves its top is kept in its scrollback as any program's lines are; no
// glyph is ever left to the terminal's own wrapping.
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

// Attribute 07h is the terminal's own colours, so a program that never sets one looks native,
// and 70h, the PC's reverse of it, is the terminal's own reverse video, so a highlight follows
// the user's theme (black on grey all but vanishes on a light one); any other attribute is
// spelled out in full, so no earlier colour can linger.
constexpr std::uint8_t kReverseAttribute = 0x70;

void append_sgr(std::string& out, std::uint8_t attr) {
  if (attr == screen::kNormalAttribute) {
    out += "\x1b[0m";
  } else if (attr == kReverseAttribute) {
    out += "\x1b[0;7m";
  } else {
    screen::terminal_codes::append_colours(out, attr);
  }
}

}  // namespace

TerminalVideo::TerminalVideo(TerminalPort& port) : port_(port) { shadow_.set_listener(this); }

void TerminalVideo::set_terminal_size(int rows, int columns) {
  terminal_rows_ = std::max(rows, 1);
  visible_cols_ = std::clamp(columns, 1, screen::kColumns);
}

bool TerminalVideo::shows_whole_screen() const {
  return terminal_rows_ >= screen::kModeRows && visible_cols_ == screen::kColumns;
}

void TerminalVideo::write_text_lines_to(int fd) {
  text_lines_ = std::make_unique<TextLines>(fd, charset_);
}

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
  if (text_lines_) {
    // Plain text is a log's lines; from the first escape sequence on, the output draws.
    for (const std::uint8_t byte : bytes) {
      if (byte == 0x1B) start_picture();
      if (picture_) break;
      text_lines_->teletype(byte);
    }
  }
  need_position();
  shadow_.write_console(bytes);
}

void TerminalVideo::flush() {
  if (text_lines_) {
    write_picture();
    text_lines_->flush();
  }
  if (position_known_ && draws()) {
    const screen::CursorPos at = shadow_.get_cursor();
    if (visible(at.row, at.col)) move_terminal_cursor(at.row, at.col);
  }
  send_out();
}

void TerminalVideo::save_display() {
  need_position();
  kept_offset_ = offset_;
  kept_shadow_ = std::make_unique<screen::ScreenModel>(shadow_);
  // Saves the cursor and shows an empty alternate screen.
  if (draws()) {
    emit(kEnterAlternate);
    port_.alternate_screen_shown(true);
  }
  terminal_cursor_.reset();
  terminal_attr_.reset();
}

bool TerminalVideo::restore_display() {
  if (!kept_shadow_) return false;
  if (draws()) {
    emit(kLeaveAlternate);
    port_.alternate_screen_shown(false);
  }
  shadow_ = *kept_shadow_;
  offset_ = kept_offset_;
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
  if (kept_shadow_ && draws()) emit(kBackToAlternate);
}

void TerminalVideo::cell_written(int row, int col, screen::Cell cell) {
  if (!draws()) return;
  if (row + offset_ < 0 && row < screen::kModeRows) bring_top_back();
  if (visible(row, col)) draw(row, col, cell);
}

void TerminalVideo::scrolled_up() {
  if (!draws()) return;
  const int last_row = screen::kModeRows - 1;
  if (last_row + offset_ < terminal_rows_ - 1) {
    // Free rows below: the PC screen moves down onto the next, which becomes its blank last row.
    ++offset_;
    select_attribute(screen::kNormalAttribute);
    move_terminal_cursor(last_row, 0);
    emit("\x1b[2K");
    return;
  }
  scroll_terminal();
  // On a terminal shorter than the screen, its last row shows a row that was below it.
  const int last_shown = terminal_rows_ - 1 - offset_;
  if (last_shown < last_row) redraw_row(last_shown);
}

void TerminalVideo::rows_shifted(int from, int /*by*/, std::uint8_t /*attr*/) {
  if (!draws()) return;
  // Redrawn rather than shifted by the terminal's own line insertion, which would move the
  // rows below the PC screen on a taller terminal too; pagers send this, the PC's programs not.
  if (from + offset_ < 0) {
    bring_top_back();
    return;
  }
  for (int row = from; row < shadow_.rows(); ++row) redraw_row(row);
}

void TerminalVideo::line_fed(int row) {
  // Text running off the terminal's last row scrolls it, as it does for any program's lines.
  if (!draws() || row - 1 + offset_ != terminal_rows_ - 1) return;
  scroll_terminal();
  --offset_;
}

void TerminalVideo::row_erased(int row, int first_col, int last_col, std::uint8_t attr) {
  if (!draws()) return;
  if (row + offset_ < 0 && row < screen::kModeRows) bring_top_back();
  if (!visible(row, first_col)) return;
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

void TerminalVideo::screen_cleared(std::uint8_t attr) {
  if (!draws()) return;
  // The whole terminal, so that no leftovers stand beside or below the cleared PC screen, and
  // the PC screen back at its top.
  offset_ = 0;
  select_attribute(attr);
  emit("\x1b[H\x1b[2J");
  terminal_cursor_ = Spot{0, 0};
}

void TerminalVideo::bell() {
  if (draws()) emit("\a");
}

void TerminalVideo::need_position() {
  if (position_known_) return;
  position_known_ = true;
  // Text lines place nothing: there is no cursor to ask for.
  if (!draws()) return;
  send_out();
  auto reported = port_.ask_cursor(query_wait_);
  // Without an answer the shadow's cursor stands: the top left, or where output left it.
  if (!reported) return;
  // A terminal taller than the PC screen may have its cursor below row 25: the last row is as
  // close as the PC gets.
  // A cursor below the PC screen's rows puts the PC screen's last row there: text the program
  // writes goes on where the terminal's cursor is, as any program's does.
  const int reported_row = std::max(reported->row, 0);
  // The cursor is on the terminal, whatever size it said it had.
  terminal_rows_ = std::max(terminal_rows_, reported_row + 1);
  const int row = std::min(reported_row, screen::kModeRows - 1);
  const int col = std::clamp(reported->col, 0, screen::kColumns - 1);
  offset_ = reported_row - row;
  shadow_.set_cursor({static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col)});
  if (col == reported->col) terminal_cursor_ = Spot{reported_row, col};
}

void TerminalVideo::draw(int row, int col, screen::Cell cell) {
  move_terminal_cursor(row, col);
  select_attribute(cell.attr);
  scratch_.clear();
  screen::cp437::append_glyph(scratch_, cell.ch, charset_);
  emit(scratch_);
  terminal_cursor_ = Spot{row + offset_, col + 1};
}

void TerminalVideo::scroll_terminal() {
  // The new bottom row takes the background of the current colours on most terminals.
  select_attribute(screen::kNormalAttribute);
  move_to(Spot{terminal_rows_ - 1, 0});
  emit(
      "\x1b"
      "D");
}

void TerminalVideo::redraw_row(int row) {
  if (!visible(row, 0)) return;
  select_attribute(screen::kNormalAttribute);
  move_terminal_cursor(row, 0);
  emit("\x1b[2K");
  const std::span<const screen::Cell, screen::kColumns> cells = shadow_.row_cells(row);
  for (int col = 0; col < visible_cols_; ++col) {
    const screen::Cell cell = cells[static_cast<std::size_t>(col)];
    if (cell != screen::Cell{}) draw(row, col, cell);
  }
}

void TerminalVideo::bring_top_back() {
  offset_ = 0;
  for (int row = 0; row < std::min(terminal_rows_, screen::kModeRows); ++row) redraw_row(row);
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
    text_lines_->add_row(screen::cp437::to_text({glyphs.data(), width}, charset_));
  }
}

void TerminalVideo::move_terminal_cursor(int row, int col) { move_to(Spot{row + offset_, col}); }

void TerminalVideo::move_to(Spot to) {
  if (terminal_cursor_ == to) return;
  scratch_.clear();
  append_move(scratch_, to.row, to.col);
  emit(scratch_);
  terminal_cursor_ = to;
}

void TerminalVideo::select_attribute(std::uint8_t attr) {
  if (terminal_attr_ == attr) return;
  scratch_.clear();
  append_sgr(scratch_, attr);
  emit(scratch_);
  terminal_attr_ = attr;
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
