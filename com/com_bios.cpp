// The BIOS services of .COM programs: interrupt 10h (mode, cursor, scrolling, reading and
// writing cells, teletype) on the machine's video, display page 0 only, and interrupt 16h
// (reading keys, asking whether one waits, the shift state) on the machine's keyboard. Keys are
// handed over as the BIOS words the keyboard holds, Ctrl-C as 2E03h and Ctrl-Break as 0000h:
// only DOS's calls act on a break. The end of standard input ends the program.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "com/com_session.h"

namespace com {

namespace {

using cpu::Reg;
using cpu::Reg8;
using cpu::TrapResult;

std::uint8_t last_row() { return screen::kModeRows - 1; }
std::uint8_t last_column() { return screen::kColumns - 1; }

// Functions 09h and 0Ah: `count` cells from the cursor on, along the row and into the next
// ones, up to the end of the page; the cursor stays. Without an attribute each cell keeps its
// own. Written as one run, so that a display across a link takes one request.
void write_cells(screen::Video& video, std::uint8_t ch, std::optional<std::uint8_t> attr,
                 std::uint16_t count) {
  if (count == 0) return;
  const std::size_t most = std::min<std::size_t>(count, screen::kMemoryCells);
  if (attr) {
    video.write_cells(std::vector<screen::Cell>(most, {ch, *attr}));
    return;
  }
  if (most == 1) {
    video.write_cell({ch, video.read_cell().attr});
    return;
  }
  const screen::CursorPos start = video.get_cursor();
  if (start.row >= screen::kMemoryRows || start.col >= screen::kColumns) return;
  std::vector<screen::Cell> page(screen::kMemoryCells);
  video.read_page(std::span<screen::Cell, screen::kMemoryCells>(page));
  const std::size_t first = std::size_t{start.row} * screen::kColumns + start.col;
  std::vector<screen::Cell> run(page.begin() + static_cast<std::ptrdiff_t>(first),
                                page.begin() + static_cast<std::ptrdiff_t>(std::min(first + most, page.size())));
  for (screen::Cell& cell : run) cell.ch = ch;
  video.write_cells(run);
}

// Functions 06h and 07h: the window from (top, left) to (bottom, right) moves up or down by
// `lines`, blank lines of `attr` coming in; 0 lines, or more than the window holds, clear it.
// The page is read once and each row of the window written as one run.
struct Window {
  std::uint8_t top, left, bottom, right;
};

void scroll(screen::Video& video, Window w, std::uint8_t lines, std::uint8_t attr, bool up) {
  w.bottom = std::min(w.bottom, last_row());
  w.right = std::min(w.right, last_column());
  if (w.top > w.bottom || w.left > w.right) return;
  const int height = w.bottom - w.top + 1;
  const int width = w.right - w.left + 1;
  const int shift = lines == 0 || lines > height ? height : lines;
  const screen::CursorPos cursor = video.get_cursor();
  std::vector<screen::Cell> page;
  if (shift < height) {
    page.resize(screen::kMemoryCells);
    video.read_page(std::span<screen::Cell, screen::kMemoryCells>(page));
  }
  std::vector<screen::Cell> run(static_cast<std::size_t>(width));
  for (int row = w.top; row <= w.bottom; ++row) {
    const int from = up ? row + shift : row - shift;
    if (from < w.top || from > w.bottom) {
      std::fill(run.begin(), run.end(), screen::Cell{' ', attr});
    } else {
      const auto at = page.begin() + static_cast<std::ptrdiff_t>(from * screen::kColumns + w.left);
      std::copy(at, at + width, run.begin());
    }
    video.set_cursor({static_cast<std::uint8_t>(row), w.left});
    video.write_cells(run);
  }
  video.set_cursor(cursor);
}

}  // namespace

cpu::TrapResult serve_video(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  screen::Video& video = session.machine.video;
  const std::uint8_t function = r[Reg8::ah];
  switch (function) {
    case 0x00:
      video.set_mode(r[Reg8::al]);
      return TrapResult::served;
    case 0x01:  // the cursor's shape: a terminal keeps its own
    case 0x05:  // the active page: page 0 is the only one shown
      return TrapResult::served;
    case 0x02:
      video.set_cursor({r[Reg8::dh], r[Reg8::dl]});
      return TrapResult::served;
    case 0x03: {
      const screen::CursorPos pos = video.get_cursor();
      r.set(Reg8::dh, pos.row);
      r.set(Reg8::dl, pos.col);
      r[Reg::cx] = 0x0607;  // the colour adapter's underline cursor
      return TrapResult::served;
    }
    case 0x06:
    case 0x07:
      scroll(video, {r[Reg8::ch], r[Reg8::cl], r[Reg8::dh], r[Reg8::dl]}, r[Reg8::al], r[Reg8::bh],
             function == 0x06);
      return TrapResult::served;
    case 0x08: {
      const screen::Cell cell = video.read_cell();
      r.set(Reg8::al, cell.ch);
      r.set(Reg8::ah, cell.attr);
      return TrapResult::served;
    }
    case 0x09:
      write_cells(video, r[Reg8::al], r[Reg8::bl], r[Reg::cx]);
      return TrapResult::served;
    case 0x0A:
      write_cells(video, r[Reg8::al], std::nullopt, r[Reg::cx]);
      return TrapResult::served;
    case 0x0E:
      video.teletype(r[Reg8::al]);
      return TrapResult::served;
    case 0x0F:
      r.set(Reg8::al, video.get_mode());
      r.set(Reg8::ah, screen::kColumns);
      r.set(Reg8::bh, 0);
      return TrapResult::served;
    default:
      return session.refuse("BIOS video function " + hex_byte(function) + "h is not available");
  }
}

cpu::TrapResult serve_keyboard(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const std::uint8_t function = r[Reg8::ah];
  switch (function) {
    case 0x00:
    case 0x10: {
      const std::optional<std::uint16_t> word = session.keys.read_bios();
      if (!word) return session.finish_by_break();
      if (*word == 0) session.ctrl_break_pending = true;
      r[Reg::ax] = *word;
      return TrapResult::served;
    }
    case 0x01:
    case 0x11:
      if (session.keys.look() == ComKeys::Waiting::kNothing) {
        r.set_flag(cpu::flag::zero, true);
        return TrapResult::served;
      }
      if (const std::optional<std::uint16_t> word = session.keys.looked_bios_key()) {
        r[Reg::ax] = *word;
        r.set_flag(cpu::flag::zero, false);
        return TrapResult::served;
      }
      // The end of input never comes to an end of waiting: the program ends instead.
      return session.finish_by_break();
    case 0x02:
    case 0x12:
      // No shift key is ever held down: the keyboard hands over whole keys.
      r[Reg::ax] = function == 0x02 ? static_cast<std::uint16_t>(r[Reg::ax] & 0xFF00) : 0;
      return TrapResult::served;
    default:
      return session.refuse("BIOS keyboard function " + hex_byte(function) + "h is not available");
  }
}

}  // namespace com
