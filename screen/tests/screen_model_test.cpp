// The screen model through its two doors: the BIOS calls (teletype, cells, cursor, mode) and
// the console driver. Cases give the bytes sent and the rows the screen must then show; every
// row not named must still be blank, so a stray write anywhere in the 43 rows fails the case.
#include "screen/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace screen {
namespace {

using namespace std::literals;

// A row the case expects, written in UTF-8 so that glyphs read as they show; rows not named must
// be blank.
struct RowText {
  int row;
  std::string_view text;  // UTF-8, padded with blanks to 80 characters when compared
};

// Counts characters, not bytes, by skipping UTF-8 continuation bytes (top bits 10). "╔═" is six
// bytes but two characters, so it gets 78 blanks. Text already 80 or more characters long gets
// none.
std::string padded(std::string_view utf8) {
  std::string out(utf8);
  int chars = 0;
  for (char c : utf8) chars += (static_cast<std::uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
  out.append(static_cast<std::size_t>(std::max(kColumns - chars, 0)), ' ');
  return out;
}

// Checks all kMemoryRows rows, not only the mode's rows, so a write that lands below the screen
// also fails. If a row is named twice, the last entry wins.
void expect_rows(const ScreenModel& screen, const std::vector<RowText>& rows) {
  for (int r = 0; r < kMemoryRows; ++r) {
    std::string_view want;
    for (const auto& named : rows) {
      if (named.row == r) want = named.text;
    }
    EXPECT_EQ(screen.row_text(r), padded(want)) << "row " << r;
  }
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void type(ScreenModel& screen, std::string_view s) {
  for (char c : s) screen.teletype(static_cast<std::uint8_t>(c));
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// From (0,78), a and b fill the last two columns and c wraps to (1,0). At (24,79), the wrap after
// X scrolls, moving X up to row 23 and putting Y on row 24.
TEST(ScreenModelTeletype, WritesMovesWrapsAndScrolls) {
  const std::string right_edge = spaces(78) + "ab";
  const std::string bottom_right = spaces(79) + "X";
  struct Case {
    const char* name;
    CursorPos start;
    std::string_view bytes;
    std::vector<RowText> rows;
    CursorPos end;
  };
  // Rows below the mode but inside the memory take teletype writes, yet an LF from row 30 lands on
  // the last mode row. At row 254 nothing is stored and the LF still ends on row 24. With a column
  // of 200 or 255, the first byte appears nowhere and the second goes to column 0 of the next row.
  const Case cases[] = {
      {"wraps after column 80", {0, 78}, "abc", {{0, right_edge}, {1, "c"}}, {1, 1}},
      {"CR and LF", {3, 5}, "ab\r\ncd", {{3, "     ab"}, {4, "cd"}}, {4, 2}},
      {"LF keeps the column", {0, 0}, "ab\ncd", {{0, "ab"}, {1, "  cd"}}, {1, 4}},
      {"BS overwrites", {2, 0}, "ab\bc", {{2, "ac"}}, {2, 2}},
      {"BS stops at column 0", {2, 0}, "\b\bx", {{2, "x"}}, {2, 1}},
      {"BEL writes nothing", {0, 0}, "a\ab", {{0, "ab"}}, {0, 2}},
      {"code page glyphs", {0, 0}, "\x01\xC9\xCD\x7F", {{0, "☺╔═⌂"}}, {0, 4}},
      {"LF on the last row scrolls", {24, 0}, "A\nB", {{23, "A"}, {24, " B"}}, {24, 2}},
      {"bottom-right cell scrolls", {24, 79}, "XY", {{23, bottom_right}, {24, "Y"}}, {24, 1}},
      {"below the mode, inside the memory", {30, 0}, "ab", {{30, "ab"}}, {30, 2}},
      {"below the mode, LF scrolls onto the last row",
       {30, 0},
       "ab\nc",
       {{30, "ab"}, {24, "  c"}},
       {24, 3}},
      {"outside the memory, writes dropped", {254, 0}, "ab\nc", {{24, "  c"}}, {24, 3}},
      {"column past 80 wraps to the next row", {5, 200}, "ab", {{6, "b"}}, {6, 1}},
      {"column 255 does not wrap within the row", {5, 255}, "ab", {{6, "b"}}, {6, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen;
    screen.set_cursor(c.start);
    type(screen, c.bytes);
    expect_rows(screen, c.rows);
    EXPECT_EQ(screen.get_cursor(), c.end);
  }
}

// A BEL changes no cell and leaves the cursor where it was; it only adds to bell_count.
TEST(ScreenModelTeletype, BellIsCountedOnly) {
  ScreenModel screen;
  type(screen, "\a\a");
  EXPECT_EQ(screen.bell_count(), 2);
  EXPECT_EQ(screen.get_cursor(), CursorPos{});
}

// teletype replaces the character but keeps the attribute already in the cell.
TEST(ScreenModelTeletype, KeepsTheCellsAttribute) {
  ScreenModel screen;
  screen.write_cell({'x', 0x1E});
  type(screen, "y");
  EXPECT_EQ(screen.cell(0, 0), (Cell{'y', 0x1E}));
}

// Each mode row gets a letter in column 0 and row 30 gets a '!'. take_damage then clears the
// damage from these writes, so only the scroll's damage shows.
TEST(ScreenModelTeletype, ScrollMovesOnlyTheModeRows) {
  ScreenModel screen;
  for (int r = 0; r < kModeRows; ++r) {
    screen.set_cursor({static_cast<std::uint8_t>(r), 0});
    screen.write_cell({static_cast<std::uint8_t>('A' + r), 0x1F});
  }
  screen.set_cursor({30, 0});
  screen.write_cell({'!', kNormalAttribute});
  screen.take_damage();

  // An LF on the last mode row scrolls. Each row takes the one below, the new bottom row is blank
  // in kNormalAttribute, row 30 stays, and exactly the mode rows are damaged.
  screen.set_cursor({24, 0});
  type(screen, "\n");

  for (int r = 0; r < kModeRows - 1; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(screen.cell(r, 0), (Cell{static_cast<std::uint8_t>('B' + r), 0x1F}));
  }
  EXPECT_EQ(screen.row_text(24), padded(""));
  EXPECT_EQ(screen.cell(24, 0).attr, kNormalAttribute);
  EXPECT_EQ(screen.row_text(30), padded("!"));
  const auto damage = screen.take_damage();
  EXPECT_EQ(damage.count(), static_cast<std::size_t>(kModeRows));
  EXPECT_FALSE(damage.test(30));
}

// Cells reach the last memory row and column, (42,79). Off the memory, the cursor is still stored
// as given, but writes are dropped, reads give a default Cell and no row is damaged. cell() and
// row_text() give blanks for any row or column out of range.
TEST(ScreenModelBios, CellsAcrossTheWholeMemory) {
  ScreenModel screen;
  screen.set_cursor({42, 79});
  screen.write_cell({'z', 0x4E});
  EXPECT_EQ(screen.get_cursor(), (CursorPos{42, 79}));
  EXPECT_EQ(screen.read_cell(), (Cell{'z', 0x4E}));
  EXPECT_EQ(screen.cell(42, 79), (Cell{'z', 0x4E}));

  screen.take_damage();
  for (CursorPos off : {CursorPos{43, 0}, CursorPos{0, 80}, CursorPos{255, 255}}) {
    screen.set_cursor(off);
    screen.write_cell({'q', 0x70});
    EXPECT_EQ(screen.get_cursor(), off);
    EXPECT_EQ(screen.read_cell(), Cell{});
  }
  EXPECT_TRUE(screen.take_damage().none());
  EXPECT_EQ(screen.cell(-1, 0), Cell{});
  EXPECT_EQ(screen.cell(0, -1), Cell{});
  EXPECT_EQ(screen.row_text(43), padded(""));
}

// set_mode clears every memory row, including row 42 below the mode, and homes the cursor. It
// keeps the attribute that ESC[44m set for the console driver.
TEST(ScreenModelBios, SetModeClearsAllRowsAndKeepsTheConsoleAttribute) {
  ScreenModel screen;
  screen.write_console(bytes_of("\x1b[44mtext"));
  screen.set_cursor({42, 3});
  screen.write_cell({'x', 0x4E});

  screen.set_mode(0x02);

  EXPECT_EQ(screen.get_mode(), 0x02);
  EXPECT_EQ(screen.rows(), kModeRows);
  EXPECT_EQ(screen.get_cursor(), CursorPos{});
  EXPECT_EQ(screen.console_attribute(), 0x17);
  for (int r = 0; r < kMemoryRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      ASSERT_EQ(screen.cell(r, c), Cell{}) << r << "," << c;
    }
  }
}

// Positions are 1-based in the sequences and 0-based in CursorPos, so ESC[5;10H puts X at (4,9)
// and leaves the cursor at (4,10). Rows are clamped to the screen, an overflowing parameter
// included, and only the first two parameters of H count. ESC[1J erases through the cursor's own
// column.
TEST(ScreenModelConsole, SequencesAndControls) {
  const std::string right_edge_x = spaces(79) + "X";
  struct Case {
    const char* name;
    std::string_view bytes;
    std::vector<RowText> rows;
    CursorPos end;
  };
  // Relative moves from (9,9): 3 up gives row 6, 2 left gives column 7, 1 down gives row 7, and 5
  // right gives column 12. TAB writes blanks to the next multiple of 8, so after c at column 5 the
  // x goes to column 8. A TAB already on a stop moves a whole stop.
  const Case cases[] = {
      {"position", "\x1b[5;10HX"sv, {{4, "         X"}}, {4, 10}},
      {"position with f", "\x1b[3;2fX"sv, {{2, " X"}}, {2, 2}},
      {"position defaults to home", "ab\x1b[HX"sv, {{0, "Xb"}}, {0, 1}},
      {"zero counts as one", "\x1b[0;0HX"sv, {{0, "X"}}, {0, 1}},
      {"position clamped to the screen", "\x1b[99;99H"sv, {}, {24, 79}},
      {"parameter overflow", "\x1b[99999999999;5H"sv, {}, {24, 4}},
      {"too many parameters", "\x1b[2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19H"sv, {}, {1, 2}},
      {"relative moves", "\x1b[10;10H\x1b[3A\x1b[2D\x1b[B\x1b[5C"sv, {}, {7, 12}},
      {"relative moves stop at the edges",
       "\x1b[2;2H\x1b[5A\x1b[9DX\x1b[99B\x1b[99C"sv,
       {{0, "X"}},
       {24, 79}},
      {"save and restore",
       "\x1b[5;5H\x1b[s\x1b[10;10Hy\x1b[ux"sv,
       {{4, "    x"}, {9, "         y"}},
       {4, 5}},
      {"clear screen homes", "abc\x1b[5;5Hdef\x1b[2Jx"sv, {{0, "x"}}, {0, 1}},
      {"erase to end of line", "abcdef\x1b[1;3H\x1b[K"sv, {{0, "ab"}}, {0, 2}},
      {"erase to end of screen",
       "line0\r\nline1\r\nline2\x1b[2;3H\x1b[J"sv,
       {{0, "line0"}, {1, "li"}},
       {1, 2}},
      {"erase to start of screen",
       "line0\r\nline1\r\nline2\x1b[2;3H\x1b[1J"sv,
       {{1, "   e1"}, {2, "line2"}},
       {1, 2}},
      {"other clear parameters do nothing", "ab\x1b[3J"sv, {{0, "ab"}}, {0, 2}},
      {"LF keeps the column", "ab\ncd"sv, {{0, "ab"}, {1, "  cd"}}, {1, 4}},
      {"BS and CR", "abc\b\bX\rY"sv, {{0, "YXc"}}, {0, 1}},
      {"TAB writes blanks to the next stop", "ab\x1b[1;6Hc\tx"sv, {{0, "ab   c  x"}}, {0, 9}},
      {"TAB on a stop moves a full stop", "\t\tx"sv, {{0, "                x"}}, {0, 17}},
      {"TAB at the last column wraps", "\x1b[1;80H\tx"sv, {{1, "x"}}, {1, 1}},
      {"other controls show as glyphs", "\x01\x0E\x1A\x7F"sv, {{0, "☺♫→⌂"}}, {0, 4}},
      {"wrap and scroll", "\x1b[25;80HXY"sv, {{23, right_edge_x}, {24, "Y"}}, {24, 1}},
      {"ESC and another byte", "\x1bxY"sv, {{0, "Y"}}, {0, 1}},
      {"aborted sequence", "\x1b[5;5\x18Z"sv, {{0, "Z"}}, {0, 1}},
      {"private sequences ignored", "\x1b[?7lA\x1b[=3hB"sv, {{0, "AB"}}, {0, 2}},
      {"unknown final byte", "\x1b[5ZA"sv, {{0, "A"}}, {0, 1}},
      {"insert rows", "a\r\nb\r\nc\x1b[2;3H\x1b[2L"sv, {{0, "a"}, {3, "b"}, {4, "c"}}, {1, 0}},
      {"insert more rows than remain", "a\x1b[25;1Hz\x1b[24;1H\x1b[9L"sv, {{0, "a"}}, {23, 0}},
      {"delete rows", "a\r\nb\r\nc\r\nd\x1b[2;1H\x1b[2M"sv, {{0, "a"}, {1, "d"}}, {1, 0}},
      {"delete the last row", "a\x1b[25;1Hz\x1b[M"sv, {{0, "a"}}, {24, 0}},
  };
  // ESC[2L at (1,2) opens two blank rows at row 1, pushing b and c down to rows 3 and 4, and sets
  // the cursor to column 0. Inserting more rows than remain blanks from the cursor down and loses
  // z off the bottom. ESC[2M at row 1 removes b and c, so d moves up.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen;
    screen.write_console(bytes_of(c.bytes));
    expect_rows(screen, c.rows);
    EXPECT_EQ(screen.get_cursor(), c.end);
  }
}

// The cell keeps byte 0x00; only row_text draws it as a blank.
TEST(ScreenModelConsole, NulShowsAsABlankCell) {
  ScreenModel screen;
  screen.write_console(bytes_of("a\0b"sv));
  EXPECT_EQ(screen.cell(0, 1).ch, 0x00);
  EXPECT_EQ(screen.row_text(0), padded("a b"));
}

TEST(ScreenModelConsole, BellIsCountedOnly) {
  ScreenModel screen;
  screen.write_console(bytes_of("a\ab"));
  EXPECT_EQ(screen.bell_count(), 1);
  EXPECT_EQ(screen.row_text(0), padded("ab"));
}

// Each case sets the attribute, writes x, and checks both the cell and console_attribute. ANSI
// colours map to PC bit order, so 31 gives 0x04 and 34 gives 0x01. For "1;5;31;44;7", 7 swaps red
// on blue to blue on red (0x41), bold adds 0x08 and blink 0x80, giving 0xC9. 8 sets the foreground
// to the background colour (0x11). An empty parameter resets like 0, while 99 and private
// sequences change nothing.
TEST(ScreenModelConsole, SgrAttributes) {
  struct Case {
    std::string_view bytes;
    std::uint8_t attr;
  };
  const Case cases[] = {
      {"", 0x07},
      {"\x1b[1m", 0x0F},
      {"\x1b[5m", 0x87},
      {"\x1b[7m", 0x70},
      {"\x1b[30m", 0x00},
      {"\x1b[31m", 0x04},
      {"\x1b[32m", 0x02},
      {"\x1b[33m", 0x06},
      {"\x1b[34m", 0x01},
      {"\x1b[35m", 0x05},
      {"\x1b[36m", 0x03},
      {"\x1b[37m", 0x07},
      {"\x1b[41m", 0x47},
      {"\x1b[46m", 0x37},
      {"\x1b[1;33;44m", 0x1E},
      {"\x1b[1m\x1b[32m", 0x0A},
      {"\x1b[31;42;7m", 0x42},
      {"\x1b[1;5;31;44;7m", 0xC9},
      {"\x1b[1;33;44;8m", 0x11},
      {"\x1b[1;5;31m\x1b[0m", 0x07},
      {"\x1b[1;31m\x1b[m", 0x07},
      {"\x1b[1;31;m", 0x07},
      {"\x1b[1;99m", 0x0F},
      {"\x1b[?1m", 0x07},
  };
  for (const auto& c : cases) {
    // Drops the leading ESC so that the trace prints readable text.
    SCOPED_TRACE(c.bytes.substr(c.bytes.empty() ? 0 : 1));
    ScreenModel screen;
    screen.write_console(bytes_of(c.bytes));
    screen.write_console(bytes_of("x"));
    EXPECT_EQ(screen.cell(0, 0), (Cell{'x', c.attr}));
    EXPECT_EQ(screen.console_attribute(), c.attr);
  }
}

// ESC[2J fills only the mode rows, with blanks in the console attribute 0x17. ESC[K at (4,69)
// after ESC[42m erases from the cursor column with 0x27 and leaves column 68 as it was.
TEST(ScreenModelConsole, ErasingUsesTheConsoleAttribute) {
  ScreenModel screen;
  screen.set_cursor({30, 0});
  screen.write_cell({'k', 0x07});
  screen.write_console(bytes_of("\x1b[44m\x1b[2J"));
  EXPECT_EQ(screen.cell(0, 0), (Cell{' ', 0x17}));
  EXPECT_EQ(screen.cell(24, 79), (Cell{' ', 0x17}));
  EXPECT_EQ(screen.cell(30, 0), (Cell{'k', 0x07})) << "rows below the mode are not the screen";

  screen.write_console(bytes_of("\x1b[5;70H\x1b[42m\x1b[K"));
  EXPECT_EQ(screen.cell(4, 68).attr, 0x17);
  EXPECT_EQ(screen.cell(4, 69).attr, 0x27);
  EXPECT_EQ(screen.cell(4, 79).attr, 0x27);
}

// A new screen reports every row once, then nothing. Damage is tracked per row: text on row 3
// names only row 3, ESC[2J names the mode rows, and set_mode names all rows.
TEST(ScreenModel, DamageNamesChangedRowsOnce) {
  ScreenModel screen;
  EXPECT_TRUE(screen.take_damage().all()) << "a new screen needs drawing in full";
  EXPECT_TRUE(screen.take_damage().none());

  screen.write_console(bytes_of("\x1b[4;1Hab\x1b[10;1H"));
  auto damage = screen.take_damage();
  EXPECT_EQ(damage.count(), 1u);
  EXPECT_TRUE(damage.test(3));

  screen.set_cursor({7, 7});
  EXPECT_TRUE(screen.take_damage().none()) << "moving the cursor changes no cell";

  screen.write_console(bytes_of("\x1b[2J"));
  damage = screen.take_damage();
  EXPECT_EQ(damage.count(), static_cast<std::size_t>(kModeRows));

  screen.set_mode(kTextMode);
  EXPECT_TRUE(screen.take_damage().all());
}

}  // namespace
}  // namespace screen

namespace screen {
namespace {

// What a program writes to the console host's terminal is UTF-8: each character becomes the
// cell of its code page 437 glyph, a glyph of a control byte shows and never acts, and the
// console driver's sequences around the text still work.
TEST(ScreenModelTerminal, Utf8BecomesCodePageCells) {
  struct Case {
    const char* name;
    std::vector<std::string_view> writes;  // one call each, so characters can be split
    std::string_view row0;
    CursorPos end;
  };
  // On this path 0x00, 0x01 and 0x18 print nothing, and a sequence cut by 0x18 is dropped; only ☺
  // sent as UTF-8 shows. Each wide character fills two '?' cells, and a combining mark or
  // zero-width space fills none, so "a日本b😀c" ends at column 9. A wide character at column 79 moves
  // to row 1, taking columns 0 and 1.
  const Case cases[] = {
      {"box drawing", {"╔═╗"sv}, "╔═╗"sv, {0, 3}},
      {"control glyphs print", {"☺◙←"sv}, "☺◙←"sv, {0, 3}},
      {"split across writes", {"a\xe2\x95"sv, "\x94"sv, "b"sv}, "a╔b"sv, {0, 3}},
      {"not in the code page", {"x€y"sv}, "x?y"sv, {0, 3}},
      {"malformed bytes", {"a\xff\x80z"sv}, "a??z"sv, {0, 4}},
      {"cut short by ASCII", {"\xe2\x95z"sv}, "?z"sv, {0, 2}},
      {"sequences still act", {"\x1b[1;5H▒\x1b[1;1Hé"sv}, "é   ▒"sv, {0, 1}},
      {"a glyph inside a sequence spoils it", {"\x1b[2é;3HX"sv}, "X"sv, {0, 1}},
      {"controls a terminal ignores", {"a\x18\x01\x00" "b\x1b[5\x18" "c"sv}, "abc"sv, {0, 3}},
      {"controls a terminal acts on", {"ab\bc\r\x1b[1;5Hd\te"sv}, "ac  d   e"sv, {0, 9}},
      // An editor lays out a row by the columns each character takes: the cells must agree.
      {"a wide character takes two cells", {"a日本b😀c"sv}, "a????b??c"sv, {0, 9}},
      {"a combining mark takes none", {"e\xcc\x81x\xe2\x80\x8by"sv}, "exy"sv, {0, 3}},
      {"a wide character wraps rather than split", {"\x1b[1;80H日"sv}, ""sv, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen;
    // Each write is its own call, so a character split between writes must be held in the model
    // until its last byte arrives.
    for (auto w : c.writes) screen.write_terminal(bytes_of(w));
    EXPECT_EQ(screen.row_text(0), padded(c.row0));
    EXPECT_EQ(screen.get_cursor(), c.end);
  }
}

}  // namespace
}  // namespace screen

namespace screen {
namespace {

// ESC[6n queues the cursor position, 1-based, as ESC[row;colR, while ESC[5n adds nothing.
// take_replies empties the queue, so a second call returns an empty string.
TEST(ScreenModelConsole, CursorPositionReportIsAnsweredOnce) {
  ScreenModel screen;
  screen.write_console(bytes_of("\x1b[5;12H\x1b[6n\x1b[5n\x1b[1;1H\x1b[6n"sv));
  EXPECT_EQ(screen.take_replies(), "\x1b[5;12R\x1b[1;1R");
  EXPECT_EQ(screen.take_replies(), "");
}

}  // namespace
}  // namespace screen
