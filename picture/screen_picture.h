// The PC screen as a VGA showed it in text mode: every cell 9 x 16 dots (720 x 400 for 80 x 25),
// the 8 x 16 glyph in its first 8 dots and a 9th dot that repeats the 8th for the line-drawing
// characters C0h-DFh (so their lines join) and is background for the others; the attribute's
// low nibble the foreground, the next three bits the background, and its high bit blink, drawn
// in the phase where the character shows; the cursor as the BIOS's underline (lines 13 and 14
// of the cell) in the cell's foreground colour. Dots are kept as palette indexes.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/vga_palette.h"
#include "screen/screen_model.h"

namespace picture {

inline constexpr int kCellDots = 9;
inline constexpr int kCellLines = 16;
inline constexpr int kCursorFirstLine = 13;
inline constexpr int kCursorLastLine = 14;

struct Picture {
  int width = 0;
  int height = 0;
  // width x height indexes into kVgaPalette, row by row.
  std::vector<std::uint8_t> dots;

  std::uint8_t dot(int x, int y) const {
    return dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
  }
};

// The screen's rows in its text mode, with the cursor where it stands.
Picture draw_screen(const screen::ScreenModel& screen);

}  // namespace picture
