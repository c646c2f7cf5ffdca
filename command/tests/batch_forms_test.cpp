// Batch files written for DOS 5 and 6, one table of cases with the bytes each prints: IF's
// syntax errors and quoted operands, what ECHO ON shows of each line and of each FOR command,
// and the texts and forms of PAUSE, TYPE, SET, PATH, PROMPT and TIME. The cases DOSBox runs the
// same way are run in DOSBox too, where it is installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "command/interpreter.h"
#include "command/prompt.h"
#include "common/run.h"
#include "dos/environment.h"
#include "testkit/dosbox.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace command {
namespace {

using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

struct Case {
  const char* what;
  const char* script;  // the batch file, lines ending CR LF
  const char* parameters;
  const char* keys;
  const char* expected;
  bool dosbox;  // DOSBox prints the same bytes
};

// The variables each side starts with (the drive map here; DOSBox's own there), so a listing
// shows only what the batch file set.
#define CLEAR_ENVIRONMENT "set DOSDECK_DRIVE_C=\r\nset PATH=\r\nset COMSPEC=\r\nset BLASTER=\r\n"

const Case kCases[] = {
    {"an operand a missing parameter leaves empty is a syntax error; the line is skipped",
     "@echo off\r\nif not %1==X echo ran\r\nif X==%1\r\necho next\r\n", "", "",
     "Syntax error\r\nSyntax error\r\nnext\r\n", false},
    {"a quoted operand keeps its blanks",
     "@echo off\r\nset X=a b\r\nif not \"%X%\"==\"\" echo ran\r\n", "", "", "ran\r\n", true},
    {"a quoted parameter is one word and compares whole",
     "@echo off\r\necho [%1][%2]\r\nif %1==\"e f\" echo same\r\n", "\"e f\" g", "",
     "[\"e f\"][g]\r\nsame\r\n", false},
    {"ERRORLEVEL compares its low byte",
     "@echo off\r\nif errorlevel 256 echo low byte\r\nif not errorlevel 257 echo 257 is 1\r\n", "",
     "", "low byte\r\n257 is 1\r\n", true},
    {"ECHO ON: an empty line before each line shown, and each FOR command shown",
     "echo hi\r\n@for %%a in (1 2) do echo %%a\r\n@for %%a in (3) do @echo %%a\r\n", "", "",
     "\r\nC:\\>echo hi\r\nhi\r\n\r\nC:\\>echo 1\r\n1\r\n\r\nC:\\>echo 2\r\n2\r\n3\r\n", false},
    {"PAUSE", "@pause\r\n", "", "x", "Press any key to continue . . .\r\n", false},
    {"TYPE names what it did not find", "@type nofile.txt\r\n", "", "",
     "File not found - NOFILE.TXT\r\n", false},
    {"PATH is kept in upper case; a host folder keeps its case",
     "@echo off\r\npath c:\\bin;d:\\tools;/usr/Local/bin\r\npath\r\n", "", "",
     "PATH=C:\\BIN;D:\\TOOLS;/usr/Local/bin\r\n", false},
    {"PROMPT's $H rubs out the character before",
     "@echo off\r\nprompt ab$Hc\r\necho on\r\necho x\r\n", "", "", "\r\nab\b \bcecho x\r\nx\r\n",
     false},
    {"TIME in the 12-hour form", "@time\r\n", "", "\r",
     "Current time is  9:04:05.60p\r\nEnter new time: \r\n", false},
    {"SET keeps the blanks that end a value", "@echo off\r\nset T=trail   \r\necho [%T%]\r\n", "",
     "", "[trail   ]\r\n", false},
    {"SET keeps blanks around \"=\" in the name and the value",
     "@echo off\r\nset A = x\r\necho [%A %][%A%]\r\n", "", "", "[ x][]\r\n", true},
    {"a changed variable moves to the end",
     "@echo off\r\n" CLEAR_ENVIRONMENT "set B=1\r\nset C=2\r\nset B=3\r\nset\r\n", "", "",
     "C=2\r\nB=3\r\n", true},
};

TEST(BatchForms, EachPrintsWhatDosPrints) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const TempFolder tmp;
    const ScopedCurrentDirectory cwd{tmp.path()};
    testkit::TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", tmp.path()}})};
    tm.clock.set_time(21, 4, 5, 60);
    tm.keyboard.type(c.keys);
    tmp.write("T.BAT", c.script);
    common::execute(tm.machine, std::string(" /C T ") + c.parameters, command::run);
    EXPECT_EQ(tm.console.bytes(), c.expected);
  }
}

TEST(BatchForms, TimeInTwelveHours) {
  struct Hour {
    std::uint8_t hour;
    const char* shown;
  };
  for (const Hour h : {Hour{0, "12:30:00.00a"}, Hour{11, "11:30:00.00a"},
                       Hour{12, "12:30:00.00p"}, Hour{13, " 1:30:00.00p"}}) {
    EXPECT_EQ(clock_time_text({h.hour, 30, 0, 0}), h.shown);
  }
}

// One headless DOSBox runs every case it shares with us, each as `command /c` into a file.
// "C0", "C1", ...: appended, where GCC's optimiser sees overlaps in "C" + a number.
std::string case_name(std::size_t index) { return std::string(1, 'C').append(std::to_string(index)); }

TEST(BatchForms, DosboxPrintsTheSame) {
  if (!testkit::dosbox_installed()) GTEST_SKIP() << "DOSBox is not installed";
  const TempFolder drive;
  std::vector<std::string> lines;
  std::vector<const Case*> shared;
  for (const Case& c : kCases) {
    if (!c.dosbox) continue;
    const std::string name = case_name(shared.size());
    shared.push_back(&c);
    drive.write(name + ".BAT", c.script);
    lines.push_back("command /c " + name + " " + c.parameters + " > " + name + ".OUT");
  }
  ASSERT_TRUE(testkit::run_in_dosbox(drive.path(), lines));
  for (std::size_t i = 0; i < shared.size(); ++i) {
    SCOPED_TRACE(shared[i]->what);
    EXPECT_EQ(drive.read(case_name(i) + ".OUT"), shared[i]->expected);
  }
}

}  // namespace
}  // namespace command
