// Nothing is cut in silence: a batch file of any size runs to its last line, read a line at a
// time from where it stands (so one that grows or goes away while it runs is seen to), a line
// longer than the interpreter takes is refused whole with its redirection, and names longer
// than DOS's 64-byte path are copied and deleted like any other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "command/batch_script.h"
#include "command/interpreter.h"
#include "common/run.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace command {
namespace {

using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

struct Outcome {
  int exit_code;
  std::string output;
};

class NoSilentCutsTest : public ::testing::Test {
 protected:
  Outcome run(std::string_view tail) {
    tm.console.clear();
    const common::ProgramEnd end = common::execute(tm.machine, tail, command::run);
    return {end.exit_code, tm.console.bytes()};
  }
  Outcome command(std::string_view line) { return run(" /C " + std::string(line)); }

  TempFolder tmp;
  ScopedCurrentDirectory cwd{tmp.path()};
  testkit::TestMachine tm{
      testkit::environment_of({{"DOSDECK_DRIVE_C", tmp.path()}, {"PATH", "C:\\"}})};
};

// Past the 1 MiB the whole file was once read up to: a line straddles the mark, and the last
// line runs.
TEST_F(NoSilentCutsTest, ABatchFileOverOneMebibyteRunsToItsLastLine) {
  std::string batch = "@echo off\r\n";
  const std::string padding = "rem " + std::string(90, 'p') + "\r\n";
  const std::size_t mark = std::size_t{1} << 20;
  while (batch.size() + padding.size() < mark) batch += padding;
  // Blanks before a command are passed over: the echo starts 10 bytes before the mark.
  batch += std::string(mark - 10 - batch.size(), ' ') + "echo straddles the mark> DONE.TXT\r\n";
  ASSERT_GT(batch.size(), mark);
  while (batch.size() < mark + 200'000) batch += padding;
  batch += "echo finished>> DONE.TXT";  // the last line needs no line end
  tmp.write("BIG.BAT", batch);

  const Outcome outcome = command("big");
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(tmp.read("DONE.TXT"), "straddles the mark\r\nfinished\r\n");
}

// DOS opens the batch file afresh for each line: what was added is run, and a file gone
// is missing at its next line.
TEST_F(NoSilentCutsTest, ABatchFileIsReadOnFromWhereItStands) {
  tmp.write("GROW.BAT", "@echo off\r\necho echo grown>> GROW.BAT\r\n");
  EXPECT_EQ(command("grow").output, "grown\r\n");

  tmp.write("GONE.BAT", "@echo off\r\ndel gone.bat\r\necho never shown\r\n");
  const Outcome gone = command("gone");
  EXPECT_EQ(gone.output, "Batch file missing\r\n");
  EXPECT_EQ(gone.exit_code, 1);

  // A label is looked for from the start, past any line too long to run.
  tmp.write("JUMP.BAT", "@echo off\r\ngoto end\r\nrem " + std::string(2000, 'x') +
                            "\r\necho skipped\r\n:end\r\necho jumped\r\n");
  EXPECT_EQ(command("jump").output, "jumped\r\n");
}

// A line past its limit would lose its end, a redirection among what is lost: it is refused,
// the error names it, and nothing of it runs.
TEST_F(NoSilentCutsTest, ALineTooLongIsRefusedNeverRunCut) {
  const std::string words(kMaxBatchLine, 'w');
  tm.machine.environment.set("HALF", std::string(kMaxBatchLine / 2, 'h'));
  struct Case {
    const char* why;
    std::string batch;
    std::string output;
  };
  const Case cases[] = {
      {"a batch line", "@echo off\r\necho " + words + "> OUT.TXT\r\n",
       "Line too long - line 2 of long\r\n"},
      {"a batch line filled in past the limit", "@echo off\r\necho %HALF%%HALF%> OUT.TXT\r\n",
       "Line too long - line 2 of long\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    tmp.write("LONG.BAT", c.batch);
    const Outcome outcome = command("long");
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_FALSE(tmp.exists("OUT.TXT"));
  }
  // The limit itself runs.
  tmp.write("LONG.BAT",
            "@echo off\r\necho " + std::string(kMaxBatchLine - 15, 'w') + "> OUT.TXT\r\n");
  EXPECT_EQ(command("long").exit_code, 0);
  EXPECT_EQ(tmp.read("OUT.TXT").size(), kMaxBatchLine - 15 + 2);
  std::filesystem::remove(tmp / "OUT.TXT");

  // "/C" and a line read at the prompt hold DOS's 127 bytes.
  const std::string tail_line = "echo " + std::string(120, 't') + "> OUT.TXT";
  const Outcome tail = command(tail_line);
  EXPECT_EQ(tail.output, "Line too long\r\n");
  EXPECT_EQ(tail.exit_code, 1);
  tm.machine.environment.set("PROMPT", "$G");
  tm.keyboard.type(tail_line + "\rexit\r");
  const Outcome typed = run("");
  EXPECT_NE(typed.output.find("Line too long\r\n"), std::string::npos) << typed.output;
  EXPECT_FALSE(tmp.exists("OUT.TXT"));
}

// A program is given no more than DOS's tail: a longer one is refused, never passed cut.
TEST_F(NoSilentCutsTest, AProgramsTailPastDosLimitIsRefused) {
  tmp.write("PROG.COM", std::string("\xCD\x20", 2));
  const Outcome outcome = command("prog " + std::string(100, 'a') + " " + std::string(100, 'b'));
  EXPECT_EQ(outcome.output, "Line too long\r\n");
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_TRUE(tm.programs.starts().empty());
}

// Names past what DOS's 64-byte path holds are found, copied and deleted like any other.
TEST_F(NoSilentCutsTest, NamesOfSixtyFourCharactersAndMoreAreCopiedAndDeleted) {
  tmp.make_folder("src");
  tmp.make_folder("sub");
  const std::string names[] = {std::string(59, 'n') + ".txt", std::string(60, 'n') + ".txt",
                               std::string(200, 'n') + ".txt"};
  for (const std::string& name : names) tmp.write("src/" + name, name);

  Outcome copied = command("copy src\\*.* sub");
  EXPECT_NE(copied.output.find("        3 file(s) copied\r\n"), std::string::npos) << copied.output;
  for (const std::string& name : names) EXPECT_EQ(tmp.read("sub/" + name), name);

  EXPECT_EQ(command("del sub\\*.txt").exit_code, 0);
  for (const std::string& name : names) EXPECT_FALSE(tmp.exists("sub/" + name));
}

}  // namespace
}  // namespace command
