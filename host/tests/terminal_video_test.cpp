// TerminalVideo over a string-backed terminal port: the bytes that reach the user's terminal
// for BIOS calls and DOS output. The rule under test throughout is that the terminal receives
// what the program wrote and nothing else (no clears it did not ask for, nothing for cells off
// the screen), each glyph placed by the drawing, never by the terminal's own wrapping.
#include "host/terminal_video.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host/tests/string_terminal_port.h"

namespace host {
namespace {

using testkit::StringTerminalPort;

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class TerminalVideoTest : public ::testing::Test {
 protected:
  // What the terminal received, up to and including the final cursor placement.
  std::string output() {
    video.flush();
    return port.take();
  }

  StringTerminalPort port;
  TerminalVideo video{port};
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

// 07h and its reverse 70h are the terminal's own colours, so they follow the user's theme.
TEST_F(TerminalVideoTest, AttributesBecomeAnsiColours) {
  struct Case {
    std::uint8_t attr;
    std::string sgr;
  };
  const Case cases[] = {
      {0x07, "\x1b[0m"},       {0x1F, "\x1b[0;97;44m"}, {0x70, "\x1b[0;7m"},
      {0x4E, "\x1b[0;93;41m"}, {0x00, "\x1b[0;30;40m"}, {0x8A, "\x1b[0;92;40;5m"},
      {0x63, "\x1b[0;36;43m"}, {0xF0, "\x1b[0;30;47;5m"}, {0x78, "\x1b[0;90;47m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attr));
    StringTerminalPort fresh_port;
    TerminalVideo fresh{fresh_port};
    fresh.set_cursor({0, 0});
    fresh.write_cell({'x', c.attr});
    fresh.flush();
    EXPECT_EQ(fresh_port.take(), "\x1b[1;1H" + c.sgr + "x\x1b[1;1H");
  }
}

TEST_F(TerminalVideoTest, TeletypeWrapsAndScrollsTheWholeTerminal) {
  video.set_cursor({5, 79});
  video.teletype('X');
  video.teletype('Y');
  EXPECT_EQ(output(), "\x1b[6;80H\x1b[0mX\x1b[7;1HY");

  // The bottom-right cell scrolls the terminal by ESC D on its last row, never by its wrapping,
  // so the top row goes into the terminal's scrollback.
  video.set_cursor({24, 78});
  video.teletype('A');
  video.teletype('B');
  EXPECT_EQ(output(),
            "\x1b[25;79HAB\x1b[25;1H\x1b"
            "D");
  EXPECT_EQ(video.shadow().row_text(23).substr(78), "AB");
  EXPECT_EQ(video.get_cursor(), (screen::CursorPos{24, 0}));

  video.teletype('\n');
  video.teletype('\n');
  EXPECT_EQ(output(),
            "\x1b"
            "D\x1b"
            "D");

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
  EXPECT_EQ(port.sends(), 0);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(video.shadow().cell(30, 10).ch, 'Z');
}

TEST_F(TerminalVideoTest, LineFeedBelowTheScreenScrollsIt) {
  // The BIOS compares with the last row only, so a cursor set below the screen scrolls it too.
  video.set_cursor({30, 0});
  video.teletype('\n');
  EXPECT_EQ(output(),
            "\x1b[0m\x1b[25;1H\x1b"
            "D");
}

TEST_F(TerminalVideoTest, SetModeClearsTheWholeTerminalAndHomes) {
  video.set_mode(0x03);
  EXPECT_EQ(output(), "\x1b[0m\x1b[H\x1b[2J");
}

TEST_F(TerminalVideoTest, BellRingsTheTerminal) {
  video.set_cursor({0, 0});
  video.teletype(0x07);
  EXPECT_EQ(output(), "\a\x1b[1;1H");
  EXPECT_EQ(video.shadow().bell_count(), 1);
}

TEST_F(TerminalVideoTest, FirstTeletypeAsksWhereTheCursorIs) {
  port.answer_cursor({11, 5});
  video.teletype('A');
  EXPECT_EQ(output(), "\x1b[0mA");
  EXPECT_EQ(video.get_cursor(), (screen::CursorPos{11, 6}));
  EXPECT_EQ(port.questions(), 1) << "asked once only";
}

TEST_F(TerminalVideoTest, AfterAnotherProgramDrewTheCursorIsAskedAgain) {
  video.set_cursor({3, 0});
  video.teletype('A');
  EXPECT_EQ(output(), "\x1b[4;1H\x1b[0mA");
  // A started program printed lines: the teletype goes on where it left the cursor.
  video.another_program_drew();
  port.answer_cursor({8, 0});
  video.teletype('B');
  EXPECT_EQ(output(), "\x1b[0mB");
  EXPECT_EQ(video.get_cursor(), (screen::CursorPos{8, 1}));
}

TEST_F(TerminalVideoTest, CursorBelowTheScreenIsTheLastRowWhereItStands) {
  video.set_terminal_size(40, 120);
  port.answer_cursor({39, 2});
  EXPECT_EQ(video.get_cursor(), (screen::CursorPos{24, 2}));
  // The text goes on where the terminal's cursor is: the PC screen's last row is drawn there.
  video.teletype('B');
  EXPECT_EQ(output(), "\x1b[0mB");
  EXPECT_EQ(video.screen_offset(), 15);
}

TEST_F(TerminalVideoTest, NoAnswerMeansTopLeft) {
  EXPECT_EQ(video.get_cursor(), (screen::CursorPos{0, 0}));
  EXPECT_EQ(video.read_cell(), (screen::Cell{' ', 0x07}));
  EXPECT_EQ(output(), "\x1b[1;1H");
  EXPECT_EQ(port.questions(), 1);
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

TEST_F(TerminalVideoTest, DosOutputWrapsAndScrollsByTheDrawingNotTheTerminal) {
  // Whatever the terminal's width, the 81st glyph goes to the next row by a move of our own.
  video.set_cursor({3, 78});
  video.write_console(bytes_of("AB\x1b[1;33mC"));
  EXPECT_EQ(output(), "\x1b[4;79H\x1b[0mAB\x1b[5;1H\x1b[0;93;40mC");
  // A line end on the last row scrolls the terminal.
  video.set_cursor({24, 0});
  video.write_console(bytes_of("\x1b[0mx\r\n"));
  EXPECT_EQ(output(),
            "\x1b[25;1H\x1b[0mx\x1b[25;1H\x1b"
            "D");
  // The driver's clear erases the terminal and homes.
  video.write_console(bytes_of("\x1b[2J"));
  EXPECT_EQ(output(), "\x1b[H\x1b[2J");
  EXPECT_EQ(port.questions(), 0) << "the program placed the cursor before writing";
}

TEST_F(TerminalVideoTest, SmallerTerminalShowsTheCellsThatFit) {
  video.set_terminal_size(20, 60);
  EXPECT_FALSE(video.shows_whole_screen());
  video.set_cursor({2, 58});
  video.write_console(bytes_of("abcd"));
  video.set_cursor({20, 0});
  video.teletype('z');
  EXPECT_EQ(output(), "\x1b[3;59H\x1b[0mab");
  EXPECT_EQ(video.shadow().row_text(2).substr(58, 4), "abcd");
  // A scroll of the screen moves the terminal and brings the row below it up into its last.
  video.set_cursor({24, 0});
  video.teletype('\n');
  EXPECT_EQ(video.shadow().row_text(19).substr(0, 1), "z");
  EXPECT_EQ(output(),
            "\x1b[20;1H\x1b"
            "D\x1b[2Kz");

  video.set_terminal_size(40, 120);
  EXPECT_TRUE(video.shows_whole_screen());
}

TEST_F(TerminalVideoTest, AStartedProgramThatLeftTheAlternateScreenDoesNotTakeTheDrawing) {
  video.set_cursor({0, 0});
  video.save_display();
  EXPECT_TRUE(port.alternate());
  output();
  // A full-screen program run meanwhile left the alternate screen on its way out.
  video.another_program_drew();
  port.answer_cursor({5, 0});
  video.teletype('W');
  EXPECT_EQ(output(), "\x1b[?1047h\x1b[0mW");
  // Outside the alternate screen nothing is put back.
  EXPECT_TRUE(video.restore_display());
  output();
  video.another_program_drew();
  EXPECT_EQ(output(), "");
}

TEST_F(TerminalVideoTest, TheEndLeavesAnAlternateScreenStillShown) {
  video.set_cursor({0, 0});
  video.save_display();
  video.write_cell({'M', 0x07});
  output();
  video.leave_alternate_screen();
  EXPECT_EQ(port.take(), "\x1b[?1049l\x1b[1;1H");
  EXPECT_FALSE(port.alternate());
  video.leave_alternate_screen();
  EXPECT_EQ(port.take(), "") << "left once";
}

// With no terminal: the text lines that reach standard error, read back from a file.
class TextLinesTest : public TerminalVideoTest {
 protected:
  TextLinesTest() { video.write_text_lines_to(fileno(file_.get())); }

  std::string written() {
    std::string text;
    std::rewind(file_.get());
    for (int c; (c = std::fgetc(file_.get())) != EOF;) text += static_cast<char>(c);
    return text;
  }

  void print(std::string_view cp437) {
    for (char c : cp437) video.teletype(static_cast<std::uint8_t>(c));
  }

  void place(int row, int col, std::string_view cp437) {
    video.set_cursor({static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col)});
    print(cp437);
  }

  // A box drawn as a frame program draws it: the corners, then the sides, then the top and
  // bottom, each piece placed.
  void draw_box(int top, int left) {
    place(top, left, "\xC9");
    place(top + 2, left, "\xC8");
    place(top, left + 3, "\xBB");
    place(top + 2, left + 3, "\xBC");
    place(top + 1, left, "\xBA");
    place(top + 1, left + 3, "\xBA");
    place(top, left + 1, "\xCD\xCD");
    place(top + 2, left + 1, "\xCD\xCD");
  }

  std::unique_ptr<FILE, int (*)(FILE*)> file_{std::tmpfile(), &std::fclose};
};

TEST_F(TextLinesTest, TextIsALogAndWhatIsDrawnByPlacingComesAsItsRows) {
  print("Checking\r\nOne  two   \r\n");
  draw_box(3, 2);
  video.flush();
  const std::string drawn = written();
  EXPECT_EQ(drawn,
            "Checking\n"
            "One  two\n"
            "  \u2554\u2550\u2550\u2557\n"
            "  \u2551  \u2551\n"
            "  \u255a\u2550\u2550\u255d");
  // After the flush text is a log again, going on from the drawing's last row, where the
  // cursor was.
  print("\r\nDone");
  video.end_text_line();
  EXPECT_EQ(written(), drawn + "\nDone\n");
}

// The first piece placed where the cursor already is, the top left of a fresh screen.
TEST_F(TextLinesTest, ADrawingFromTheTopLeftIsOnePicture) {
  draw_box(0, 0);
  video.end_text_line();
  EXPECT_EQ(written(),
            "\u2554\u2550\u2550\u2557\n"
            "\u2551  \u2551\n"
            "\u255a\u2550\u2550\u255d\n");
}

TEST_F(TextLinesTest, EachDrawingIsWrittenOnceAsItStandsWhenFlushed) {
  draw_box(10, 0);
  place(11, 1, "AB");
  video.flush();
  // Drawn again over the same rows and one further down: the rows between are blank lines,
  // whatever an earlier drawing left in them.
  draw_box(10, 0);
  place(14, 0, "x");
  video.end_text_line();
  EXPECT_EQ(written(),
            "\u2554\u2550\u2550\u2557\n"
            "\u2551AB\u2551\n"
            "\u255a\u2550\u2550\u255d\n"
            "\u2554\u2550\u2550\u2557\n"
            "\u2551AB\u2551\n"
            "\u255a\u2550\u2550\u255d\n"
            "\n"
            "x\n");
}

// A screen cleared and filled with text, then drawn on: the rows as they show, not the text
// run on past the screen's edge. A second clear writes what the first drawing left.
TEST_F(TextLinesTest, ACleanScreenIsADrawing) {
  print("Before\r\n");
  video.set_mode(screen::kTextMode);
  print(std::string(80, '-'));
  print("under the rule");
  draw_box(0, 10);
  video.set_mode(screen::kTextMode);
  print("\r\n\r\nSecond screen");
  video.end_text_line();
  EXPECT_EQ(written(),
            "Before\n" +
                std::string(10, '-') + "\u2554\u2550\u2550\u2557" + std::string(66, '-') + "\n" +
                "under the \u2551ul\u2551\n" +
                "          \u255a\u2550\u2550\u255d\n"
                "Second screen\n");
}

}  // namespace
}  // namespace host
