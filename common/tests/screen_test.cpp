// print_text in both output modes, cursor placing and the saved screen, against the
// in-process machine.
#include "common/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "common/run.h"
#include "testkit/test_machine.h"

namespace common {
namespace {

using testkit::screen_row;

class ScreenTest : public ::testing::Test {
 protected:
  testkit::TestMachine tm;
  common::Run run{tm.machine};

  screen::CursorPos cursor() { return tm.screen.get_cursor(); }
};

TEST_F(ScreenTest, BiosModeCarriesOutCursorPlacingAndClearing) {
  struct Case {
    const char* name;
    std::string text;
    std::string row0;  // what the top row shows afterwards
    screen::CursorPos cursor;
  };
  const Case cases[] = {
      {"row and column", "\x1b[5;10H", "", {4, 9}},
      {"no parameters", "\x1b[H", "", {0, 0}},
      {"semicolon first is the final byte", "\x1b[;H", ";H", {0, 2}},
      {"second parameter keeps its preset", "\x1b[5;H", "", {4, 0}},
      {"a third parameter is dropped", "\x1b[3;4;5H", "", {2, 3}},
      {"J without 2 shows J", "\x1b[J", "J", {0, 1}},
      {"J with 1 shows J", "\x1b[1J", "J", {0, 1}},
      {"colours are not carried out", "\x1b[7m", "m", {0, 1}},
      {"escaped sequence start", "\\#[5;10H", "", {4, 9}},
      {"backslash hash alone", "\\#x", "\\#x", {0, 3}},
      {"ESC written as a byte is a glyph", "\\\\27[2J", "\u2190[2J", {0, 4}},
      {"digits run on", "\\\\0065\\\\300", "A,", {0, 2}},
      {"trailing backslashes", " = \\\\", " = \\\\", {0, 5}},
      {"row wraps modulo 256", "\x1b[257;1H", "", {0, 0}},
      {"row zero is 255", "\x1b[0;1H", "", {255, 0}},
      {"sequence cut by the end", "\x1b[5", "", {0, 0}},
  };
  // In "digits run on", \\0065 reads as 65 ('A') and \\300 as 300 − 256 = 44 (',').
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the mode before each case starts it from a blank screen with the cursor at home.
    tm.screen.set_mode(3);
    print_text(run, c.text);
    EXPECT_EQ(tm.screen.row_text(0), screen_row(c.row0));
    EXPECT_EQ(cursor(), c.cursor);
  }
  // BIOS mode writes to the screen only, and nothing reaches standard output.
  EXPECT_TRUE(tm.console.bytes().empty());
}

TEST_F(ScreenTest, BiosModeClearsWithTheEscapeOrTheNotation) {
  for (const char* clear : {"\x1b[2J", "\\#[2J"}) {
    SCOPED_TRACE(clear);
    print_text(run, "\x1b[10;10Hsome text");
    print_text(run, clear);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(tm.screen.row_text(r), screen_row(""));
    EXPECT_EQ(cursor(), (screen::CursorPos{0, 0}));
  }
}

TEST_F(ScreenTest, BiosModeTeletypeWrapsAndScrolls) {
  // X fills the last cell of row 25, so the cursor wraps past the bottom and the screen scrolls up
  // one row. That leaves X at the end of 0-based row 23 and the cursor at the start of row 24.
  print_text(run, "\x1b[25;80HX");
  EXPECT_EQ(tm.screen.row_text(23), screen_row("").substr(0, 79) + "X");
  EXPECT_EQ(cursor(), (screen::CursorPos{24, 0}));
  // \\7 writes byte 7, which rings the bell instead of showing a glyph.
  print_text(run, "\x1b[1;1H\\\\7");
  EXPECT_EQ(tm.screen.bell_count(), 1);
}

TEST_F(ScreenTest, DosModeSendsExpandedBytesToStandardOutput) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"\\\\27[2J", "\x1b[2J"},
      {"\\#[2J", "\x1b[2J"},
      {"\\#x", "\x1bx"},
      {"a\\\\7b", "a\ab"},
      {"\\\\\\#", "\\\\\x1b"},
      {" = \\\\", " = \\\\"},
      {"\\", "\\"},
      {"\\\\205", "\xCD"},
      {std::string("ab\0cd", 5), "ab"},
  };
  set_dos_output(run);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tm.console.clear();
    print_text(run, c.text);
    EXPECT_EQ(tm.console.bytes(), c.bytes);
  }
}

TEST_F(ScreenTest, OutputModeSaveAndRestoreKeepOneLevel) {
  EXPECT_EQ(run.output_mode, OutputMode::kBios);
  // Each save overwrites the one before, and a restore does not use it up, so both restores give
  // the second saved mode.
  save_output_mode(run);
  set_dos_output(run);
  save_output_mode(run);
  set_bios_output(run);
  restore_output_mode(run);
  EXPECT_EQ(run.output_mode, OutputMode::kDos);
  restore_output_mode(run);
  EXPECT_EQ(run.output_mode, OutputMode::kDos);
}

TEST_F(ScreenTest, LocateWritesNumbersAsTheyParse) {
  set_dos_output(run);
  // The DOS sequence carries the numbers as parse_number reads them, unchecked: "x" becomes 0 and
  // "-3" stays negative.
  locate(run, "05", "x");
  locate(run, " 12", "-3");
  EXPECT_EQ(tm.console.bytes(), "\x1b[5;0H\x1b[12;-3H");
  set_bios_output(run);
  // In BIOS mode the 1-based 5 and 17 place the cursor at 0-based 4 and 16.
  locate(run, "05", "17");
  EXPECT_EQ(cursor(), (screen::CursorPos{4, 16}));
}

TEST_F(ScreenTest, SaveAndRestoreBringBackEveryCellAndTheCursor) {
  print_text(run, "\x1b[1;1HTop row\x1b[25;1HBottom\x1b[12;40HMiddle");
  tm.screen.set_cursor({30, 5});
  // A cell below the 25 visible rows, to show that the save keeps more than what is shown.
  tm.screen.write_cell({'Z', 0x1E});  // a row the 25-line mode does not show
  tm.screen.set_cursor({12, 46});
  const auto before = tm.rows();

  save_screen(run);
  EXPECT_EQ(cursor(), (screen::CursorPos{42, 79}));
  print_text(run, "\x1b[2Jscribble");
  // Restoring brings back every cell, the hidden one included, and the cursor position from before
  // the save.
  restore_screen(run);

  EXPECT_EQ(tm.rows(), before);
  EXPECT_EQ(cursor(), (screen::CursorPos{12, 46}));
  EXPECT_EQ(tm.screen.cell(30, 5), (screen::Cell{'Z', 0x1E}));
}

}  // namespace
}  // namespace common
