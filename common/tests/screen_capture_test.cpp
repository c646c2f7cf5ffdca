// The screen capture against the in-process machine and a temporary folder: rows as the screen
// shows them, the file only ever extended, the screen and cursor left alone, and the bell or the
// failure signal.
#include "common/screen_capture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "common/run.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace common {
namespace {

using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

// Writes code page 437 bytes into the cells of a row from a column, both counted from 0.
void put(screen::ScreenModel& screen, int row, int col, std::string_view bytes) {
  // Each byte gets its own cursor move and the attribute 0x1E. The column is cast to 8 bits, so
  // callers keep within the row.
  for (char c : bytes) {
    screen.set_cursor({static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col++)});
    screen.write_cell({static_cast<std::uint8_t>(c), 0x1E});
  }
}

// Every row, the last one included, ends in CR LF, as the capture writes them.
std::string lines(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) out += row + "\r\n";
  return out;
}

class ScreenCaptureTest : public ::testing::Test {
 protected:
  TempFolder tmp;
  ScopedCurrentDirectory cwd{tmp.path()};
  // Drive C maps to the temporary folder, so a name like C:\NEW.CAP lands there.
  testkit::TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", tmp.path()}})};
  common::Run run{tm.machine};

  // A screen with what a capture must keep exactly as shown, and the 25 lines it gives.
  std::string fill_screen() {
    // The rows show the rules. Inner and leading blanks stay and trailing blanks go. A NUL inside
    // a row reads as a blank, and at the end of a row it is trimmed like one. A full row stays
    // whole. The backslash notation is copied as written, not expanded.
    const std::string full(80, '\xB1');
    put(tm.screen, 0, 0, "C:\\>");
    put(tm.screen, 1, 0, "  inner   blanks stay");
    // row 2 stays blank
    put(tm.screen, 3, 0, full);
    put(tm.screen, 4, 0, "\\# and \\\\65 and \\\\7");
    put(tm.screen, 5, 0, std::string("ab\0cd", 5));
    put(tm.screen, 6, 0, std::string("xy  \0", 5));
    put(tm.screen, 24, 70, "last");
    // The cursor is left away from the corner, so the tests can check that it comes back.
    tm.screen.set_cursor({12, 34});
    std::vector<std::string> rows(25);
    rows[0] = "C:\\>";
    rows[1] = "  inner   blanks stay";
    rows[3] = full;
    rows[4] = "\\# and \\\\65 and \\\\7";
    rows[5] = "ab cd";
    rows[6] = "xy";
    rows[24] = std::string(70, ' ') + "last";
    return lines(rows);
  }
};

TEST_F(ScreenCaptureTest, AppendsTheRowsAsTheScreenShowsThemAndRings) {
  const std::string expected = fill_screen();
  tmp.write("SCREENS.TXT", "kept\r\n");
  const std::vector<std::string> before = tm.rows();

  // The lower-case name finds the existing SCREENS.TXT. The capture appends after "kept" and rings
  // once.
  capture_screen(run, "screens.txt");
  EXPECT_EQ(tmp.read("SCREENS.TXT"), "kept\r\n" + expected);
  EXPECT_EQ(tm.screen.bell_count(), 1);
  // Screen cells, attributes and cursor must all be as they were before the capture.
  EXPECT_EQ(tm.rows(), before);
  EXPECT_EQ(tm.screen.get_cursor(), (screen::CursorPos{12, 34}));
  EXPECT_EQ(tm.screen.cell(4, 0), (screen::Cell{'\\', 0x1E})) << "attributes stay too";

  capture_screen(run, "screens.txt");
  EXPECT_EQ(tmp.read("SCREENS.TXT"), "kept\r\n" + expected + expected);
  EXPECT_EQ(tm.screen.bell_count(), 2);
  EXPECT_TRUE(tm.console.bytes().empty()) << "nothing goes to standard output";
}

TEST_F(ScreenCaptureTest, CreatesAMissingFileAndCapturesABlankScreenAsEmptyLines) {
  capture_screen(run, "C:\\NEW.CAP");
  // A blank screen still gives 25 lines, each an empty CR LF.
  EXPECT_EQ(tmp.read("NEW.CAP"), lines(std::vector<std::string>(25)));
  EXPECT_EQ(tm.screen.bell_count(), 1);
}

TEST_F(ScreenCaptureTest, ReadScreenLineReadsRowsAboveTheCursorAndPutsItBack) {
  put(tm.screen, 3, 2, "three ");
  put(tm.screen, 5, 0, "five");
  tm.screen.set_cursor({5, 40});
  // The argument counts rows upward from the cursor's row, so 0 is row 5 and 2 is row 3. Trailing
  // blanks are dropped and leading ones kept.
  EXPECT_EQ(read_screen_line(run, 0), Text("five"));
  EXPECT_EQ(read_screen_line(run, 2), Text("  three"));
  EXPECT_EQ(tm.screen.get_cursor(), (screen::CursorPos{5, 40}));
}

TEST_F(ScreenCaptureTest, ARowThatCannotBeWrittenGivesTheFailureSignal) {
  fill_screen();
  tmp.write("LOCKED.TXT", "old\r\n");
  // Made read-only, so appending to it fails and its content must stay "old".
  chmod((tmp / "LOCKED.TXT").c_str(), 0444);
  struct Case {
    const char* name;
    const char* file_name;
  };
  const Case cases[] = {
      {"a folder that does not exist", "NOWHERE\\SCREENS.TXT"},
      {"a read-only file", "LOCKED.TXT"},
      {"a folder in the file's place", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int bells = tm.screen.bell_count();
    capture_screen(run, c.file_name);
    // A failed capture rings twice instead of once, and it must not create the missing folder.
    EXPECT_EQ(tm.screen.bell_count(), bells + 2) << "two bells, not the capture's one";
  }
  EXPECT_EQ(tmp.read("LOCKED.TXT"), "old\r\n");
  EXPECT_FALSE(tmp.exists("NOWHERE"));
}

TEST_F(ScreenCaptureTest, AFullDiskGivesTheFailureSignalAndKeepsWhatWasWritten) {
  fill_screen();
  // In a child, so the file size limit stays with it: it answers the bells it heard.
  const pid_t pid = fork();
  if (pid == 0) {
    // Ignoring SIGXFSZ makes a write past the limit fail instead of killing the child.
    std::signal(SIGXFSZ, SIG_IGN);
    // With a 100-byte file limit, the first row and its CR LF take 82 bytes, which leaves room for
    // 18 bytes of the second row.
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    testkit::TestMachine child;
    put(child.screen, 0, 0, std::string(80, 'x'));
    put(child.screen, 1, 0, std::string(80, 'y'));
    auto child_run = std::make_unique<common::Run>(child.machine);
    capture_screen(*child_run, "FULL.TXT");
    // The bell count becomes the exit status, and 2 is the failure signal.
    _exit(child.screen.bell_count());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  // What fitted before the limit stays in the file.
  EXPECT_EQ(tmp.read("FULL.TXT"), std::string(80, 'x') + "\r\n" + std::string(18, 'y'));
}

}  // namespace
}  // namespace common
