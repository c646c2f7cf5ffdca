// PICKYN, both editions, against the in-process machine in a folder of its own: where the
// group lands, every key, the answers as marker files or exit codes, and the usage path.
#include "pickyn/pickyn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/run.h"
#include "screen/cp437.h"
#include "screen/keyboard.h"
#include "testkit/test_machine.h"

namespace pickyn {
namespace {

namespace fs = std::filesystem;
namespace keys = screen::keys;

using testkit::screen_row;

// The group as the screen shows it with Yes or with No selected, written in UTF-8 and compared row
// by row by expect_group.
const char* kYesGroup[] = {"╔═════╗   ┌─────┐", "║ Yes ║   │ No! │", "╚═════╝   └─────┘"};
const char* kNoGroup[] = {"┌─────┐   ╔═════╗", "│ Yes │   ║ No! ║", "└─────┘   ╚═════╝"};

class PickynTest : public ::testing::Test {
 protected:
  // Each test works in a folder of its own named by the process id, because the program deletes
  // and creates marker files in the current folder; TearDown returns to the old folder before
  // removing it.
  void SetUp() override {
    old_dir_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("pickyn-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
  }

  // The lambda captures nothing, so the edition reaches run_edition through the static edition_,
  // which is set anew on each call.
  common::ProgramEnd pickyn(const Edition& edition, std::string_view tail) {
    edition_ = &edition;
    return common::execute(tm.machine, tail, [](common::Run& run) { run_edition(run); });
  }
  static void run_edition(common::Run& run) { pickyn::run(run, *edition_); }

  // The content is not empty, so a size of 0 afterwards shows the marker was made anew rather than
  // left over.
  void touch(const char* name) { std::ofstream(dir_ / name) << "old answer"; }
  bool exists(const char* name) { return fs::exists(dir_ / name); }
  std::uintmax_t size_of(const char* name) { return fs::file_size(dir_ / name); }

  // The group as it shows from a row and column counted from 1.
  void expect_group(int top, int col, const char* const (&lines)[3]) {
    // Screen rows are counted from 0, so the group's top row lands at index top - 1.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(tm.screen.row_text(top - 1 + i), screen_row(col, lines[i])) << "group row " << i;
    }
  }

  testkit::TestMachine tm;
  static inline const Edition* edition_ = nullptr;
  fs::path old_dir_;
  fs::path dir_;
};

TEST_F(PickynTest, GroupPlacementAndPreselection) {
  struct Case {
    const char* tail;
    int row;
    int col;
    bool yes;
  };
  // Column 0 becomes 30 and row 0 becomes 10; the third parameter is matched in any letter case.
  // Esc is queued first so each run draws the group and ends without an answer.
  const Case cases[] = {
      {" 5 0", 5, 30, true},    {" 0 0", 10, 30, true},  {" 17 30 no", 17, 30, false},
      {" 3 1 YES", 3, 1, true}, {" 3 1 N", 3, 1, false}, {" 3 1 Yes", 3, 1, true},
  };
  for (const Edition* edition : {&kMarkerEdition, &kLevelEdition}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.tail) + (edition->marker_files ? " marker" : " level"));
      tm.screen.set_mode(3);
      tm.keyboard.press(keys::kEsc);
      pickyn(*edition, c.tail);
      expect_group(c.row, c.col, c.yes ? kYesGroup : kNoGroup);
      // The group is all that is drawn.
      EXPECT_EQ(tm.screen.row_text(c.row + 2), screen_row());
    }
  }
}

// At column 65 each 17-cell line reaches column 81, one past the row's end. Row 21 is index 20,
// and substr(64) takes the 16 cells from column 65 through 80.
TEST_F(PickynTest, TheSeventeenthCellWrapsAtColumn65) {
  tm.keyboard.press(keys::kEsc);
  pickyn(kMarkerEdition, " 21 65");
  EXPECT_EQ(screen::cp437::from_utf8(tm.screen.row_text(20)).substr(64),
            screen::cp437::from_utf8(kYesGroup[0]).substr(0, 16));
  // Each line's last cell lands at the start of the next row: the frame corner, the label's
  // side bar (line 2 is placed on the row line 1 wrapped onto), then the bottom corner.
  EXPECT_EQ(tm.screen.cell(21, 0).ch, 0xBF);
  EXPECT_EQ(tm.screen.cell(22, 0).ch, 0xB3);
  EXPECT_EQ(tm.screen.cell(23, 0).ch, 0xD9);
}

TEST_F(PickynTest, KeysMoveTheSelectionAndAnswer) {
  struct Case {
    const char* name;
    std::vector<screen::KeyCode> keys;
    int answer;  // 2 yes, 1 no, 0 none
  };
  // Tab twice comes back to Yes, so it answers 2. exhausted() shows every queued key was read, the
  // ignored ones too.
  const Case cases[] = {
      {"enter answers the preselection", {keys::kEnter}, 2},
      {"right toggles", {keys::kRight, keys::kEnter}, 1},
      {"left toggles", {keys::kLeft, keys::kEnter}, 1},
      {"shift-tab toggles", {keys::kShiftTab, keys::kEnter}, 1},
      {"tab twice returns", {keys::kTab, keys::kTab, keys::kEnter}, 2},
      {"other keys are ignored",
       {keys::kUp, keys::kDown, 'x', keys::kF1, keys::kHome, ' ', keys::kEnter},
       2},
      {"y answers at once", {keys::kRight, 'y'}, 2},
      {"Y answers at once", {'Y'}, 2},
      {"n answers at once", {'n'}, 1},
      {"N answers at once", {'N'}, 1},
      {"esc leaves", {keys::kRight, keys::kEsc}, 0},
  };
  for (const Edition* edition : {&kMarkerEdition, &kLevelEdition}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (edition->marker_files ? " marker" : " level"));
      touch("YES.YES");
      touch("NO.NO");
      for (auto key : c.keys) tm.keyboard.press(key);
      common::ProgramEnd end = pickyn(*edition, " 4 10");
      EXPECT_TRUE(tm.keyboard.exhausted());
      EXPECT_EQ(end.kind, common::EndKind::kNormal);
      // Both markers exist beforehand, so the marker edition must remove the unchosen one and
      // leave the chosen one at size 0; its exit code stays 0 for every answer.
      if (edition->marker_files) {
        EXPECT_EQ(end.exit_code, 0);
        EXPECT_EQ(exists("YES.YES"), c.answer == 2);
        EXPECT_EQ(exists("NO.NO"), c.answer == 1);
        const char* marker = c.answer == 2 ? "YES.YES" : c.answer == 1 ? "NO.NO" : nullptr;
        if (marker) {
          EXPECT_EQ(size_of(marker), 0u);
        }
      } else {
        EXPECT_EQ(end.exit_code, c.answer);
        EXPECT_TRUE(exists("YES.YES") && exists("NO.NO"))
            << "the exit-code edition touches no file";
      }
      // After Esc nothing is asserted about the drawing.
      if (c.answer != 0) expect_group(4, 10, c.answer == 2 ? kYesGroup : kNoGroup);
      fs::remove(dir_ / "YES.YES");
      fs::remove(dir_ / "NO.NO");
    }
  }
}

// The markers are matched as DOS names: every spelling on disk goes, a read-only one stays.
TEST_F(PickynTest, MarkersGoInAnyLetterCase) {
  for (const char* name : {"yes.yes", "Yes.YES", "no.No", "NO.NO"}) touch(name);
  // Only NO.NO is made read-only; the other three spellings must all be deleted.
  fs::permissions(dir_ / "NO.NO", fs::perms::owner_read);
  tm.keyboard.press(keys::kEsc);
  pickyn(kMarkerEdition, " 4 10");
  EXPECT_FALSE(exists("yes.yes") || exists("Yes.YES") || exists("no.No"));
  EXPECT_TRUE(exists("NO.NO"));
}

// The first run answers yes over a link to a file, the second answers no over a link to a folder;
// the second must be refused with a message while the link, the empty folder and the file's text
// all stay as they were.
TEST_F(PickynTest, AMarkerIsNeverWrittenThroughALink) {
  std::ofstream(dir_ / "victim") << "someone else's file";
  fs::create_directory(dir_ / "elsewhere");
  fs::create_symlink(dir_ / "victim", dir_ / "YES.YES");
  fs::create_symlink(dir_ / "elsewhere", dir_ / "NO.NO");
  tm.keyboard.press('y');
  pickyn(kMarkerEdition, " 4 10");
  tm.keyboard.press('n');
  const common::ProgramEnd refused = pickyn(kMarkerEdition, " 4 10");
  EXPECT_NE(refused.exit_code, 0);
  std::string screen;
  for (const std::string& row : tm.rows()) screen += row;
  EXPECT_NE(screen.find("Unable to write NO.NO"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(dir_ / "NO.NO"));
  EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
  std::string victim;
  std::getline(std::ifstream(dir_ / "victim"), victim);
  EXPECT_EQ(victim, "someone else's file");
}

// Right and then Esc draw the group twice, so both label lines reach the byte stream, after the
// positioning escape for row 2, column 3. The label sits on screen row index 2 starting at cell 2:
// the No! bar is cell 12, the reversed label begins at cell 13, and cell 3 opens the now plain Yes
// label.
TEST_F(PickynTest, LevelEditionWritesThroughDosWithReverseVideo) {
  tm.keyboard.press(keys::kRight);
  tm.keyboard.press(keys::kEsc);
  pickyn(kLevelEdition, " 2 3");
  const std::string& bytes = tm.console.bytes();
  EXPECT_EQ(bytes.substr(0, 6), "\x1b[2;3H");
  EXPECT_NE(bytes.find("\xBA\x1b[7m Yes \x1b[0m\xBA   \xB3 No! \xB3"), std::string::npos);
  EXPECT_NE(bytes.find("\xB3 Yes \xB3   \xBA\x1b[7m No! \x1b[0m\xBA"), std::string::npos);
  // The selected label shows in reverse video, its frame does not.
  EXPECT_EQ(tm.screen.cell(2, 13).attr, 0x70);
  EXPECT_EQ(tm.screen.cell(2, 12).attr, 0x07);
  EXPECT_EQ(tm.screen.cell(2, 3).attr, 0x07);
}

TEST_F(PickynTest, MarkerEditionDrawsThroughTheBios) {
  tm.keyboard.press(keys::kEsc);
  pickyn(kMarkerEdition, " 2 3");
  EXPECT_TRUE(tm.console.bytes().empty());
  // Row 2 draws rows 2 to 4, indices 1 to 3; the bottom line fills cells 2 to 18 of index 3,
  // leaving the cursor at cell 19.
  EXPECT_EQ(tm.screen.get_cursor(), (screen::CursorPos{3, 19}));
}

// A fresh machine per case starts the clock, bell count and screen anew; with the clock at 9:00,
// now_ms minus nine hours is the wait, 2000 ms. The tails fail on the row, the column, a missing
// column or row, or the choice.
TEST_F(PickynTest, FailedChecksShowTheUsageAfterTheWait) {
  const char* tails[] = {" 22 30", " 10 66", " 10", "", " 10 30 nope", " 10 30 ja", " 10 30 1"};
  for (const Edition* edition : {&kMarkerEdition, &kLevelEdition}) {
    for (const char* tail : tails) {
      SCOPED_TRACE(std::string(tail) + (edition->marker_files ? " marker" : " level"));
      testkit::TestMachine fresh;
      touch("YES.YES");
      touch("NO.NO");
      fresh.clock.set_time(9, 0, 0);
      // The captureless lambda reaches the edition through this static, set before each run.
      static const Edition* chosen;
      chosen = edition;
      common::ProgramEnd end =
          common::execute(fresh.machine, tail, [](common::Run& run) { pickyn::run(run, *chosen); });
      EXPECT_EQ(end.exit_code, 0);
      EXPECT_EQ(fresh.clock.now_ms() - 9 * 3'600'000, 2'000) << "the wait runs out";
      EXPECT_EQ(fresh.screen.bell_count(), 1);
      // The credit line's line end on the last row scrolled the first error line away.
      auto rows = fresh.rows();
      EXPECT_EQ(rows[0], screen_row(1, " Or, there is an error in typing yes/no parameter."));
      EXPECT_EQ(rows[2], screen_row());
      EXPECT_EQ(rows[3],
                screen_row(1, "      SYNTAX---:  PICKYN [ROW(1-21)] [COLUMN(1-65)] [yes]/[no]"));
      EXPECT_EQ(rows[15], screen_row(1, "      EXAMPLE--:  PICKYNE 17 30 no"));
      EXPECT_EQ(rows[20], screen_row(1, edition->notice_first));
      EXPECT_EQ(rows[21], screen_row(1, edition->notice_second));
      EXPECT_EQ(rows[22], screen_row());
      EXPECT_EQ(rows[23].substr(0, 13), "      PICKYN ");
      EXPECT_EQ(rows[24], screen_row());
      EXPECT_EQ(fresh.console.bytes().empty(), edition->marker_files);
      // Both marker files were deleted before the third parameter was looked at.
      bool third_parameter_failed = std::string_view(tail).size() > 6;
      if (edition->marker_files && third_parameter_failed) {
        EXPECT_FALSE(exists("YES.YES"));
        EXPECT_FALSE(exists("NO.NO"));
      }
      fs::remove(dir_ / "YES.YES");
      fs::remove(dir_ / "NO.NO");
    }
  }
}

// " 99 1" fails the row check; the key queued at 500 ms ends the wait there and is still in the
// queue afterwards.
TEST_F(PickynTest, AKeyCutsTheUsageWaitShortAndStaysUnread) {
  tm.clock.set_time(9, 0, 0);
  tm.keyboard.press('q', 500);
  pickyn(kLevelEdition, " 99 1");
  EXPECT_EQ(tm.clock.now_ms() - 9 * 3'600'000, 500);
  EXPECT_FALSE(tm.keyboard.exhausted());
}

// With output redirected, the exit-code edition sends the whole usage to the byte stream, the bell
// arriving as "\a", and all 25 screen rows stay blank.
TEST_F(PickynTest, UsageOfTheLevelEditionFollowsRedirection) {
  tm.console.set_redirected(true);
  pickyn(kLevelEdition, "");
  const std::string& bytes = tm.console.bytes();
  EXPECT_TRUE(
      bytes.starts_with(" Unable to verify validity of first 2 primary parameters.\n\r"
                        " Or, there is an error in typing yes/no parameter.\n\r"
                        "\a\r\n\r\n      SYNTAX---:"));
  EXPECT_TRUE(
      bytes.ends_with("it].\n\r\r\n      PICKYN for dosdeck: a yes/no question for batch "
                      "files, answered by key.\n\r"));
  EXPECT_EQ(tm.rows(), std::vector<std::string>(25, screen_row()));
}

// The row and column pass, so YES.YES is deleted before the key loop; the break then ends the run
// with no answer, leaving neither file.
TEST_F(PickynTest, CtrlCDuringTheKeyWaitLeavesNeitherFile) {
  touch("YES.YES");
  tm.keyboard.press(keys::kRight);
  tm.keyboard.press_break();
  common::ProgramEnd end = pickyn(kMarkerEdition, " 5 5 y");
  EXPECT_EQ(end.kind, common::EndKind::kBreak);
  EXPECT_FALSE(exists("YES.YES"));
  EXPECT_FALSE(exists("NO.NO"));
}

TEST_F(PickynTest, ZeroIsOnlyReplacedWhenExact) {
  // "00", "-1" and "abc" all pass the row check, as Esc's exit code 0 shows; clear() keeps each
  // run's bytes apart.
  for (const char* tail : {" 00 5", " -1 5", " abc 5"}) {
    SCOPED_TRACE(tail);
    tm.keyboard.press(keys::kEsc);
    EXPECT_EQ(pickyn(kLevelEdition, tail).exit_code, 0);
    tm.console.clear();
  }
  tm.keyboard.press(keys::kEsc);
  pickyn(kLevelEdition, " 00 5");
  // The positioning escape shows row 0, so "00" was passed on as typed and not replaced by 10.
  EXPECT_EQ(tm.console.bytes().substr(0, 6), "\x1b[0;5H");
}

}  // namespace
}  // namespace pickyn
