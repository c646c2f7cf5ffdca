// What a program inside the console host writes reaches the screen as arbitrary bytes, in
// reads of any size (a UTF-8 character or an escape sequence split anywhere), and the renderer
// draws each state into a terminal of some size. The screen must stay 80 cells a row, the view
// must hold the cursor's cell or lie inside the screen, and once a frame has drawn the rows the
// screen's damage named, comparing every row must find nothing more to draw. ASCII text with the controls a terminal acts on must give the same screen through
// the terminal's path (which prints runs of text at once) as through the console driver byte
// by byte.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "console/renderer.h"
#include "screen/cp437.h"
#include "screen/screen_model.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  screen::ScreenModel screen;
  screen::ScreenModel ascii_at_once;
  screen::ScreenModel ascii_by_byte;
  console::Renderer renderer;
  renderer.resize(25, 80);
  while (!in.empty()) {
    const std::uint8_t op = in.front();
    in = in.subspan(1);
    if (op >= 0xF0 && in.size() >= 2) {
      // A resize, to any size the terminal may report.
      renderer.resize(in[0] % 64, in[1]);
      in = in.subspan(2);
      continue;
    }
    const std::size_t n = std::min<std::size_t>(op % 64, in.size());
    screen.write_terminal(in.first(n));
    std::vector<std::uint8_t> ascii(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
    for (auto& b : ascii) {
      b &= 0x7F;
      // Only the controls both paths act on: a terminal's program gets the others ignored.
      const bool acts = b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x1B;
      if (b < 0x20 && !acts) b |= 0x40;
    }
    ascii_at_once.write_terminal(ascii);
    for (const std::uint8_t b : ascii) ascii_by_byte.write_console(std::span(&b, 1));
    check(ascii_at_once.cursor() == ascii_by_byte.cursor());
    in = in.subspan(n);
    (void)screen.take_replies();
    const screen::CursorPos cursor = screen.cursor();
    (void)renderer.frame(screen, screen.take_damage(), cursor);
    // The damage named every row that changed: comparing them all finds nothing more to draw.
    check(renderer.frame(screen, std::bitset<screen::kMemoryRows>{}.set(), cursor).empty());
    check(renderer.view_top() >= 0 && renderer.view_top() + renderer.view_rows() <= 25);
    check(renderer.view_left() >= 0 && renderer.view_left() + renderer.view_columns() <= 80);
  }
  for (int r = 0; r < screen::kMemoryRows; ++r) {
    for (int c = 0; c < screen::kColumns; ++c) {
      check(ascii_at_once.cell(r, c) == ascii_by_byte.cell(r, c));
    }
    check(screen::cp437::from_utf8(screen.row_text(r)).size() ==
          static_cast<std::size_t>(screen::kColumns));
  }
  return 0;
}
