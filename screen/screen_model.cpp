// The text screen in memory: page 0's 43 x 80 cells, the BIOS video calls on them, and the
// console driver that turns bytes written through DOS into cursor moves, erasing and colour.
// The cursor keeps whatever byte values a program sets, so every access checks it against the
// memory; rows touched are marked as damage for the renderer.
//
// Console driver choices: ESC[0J erases from the cursor to the end of the screen and ESC[1J
// from the top left through the cursor; ESC[K erases to the end of the line whatever its
// parameter; ESC[nL and ESC[nM insert and delete rows at the cursor's row (the screen's rows
// below move, the cursor goes to column 1), which terminal programs such as pagers need and
// the PC's own programs never send; ESC[6n is answered with the cursor's position as
// ESC[row;colR; SGR 8 sets the foreground to the background colour without intensity, so the
// text is truly hidden.
#include "screen/screen_model.h"

#include <algorithm>
#include <cstddef>

#include "screen/char_width.h"
#include "screen/cp437.h"
#include "screen/utf8.h"

namespace screen {
namespace {

constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr int kTabStop = 8;

constexpr Cell kBlank{};

// ANSI numbers its colours red-green-blue from bit 0; the PC's attribute has blue in bit 0.
constexpr std::array<std::uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t kIntensity = 0x08;
constexpr std::uint8_t kBlink = 0x80;
constexpr std::uint8_t kForeground = 0x07;
constexpr std::uint8_t kBackground = 0x70;

// The controls a terminal acts on: text from a terminal's programs shows the PC's glyphs of
// the control bytes only as UTF-8 characters.
bool acts_in_terminal(std::uint8_t control) {
  return control == kBell || control == kBackspace || control == kTab || control == kLineFeed ||
         control == kCarriageReturn || control == 0x1B;
}

bool in_memory(int row, int col) {
  return row >= 0 && row < kMemoryRows && col >= 0 && col < kColumns;
}

// A CSI parameter, with the value used when it is missing.
int param(std::span<const int> params, std::size_t i, int missing) {
  return i < params.size() && params[i] >= 0 ? params[i] : missing;
}

// Cursor moves and positions count 0 as 1.
int count(std::span<const int> params, std::size_t i) { return std::max(param(params, i, 1), 1); }

std::uint8_t apply_sgr(std::uint8_t attr, int code) {
  const int fg = attr & kForeground;
  const int bg = (attr & kBackground) >> 4;
  switch (code) {
    case 0:
      return kNormalAttribute;
    case 1:
      return attr | kIntensity;
    case 5:
      return attr | kBlink;
    case 7:
      return static_cast<std::uint8_t>((attr & (kIntensity | kBlink)) | (fg << 4) | bg);
    case 8:
      return static_cast<std::uint8_t>((attr & (kBackground | kBlink)) | bg);
    default:
      break;
  }
  if (code >= 30 && code <= 37) {
    return static_cast<std::uint8_t>((attr & ~kForeground) | kAnsiToPc[code - 30]);
  }
  if (code >= 40 && code <= 47) {
    return static_cast<std::uint8_t>((attr & ~kBackground) | (kAnsiToPc[code - 40] << 4));
  }
  return attr;
}

}  // namespace

ScreenModel::ScreenModel() { damage_.set(); }

void ScreenModel::set_mode(std::uint8_t mode) {
  mode_ = mode;
  mode_rows_ = kModeRows;
  first_row_ = 0;
  clear_screen(kMemoryRows - 1, kNormalAttribute);
}

std::uint8_t ScreenModel::get_mode() { return mode_; }

void ScreenModel::set_cursor(CursorPos pos) { cursor_ = pos; }

CursorPos ScreenModel::get_cursor() { return cursor_; }

Cell ScreenModel::read_cell() { return cell(cursor_.row, cursor_.col); }

void ScreenModel::write_cell(Cell c) { put_char_at_cursor(c.ch, c.attr); }

void ScreenModel::teletype(std::uint8_t ch) {
  switch (ch) {
    case kBell:
      ++bells_;
      if (listener_ != nullptr) listener_->bell();
      return;
    case kBackspace:
      if (cursor_.col > 0) --cursor_.col;
      return;
    case kCarriageReturn:
      cursor_.col = 0;
      return;
    case kLineFeed:
      line_feed();
      return;
    default:
      put_char_at_cursor(ch, cell(cursor_.row, cursor_.col).attr);
      advance_cursor();
  }
}

void ScreenModel::write_console(std::span<const std::uint8_t> bytes) { parser_.feed(bytes, *this); }

void ScreenModel::write_terminal(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kUnknown = '?';
  auto glyph = [this](char32_t code_point) {
    if (const std::optional<std::uint8_t> byte = cp437::from_unicode(code_point)) {
      parser_.feed_glyph(*byte, *this);
      return;
    }
    // Outside a sequence the character takes the columns the program counted for it: a
    // combining mark none, a wide character two (wrapping first when one column is left, as a
    // terminal does). Inside one it spoils the sequence as any other glyph does.
    const int columns = parser_.in_ground() ? terminal_columns(code_point) : 1;
    if (columns == 2 && cursor_.col == kColumns - 1) parser_.feed_glyph(' ', *this);
    for (int i = 0; i < columns; ++i) parser_.feed_glyph(kUnknown, *this);
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (b >= 0x20 && b < 0x7F && utf8_left_ == 0 && parser_.in_ground() && listener_ == nullptr) {
      i += print_run(bytes.subspan(i)) - 1;
      continue;
    }
    if (utf8_left_ > 0) {
      if (utf8::is_continuation(b)) {
        utf8_code_ = (utf8_code_ << 6) | (b & 0x3Fu);
        if (--utf8_left_ == 0) glyph(utf8_code_);
        continue;
      }
      // Cut short: the unfinished character shows as unknown, this byte starts afresh.
      utf8_left_ = 0;
      glyph(0xFFFD);
    }
    if (b < 0x80) {
      if (b < 0x20 && !acts_in_terminal(b)) {
        // A terminal ignores the other controls; CAN and SUB still cancel a sequence.
        if ((b == 0x18 || b == 0x1A) && !parser_.in_ground()) parser_.feed(b, *this);
        continue;
      }
      parser_.feed(b, *this);
    } else if (const int count = utf8::continuation_count(b); count > 0) {
      utf8_code_ = utf8::lead_bits(b);
      utf8_left_ = count;
    } else {
      glyph(0xFFFD);
    }
  }
}

Cell ScreenModel::cell(int row, int col) const {
  if (!in_memory(row, col)) return kBlank;
  return line(row)[static_cast<std::size_t>(col)];
}

std::string ScreenModel::row_text(int row) const {
  std::string out;
  out.reserve(kColumns * 3);
  for (int col = 0; col < kColumns; ++col) cp437::append_utf8(out, cell(row, col).ch);
  return out;
}

std::bitset<kMemoryRows> ScreenModel::take_damage() {
  auto taken = damage_;
  damage_.reset();
  return taken;
}

void ScreenModel::print(std::uint8_t ch) {
  put_char_at_cursor(ch, sgr_attr_);
  advance_cursor();
}

void ScreenModel::execute(std::uint8_t control) {
  switch (control) {
    case kBell:
    case kBackspace:
    case kCarriageReturn:
    case kLineFeed:
      teletype(control);
      return;
    case kTab:
      // At least one blank, then on to the stop; a wrap lands on column 0, itself a stop.
      do {
        print(' ');
      } while (cursor_.col % kTabStop != 0);
      return;
    default:
      // The driver has no meaning for the other controls, so they show as the PC's symbols.
      print(control);
  }
}

void ScreenModel::csi_dispatch(std::span<const int> params, std::uint8_t final_byte) {
  if (!driver_carries_out(final_byte)) return;
  const int last_row = rows() - 1;
  const int last_col = kColumns - 1;
  const int row = cursor_.row;
  const int col = cursor_.col;
  auto move_to = [this](int r, int c) {
    cursor_.row = static_cast<std::uint8_t>(r);
    cursor_.col = static_cast<std::uint8_t>(c);
  };
  switch (final_byte) {
    case 'H':
    case 'f':
      move_to(std::min(count(params, 0), rows()) - 1, std::min(count(params, 1), kColumns) - 1);
      break;
    case 'A':
      move_to(std::clamp(row - count(params, 0), 0, last_row), col);
      break;
    case 'B':
      move_to(std::clamp(row + count(params, 0), 0, last_row), col);
      break;
    case 'C':
      move_to(row, std::clamp(col + count(params, 0), 0, last_col));
      break;
    case 'D':
      move_to(row, std::clamp(col - count(params, 0), 0, last_col));
      break;
    case 's':
      saved_cursor_ = cursor_;
      break;
    case 'u':
      cursor_ = saved_cursor_;
      break;
    case 'J':
      switch (param(params, 0, 0)) {
        case 0:
          if (row <= last_row) {
            erase_in_row(row, col, last_col, sgr_attr_);
            clear_rows(row + 1, last_row, sgr_attr_);
          }
          break;
        case 1:
          clear_rows(0, std::min(row - 1, last_row), sgr_attr_);
          if (row <= last_row) erase_in_row(row, 0, col, sgr_attr_);
          break;
        case 2:
          clear_screen(last_row, sgr_attr_);
          break;
        default:
          break;
      }
      break;
    case 'K':
      erase_in_row(row, col, last_col, sgr_attr_);
      break;
    case 'L':
      if (row <= last_row) shift_rows_down(row, count(params, 0));
      cursor_.col = 0;
      break;
    case 'M':
      if (row <= last_row) shift_rows_up(row, count(params, 0));
      cursor_.col = 0;
      break;
    case 'n':
      if (param(params, 0, 0) == 6) {
        replies_ += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "R";
      }
      break;
    case 'm':
      if (params.empty()) sgr_attr_ = kNormalAttribute;
      for (std::size_t i = 0; i < params.size(); ++i) {
        sgr_attr_ = apply_sgr(sgr_attr_, param(params, i, 0));
      }
      break;
    default:
      break;
  }
}

void ScreenModel::put_char_at_cursor(std::uint8_t ch, std::uint8_t attr) {
  if (!in_memory(cursor_.row, cursor_.col)) return;
  line(cursor_.row)[cursor_.col] = {ch, attr};
  damage_.set(cursor_.row);
  if (listener_ != nullptr) listener_->cell_written(cursor_.row, cursor_.col, {ch, attr});
}

std::size_t ScreenModel::print_run(std::span<const std::uint8_t> text) {
  if (!in_memory(cursor_.row, cursor_.col)) {
    print(text[0]);
    return 1;
  }
  auto& cells = line(cursor_.row);
  std::size_t n = 0;
  const std::size_t room = static_cast<std::size_t>(kColumns - cursor_.col);
  for (; n < room && n < text.size() && text[n] >= 0x20 && text[n] < 0x7F; ++n) {
    cells[cursor_.col + n] = {text[n], sgr_attr_};
  }
  damage_.set(cursor_.row);
  // The last byte moves the cursor as print() does, wrapping at the row's end.
  cursor_.col = static_cast<std::uint8_t>(cursor_.col + n - 1);
  advance_cursor();
  return n;
}

void ScreenModel::advance_cursor() {
  if (cursor_.col + 1 < kColumns) {
    ++cursor_.col;
    return;
  }
  cursor_.col = 0;
  line_feed();
}

void ScreenModel::line_feed() {
  // Deliberately also for a cursor set far below the mode's rows: the BIOS only compares with
  // the last row, so the screen scrolls and the cursor comes back onto it.
  const int last_row = rows() - 1;
  if (cursor_.row + 1 > last_row) {
    scroll_up();
    cursor_.row = static_cast<std::uint8_t>(last_row);
  } else {
    ++cursor_.row;
    if (listener_ != nullptr) listener_->line_fed(cursor_.row);
  }
}

void ScreenModel::scroll_up() {
  const int last_row = rows() - 1;
  first_row_ = (first_row_ + 1) % rows();
  line(last_row).fill(kBlank);
  for (int r = 0; r <= last_row; ++r) damage_.set(static_cast<std::size_t>(r));
  if (listener_ != nullptr) listener_->scrolled_up();
}

void ScreenModel::shift_rows_down(int from, int by) {
  const int last_row = rows() - 1;
  by = std::min(by, last_row - from + 1);
  for (int r = last_row; r >= from + by; --r) line(r) = line(r - by);
  clear_opened_rows(from, from + by - 1);
  for (int r = from; r <= last_row; ++r) damage_.set(static_cast<std::size_t>(r));
  if (listener_ != nullptr) listener_->rows_shifted(from, by, sgr_attr_);
}

void ScreenModel::shift_rows_up(int from, int by) {
  const int last_row = rows() - 1;
  by = std::min(by, last_row - from + 1);
  for (int r = from; r + by <= last_row; ++r) line(r) = line(r + by);
  clear_opened_rows(last_row - by + 1, last_row);
  for (int r = from; r <= last_row; ++r) damage_.set(static_cast<std::size_t>(r));
  if (listener_ != nullptr) listener_->rows_shifted(from, -by, sgr_attr_);
}

void ScreenModel::clear_opened_rows(int first, int last) {
  // Told as part of the shift.
  ScreenListener* const listener = std::exchange(listener_, nullptr);
  clear_rows(first, last, sgr_attr_);
  listener_ = listener;
}

void ScreenModel::clear_rows(int first, int last, std::uint8_t attr) {
  for (int r = std::max(first, 0); r <= std::min(last, kMemoryRows - 1); ++r) {
    erase_in_row(r, 0, kColumns - 1, attr);
  }
}

void ScreenModel::clear_screen(int last, std::uint8_t attr) {
  ScreenListener* const listener = std::exchange(listener_, nullptr);
  clear_rows(0, last, attr);
  listener_ = listener;
  cursor_ = {};
  if (listener_ != nullptr) listener_->screen_cleared(attr);
}

void ScreenModel::erase_in_row(int row, int first_col, int last_col, std::uint8_t attr) {
  if (row < 0 || row >= kMemoryRows) return;
  const int from = std::max(first_col, 0);
  const int to = std::min(last_col, kColumns - 1);
  if (from > to) return;
  auto& cells = line(row);
  std::fill(cells.begin() + from, cells.begin() + to + 1, Cell{' ', attr});
  damage_.set(static_cast<std::size_t>(row));
  if (listener_ != nullptr) listener_->row_erased(row, from, to, attr);
}

}  // namespace screen
