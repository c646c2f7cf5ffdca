/*
 * Rasterises the text screen into a Picture. draw_screen sizes it to 80 columns of 9 dots by the
 * screen's rows of 16 lines, all dots zeroed. It then hands each cell, flagged if it holds the
 * cursor, to draw_cell. draw_cell looks the cell's byte up in the font and writes one palette
 * index per dot: foreground where the glyph or cursor underline is set, background elsewhere.
 */
#include "picture/screen_picture.h"

#include "picture/pc_font.h"

namespace picture {
namespace {

constexpr std::uint8_t kFirstLineDrawing = 0xC0;
constexpr std::uint8_t kLastLineDrawing = 0xDF;

void draw_cell(Picture& picture, int row, int col, screen::Cell cell, bool cursor) {
  const Glyph& glyph = kPcFont[cell.ch];
  const auto foreground = static_cast<std::uint8_t>(cell.attr & 0x0F);
  // Masking with 0x07 leaves out the blink bit, so attribute 0x9E gives background 1, not 9, and
  // foreground 0x0E.
  const auto background = static_cast<std::uint8_t>((cell.attr >> 4) & 0x07);
  const bool ninth_repeats = cell.ch >= kFirstLineDrawing && cell.ch <= kLastLineDrawing;
  for (int line = 0; line < kCellLines; ++line) {
    const std::uint8_t bits = glyph[static_cast<std::size_t>(line)];
    const bool underline = cursor && line >= kCursorFirstLine && line <= kCursorLastLine;
    const std::size_t start = static_cast<std::size_t>(row * kCellLines + line) *
                                  static_cast<std::size_t>(picture.width) +
                              static_cast<std::size_t>(col * kCellDots);
    for (int dot = 0; dot < kCellDots; ++dot) {
      const bool on = dot < kGlyphDots ? (bits & (0x80 >> dot)) != 0 : ninth_repeats && (bits & 1) != 0;
      picture.dots[start + static_cast<std::size_t>(dot)] = on || underline ? foreground : background;
    }
  }
}

}  // namespace

Picture draw_screen(const screen::ScreenModel& screen) {
  Picture picture;
  const int rows = screen.rows();
  picture.width = screen::kColumns * kCellDots;
  picture.height = rows * kCellLines;
  picture.dots.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height), 0);
  const screen::CursorPos cursor = screen.cursor();
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < screen::kColumns; ++col) {
      draw_cell(picture, row, col, screen.cell(row, col), cursor.row == row && cursor.col == col);
    }
  }
  return picture;
}

}  // namespace picture
