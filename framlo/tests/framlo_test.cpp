// FRAMLO against the in-process machine: whole rows of the screen after each command line.
#include "framlo/framlo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/run.h"
#include "testkit/test_machine.h"

namespace framlo {
namespace {

using screen::CursorPos;

using testkit::screen_row;

// Builds one side by repeating a glyph's UTF-8 text n times; an n of zero or less gives an empty
// string.
std::string repeat(const std::string& glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

// Each test owns a single machine, so calls within one test draw on the same screen unless a mode
// set clears it first.
class FramloTest : public ::testing::Test {
 protected:
  testkit::TestMachine tm;

  // Runs FRAMLO with the given command tail on the fixture's machine and returns how the program
  // ended.
  common::ProgramEnd framlo(std::string_view tail) {
    return common::execute(tm.machine, tail, framlo::run);
  }
  std::vector<std::string> blank_screen() { return std::vector<std::string>(25, screen_row()); }
};

// Expected rows for corners (1,1) and (23,80): screen_row columns count from 1, so the right bar
// sits at 80 and 78 bars fill columns 2 to 79, and row 23 is index 22.
std::vector<std::string> full_single_box() {
  std::vector<std::string> rows(25, screen_row());
  rows[0] = screen_row({{1, "┌" + repeat("─", 78) + "┐"}});
  for (int r = 1; r < 22; ++r)
    rows[static_cast<std::size_t>(r)] = screen_row({{1, "│"}, {80, "│"}});
  rows[22] = screen_row({{1, "└" + repeat("─", 78) + "┘"}});
  return rows;
}

TEST_F(FramloTest, CornersInAnyOrderDrawTheSameBox) {
  // Swapped corners, a lowercase style and comma, semicolon or tab separators must all give the
  // same box.
  for (const char* tail :
       {" 1 1 23 80", " 23 80 1 1", " 1 80 23 1", " 1 1 23 80 s", " 1,1;23\t80 S"}) {
    SCOPED_TRACE(tail);
    tm.screen.set_mode(3);
    EXPECT_EQ(framlo(tail).exit_code, 0);
    EXPECT_EQ(tm.rows(), full_single_box());
    // The cursor is zero-based: the last bottom bar goes in column 79, which leaves the cursor at
    // row 23, column 80 counted from one.
    EXPECT_EQ(tm.screen.get_cursor(), (CursorPos{22, 79}));
  }
  EXPECT_TRUE(tm.console.bytes().empty()) << "the box never goes through standard output";
}

TEST_F(FramloTest, DoubleLines) {
  // Corners (2,3) and (4,6) give two double bars on each horizontal side and a single side row
  // between them.
  framlo(" 2 3 4 6 d");
  auto expected = blank_screen();
  expected[1] = screen_row({{3, "╔══╗"}});
  expected[2] = screen_row({{3, "║"}, {6, "║"}});
  expected[3] = screen_row({{3, "╚══╝"}});
  EXPECT_EQ(tm.rows(), expected);
}

TEST_F(FramloTest, DegenerateBoxes) {
  struct Case {
    const char* tail;
    std::vector<std::pair<int, std::string>> rows;  // (row, text at column 10) pairs
    CursorPos cursor;
  };
  // When top equals bottom or left equals right, later corners cover earlier ones: in " 5 10 5 20"
  // the bottom corners win, and in " 5 10 5 10" the last one, ┘, covers all four. The cursor ends
  // one past the last bottom bar, or at left+1 when there are none, so " 5 10 6 11" gives {5, 10}.
  const Case cases[] = {
      {" 5 10 5 20", {{5, "└" + repeat("─", 9) + "┘"}}, {4, 19}},
      {" 5 10 9 10", {{5, "┐"}, {6, "│"}, {7, "│"}, {8, "│"}, {9, "┘"}}, {8, 10}},
      {" 5 10 5 10", {{5, "┘"}}, {4, 10}},
      {" 5 10 6 11", {{5, "┌┐"}, {6, "└┘"}}, {5, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    // The mode set clears the previous case's frame from the shared screen.
    tm.screen.set_mode(3);
    framlo(c.tail);
    auto expected = blank_screen();
    for (const auto& [r, text] : c.rows)
      expected[static_cast<std::size_t>(r - 1)] = screen_row({{10, text}});
    EXPECT_EQ(tm.rows(), expected);
    EXPECT_EQ(tm.screen.get_cursor(), c.cursor);
  }
}

TEST_F(FramloTest, UnknownStyleDrawsNothing) {
  // "DOUBLE" is neither S nor D, so the run returns before placing anything and rings no bell.
  for (const char* tail : {" 1 1 23 80 x", " 1 1 23 80 DOUBLE"}) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(framlo(tail).exit_code, 0);
    EXPECT_EQ(tm.rows(), blank_screen());
    EXPECT_EQ(tm.screen.bell_count(), 0);
  }
}

TEST_F(FramloTest, MissingCornerShowsTheUsageWithItsBell) {
  // The usage begins with a bare line end, so its eight syntax lines take rows 2 to 9, the dBASE
  // line lands on row 11 and the last line on row 14. Its closing line end leaves the cursor at
  // row 15, column 1.
  std::vector<std::string> usage(25, screen_row());
  const char* lines[] = {
      " SYNTAX---:  FRAMLO #r1 #c1 #r2 #c2 [S]/[D]",
      "    EXAMPLE--:  FRAMLO 1 1 23 80",
      "                This draws a single line box from row 1 column 1 to row 23",
      "                column 80.",
      "    EXAMPLE--:  FRAMLO 1 1 23 80 D",
      "                This draws a double line box from row 1 column 1 to row 23",
      "                column 80.",
      "    NOTE-----:  S is defaulted to if there is no fifth parameter.",
  };
  for (std::size_t i = 0; i < 8; ++i) usage[i + 1] = screen_row({{1, lines[i]}});
  usage[10] = screen_row({{1, "    Like dBASE's  @ 0,0 to 22,79 [double]"}});
  usage[13] =
      screen_row({{1, "If there are any errors at all, program terminates and does nothing."}});

  // A missing fourth corner, a fourth given as two quotes, an empty tail and a first corner given
  // as two single quotes must all read as missing.
  for (const char* tail : {" 1 1 23", " 1 1 23 \"\"", "", " '' 1 2 3"}) {
    SCOPED_TRACE(tail);
    // A fresh machine for each case keeps the bell count and the screen apart from the case
    // before.
    testkit::TestMachine fresh;
    EXPECT_EQ(common::execute(fresh.machine, tail, framlo::run).exit_code, 0);
    EXPECT_EQ(fresh.rows(), usage);
    EXPECT_EQ(fresh.screen.bell_count(), 1);
    EXPECT_EQ(fresh.screen.get_cursor(), (CursorPos{14, 0}));
  }
}

TEST_F(FramloTest, TheLastCellScrollsTheScreen) {
  // Writing the bottom-right corner in the last cell scrolls the screen up a row. The top corners
  // end on row 19 and the bottom corners on row 24, where the side bars drawn afterwards cover
  // them.
  framlo(" 20 70 25 80");
  auto expected = blank_screen();
  expected[18] = screen_row({{70, "┌"}, {80, "┐"}});
  expected[19] = screen_row({{71, repeat("─", 9)}});
  for (int r = 20; r < 24; ++r)
    expected[static_cast<std::size_t>(r)] = screen_row({{70, "│"}, {80, "│"}});
  expected[24] = screen_row({{71, repeat("─", 9)}});
  // The corners drawn on row 20 moved up a row when the corner at (25,80) was written.
  EXPECT_EQ(tm.rows(), expected);
  // The bottom bars stop at column 79, so the cursor ends in the last column without scrolling
  // again.
  EXPECT_EQ(tm.screen.get_cursor(), (CursorPos{24, 79}));
}

TEST_F(FramloTest, OutOfRangeCornersStayInsideVideoMemory) {
  // -1 reads as 65535 and becomes the bottom row: every side row lands somewhere modulo 256.
  EXPECT_EQ(framlo(" -1 1 5 5").exit_code, 0);
  auto expected = std::vector<std::string>(25, screen_row({{1, "│"}, {5, "│"}}));
  expected[4] = screen_row({{1, "│───│"}});
  EXPECT_EQ(tm.rows(), expected);

  // Zero corners, huge values and rows or columns past the screen must still end the run normally;
  // only the exit code is checked.
  for (const char* tail : {" 0 0 0 0", " 99999 99999 1 1 d", " 300 1 300 70000", " 1 1 1 65535"}) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(framlo(tail).exit_code, 0);
  }
}

TEST_F(FramloTest, WordsAfterTheFifthAreIgnored) {
  // The thirty words after the style are never read, since only parameters one to five are.
  std::string tail = " 2 2 3 3 s";
  for (int i = 0; i < 30; ++i) tail += " extra";
  framlo(tail);
  auto expected = blank_screen();
  expected[1] = screen_row({{2, "┌┐"}});
  expected[2] = screen_row({{2, "└┘"}});
  EXPECT_EQ(tm.rows(), expected);
}

}  // namespace
}  // namespace framlo
