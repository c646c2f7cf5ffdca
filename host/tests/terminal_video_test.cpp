// TerminalVideo on a pseudo-terminal: the bytes that reach the user's terminal for BIOS calls.
// The rule under test throughout is that the terminal receives what the program wrote and
// nothing else: no clears it did not ask for, nothing for cells off the 25-row screen.
#include "host/terminal_video.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/tests/pseudo_terminal.h"

namespace host {
namespace {

using testkit::PseudoTerminal;

class TerminalVideoTest : public ::testing::Test {
 protected:
  // What the terminal received, up to and including the final cursor placement.
  std::string output() {
    video.flush();
    return pty.drain(terminal);
  }

  PseudoTerminal pty;
  Terminal terminal{pty.slave()};
  TerminalVideo video{terminal};
};

TEST_F(TerminalVideoTest, BoxCornerIsMovesAndGlyphsOnly) {
  video.set_cursor({2, 3});
  video.write_cell({0xC9, 0x07});
  video.set_cursor({2, 4});
  video.write_cell({0xCD, 0x07});
  video.set_cursor({3, 3});
  video.write_cell({0xBA, 0x07});
  // The second glyph needs no move (the terminal's cursor is already there); at the end the
  // cursor goes back onto the cell written last, where the BIOS cursor stayed.
  EXPECT_EQ(output(), "\x1b[3;4H\x1b[0m╔═\x1b[4;4H║\x1b[4;4H");
}

TEST_F(TerminalVideoTest, AttributesBecomeAnsiColours) {
  struct Case {
    std::uint8_t attr;
    std::string sgr;
  };
  const Case cases[] = {
      {0x07, "\x1b[0m"},       {0x1F, "\x1b[0;97;44m"}, {0x70, "\x1b[0;30;47m"},
      {0x4E, "\x1b[0;93;41m"}, {0x00, "\x1b[0;30;40m"}, {0x8A, "\x1b[0;92;40;5m"},
      {0x63, "\x1b[0;36;43m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attr));
    {
      Terminal fresh_terminal{pty.slave()};
      TerminalVideo fresh{fresh_terminal};
      fresh.set_cursor({0, 0});
      fresh.write_cell({'x', c.attr});
      fresh.flush();
      EXPECT_EQ(pty.drain(fresh_terminal), "\x1b[1;1H" + c.sgr + "x\x1b[1;1H");
    }
    pty.drain(terminal);  // the reset written as that terminal was done with
  }
}

TEST_F(TerminalVideoTest, TeletypeWrapsAndScrollsTheScreenRowsOnly) {
  video.set_cursor({5, 79});
  video.teletype('X');
  video.teletype('Y');
  EXPECT_EQ(output(), "\x1b[6;80H\x1b[0mX\x1b[7;1HY");

  // The bottom-right cell scrolls the 25 rows through a scroll region, never by a line feed.
  video.set_cursor({24, 78});
  video.teletype('A');
  video.teletype('B');
  EXPECT_EQ(output(),
            "\x1b[25;79HAB\x1b[1;25r\x1b[25;1H\x1b"
            "D\x1b[r\x1b[25;1H");
  EXPECT_EQ(video.shadow().row_text(23).substr(78), "AB");
  EXPECT_EQ(video.get_cursor(), (screen::CursorPos{24, 0}));

  // Line feeds on the last row: one region for the lot.
  video.teletype('\n');
  video.teletype('\n');
  EXPECT_EQ(output(),
            "\x1b[1;25r\x1b[25;1H\x1b"
            "D\x1b"
            "D\x1b[r\x1b[25;1H");

  // A line feed above the last row only moves the cursor.
  video.set_cursor({10, 0});
  video.teletype('\n');
  video.teletype('\r');
  EXPECT_EQ(output(), "\x1b[12;1H");
}

TEST_F(TerminalVideoTest, OffScreenWritesAndMovesCostNothing) {
  for (int i = 0; i < 100000; ++i) {
    video.set_cursor({static_cast<std::uint8_t>(25 + i % 18), static_cast<std::uint8_t>(i % 80)});
    video.write_cell({'#', 0x1F});
  }
  video.set_cursor({30, 10});
  video.teletype('Z');
  video.set_cursor({5, 200});
  video.write_cell({'#', 0x1F});
  video.flush();
  EXPECT_EQ(terminal.write_calls(), 0u);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(video.shadow().cell(30, 10).ch, 'Z');
}

TEST_F(TerminalVideoTest, LineFeedBelowTheScreenScrollsIt) {
  // The BIOS compares with the last row only, so a cursor set below the screen scrolls it too.
  video.set_cursor({30, 0});
  video.teletype('\n');
  EXPECT_EQ(output(),
            "\x1b[1;25r\x1b[25;1H\x1b[0m\x1b"
            "D\x1b[r\x1b[25;1H");
}

TEST_F(TerminalVideoTest, SetModeClearsThe25RowsAndHomes) {
  video.set_mode(0x03);
  std::string expected = "\x1b[0m";
  for (int row = 1; row <= 25; ++row) expected += "\x1b[" + std::to_string(row) + ";1H\x1b[2K";
  expected += "\x1b[1;1H";
  EXPECT_EQ(output(), expected);
}

TEST_F(TerminalVideoTest, BellRingsTheTerminal) {
  video.set_cursor({0, 0});
  video.teletype(0x07);
  EXPECT_EQ(output(), "\a\x1b[1;1H");
  EXPECT_EQ(video.shadow().bell_count(), 1);
}

TEST_F(TerminalVideoTest, FirstTeletypeAsksWhereTheCursorIs) {
  // A key typed before and after the answer stays for the keyboard.
  pty.type("x\x1b[12;5Ry");
  video.teletype('A');
  EXPECT_EQ(output(), "\x1b[6n\x1b[0mA");
  EXPECT_EQ(terminal.take_pending(), "xy");
  EXPECT_EQ(video.get_cursor(), (screen::CursorPos{11, 5}));
  EXPECT_EQ(output(), "");  // asked once only
}

TEST_F(TerminalVideoTest, AfterAnotherProgramDrewTheCursorIsAskedAgain) {
  video.set_cursor({3, 0});
  video.teletype('A');
  EXPECT_EQ(output(), "\x1b[4;1H\x1b[0mA");
  // A started program printed lines: the teletype goes on where it left the cursor.
  video.another_program_drew();
  pty.type("\x1b[9;1R");
  video.teletype('B');
  EXPECT_EQ(output(), "\x1b[6n\x1b[0mB");
  EXPECT_EQ(video.get_cursor(), (screen::CursorPos{8, 1}));
}

TEST_F(TerminalVideoTest, CursorBelowTheScreenCountsAsTheLastRow) {
  pty.type("\x1b[40;3R");
  EXPECT_EQ(video.get_cursor(), (screen::CursorPos{24, 2}));
  video.teletype('B');
  EXPECT_EQ(output(), "\x1b[6n\x1b[25;3H\x1b[0mB");
}

TEST_F(TerminalVideoTest, NoAnswerMeansTopLeft) {
  video.set_cursor_query_wait(std::chrono::milliseconds(20));
  EXPECT_EQ(video.get_cursor(), (screen::CursorPos{0, 0}));
  EXPECT_EQ(video.read_cell(), (screen::Cell{' ', 0x07}));
  EXPECT_EQ(output(), "\x1b[6n");
}

TEST_F(TerminalVideoTest, PlacedCursorIsNeverAsked) {
  video.set_cursor({3, 4});
  video.teletype('C');
  EXPECT_EQ(video.get_cursor(), (screen::CursorPos{3, 5}));
  EXPECT_EQ(output(), "\x1b[4;5H\x1b[0mC");
}

TEST_F(TerminalVideoTest, AlternateScreenKeepsTheUsersScreen) {
  video.set_cursor({10, 4});
  video.save_display();
  video.set_cursor({0, 0});
  video.write_cell({'M', 0x07});
  EXPECT_TRUE(video.restore_display());
  video.set_cursor({10, 4});
  // The menu's drawing goes to the alternate screen; leaving it brings the user's screen back
  // with its cursor, and no cell of the user's screen is written.
  EXPECT_EQ(output(), "\x1b[?1049h\x1b[1;1H\x1b[0mM\x1b[?1049l\x1b[11;5H");
  EXPECT_EQ(video.shadow().cell(0, 0).ch, ' ');
  EXPECT_FALSE(video.restore_display()) << "only what was saved is given back";
}

}  // namespace
}  // namespace host
