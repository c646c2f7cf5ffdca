// Program starts on the host: how a command line becomes argv, how a child's end becomes the
// exit word, finding program files by DOS or host path, real starts of a script with the exact
// argv it sees, and the command tail addressed to one process through the environment.
#include "host/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace host {
namespace {

using testkit::ScopedCurrentDirectory;
using testkit::ScopedVariable;
using testkit::TempFolder;

// Blanks and tabs part words; double quotes group and are dropped, so a"b c"d joins into the one
// word ab cd, a pair of quotes with nothing between is an empty word, and an unclosed quote runs
// to the end of the line. Byte 0x82 comes back as é in UTF-8, the code page 437 to UTF-8 mapping,
// and an empty line gives no words.
TEST(SplitCommandLine, BlanksSeparateAndDoubleQuotesGroup) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {" one  two\tthree ", {"one", "two", "three"}},
      {R"( "two words" x)", {"two words", "x"}},
      {R"(a"b c"d)", {"ab cd"}},
      {R"("" x "")", {"", "x", ""}},
      {R"(unclosed "quote  here)", {"unclosed", "quote  here"}},
      {"caf\x82", {"café"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(dos::split_command_line(c.line), c.words);
  }
}

// Ends a forked child the way `end` says and answers the exit word its parent sees.
template <typename End>
dos::ExitWord exit_word_of_child(End end) {
  // The child calls _exit(99) only if `end` returns, so an ending that failed shows up as 99.
  // _exit also keeps the forked copy from flushing the test runner's stdio buffers or running its
  // exit handlers.
  const pid_t child = fork();
  if (child == 0) {
    end();
    _exit(99);
  }
  int status = 0;
  // waitpid blocks until this child has ended, and exit_word_from_wait_status turns its raw status
  // into the word.
  waitpid(child, &status, 0);
  return exit_word_from_wait_status(status);
}

// A normal exit leaves only its low byte: 300 & 0xFF is 44. A SIGINT ending gives 0x100, which is
// 1 in the high byte and 0 in the low byte. A SIGTERM ending gives 128 plus the signal number.
TEST(ExitWord, HowTheChildEndedIsTheHighByte) {
  EXPECT_EQ(exit_word_of_child([] { _exit(3); }), 3);
  EXPECT_EQ(exit_word_of_child([] { _exit(300); }), 300 & 0xFF);
  EXPECT_EQ(exit_word_of_child([] {
              // The default disposition is restored so raise really ends the child by the signal,
              // whatever handler the test process had.
              std::signal(SIGINT, SIG_DFL);
              std::raise(SIGINT);
            }),
            0x100);
  EXPECT_EQ(exit_word_of_child([] {
              std::signal(SIGTERM, SIG_DFL);
              std::raise(SIGTERM);
            }),
            128 + SIGTERM);
}

// The temporary folder is the current directory and drive C, so the same file is reached by a DOS
// path, a relative host path or an absolute host path. Letter case never has to match, and a
// backslash in a host path still separates folders.
TEST(FindProgramFile, DosNamesAndHostPathsWhateverTheCase) {
  TempFolder tmp;
  ScopedCurrentDirectory cwd(tmp.path());
  tmp.make_folder("Bin");
  tmp.write("Bin/Tool.com", "");
  tmp.make_folder("Bin/folder.com");
  const dos::Environment environment({"DOSDECK_DRIVE_C=" + tmp.path()});
  dos::DosNames names{environment};
  struct Case {
    std::string path;
    std::string found;  // empty: not found
    dos::DosError error;
  };
  // The error cases part a missing leaf (file not found) from a missing folder (path not found). A
  // folder named like a program is access denied, and a trailing slash is file not found.
  const Case cases[] = {
      {"C:\\BIN\\TOOL.COM", tmp / "Bin/Tool.com", dos::DosError::kNone},
      {"bin/tool.com", "./Bin/Tool.com", dos::DosError::kNone},
      {tmp / "Bin\\TOOL.COM", tmp / "Bin/Tool.com", dos::DosError::kNone},
      {tmp / "Bin/missing", "", dos::DosError::kFileNotFound},
      {tmp / "nowhere/x", "", dos::DosError::kPathNotFound},
      {"C:\\BIN\\FOLDER.COM", "", dos::DosError::kAccessDenied},
      {tmp / "Bin/", "", dos::DosError::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    dos::DosResult<dos::HostName> found = dos::find_program_file(names, c.path);
    EXPECT_EQ(found.error(), c.error);
    // Only a successful result has a path to compare; a failed one carries just its error.
    if (found) {
      EXPECT_EQ(found->path(), c.found);
    }
  }
}

class HostStartTest : public ::testing::Test {
 protected:
  HostStartTest() {
    // Writes its arguments one per line between brackets, then whether it found a tail.
    tmp.write("show",
              "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0.out\"\n"
              "printf '%s' \"${DOSDECK_COMMAND_TAIL:+tail}\" >> \"$0.out\"\nexit 5\n");
    // Without execute permission the start is refused as access denied, as the "plain" case below
    // shows.
    chmod((tmp / "show").c_str(), 0755);
  }

  dos::DosResult<dos::ExitWord> start(const std::string& leaf, const std::string& tail) {
    dos::ProgramStart request{dos::HostName{tmp.path(), leaf, true}, tail, {}, {},
                              tm.machine.environment};
    return programs.load_and_execute(request);
  }

  TempFolder tmp;
  testkit::TestMachine tm;
  Terminal no_terminal{-1};
  HostPrograms programs{tm.machine, no_terminal};
};

// The script's `exit 5` comes back as exit word 5. Its argv is the tail split as
// split_command_line splits it, and the tail variable is set in the child.
TEST_F(HostStartTest, AHostProgramGetsItsArgvSplitFromTheTail) {
  dos::DosResult<dos::ExitWord> word = start("show", R"( one  "two three" caf)"
                                           "\x82");
  ASSERT_TRUE(word);
  EXPECT_EQ(*word, 5);
  // The tail rides along for a program of the suite; another program just never reads it.
  EXPECT_EQ(tmp.read("show.out"), "[one]\n[two three]\n[café]\ntail");
}

TEST_F(HostStartTest, WhatCannotStartAnswersADosError) {
  tmp.write("plain", "no program");
  // The literal is split in two because "\x7FELF" would read E and F as more hex digits of one
  // escape.
  tmp.write("data",
            "\x7F"
            "ELF but not really");
  chmod((tmp / "data").c_str(), 0755);
  EXPECT_EQ(start("plain", "").error(), dos::DosError::kAccessDenied);
  EXPECT_EQ(start("missing", "").error(), dos::DosError::kFileNotFound);
  EXPECT_EQ(start("data", "").error(), dos::DosError::kInvalidFormat);
}

TEST_F(HostStartTest, ADosImageRunsInThisProcessNeverAsAHostProgram) {
  tmp.write("IMAGE.COM", "\xB8\x05\x4C\xCD\x21");  // MOV AX,4C05h; INT 21h
  chmod((tmp / "IMAGE.COM").c_str(), 0755);
  // The exit word is 5 because MOV AX,4C05h puts 5 in AL for the terminate call.
  dos::DosResult<dos::ExitWord> word = start("IMAGE.COM", "");
  ASSERT_TRUE(word);
  EXPECT_EQ(*word, 5);
}

TEST_F(HostStartTest, AChildGetsTheMachinesEnvironmentBlockAndNothingElse) {
  tmp.write("given", "#!/bin/sh\nprintf '%s %s' \"$GIVEN\" \"${HOME:-none}\" > \"$0.out\"\n");
  chmod((tmp / "given").c_str(), 0755);
  // HOME, which the test's own process has, is not in the machine's block.
  tm.machine.environment.set("GIVEN", "yes");
  ASSERT_TRUE(start("given", ""));
  EXPECT_EQ(tmp.read("given.out"), "yes none");
}

// The flush count has to grow across the start, so "before" has left the console before the child
// writes anything.
TEST_F(HostStartTest, ConsoleOutputGoesOutBeforeTheChildRuns) {
  tm.console.write({reinterpret_cast<const std::uint8_t*>("before"), 6});
  const int flushes = tm.console.flushes();
  ASSERT_TRUE(start("show", ""));
  EXPECT_GT(tm.console.flushes(), flushes);
}

// The flag lives in the machine's environment block as ON. A HostPrograms built later reads it
// from there, while the process's own environment stays untouched.
TEST_F(HostStartTest, TheBreakFlagReachesProgramsStartedLater) {
  programs.set_break_checking(true);
  EXPECT_TRUE(programs.break_checking());
  EXPECT_EQ(tm.machine.environment.value(kBreakVariable), "ON");
  EXPECT_EQ(std::getenv(kBreakVariable), nullptr) << "the machine's block, not the process's";
  HostPrograms later(tm.machine, no_terminal);
  EXPECT_TRUE(later.break_checking());
  programs.set_break_checking(false);
  EXPECT_FALSE(HostPrograms(tm.machine, no_terminal).break_checking());
}

// A .COM program runs until it ends; the step limit is there only when the environment asks.
TEST_F(HostStartTest, AStepLimitIsOnlyThereWhenTheEnvironmentAsksForIt) {
  tmp.write("LOOP.COM", "\xEB\xFE");  // JMP to itself
  // With a limit of 1000 the endless jump is stopped: the exit word is 255 and the console gets
  // one line naming the program and the count.
  tm.machine.environment.set(kStepLimitVariable, "1000");
  dos::DosResult<dos::ExitWord> word = start("LOOP.COM", "");
  ASSERT_TRUE(word);
  EXPECT_EQ(*word, 255);
  EXPECT_EQ(tm.console.bytes(), "LOOP.COM stopped: still running after 1000 steps\r\n");
}

// Only plain decimal digits from 1 up to UINT64_MAX are taken; one past that overflows and gives
// no limit. Zero, an empty value, a sign, a trailing blank, an exponent or a word also give no
// limit.
TEST(StepLimit, OnlyAPositiveDecimalCountAsksForOne) {
  struct Case {
    std::string_view value;
    std::optional<std::uint64_t> limit;
  };
  const Case cases[] = {
      {"1000", 1000},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"5 ", std::nullopt},
      {"1e9", std::nullopt},
      {"lots", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(step_limit_from(c.value), c.limit) << "[" << c.value << "]";
}

// The device and inode of the running executable, written as "dev ino".
std::string own_identity() {
  struct stat self {};
  stat("/proc/self/exe", &self);
  return std::to_string(self.st_dev) + " " + std::to_string(self.st_ino);
}

// A value is "<pid> <dev> <ino> <tail>", and it is taken only when the pid is this process's
// parent and dev and ino name this executable. One blank after the identity is dropped and the
// rest is the tail, kept as it is. So "... ino  /C dir" gives " /C dir", a single trailing blank
// gives "", and no blank at all gives nothing.
TEST(CommandTailFromParent, OnlyTheAddressedProcessTakesIt) {
  const std::string parent = std::to_string(getppid());
  struct Case {
    std::optional<std::string> value;
    std::optional<std::string> tail;
  };
  const Case cases[] = {
      {parent + " " + own_identity() + "  /C dir  \"a\" ", " /C dir  \"a\" "},
      {parent + " " + own_identity() + " ", ""},
      {std::to_string(getpid()) + " " + own_identity() + " /C dir", std::nullopt},
      {parent + " 1 2 /C dir", std::nullopt},
      {parent + " " + own_identity(), std::nullopt},
      {"garbage", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    ScopedVariable variable(kCommandTailVariable, c.value);
    EXPECT_EQ(take_command_tail_from_parent(), c.tail);
    // The variable is gone afterwards in every case, whether or not its tail was taken.
    EXPECT_EQ(std::getenv(kCommandTailVariable), nullptr);
  }
}

}  // namespace
}  // namespace host
