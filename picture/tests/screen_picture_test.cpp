#include "picture/screen_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture/pc_font.h"
#include "picture/png_file.h"

namespace picture {
namespace {

// Lines of 8 x 16 glyphs the pictures are drawn with: A and the box line as the VGA-style
// console font has them, the smiling face (which it lacks) as drawn in the drawings file.
constexpr Glyph kVgaA = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                         0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
constexpr Glyph kVgaHorizontal = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,
                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr Glyph kDrawnSmile = {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xA5,
                               0x99, 0x81, 0x81, 0x7E, 0x00, 0x00, 0x00, 0x00};

// The cell's 9 x 16 dots as 16 strings, '#' where the foreground shows.
std::vector<std::string> cell_dots(const Picture& picture, int row, int col, std::uint8_t foreground) {
  std::vector<std::string> lines;
  for (int line = 0; line < kCellLines; ++line) {
    std::string dots;
    for (int dot = 0; dot < kCellDots; ++dot) {
      dots += picture.dot(col * kCellDots + dot, row * kCellLines + line) == foreground ? '#' : '.';
    }
    lines.push_back(dots);
  }
  return lines;
}

std::vector<std::string> expected_dots(const Glyph& glyph, bool ninth_repeats) {
  std::vector<std::string> lines;
  for (std::uint8_t bits : glyph) {
    std::string dots;
    for (int dot = 0; dot < 8; ++dot) dots += (bits & (0x80 >> dot)) != 0 ? '#' : '.';
    dots += ninth_repeats && (bits & 1) != 0 ? '#' : '.';
    lines.push_back(dots);
  }
  return lines;
}

TEST(ScreenPicture, CellsAreTheFontsGlyphsInNineDotsWithTheLineDrawingRangeJoined) {
  screen::ScreenModel screen;
  screen.set_cursor({3, 10});
  screen.write_cell({'A', 0x1E});  // yellow on blue
  screen.set_cursor({3, 11});
  screen.write_cell({0xC4, 0x4F});  // white on red
  screen.set_cursor({3, 12});
  screen.write_cell({0x01, 0x9E});  // blinking: yellow on blue, the blink bit not a colour
  screen.set_cursor({24, 79});
  const Picture picture = draw_screen(screen);
  ASSERT_EQ(picture.width, 720);
  ASSERT_EQ(picture.height, 400);

  EXPECT_EQ(cell_dots(picture, 3, 10, 0x0E), expected_dots(kVgaA, false));
  EXPECT_EQ(cell_dots(picture, 3, 11, 0x0F), expected_dots(kVgaHorizontal, true));
  EXPECT_EQ(cell_dots(picture, 3, 12, 0x0E), expected_dots(kDrawnSmile, false));
  EXPECT_EQ(picture.dot(10 * 9, 3 * 16), 0x01);       // A's background
  EXPECT_EQ(picture.dot(11 * 9 + 8, 3 * 16), 0x04);   // the box line's, in its 9th dot too
  EXPECT_EQ(picture.dot(12 * 9 + 8, 3 * 16), 0x01);   // blink's background
  EXPECT_EQ(kPcFont[0x41], kVgaA);
}

TEST(ScreenPicture, CursorIsTheUnderlineInTheCellsForeground) {
  screen::ScreenModel screen;
  screen.set_cursor({5, 7});
  screen.write_cell({' ', 0x2C});  // light red on green
  const Picture picture = draw_screen(screen);
  std::vector<std::string> expected(16, ".........");
  expected[13] = expected[14] = "#########";
  EXPECT_EQ(cell_dots(picture, 5, 7, 0x0C), expected);
  // The cell beside it has none.
  EXPECT_EQ(cell_dots(picture, 5, 8, 0x07), std::vector<std::string>(16, "........."));
}

TEST(PngFile, HoldsThePcColoursAndNoTime) {
  screen::ScreenModel screen;
  screen.set_cursor({0, 0});
  screen.write_cell({0xDB, 0x1E});  // a full block: yellow
  screen.set_cursor({0, 1});
  screen.write_cell({' ', 0x60});  // brown
  screen.set_cursor({24, 79});
  const std::string png = encode_png(draw_screen(screen));
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(png.find("tIME"), std::string::npos);
  EXPECT_EQ(encode_png(draw_screen(screen)), png);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  ASSERT_EQ(image.width, 720u);
  ASSERT_EQ(image.height, 400u);
  const auto at = [&](int x, int y) {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * 720 + static_cast<std::size_t>(x));
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  EXPECT_EQ(at(4, 8), (Rgb{0xFF, 0xFF, 0x55}));
  EXPECT_EQ(at(9 + 4, 8), (Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(at(719, 399), (Rgb{0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace picture
