/*
 * Turns the screen model into terminal bytes for a view that fits the user's terminal. resize
 * fixes the view's size and whether a hint row is shown, and place_view scrolls the view to keep
 * the cursor inside it. frame then draws either the whole view or only the differing cells of
 * damaged rows, followed by the hint and the cursor. All output goes through move_to and select,
 * which keep at_ and attr_ as the terminal's known cursor and colours, so repeated moves and
 * colour codes are left out.
 */
#include "console/renderer.h"

#include <algorithm>

#include "screen/cp437.h"
#include "screen/terminal_codes.h"

namespace console {
namespace {

constexpr std::uint8_t kHintAttribute = 0x70;

std::string hint_text(int top, int left, int rows, int cols) {
  std::string text = "80x25 screen, rows ";
  text += std::to_string(top + 1) + "-" + std::to_string(top + rows) + " cols ";
  text += std::to_string(left + 1) + "-" + std::to_string(left + cols);
  text += " shown; enlarge to see all";
  return text;
}

}  // namespace

void Renderer::resize(int rows, int columns) {
  // Sizes below one are raised to one, so a zero-sized report still gives a one-cell view.
  rows_ = std::max(rows, 1);
  cols_ = std::max(columns, 1);
  const bool whole = rows_ >= screen::kModeRows && cols_ >= screen::kColumns;
  // A one-row terminal has no room for a hint and shows only the view.
  hint_ = !whole && rows_ >= 2;
  // For example, a 24 x 100 terminal is smaller than the screen, so the hint takes its last row
  // and the view is 23 rows by 80 columns.
  view_rows_ = std::min(screen::kModeRows, hint_ ? rows_ - 1 : rows_);
  view_cols_ = std::min(screen::kColumns, cols_);
  // A shrunken view pulls top_ and left_ back, so it never reaches past the screen's edge.
  top_ = std::min(top_, screen::kModeRows - view_rows_);
  left_ = std::min(left_, screen::kColumns - view_cols_);
  shown_valid_ = false;
  needs_clear_ = true;
}

void Renderer::place_view(screen::CursorPos cursor) {
  const int row = std::min<int>(cursor.row, screen::kModeRows - 1);
  const int col = std::min<int>(cursor.col, screen::kColumns - 1);
  // The view moves only as far as it must to keep the cursor in it.
  int top = std::clamp(top_, row - view_rows_ + 1, row);
  int left = std::clamp(left_, col - view_cols_ + 1, col);
  top = std::clamp(top, 0, screen::kModeRows - view_rows_);
  left = std::clamp(left, 0, screen::kColumns - view_cols_);
  if (top != top_ || left != left_) {
    top_ = top;
    left_ = left;
    // Every cell of the view now shows another cell of the screen.
    shown_valid_ = false;
  }
}

std::string Renderer::frame(const screen::ScreenModel& screen, const std::bitset<screen::kMemoryRows>& changed,
                            screen::CursorPos cursor) {
  std::string out;
  place_view(cursor);
  if (!shown_valid_) {
    shown_.assign(static_cast<std::size_t>(view_rows_ * view_cols_), screen::Cell{});
    shown_hint_.clear();
    at_.reset();
    attr_.reset();
    cursor_at_.reset();
    // A new size clears the terminal, so nothing of an earlier layout stays; a moved view
    // only redraws its own cells.
    out += "\x1b[?25l\x1b[0m";
    if (needs_clear_) out += "\x1b[H\x1b[2J";
    needs_clear_ = false;
    cursor_shown_ = false;
    for (int r = 0; r < view_rows_; ++r) {
      for (int c = 0; c < view_cols_; ++c) draw_cell(out, r, c, screen.cell(top_ + r, left_ + c));
    }
    shown_valid_ = true;
  } else {
    for (int r = 0; r < view_rows_; ++r) {
      if (!changed.test(static_cast<std::size_t>(top_ + r))) continue;
      for (int c = 0; c < view_cols_; ++c) {
        const screen::Cell cell = screen.cell(top_ + r, left_ + c);
        if (shown_[static_cast<std::size_t>(r * view_cols_ + c)] == cell) continue;
        // An unknown cursor state counts as shown, so the cursor is always hidden before a glyph
        // is drawn.
        if (cursor_shown_.value_or(true)) {
          out += "\x1b[?25l";
          cursor_shown_ = false;
        }
        draw_cell(out, r, c, cell);
      }
    }
  }
  if (hint_) draw_hint(out);

  const int row = cursor.row - top_;
  const int col = cursor.col - left_;
  const bool visible = row >= 0 && row < view_rows_ && col >= 0 && col < view_cols_;
  if (visible) {
    // Drawing moved the terminal's cursor, so it is put back even when the PC cursor stayed where
    // it was.
    if (!out.empty() || cursor_at_ != std::pair{row, col} || cursor_shown_ != true) {
      move_to(out, row, col);
      out += "\x1b[?25h";
      cursor_shown_ = true;
      cursor_at_ = {row, col};
    }
  } else if (cursor_shown_ != false) {
    out += "\x1b[?25l";
    cursor_shown_ = false;
  }
  return out;
}

void Renderer::draw_cell(std::string& out, int row, int col, screen::Cell cell) {
  shown_[static_cast<std::size_t>(row * view_cols_ + col)] = cell;
  // The explicit move is skipped when the previous glyph already left the cursor here.
  if (at_ != std::pair{row, col}) move_to(out, row, col);
  select(out, cell.attr);
  screen::cp437::append_glyph(out, cell.ch, charset_);
  // At the terminal's last column the cursor stays put or waits to wrap, by terminal: the next
  // glyph moves there first.
  if (col + 1 < cols_) {
    at_ = std::pair{row, col + 1};
  } else {
    at_.reset();
  }
}

void Renderer::draw_hint(std::string& out) {
  std::string text = hint_text(top_, left_, view_rows_, view_cols_);
  // The hint is cut to the terminal's width, so it never wraps onto another row.
  if (static_cast<int>(text.size()) > cols_) text.resize(static_cast<std::size_t>(cols_));
  if (text == shown_hint_) return;
  if (cursor_shown_.value_or(true)) {
    out += "\x1b[?25l";
    cursor_shown_ = false;
  }
  move_to(out, view_rows_, 0);
  select(out, kHintAttribute);
  out += text;
  out += "\x1b[K";
  // The hint's row may be cleared to the terminal's own background: colours are chosen afresh.
  attr_.reset();
  at_.reset();
  shown_hint_ = text;
}

void Renderer::move_to(std::string& out, int row, int col) {
  screen::terminal_codes::append_move(out, row, col);
  at_ = std::pair{row, col};
}

void Renderer::select(std::string& out, std::uint8_t attr) {
  if (attr_ == attr) return;
  screen::terminal_codes::append_colours(out, attr);
  attr_ = attr;
}

}  // namespace console
