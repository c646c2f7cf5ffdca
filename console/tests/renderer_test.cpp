// The renderer against a reference terminal: every frame is fed to a terminal emulator of the
// user's size, whose cells must then show the PC screen (glyph, colours, blink) where the
// layout puts it, the hint where one belongs, and nothing else. Frames after the first must
// carry only the cells that changed.
#include "console/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <span>
#include <string>

#include "screen/cp437.h"

namespace console {
namespace {

using screen::Cell;
using screen::CursorPos;
using screen::ScreenModel;

// The PC's colour number as the terminal numbers it (blue in bit 2 there, in bit 0 here).
int terminal_colour(int pc) {
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[pc & 7] | (pc & 8);
}

class ReferenceTerminal {
 public:
  ReferenceTerminal(int rows, int cols) : vt_(vterm_new(rows, cols), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }
  void feed(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }

  VTermScreenCell cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    return c;
  }
  std::string text(int row, int col, int count) const {
    std::string out;
    for (int i = 0; i < count; ++i) {
      const char32_t ch = cell(row, col + i).chars[0];
      out += ch == 0 ? ' ' : static_cast<char>(ch < 0x80 ? ch : '#');
    }
    return out;
  }
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
    return pos;
  }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_ = nullptr;
};

// A screen with something distinct in every cell: glyphs from the whole code page (controls'
// glyphs and box drawing among them) in every colour, blinking in places.
ScreenModel busy_screen() {
  ScreenModel screen;
  for (int r = 0; r < screen::kModeRows; ++r) {
    for (int c = 0; c < screen::kColumns; ++c) {
      screen.set_cursor({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(c)});
      const auto ch = static_cast<std::uint8_t>((r * 80 + c) % 255 + 1);
      const auto attr = static_cast<std::uint8_t>((r * 7 + c * 3) % 256);
      screen.write_cell({ch, attr});
    }
  }
  return screen;
}

void expect_cell_shown(const ReferenceTerminal& term, int trow, int tcol, Cell want) {
  const VTermScreenCell got = term.cell(trow, tcol);
  SCOPED_TRACE("terminal cell " + std::to_string(trow) + "," + std::to_string(tcol));
  EXPECT_EQ(got.chars[0], screen::cp437::to_unicode(want.ch == 0 ? ' ' : want.ch));
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got.fg));
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got.bg));
  EXPECT_EQ(got.fg.indexed.idx, terminal_colour(want.attr & 0x0F));
  EXPECT_EQ(got.bg.indexed.idx, terminal_colour((want.attr >> 4) & 0x07));
  EXPECT_EQ(got.attrs.blink != 0, (want.attr & 0x80) != 0);
}

TEST(Renderer, EveryTerminalSizeShowsTheScreenOrTheViewAroundTheCursor) {
  struct Case {
    int rows;
    int cols;
    CursorPos cursor;
    int top;  // the view's top-left screen cell
    int left;
    bool hint;
  };
  const Case cases[] = {
      {25, 80, {24, 79}, 0, 0, false},  // exactly the PC
      {40, 120, {3, 4}, 0, 0, false},   // larger: top left, the rest untouched
      {24, 80, {0, 0}, 0, 0, true},     // one row short: a view of 23 rows and the hint
      {24, 80, {24, 0}, 2, 0, true},    // the view follows the cursor down
      {20, 60, {24, 79}, 6, 20, true},  // smaller both ways
      {20, 60, {10, 30}, 0, 0, true},   // the cursor already in the first view
      {26, 40, {5, 50}, 0, 11, true},   // tall enough, too narrow: the hint below the screen
      {1, 10, {0, 0}, 0, 0, false},     // a single row: no room for a hint
  };
  const ScreenModel screen = busy_screen();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    ReferenceTerminal term(c.rows, c.cols);
    Renderer renderer;
    renderer.resize(c.rows, c.cols);
    term.feed(renderer.frame(screen, {}, c.cursor));
    EXPECT_EQ(renderer.view_top(), c.top);
    EXPECT_EQ(renderer.view_left(), c.left);
    const int view_rows = std::min(25, c.hint ? c.rows - 1 : c.rows);
    const int view_cols = std::min(80, c.cols);
    for (int r = 0; r < c.rows; ++r) {
      for (int col = 0; col < c.cols; ++col) {
        if (r < view_rows && col < view_cols) {
          expect_cell_shown(term, r, col, screen.cell(c.top + r, c.left + col));
        } else if (c.hint && r == view_rows) {
          if (col == 0) {
            EXPECT_EQ(term.text(r, 0, 12), "80x25 screen") << "the hint";
          }
        } else {
          EXPECT_EQ(term.cell(r, col).chars[0], 0u) << "outside the screen, " << r << "," << col;
        }
      }
    }
    EXPECT_EQ(term.cursor().row, c.cursor.row - c.top);
    EXPECT_EQ(term.cursor().col, c.cursor.col - c.left);
  }
}

TEST(Renderer, LaterFramesCarryOnlyTheChangedCells) {
  ScreenModel screen = busy_screen();
  ReferenceTerminal term(25, 80);
  Renderer renderer;
  renderer.resize(25, 80);
  term.feed(renderer.frame(screen, screen.take_damage(), {0, 0}));
  EXPECT_EQ(renderer.frame(screen, screen.take_damage(), {0, 0}), "") << "nothing changed, nothing sent";

  screen.set_cursor({12, 40});
  screen.write_cell({'Z', 0x1E});
  const std::string frame = renderer.frame(screen, screen.take_damage(), {12, 40});
  EXPECT_EQ(frame, "\x1b[?25l\x1b[13;41H\x1b[0;93;44mZ\x1b[13;41H\x1b[?25h");
  term.feed(frame);
  expect_cell_shown(term, 12, 40, {'Z', 0x1E});

  // The frame follows the screen's damage: a row it does not name is not read.
  screen.set_cursor({5, 5});
  screen.write_cell({'Y', 0x07});
  EXPECT_EQ(renderer.frame(screen, {}, {12, 40}), "");
  term.feed(renderer.frame(screen, screen.take_damage(), {12, 40}));
  expect_cell_shown(term, 5, 5, {'Y', 0x07});

  // A cursor move alone moves the cursor and nothing else.
  EXPECT_EQ(renderer.frame(screen, screen.take_damage(), {3, 7}), "\x1b[4;8H\x1b[?25h");
}

TEST(Renderer, TheLastColumnNeverLeavesAGlyphToTheTerminalsWrapping) {
  ScreenModel screen;
  for (int r = 0; r < 3; ++r) {
    screen.set_cursor({static_cast<std::uint8_t>(r), 79});
    screen.write_cell({static_cast<std::uint8_t>('a' + r), 0x07});
    screen.set_cursor({static_cast<std::uint8_t>(r + 1), 0});
    screen.write_cell({static_cast<std::uint8_t>('A' + r), 0x07});
  }
  for (int cols : {80, 81}) {
    ReferenceTerminal term(25, cols);
    Renderer renderer;
    renderer.resize(25, cols);
    term.feed(renderer.frame(screen, {}, {10, 0}));
    for (int r = 0; r < 3; ++r) {
      expect_cell_shown(term, r, 79, screen.cell(r, 79));
      expect_cell_shown(term, r + 1, 0, screen.cell(r + 1, 0));
    }
  }
}

TEST(Renderer, AResizeRedrawsForTheNewSize) {
  const ScreenModel screen = busy_screen();
  Renderer renderer;
  renderer.resize(25, 80);
  (void)renderer.frame(screen, {}, {24, 79});
  renderer.resize(20, 60);
  ReferenceTerminal term(20, 60);
  term.feed(renderer.frame(screen, {}, {24, 79}));
  expect_cell_shown(term, 0, 0, screen.cell(6, 20));
  expect_cell_shown(term, 18, 59, screen.cell(24, 79));
  EXPECT_EQ(term.text(19, 0, 12), "80x25 screen");
}

}  // namespace
}  // namespace console
