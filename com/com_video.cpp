// The BIOS's video services of .COM programs, interrupt 10h, in the text modes of a colour VGA
// (80 x 25, modes 2, 3 and 7) on the machine's video, display page 0 only: the mode, the
// cursor, scrolling, reading and writing cells, the teletype, writing a string, and what the
// adapter says of itself (its fonts, its EGA information, its display combination). A program
// that asks for a graphics mode, another page or a function of the adapter's hardware ends
// with a line naming the call: nothing here can draw it.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "com/com_calls.h"
#include "com/com_session.h"

namespace com {

namespace {

using cpu::Reg;
using cpu::Reg8;
using cpu::TrapResult;

// Where the font pointer of function 1130h leads: zeros in the firmware's segment.
constexpr std::uint16_t kNoFont = 0x0300;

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

// Function 13h: CX characters from ES:BP (each with its attribute after it when AL bit 1 is
// set, else in BL) from row DH, column DL on, BEL, BS, CR and LF acting as the teletype's;
// the cursor stays there unless AL bit 0 asks it to follow. Each stretch of a row is written
// as one run.
void write_string(screen::Video& video, const cpu::Cpu& cpu) {
  const cpu::Registers& r = cpu.regs();
  const cpu::Memory& memory = cpu.memory();
  const bool with_attributes = (r[Reg8::al] & 0x02) != 0;
  const screen::CursorPos before = video.get_cursor();
  screen::CursorPos cursor{r[Reg8::dh], std::min(r[Reg8::dl], last_column())};
  video.set_cursor(cursor);
  std::vector<screen::Cell> run;
  const auto write_run = [&video, &run, &cursor] {
    if (run.empty()) return;
    video.write_cells(run);
    const std::size_t end = cursor.col + run.size();
    run.clear();
    if (end < screen::kColumns) {
      cursor.col = static_cast<std::uint8_t>(end);
      video.set_cursor(cursor);
    } else {
      // Past the row's end: the next row, the screen scrolling at the last one.
      video.set_cursor({cursor.row, 0});
      video.teletype('\n');
      cursor = video.get_cursor();
    }
  };
  std::uint16_t at = r[Reg::bp];
  for (std::uint16_t i = 0; i < r[Reg::cx]; ++i) {
    const std::uint8_t ch = memory.read8(r[cpu::Seg::es], at++);
    std::uint8_t attr = r[Reg8::bl];
    if (with_attributes) attr = memory.read8(r[cpu::Seg::es], at++);
    if (ch == 0x07 || ch == 0x08 || ch == '\n' || ch == '\r') {
      write_run();
      video.teletype(ch);
      cursor = video.get_cursor();
      continue;
    }
    run.push_back({ch, attr});
    if (cursor.col + run.size() >= screen::kColumns) write_run();
  }
  write_run();
  if ((r[Reg8::al] & 0x01) == 0) video.set_cursor(before);
}

// The VGA's text modes at 80 columns: 2 and 3 in colour, 7 the monochrome one.
bool text_mode(std::uint8_t mode) { return mode == 0x02 || mode == 0x03 || mode == 0x07; }

}  // namespace

cpu::TrapResult serve_video(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  screen::Video& video = session.machine.video;
  const std::uint8_t function = r[Reg8::ah];
  switch (function) {
    case 0x00: {
      // Bit 7 keeps the screen's contents.
      const std::uint8_t mode = r[Reg8::al] & 0x7F;
      if (!text_mode(mode)) {
        std::string what = service_name(0x10, 0x00);
        what += " for mode ";
        what += hex_byte(mode);
        what += "h is not available";
        return session.refuse(what);
      }
      if ((r[Reg8::al] & 0x80) == 0 || mode != video.get_mode()) video.set_mode(mode);
      session.cursor_shape = mode == 0x07 ? 0x0B0C : 0x0607;
      return TrapResult::served;
    }
    case 0x01:
      // The terminal draws its own cursor; the shape is kept for function 03h.
      session.cursor_shape = r[Reg::cx];
      return TrapResult::served;
    case 0x05:
      // Page 0 is the only one there is.
      if (r[Reg8::al] != 0) return refuse_service(session, 0x10, 0x0500 | r[Reg8::al], true);
      return TrapResult::served;
    case 0x02:
      video.set_cursor({r[Reg8::dh], r[Reg8::dl]});
      return TrapResult::served;
    case 0x03: {
      const screen::CursorPos pos = video.get_cursor();
      r.set(Reg8::dh, pos.row);
      r.set(Reg8::dl, pos.col);
      r[Reg::cx] = session.cursor_shape;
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
    case 0x11:
      // The font information: 16-line characters, 25 rows. No font is kept in memory: the
      // pointer leads to an empty area.
      if (r[Reg8::al] != 0x30) return refuse_service(session, 0x10, r[Reg::ax], true);
      r[cpu::Seg::es] = kComFirmwareSegment;
      r[Reg::bp] = kNoFont;
      r[Reg::cx] = 16;
      r.set(Reg8::dl, screen::kModeRows - 1);
      return TrapResult::served;
    case 0x12:
      // The EGA information: a colour display, 256 KB, the VGA's switch settings.
      if (r[Reg8::bl] != 0x10) return refuse_service(session, 0x10, 0x1200 | r[Reg8::bl], true);
      r[Reg::bx] = 0x0003;
      r[Reg::cx] = 0x0009;
      return TrapResult::served;
    case 0x13:
      if (r[Reg8::al] > 3) return refuse_service(session, 0x10, 0x1300 | r[Reg8::al], true);
      write_string(video, cpu);
      return TrapResult::served;
    case 0x1A:
      // The display combination: a colour VGA, nothing beside it.
      if (r[Reg8::al] > 1) return refuse_service(session, 0x10, r[Reg::ax], true);
      if (r[Reg8::al] == 0) r[Reg::bx] = 0x0008;
      r.set(Reg8::al, 0x1A);
      return TrapResult::served;
    default:
      return refuse_service(session, 0x10, function);
  }
}

}  // namespace com
