// The process services against the in-process machine, whose starts are recorded and decided
// on a real temporary folder: environment look-up, run_program's search order with its tails
// and file control blocks, run_command's interpreter, exit words, and the Ctrl-C flag.
#include "common/programs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace common {
namespace {

using dos::EndedBy;
using dos::FileControlBlock;
using dos::make_exit_word;
using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

// Fills only the leading bytes of the name and extension arrays, and the rest keeps the
// FileControlBlock{} default, so the inputs must fit those arrays.
FileControlBlock block(std::uint8_t drive, std::string_view name, std::string_view extension) {
  FileControlBlock made;
  made.drive = drive;
  std::copy(name.begin(), name.end(), made.name.begin());
  std::copy(extension.begin(), extension.end(), made.extension.begin());
  return made;
}

class ProgramsTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so tmp already exists. "ours" is named as the default
  // interpreter but is written only by the tests that need it.
  ProgramsTest() {
    tmp.make_folder("bin");
    tmp.make_folder("tools");
    tmp.write("shell", "the interpreter");
    tm.programs.set_default_interpreter(tmp / "ours");
  }

  // The one start the call made, as (program, tail); fails the test for any other number.
  std::pair<std::string, std::string> only_start() {
    const auto& starts = tm.programs.starts();
    EXPECT_EQ(starts.size(), 1u);
    // On a wrong count it returns an empty pair instead of reading front(), so the caller's
    // comparison fails as well.
    if (starts.size() != 1) return {};
    return {starts.front().program, starts.front().tail};
  }

  TempFolder tmp;
  ScopedCurrentDirectory cwd{tmp.path()};
  // Drive C maps to the temporary folder, so C:\BIN is tmp/bin. PATH mixes that DOS form with a
  // host folder, and COMSPEC names the "shell" file written in the constructor.
  testkit::TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", tmp.path()},
                                                   {"PATH", "C:\\BIN;" + tmp / "tools"},
                                                   {"COMSPEC", tmp / "shell"}})};
  common::Run run{tm.machine};
};

TEST_F(ProgramsTest, EnvironmentNamesMatchWholeWithLettersFolded) {
  // The value itself holds '=', and the look-up must still match only the name before the first
  // one.
  tm.machine.environment.set("DOSDECK_Test_1", "a=b");
  struct Case {
    const char* name;
    std::optional<std::string> value;
  };
  // A name matches only as a whole, with letters folded. A prefix, a name with a trailing '=' and
  // the empty name all find nothing.
  const Case cases[] = {
      {"path", "C:\\BIN;" + tmp / "tools"},
      {"PATH", "C:\\BIN;" + tmp / "tools"},
      {"PAT", std::nullopt},
      {"PATH=", std::nullopt},
      {"", std::nullopt},
      {"dosdeck_test_1", "a=b"},
      {"DOSDECK_TEST_", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(env_lookup(run, c.name), c.value);
  }
}

TEST_F(ProgramsTest, FormatWithADriveTailStartsFromTheCurrentDirectoryFirst) {
  tmp.write("FORMAT.COM", "");
  tmp.write("bin/FORMAT.COM", "");
  // FORMAT.COM exists both in the current folder and in C:\BIN, and the current one wins. The tail
  // loses its trailing blank and CR.
  run_program(run, "FORMAT", " A: \r");
  EXPECT_EQ(only_start(), std::make_pair(std::string("./FORMAT.COM"), std::string(" A:")));
  const testkit::RecordedStart& start = tm.programs.starts().front();
  // "A:" gives drive 1 with a blank name in the first block. There is no second word, so the
  // second block stays empty.
  EXPECT_EQ(start.first, block(1, "", ""));
  EXPECT_EQ(start.second, FileControlBlock{});
}

TEST_F(ProgramsTest, TheSearchOrder) {
  struct Case {
    const char* what;
    std::vector<const char*> files;
    const char* name;
    std::string started;  // as found: "./" in the current directory, else in the folder
    std::string tail;
  };
  // The tail " 1  \r" always arrives as " 1". When nothing is found, the interpreter gets "/C ",
  // the name, a blank and the tail, hence the two blanks. .BAT names, extensions beginning with
  // BAT and host files without an extension all go to the interpreter.
  const Case cases[] = {
      {".com before .exe", {"X.EXE", "X.COM"}, "X", "./X.COM", " 1"},
      {"current directory before PATH", {"bin/X.COM", "X.EXE"}, "X", "./X.EXE", " 1"},
      {"PATH folders in order", {"tools/x.com", "bin/X.EXE"}, "x", "bin/X.EXE", " 1"},
      {"a Unix folder in PATH", {"tools/x.exe"}, "X", "tools/x.exe", " 1"},
      {"an extension as given", {"X.COM", "X.TOOL"}, "x.tool", "./X.TOOL", " 1"},
      {"a name with a folder", {"bin/X.COM"}, "C:\\BIN\\X", "bin/X.COM", " 1"},
      {"nowhere: the interpreter", {}, "WHOAMI", "shell", "/C WHOAMI  1"},
      {"a batch file never", {"X.BAT"}, "X.BAT", "shell", "/C X.BAT  1"},
      {"nor any .BAT...", {"X.BATCH"}, "x.batch", "shell", "/C x.batch  1"},
      {"a host program without extension: the interpreter",
       {"tools/sort"},
       "sort",
       "shell",
       "/C sort  1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds its own folder and points drive C, PATH and COMSPEC at it, so files from
    // one case never reach another.
    TempFolder here;
    here.make_folder("bin");
    here.make_folder("tools");
    for (const char* file : c.files) here.write(file, "");
    here.write("shell", "");
    ScopedCurrentDirectory in_here(here.path());
    tm.machine.environment.set("DOSDECK_DRIVE_C", here.path());
    // Here PATH is split by ':', yet "C:" is not cut apart, just as path_folders keeps "d:" whole
    // below.
    tm.machine.environment.set("PATH", "C:\\BIN:" + here / "tools");
    tm.machine.environment.set("COMSPEC", here / "shell");
    // Clears the starts recorded by earlier cases, so only_start sees this call's start alone.
    tm.programs.clear();
    run_program(run, c.name, " 1  \r");
    // Results from a host folder are expected as full paths under here, while results from the
    // current folder keep the "./" form.
    const std::string started = c.started.starts_with("./") ? c.started : here / c.started;
    EXPECT_EQ(only_start(), std::make_pair(started, c.tail));
  }
}

TEST_F(ProgramsTest, AFolderWithADotDoesNotHideTheProgramsExtension) {
  tmp.make_folder("my.dir");
  tmp.write("my.dir/TOOL.COM", "");
  // "tool" still gets its extensions tried although the folder name has a dot. C:\MY.DIR finds the
  // lower-case folder my.dir.
  tm.machine.environment.set("PATH", "C:\\MY.DIR");
  run_program(run, "tool", "\r");
  EXPECT_EQ(only_start(), std::make_pair(tmp / "my.dir/TOOL.COM", std::string()));
}

TEST_F(ProgramsTest, FileControlBlocksComeFromTheFirstTwoWords) {
  struct Case {
    const char* tail;
    FileControlBlock first;
    FileControlBlock second;
  };
  // Names and extensions are upper-cased and cut to 8 and 3 characters, and the extension is
  // everything after the first dot. A drive needs a letter, so "x:" gives 24 while "1:two" stays
  // one name. Words past the second are ignored.
  const Case cases[] = {
      {" b:report.txt *.doc", block(2, "REPORT", "TXT"), block(0, "*", "DOC")},
      {" verylongname.text a.b.c more", block(0, "VERYLONG", "TEX"), block(0, "A", "B.C")},
      {"   x:  ", block(24, "", ""), FileControlBlock{}},
      {"", FileControlBlock{}, FileControlBlock{}},
      {" 1:two", block(0, "1:TWO", ""), FileControlBlock{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    FileControlBlock first;
    FileControlBlock second;
    fill_file_control_blocks(c.tail, first, second);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }
}

TEST_F(ProgramsTest, RunCommandPassesTheTailAndTheBlocksAsTheyStand) {
  tmp.write("X.COM", "");
  // run_program fills the blocks from " a:one.txt". run_command must then leave them as they
  // stand, so the first block still reads drive 1, ONE, TXT.
  run_program(run, "X", " a:one.txt\r");
  EXPECT_EQ(only_start().first, "./X.COM");
  tm.programs.clear();
  // Only the text before the CR is passed on to the COMSPEC interpreter.
  run_command(run, " /C NUVEX\r and what follows the CR");
  EXPECT_EQ(only_start(), std::make_pair(tmp / "shell", std::string(" /C NUVEX")));
  EXPECT_EQ(tm.programs.starts().front().first, block(1, "ONE", "TXT"));
}

TEST_F(ProgramsTest, TheInterpreterComesFromComspecOrBesideTheSuite) {
  tmp.write("ours", "");
  struct Case {
    std::optional<std::string> comspec;
    std::string started;  // empty when nothing starts
  };
  // Switches after the program name, with or without a blank, are cut from COMSPEC. A DOS path is
  // mapped through drive C with case folded. An unset or empty COMSPEC falls back to "ours",
  // written above. A missing file starts nothing.
  const Case cases[] = {
      {tmp / "shell", tmp / "shell"}, {tmp / "shell /P", tmp / "shell"},
      {"C:\\SHELL/P", tmp / "shell"}, {"C:\\shell", tmp / "shell"},
      {std::nullopt, tmp / "ours"},   {"", tmp / "ours"},
      {tmp / "missing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comspec.value_or("(unset)"));
    tm.machine.environment.set("COMSPEC", c.comspec);
    tm.programs.clear();
    // Preset to a nonzero value, so a failed start is seen to reset it to 0.
    run.last_exit_code = 77;
    run_command(run, " /C ver\r");
    if (c.started.empty()) {
      EXPECT_TRUE(tm.programs.starts().empty());
      // DOS hands out an ended program's exit word once; after a failed start it reads 0.
      EXPECT_EQ(run.last_exit_code, 0);
    } else {
      EXPECT_EQ(only_start(), std::make_pair(c.started, std::string(" /C ver")));
    }
  }
}

TEST_F(ProgramsTest, TheExitWordBecomesTheLastExitCode) {
  tmp.write("X.COM", "");
  struct Case {
    dos::ExitWord word;
    std::uint16_t last;
  };
  // The last exit code holds how the program ended in its high byte and the code in its low byte.
  // Ctrl-C with 5 gives 256 + 5 = 261, and staying resident with 0 gives 3 × 256 = 768.
  const Case cases[] = {
      {make_exit_word(EndedBy::kNormalEnd, 3), 3},
      {make_exit_word(EndedBy::kCtrlC, 0), 256},
      {make_exit_word(EndedBy::kCtrlC, 5), 261},
      {make_exit_word(EndedBy::kStayedResident, 0), 768},
  };
  for (const Case& c : cases) {
    // Each answer serves one start, so it is set again before run_command.
    tm.programs.answer(c.word);
    run_program(run, "X", "\r");
    EXPECT_EQ(run.last_exit_code, c.last);
    tm.programs.answer(c.word);
    run_command(run, " /C X\r");
    EXPECT_EQ(run.last_exit_code, c.last);
  }
}

TEST_F(ProgramsTest, PathIsReadWithEitherSeparator) {
  struct Case {
    const char* path;
    std::vector<std::string> folders;
  };
  // Both ';' and ':' separate folders. Empty entries are dropped, a lone drive "d:" stays whole,
  // and an empty PATH gives no folders.
  const Case cases[] = {
      {"C:\\DOS;D:\\UTIL", {"C:\\DOS", "D:\\UTIL"}},
      {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
      {"C:\\DOS;;/opt/x:/bin;", {"C:\\DOS", "/opt/x", "/bin"}},
      {"d:", {"d:"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_folders(c.path), c.folders);
  }
}

TEST_F(ProgramsTest, SetBreakTurnsCheckingOnSilently) {
  for (const char* on : {"on", "ON", "On"}) {
    set_break(run, "off");
    ASSERT_FALSE(tm.programs.break_checking());
    set_break(run, on);
    EXPECT_TRUE(tm.programs.break_checking()) << on;
  }
  // A word that is neither on nor off leaves checking as it was, here still on.
  set_break(run, "maybe");
  EXPECT_TRUE(tm.programs.break_checking());
  // set_break writes nothing, neither to standard output nor to the top screen row.
  EXPECT_EQ(tm.console.bytes(), "");
  EXPECT_EQ(tm.rows().front(), std::string(80, ' '));
}

}  // namespace
}  // namespace common
