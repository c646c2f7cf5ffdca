// The DOS BASICS panel and the waiting notice as they land on a cleared screen, compared with
// the rows written out here as the user sees them.
#include "common/dos_basics.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screen.h"
#include "screen/cp437.h"
#include "testkit/test_machine.h"

namespace common {
namespace {

// The panel as it must read on screen rows one to eleven, in UTF-8 so it compares directly with
// row_text. Row seven opens the small frame at columns two to nineteen, which the waiting notice
// later fills on rows eight to ten.
const char* const kPanelRows[] = {
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║                                  DOS BASICS                                  ║",
    "║                                                                              ║",
    "║ Suggested Filenaming:  A-Z, underscore, 0-9, begin with letter avoid dash(-) ║",
    "║ Wildcards:  Filenams.Ext = File????.Ex? = Fil*.E?t = F*.* = ????N*.??t = *.* ║",
    "║ Directory Anatomy:  C:\\DIR\\SUBDIR\\SUBDIR2\\Filespec.Ext                       ║",
    "║ ╔════════════════╗  │  │   ├──────┘       └─Name of file(s) and Extension    ║",
    "║ ║                ║  │  │   └─Subdirectories with required \"\\\" divider        ║",
    "║ ║                ║  │  └─1st Level directory preceded with required \":\\\"     ║",
    "║ ║                ║  └─Drive identifier A-E unless Network loaded then A-Z    ║",
    "╚═╩════════════════╩═══════════════════════════════════════════════════════════╝",
};

// Each test gets a fresh test machine, with a screen and a console. run is built from tm.machine,
// so tm has to stay declared first, because members are initialised in declaration order.
class DosBasicsTest : public ::testing::Test {
 protected:
  testkit::TestMachine tm;
  common::Run run{tm.machine};
};

TEST_F(DosBasicsTest, ThePanelFillsRowsOneToElevenOfAClearedScreen) {
  // Clearing the screen first makes every cell the panel leaves alone read as a blank.
  print_text(run, "\x1b[2J");
  dos_basics_panel(run);
  for (int r = 0; r < kDosBasicsLines; ++r) {
    SCOPED_TRACE(r + 1);
    EXPECT_EQ(tm.screen.row_text(r), kPanelRows[r]);
  }
  // The row under the panel stays blank, and the cursor is left at its start, ready for what
  // follows.
  EXPECT_EQ(tm.screen.row_text(11), std::string(80, ' '));
  EXPECT_EQ(tm.screen.get_cursor(), (screen::CursorPos{11, 0}));
  EXPECT_TRUE(tm.console.bytes().empty()) << "the panel is drawn through the BIOS";
}

TEST_F(DosBasicsTest, TheWaitingNoticeSitsInsideTheSmallFrame) {
  const char* const kNoticeRows[] = {
      "║ ║ █  Waiting  █  ║  │  │   └─Subdirectories with required \"\\\" divider        ║",
      "║ ║ █  for      █  ║  │  └─1st Level directory preceded with required \":\\\"     ║",
      "║ ║ █  Input!   █  ║  └─Drive identifier A-E unless Network loaded then A-Z    ║",
  };
  // The notice is drawn over the finished panel, so only the three rows inside the small frame may
  // change.
  print_text(run, "\x1b[2J");
  dos_basics_panel(run);
  waiting_box(run);
  for (int r = 7; r < 10; ++r) {
    SCOPED_TRACE(r + 1);
    EXPECT_EQ(tm.screen.row_text(r), kNoticeRows[r - 7]);
  }
  // The frame's top and bottom rows must survive the notice untouched.
  EXPECT_EQ(tm.screen.row_text(6), kPanelRows[6]);
  EXPECT_EQ(tm.screen.row_text(10), kPanelRows[10]);
}

TEST_F(DosBasicsTest, TheBlinkingNoticeLeavesItsWordsToTheConsoleDriver) {
  // In DOS output mode the notice's words go out as console bytes instead of being written to the
  // screen directly.
  set_dos_output(run);
  waiting_box(run, WaitingBoxStyle::kBlinking);
  // Each row is a 1-based cursor move, then a space and a full block. Reverse video and blink (SGR
  // 7 and 5) are switched on around the word and reset with SGR 0 before the closing block.
  EXPECT_EQ(tm.console.bytes(),
            "\x1b[8;4H \xDB\x1b[7;5m  Waiting  \x1b[0m\xDB"
            "\x1b[9;4H \xDB\x1b[7;5m  for      \x1b[0m\xDB"
            "\x1b[10;4H \xDB\x1b[7;5m  Input!   \x1b[0m\xDB");
  // The console bytes also reach the screen. Row eight, turned back into code page 437, holds from
  // column three the 14 notice bytes: space, block, eleven-letter word, block.
  EXPECT_EQ(screen::cp437::from_utf8(tm.screen.row_text(7)).substr(3, 14),
            std::string(kWaitingNotice[0]));
  // Column four holds the left block. Column six lies inside the reversed, blinking span that
  // starts at column five.
  const screen::Cell word = tm.screen.cell(7, 6);
  const screen::Cell block = tm.screen.cell(7, 4);
  EXPECT_NE(word.attr, block.attr) << "the words stand out from the blocks";
}

}  // namespace
}  // namespace common
