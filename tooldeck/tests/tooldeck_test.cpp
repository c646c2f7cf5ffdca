// TOOLDECK, both editions, against the in-process machine: programs are files in a temporary
// PATH folder and every start is recorded, so each case reads as the keys pressed and the
// commands, tails, screen rows and clock that follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/run.h"
#include "screen/cp437.h"
#include "screen/keyboard.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"
#include "tooldeck/menu.h"
#include "tooldeck/tasks.h"

namespace tooldeck {
namespace {

namespace keys = screen::keys;
using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

// One recorded program start, reduced by starts() to the lower-case file name and its tail; the
// defaulted == lets whole vectors of starts be compared in one EXPECT_EQ.
struct Started {
  std::string program;  // the file's name, lower case
  std::string tail;
  bool operator==(const Started&) const = default;
};

// Lets gtest print a mismatched start readably, as "name [tail]".
std::ostream& operator<<(std::ostream& out, const Started& s) {
  return out << s.program << " [" << s.tail << "]";
}

using testkit::screen_row;

// The test clock counts milliseconds: 10 * 60 * kMinute is 36,000,000, the clock at 10:00:00.
constexpr std::int64_t kMinute = 60'000;

// Members are built in declaration order, so the folders exist before the working directory is
// entered and before the machine's environment names them.
class TooldeckTest : public ::testing::Test {
 protected:
  // Runs after tm is built, so every case starts at 09:05:00 unless it sets its own time.
  TooldeckTest() { tm.clock.set_time(9, 5, 0); }

  // The program files the menu finds on PATH, an interpreter for COMSPEC, and a folder to work in.
  static bool lay_out(const TempFolder& folder) {
    // bin is the PATH folder, shell holds the COMSPEC interpreter, work becomes the current
    // directory, and c stands in for drive C.
    for (const char* name : {"bin", "shell", "work", "c"}) folder.make_folder(name);
    for (const char* name : {"DECKMASK.COM", "ADDRBOOK.COM", "USERS.COM", "WHOAMI.COM", "WHATZ.COM",
                             "COMMAND.COM", "FORMAT.COM", "PCFORMAT.COM"}) {
      // Every program file gets the same two-byte body, so the cases tell the starts apart only by
      // the names starts() reports.
      folder.write(std::string("bin/") + name, "\xCD\x20");
    }
    folder.write("shell/INTERP.COM", "\xCD\x20");
    // Answers true only so that it can initialise laid_out and run before cwd and tm are built.
    return true;
  }

  // The lambda captures nothing, so the edition reaches it through the static edition_, which each
  // call overwrites.
  common::ProgramEnd menu(const Edition& edition) {
    edition_ = &edition;
    return common::execute(tm.machine, "", [](common::Run& run) { tooldeck::run(run, *edition_); });
  }

  std::vector<Started> starts() const {
    std::vector<Started> out;
    for (const auto& start : tm.programs.starts()) {
      // rfind answers npos on a name without '/', and npos + 1 wraps to 0, which keeps the whole
      // name; ".../bin/DECKMASK.COM" becomes "DECKMASK.COM" before the lowering.
      std::string name = start.program.substr(start.program.rfind('/') + 1);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.push_back({name, start.tail});
    }
    return out;
  }

  TempFolder folder;
  // Declared between folder and cwd only to order the laying out.
  bool laid_out = lay_out(folder);
  ScopedCurrentDirectory cwd{folder / "work"};
  // Starts through the interpreter show up as "interp.com", and starts of programs found on PATH
  // show up under their own names.
  testkit::TestMachine tm{testkit::environment_of({{"PATH", folder / "bin"},
                                                   {"COMSPEC", folder / "shell/INTERP.COM"},
                                                   {"DOSDECK_DRIVE_C", folder / "c"}})};
  static inline const Edition* edition_ = nullptr;
};

// The background program, started with an empty tail by every paint of the menu, so each expected
// list begins with it and gains another one for each repaint.
const Started kMask{"deckmask.com", ""};

// The plain edition marks the highlighted label with half blocks on both sides.
std::string plain_bar(int current) {
  // Entry columns count from 1, so a field starting at column 12 is written from index 11; for
  // current = 2, cells 11 to 17 hold the half block, "Users" and the other half block.
  std::string cells(80, ' ');
  for (int i = 1; i <= kEntryCount; ++i) {
    const Entry& e = kEntries[static_cast<std::size_t>(i - 1)];
    std::string field =
        i == current ? std::string("\xDE").append(e.label).append("\xDD")
                     : std::string(" ").append(e.label).append(" ");
    cells.replace(static_cast<std::size_t>(e.column - 1), field.size(), field);
  }
  // Screen rows are read back as UTF-8, so the code page 437 cells are converted before they are
  // compared.
  return screen::cp437::to_utf8(cells);
}

// The menu ends by a break when the script of keys runs out, leaving the screen as it was.
TEST_F(TooldeckTest, KeysMoveTheHighlight) {
  struct Case {
    const char* name;
    std::vector<screen::KeyCode> keys;
    int current;
  };
  // Each case ends on the highlighted entry; in the last case only kRight acts, and the other keys
  // leave entry 2 highlighted.
  const Case cases[] = {
      {"start", {}, 1},
      {"right", {keys::kRight}, 2},
      {"right on 9 wraps", {keys::kEnd, keys::kRight}, 1},
      {"left on 1 wraps", {keys::kLeft}, 9},
      {"home", {keys::kEnd, keys::kHome}, 1},
      {"f10", {keys::kEnd, keys::kF10}, 1},
      {"end", {keys::kEnd}, 9},
      {"f9", {0x4300}, 9},
      {"f5", {0x3F00}, 5},
      {"ignored keys redraw only", {keys::kRight, 'x', '5', keys::kTab, keys::kUp, ' '}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is shared by all the cases, so the starts recorded by the previous case are
    // dropped first.
    tm.programs.clear();
    for (auto key : c.keys) tm.keyboard.press(key);
    EXPECT_EQ(menu(kPlainEdition).kind, common::EndKind::kBreak);
    // Rows are counted from 0 here, so row 3 is the screen's fourth row, the one the entry columns
    // refer to.
    EXPECT_EQ(tm.screen.row_text(3), plain_bar(c.current));
    const Entry& e = kEntries[static_cast<std::size_t>(c.current - 1)];
    std::string description(e.description);
    // The description is padded to 75 cells from column 3 and followed by one more cell, so a
    // shorter description leaves none of the previous one behind.
    description.resize(75, ' ');
    EXPECT_EQ(tm.screen.row_text(5), screen_row(3, screen::cp437::to_utf8(description + "\xFA")));
    EXPECT_EQ(starts(), std::vector<Started>{kMask}) << "moving the highlight starts nothing";
  }
}

TEST_F(TooldeckTest, AnsiEditionHighlightsInReverseVideo) {
  tm.keyboard.press(keys::kRight);
  menu(kAnsiEdition);
  // "Users" at column 12: its marker cell shows the check mark, and the field is reversed.
  EXPECT_EQ(tm.screen.cell(3, 11).ch, 0xFB);
  EXPECT_EQ(tm.screen.cell(3, 12).attr, 0x70);
  EXPECT_EQ(tm.screen.cell(3, 2).attr, 0x07);
  EXPECT_EQ(tm.screen.row_text(3).substr(0, 11), "  ADDRBOOK ");
  EXPECT_EQ(tm.screen.cell(1, 21).attr, 0x70) << "the clock";
  const std::string& bytes = tm.console.bytes();
  // The bar is written as a cursor move to row 4, column 12, reverse video on, the marker and the
  // label, then the attributes reset.
  EXPECT_NE(bytes.find("\x1b[4;12H\x1b[7m\xFBUsers\x1b[0m"), std::string::npos);
  EXPECT_TRUE(tm.programs.break_checking());
}

TEST_F(TooldeckTest, ClockShowsHoursAndMinutesOfTheLastRedraw) {
  struct Case {
    int hour;
    int minute;
    const char* plain;
  };
  // The seconds are set to 30 to show that only hours and minutes are drawn, with both of them
  // zero-padded.
  const Case cases[] = {{9, 5, "▐ 09:05 ▌"}, {0, 0, "▐ 00:00 ▌"}, {23, 59, "▐ 23:59 ▌"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    tm.clock.set_time(c.hour, c.minute, 30);
    menu(kPlainEdition);
    const std::string cells = screen::cp437::from_utf8(tm.screen.row_text(1));
    // Nine cells from index 20, that is columns 21 to 29: the framing half blocks and " HH:MM ".
    EXPECT_EQ(cells.substr(20, 9), screen::cp437::from_utf8(c.plain));
  }
  tm.clock.set_time(0, 0, 0);
  menu(kAnsiEdition);
  // The ANSI edition moves to row 2, column 21 and writes the time with a space on each side in
  // reverse video.
  EXPECT_NE(tm.console.bytes().find("\x1b[2;21H\x1b[7m 00:00 \x1b[0m"), std::string::npos);
}

TEST_F(TooldeckTest, TasksStartTheirCommandsAndComeBack) {
  struct Case {
    const char* name;
    std::vector<screen::KeyCode> keys;  // the keys of the task, after its hot key
    char hot_key;
    std::vector<Started> started;  // between the two paints of the background
    bool pauses;
    int current_after;
  };
  // "ver" becomes 'v', 'e', 'r' and Enter; an empty string gives Enter alone, which is an empty
  // answer.
  auto key_string = [](std::string_view text) {
    std::vector<screen::KeyCode> out(text.begin(), text.end());
    out.push_back(keys::kEnter);
    return out;
  };
  // The upper-case hot keys in the whoami and dir cases show that hot keys match either case; the
  // recorded tails stop before the carriage return the tasks append.
  const Case cases[] = {
      {"addrbook", {}, 'a', {{"addrbook.com", ""}}, false, 1},
      {"whoami", {}, 'W', {{"whoami.com", ""}, {"whatz.com", ""}}, true, 3},
      {"nuvex", {}, 'n', {{"interp.com", " /C NUVEX"}}, false, 4},
      {"dir list", key_string("*.DOC"), 'd', {{"interp.com", " /C dir *.DOC /p "}}, true, 5},
      {"dir list empty", key_string(""), 'D', {{"interp.com", " /C dir  /p "}}, true, 5},
      {"view ascii", {}, 'v', {}, true, 6},
      {"format aborted", {keys::kEsc}, 'f', {}, false, 1},
      {"ignor", {}, 'i', {}, false, 1},
      {"run dos", key_string("ver"), 'r', {{"command.com", " /c ver"}}, true, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm.programs.clear();
    // Every case starts at 10:00:00, so the clock check below measures only this case's pause.
    tm.clock.set_time(10, 0, 0);
    tm.keyboard.press(static_cast<screen::KeyCode>(c.hot_key));
    for (auto key : c.keys) tm.keyboard.press(key);
    menu(kPlainEdition);
    std::vector<Started> expected{kMask};
    expected.insert(expected.end(), c.started.begin(), c.started.end());
    expected.push_back(kMask);
    EXPECT_EQ(starts(), expected);
    // No key is left for the pause, so a pausing task waits its time out and leaves the clock at
    // least 10:00:58 (36,058,000 ms); tasks without the pause stay below that.
    EXPECT_EQ(tm.clock.now_ms() >= 10 * 60 * kMinute + 58'000, c.pauses);
    // The highlight is the entry each task returns: Format_A when aborted and Ignor both return 1.
    EXPECT_EQ(tm.screen.row_text(3), plain_bar(c.current_after));
  }
}

TEST_F(TooldeckTest, UsersRunsEchoThroughTheInterpreter) {
  tm.keyboard.press('u');
  menu(kPlainEdition);
  std::vector<std::string> programs;
  for (const Started& s : starts()) programs.push_back(s.program);
  EXPECT_EQ(programs,
            (std::vector<std::string>{"deckmask.com", "interp.com", "interp.com", "interp.com",
                                      "users.com", "interp.com", "interp.com", "deckmask.com"}));
  // The echo starts carry "/C echo/" at the very start of their tail, with no leading space.
  EXPECT_EQ(starts()[1].tail.substr(0, 8), "/C echo/");
  EXPECT_EQ(tm.screen.row_text(3), plain_bar(2));
}

TEST_F(TooldeckTest, EnterRightAfterStartRunsTheFirstEntry) {
  tm.keyboard.press(keys::kEnter);
  menu(kAnsiEdition);
  // The highlight starts on entry 1, so Enter before any move runs ADDRBOOK.
  EXPECT_EQ(starts(), (std::vector<Started>{kMask, {"addrbook.com", ""}, kMask}));
}

TEST_F(TooldeckTest, AKeyDuringThePauseActsAfterTheRepaint) {
  struct Case {
    const char* name;
    screen::KeyCode key;
    std::vector<std::string> programs_after_pause;
    common::EndKind end;
  };
  const Case cases[] = {
      {"esc ends", keys::kEsc, {"deckmask.com"}, common::EndKind::kNormal},
      {"enter repeats",
       keys::kEnter,
       {"deckmask.com", "whoami.com", "whatz.com", "deckmask.com"},
       common::EndKind::kBreak},
      {"a letter branches",
       'a',
       {"deckmask.com", "addrbook.com", "deckmask.com"},
       common::EndKind::kBreak},
      {"space only repaints", ' ', {"deckmask.com"}, common::EndKind::kBreak},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm.programs.clear();
    tm.clock.set_time(10, 0, 0);
    tm.keyboard.press('w');
    // The second key comes 5,000 ms in, during whoami's pause; the pause leaves it unread, so
    // every case repaints (a deckmask start) before the menu acts on it.
    tm.keyboard.press(c.key, 5'000);
    EXPECT_EQ(menu(kPlainEdition).kind, c.end);
    std::vector<std::string> programs;
    for (const Started& s : starts()) programs.push_back(s.program);
    std::vector<std::string> expected{"deckmask.com", "whoami.com", "whatz.com"};
    expected.insert(expected.end(), c.programs_after_pause.begin(), c.programs_after_pause.end());
    EXPECT_EQ(programs, expected);
    // Only the Esc case ends right after the key, so only there does the clock still show the
    // moment the key came.
    if (c.key == keys::kEsc) {
      EXPECT_EQ(tm.clock.now_ms(), 10 * 60 * kMinute + 5'000) << "the key cut the pause short";
    }
  }
}

// The keys 'f', '3', Enter and 'A' go to Format_A, whose loop ignores everything except '1', '2'
// and Esc, so the answer key decides.
TEST_F(TooldeckTest, FormatAsksUntilOneTwoOrEscAndTestsThreeFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    screen::KeyCode answer;
    std::vector<Started> started;
  };
  const Case cases[] = {
      {"none found", {}, '2', {}},
      {"util format, 1.2 MB", {"UTIL/FORMAT.COM"}, '2', {{"format.com", " A:"}}},
      {"dos format, 360K", {"DOS/FORMAT.COM"}, '1', {{"format.com", " A: /4"}}},
      {"all three",
       {"UTIL/FORMAT!.COM", "UTIL/FORMAT.COM", "DOS/FORMAT.COM"},
       '2',
       {{"pcformat.com", " A:"}, {"format.com", " A:"}, {"format.com", " A:"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder drive;
    // Each case points drive C at a fresh folder, so the files found are exactly those listed for
    // that case.
    tm.machine.environment.set("DOSDECK_DRIVE_C", drive.path());
    drive.make_folder("UTIL");
    drive.make_folder("DOS");
    for (const auto& f : c.files) drive.write(f, "\xCD\x20");
    tm.programs.clear();
    for (screen::KeyCode key : {screen::KeyCode{'f'}, screen::KeyCode{'3'}, keys::kEnter,
                                  screen::KeyCode{'A'}, c.answer}) {
      tm.keyboard.press(key);
    }
    menu(kPlainEdition);
    std::vector<Started> expected{kMask};
    expected.insert(expected.end(), c.started.begin(), c.started.end());
    expected.push_back(kMask);
    EXPECT_EQ(starts(), expected);
    EXPECT_EQ(tm.screen.row_text(3), plain_bar(1)) << "Format_A comes back to entry 1";
  }
}

TEST_F(TooldeckTest, LongAnswersAreAskedForAgain) {
  tm.keyboard.press('d');
  // 115 characters do not fit, so the dir task asks again, and the second answer is the one that
  // runs.
  tm.keyboard.type(std::string(115, 'x'));
  tm.keyboard.press(keys::kEnter);
  tm.keyboard.type("*.TXT");
  tm.keyboard.press(keys::kEnter);
  menu(kPlainEdition);
  EXPECT_EQ(starts(), (std::vector<Started>{kMask, {"interp.com", " /C dir *.TXT /p "}, kMask}));

  tm.programs.clear();
  tm.keyboard.press('d');
  tm.keyboard.type(std::string(114, 'y'));
  tm.keyboard.press(keys::kEnter);
  menu(kPlainEdition);
  ASSERT_EQ(starts().size(), 3u);
  // " /C dir " (8) + 114 + " /p " (4) gives 126, so 114 is the longest answer taken, and 115 the
  // shortest one asked for again.
  EXPECT_EQ(starts()[1].tail.size(), 126u) << "the longest answer that fits is taken";
}

TEST_F(TooldeckTest, ViewAsciiFillsSixteenRowsWithoutScrolling) {
  // Runs the task on its own, without the menu loop, so the screen holds only what the task and
  // its pause write.
  common::Run run(tm.machine);
  Menu m(run, kPlainEdition);
  EXPECT_EQ(run_task(m, 6), 6);
  auto rows = tm.rows();
  // Cells start every ten columns: "128 = Ç" at column 1, "129 = ü" at column 11, ...
  for (int n = 128; n <= 255; ++n) {
    const std::string cells =
        screen::cp437::from_utf8(rows[static_cast<std::size_t>((n - 128) / 8)]);
    // Each cell is the number, " = " and the byte itself, 7 cells in all; n = 255 lands on row 15
    // at offset 70.
    std::string expected = std::to_string(n) + " = " + static_cast<char>(n);
    EXPECT_EQ(cells.substr(static_cast<std::size_t>((n - 128) % 8 * 10), 7), expected) << n;
  }
  EXPECT_EQ(
      rows[16],
      screen_row(1, "  Note:  These characters can be inputted via most applications by holding"));
  EXPECT_EQ(rows[20],
            screen_row(1, "       Examples:   Alt + 219 = █,  Alt + 205 = ═,  Alt + 171 = ½"));
  EXPECT_EQ(rows[22],
            screen_row(1, "              Wait 60 seconds or press spacebar to return to menu."));
  EXPECT_EQ(rows[23],
            screen_row(1, "                Pressing any letter branches to that menu choice."));
  // The last row stays blank, so nothing has scrolled the table's first rows away.
  EXPECT_EQ(rows[24], screen_row());
}

TEST_F(TooldeckTest, ExitNotices) {
  // 69 horizontal bars between the two corners, matching the 75 cells of the middle line counted
  // from column 5.
  const std::string notice_top = "    ╔" + [] {
    std::string s;
    for (int i = 0; i < 69; ++i) s += "═";
    return s;
  }() + "╗";
  const char* notice_middle =
      "    ║ Type:     TOOLDECK        ««« ««« ««« ««« {to reenter menu program} ║";
  EXPECT_EQ(screen::cp437::from_utf8(notice_middle).size(), 75u);

  // Plain: the notice at the top of a cleared screen.
  tm.keyboard.press(keys::kRight);
  tm.keyboard.press(keys::kEsc);
  common::ProgramEnd end = menu(kPlainEdition);
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.kind, common::EndKind::kNormal);
  EXPECT_EQ(tm.screen.row_text(0), screen_row(1, notice_top));
  EXPECT_EQ(tm.screen.row_text(1), screen_row(1, notice_middle));
  EXPECT_EQ(tm.screen.row_text(3), screen_row());
  // Leaving by Esc sounds the bell once.
  EXPECT_EQ(tm.screen.bell_count(), 1);

  // ANSI: the screen from before comes back, the notice from the old cursor on.
  testkit::TestMachine fresh{tm.machine.environment};
  // Two lines are typed before the program starts, so the ANSI exit has an earlier screen to put
  // back.
  fresh.screen.set_mode(3);
  for (const char* line : {"C:\\> dir", "C:\\> tooldeck"}) {
    for (const char* p = line; *p; ++p) fresh.screen.teletype(static_cast<std::uint8_t>(*p));
    fresh.screen.teletype('\r');
    fresh.screen.teletype('\n');
  }
  fresh.keyboard.press(keys::kEsc);
  // A captureless lambda cannot take a local, so the edition goes through a static pointer.
  static const Edition* ansi = &kAnsiEdition;
  end = common::execute(fresh.machine, "", [](common::Run& r) { tooldeck::run(r, *ansi); });
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(fresh.screen.row_text(0), screen_row(1, "C:\\> dir"));
  EXPECT_EQ(fresh.screen.row_text(1), screen_row(1, "C:\\> tooldeck"));
  // The notice starts where the cursor was left, right after the two typed lines.
  EXPECT_EQ(fresh.screen.row_text(2), screen_row(1, notice_top));
  EXPECT_EQ(fresh.screen.row_text(3), screen_row(1, notice_middle));
  EXPECT_EQ(fresh.screen.row_text(6), screen_row());
}

}  // namespace
}  // namespace tooldeck
