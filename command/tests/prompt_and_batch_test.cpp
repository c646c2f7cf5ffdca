// The prompt and batch files in-process, against the in-process machine and a temporary drive
// C: the prompt's "$" codes, line editing with the template and recalled lines, lines from a
// file, Ctrl-C between batch lines and at PAUSE, the machine's builtins, and the line fixes
// (blanks before ">", a program name ended by ";", an unknown drive).
#include <gtest/gtest.h>

#include <string>

#include "command/interpreter.h"
#include "command/prompt.h"
#include "common/run.h"
#include "dos/programs.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace command {
namespace {

using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

constexpr screen::KeyCode kF3 = 0x3D00;

struct Outcome {
  int exit_code;
  std::string output;
  common::EndKind kind = common::EndKind::kNormal;
};

class PromptAndBatchTest : public ::testing::Test {
 protected:
  // `tail` " /C line" carries out a line; "" starts the prompt.
  Outcome run(std::string_view tail) {
    tm.console.clear();
    const common::ProgramEnd end = common::execute(tm.machine, tail, command::run);
    return {end.exit_code, tm.console.bytes(), end.kind};
  }
  Outcome command(std::string_view line) { return run(" /C " + std::string(line)); }

  TempFolder tmp;
  ScopedCurrentDirectory cwd{tmp.path()};
  testkit::TestMachine tm{
      testkit::environment_of({{"DOSDECK_DRIVE_C", tmp.path()}, {"PATH", "C:\\"}})};
};

TEST(PromptText, DollarCodes) {
  const PromptFacts facts{"C:\\GAMES", {2026, 12, 5, 6}, {9, 7, 3, 42}};
  struct Case {
    const char* spec;
    const char* shown;
  };
  const Case cases[] = {
      {"$P$G", "C:\\GAMES>"},
      {"$n$g", "C>"},
      {"$T $D", "09:07:03.42 Sat 12-05-2026"},
      {"$L$B$Q$$$H", "<|=$\b \b"},
      {"$E[1m$_$V", "\x1b[1m\r\ndosdeck DOS Version 6.22"},
      {"a$xb$", "ab"},  // an unknown code, and a "$" at the end, show nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EQ(prompt_text(c.spec, facts), c.shown);
  }
}

TEST_F(PromptAndBatchTest, ThePromptEditsWithTheTemplateAndRecallsLines) {
  tm.machine.environment.set("PROMPT", "$G");
  tm.keyboard.type("echo one\r");
  tm.keyboard.press(kF3);  // the whole template
  tm.keyboard.type("\r");
  tm.keyboard.type("xyz");
  tm.keyboard.press(screen::keys::kEsc);  // cancelled; the template stays
  tm.keyboard.press(screen::keys::kF1);
  tm.keyboard.press(screen::keys::kF1);
  tm.keyboard.type("ho two\b\bZ\r");
  tm.keyboard.press(screen::keys::kUp);
  tm.keyboard.press(screen::keys::kUp);  // two back: "echo one"
  tm.keyboard.type("\r");
  tm.keyboard.press_break();  // Ctrl-C at the prompt: a fresh prompt
  tm.keyboard.type("exit\r");
  const Outcome outcome = run("");
  EXPECT_EQ(outcome.output,
            ">echo one\r\none\r\n\r\n"
            ">echo one\r\none\r\n\r\n"
            ">xyz\\\r\n"
            "echo two\b \b\b \bZ\r\ntZ\r\n\r\n"
            ">echo tZ\b \b\b \b\b \b\b \b\b \b\b \b\b \becho one\r\none\r\n\r\n"
            ">^C\r\n"
            ">exit\r\n");
  EXPECT_TRUE(tm.keyboard.exhausted());
}

TEST_F(PromptAndBatchTest, LinesFromAFileEndAtItsEnd) {
  tm.machine.environment.set("PROMPT", "$G");
  tm.keyboard.type("echo a\r\necho b\nver");  // CR LF, LF, and no end on the last line
  const Outcome outcome = run("");
  EXPECT_EQ(outcome.output,
            ">echo a\r\na\r\n\r\n>echo b\r\nb\r\n\r\n>ver\r\n\r\ndosdeck DOS Version 6.22\r\n\r\n"
            "\r\n>");
}

TEST_F(PromptAndBatchTest, TheMachineHearsDosIsIdleBeforeEachPrompt) {
  tm.keyboard.type("echo a\recho b\r");
  run("");
  EXPECT_EQ(tm.programs.idle_calls(), 3);  // before each line, and before the prompt that meets the end
}

TEST_F(PromptAndBatchTest, CtrlCBetweenBatchLinesAsksToTerminate) {
  tmp.write("loop.bat", "@echo off\r\n:top\r\necho x\r\ngoto top\r\n");
  tm.keyboard.press_break();
  tm.keyboard.type("n");
  tm.keyboard.press_break();
  tm.keyboard.type("?y");  // any other key asks again
  const Outcome outcome = command("loop");
  EXPECT_EQ(outcome.output,
            "^C\r\nTerminate batch job (Y/N)? N\r\n"
            "^C\r\nTerminate batch job (Y/N)? \r\nTerminate batch job (Y/N)? Y\r\n");
  EXPECT_TRUE(tm.keyboard.exhausted());
}

TEST_F(PromptAndBatchTest, ABreakAtPauseOrInAProgramAsksToo) {
  tmp.write("tool.com", "");
  tmp.write("steps.bat", "@echo off\r\npause\r\necho after pause\r\ntool\r\necho not shown\r\n");
  tm.keyboard.press_break(10);  // while PAUSE waits
  tm.keyboard.type("n");
  tm.programs.answer(dos::make_exit_word(dos::EndedBy::kCtrlC, 0));
  tm.keyboard.type("Y");
  const Outcome outcome = command("steps");
  EXPECT_EQ(outcome.output,
            "Press any key to continue . . .^C\r\nTerminate batch job (Y/N)? N\r\n"
            "after pause\r\n"
            "Terminate batch job (Y/N)? Y\r\n");
}

// A batch job the user ends at the question ends `/C` as a break does, so a script that started
// the interpreter learns the job did not finish; answered N, the job goes on. At the prompt the
// interpreter itself goes on.
TEST_F(PromptAndBatchTest, ABatchJobEndedAtTheQuestionEndsTheCommandByABreak) {
  tmp.write("tool.com", "");
  tmp.write("ask.bat", "@echo off\r\ntool\r\necho after\r\n");
  tmp.write("outer.bat", "@echo off\r\ncall ask\r\necho outer after\r\n");
  constexpr dos::ExitWord kCtrlCEnd = dos::make_exit_word(dos::EndedBy::kCtrlC, 0);
  struct Case {
    const char* why;
    std::string tail;
    const char* keys;
    const char* output;
    common::EndKind kind;
  };
  // The prompt first: once its input has ended, a keyboard stays ended.
  const Case cases[] = {
      {"at the prompt: a fresh prompt", "", "ask\ryexit\r",
       ">ask\r\nTerminate batch job (Y/N)? Y\r\n\r\n>exit\r\n", common::EndKind::kNormal},
      {"the end of input answers Y", " /C ask", "", "Terminate batch job (Y/N)? Y\r\n",
       common::EndKind::kBreak},
      {"answered Y", " /C ask", "y", "Terminate batch job (Y/N)? Y\r\n", common::EndKind::kBreak},
      {"answered N", " /C ask", "n", "Terminate batch job (Y/N)? N\r\nafter\r\n",
       common::EndKind::kNormal},
      {"a called batch file: one question, the caller ends too", " /C outer", "",
       "Terminate batch job (Y/N)? Y\r\n", common::EndKind::kBreak},
      {"started by FOR: the rest of its set does not run", " /C for %a in (1 2) do ask", "",
       "\r\n>ask\r\nTerminate batch job (Y/N)? Y\r\n", common::EndKind::kBreak},
  };
  tm.machine.environment.set("PROMPT", "$G");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    tm.programs.answer(kCtrlCEnd);
    tm.keyboard.type(c.keys);
    const Outcome outcome = run(c.tail);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_TRUE(tm.keyboard.exhausted());
  }
}

TEST_F(PromptAndBatchTest, TheMachinesBuiltins) {
  tm.clock.set_date({2026, 12, 5, 6});
  tm.clock.set_time(21, 4, 5, 60);
  struct Case {
    const char* line;
    const char* keys;
    const char* output;
    int exit_code;
  };
  const Case cases[] = {
      {"vol", "", "\r\n Volume in drive C has no label\r\n", 0},
      {"vol q:", "", "Invalid drive specification\r\n", 1},
      {"verify", "", "VERIFY is off\r\n", 0},
      {"verify on", "", "", 0},
      {"verify maybe", "", "Must specify ON or OFF\r\n", 1},
      {"break", "", "BREAK is off\r\n", 0},
      {"date", "\r", "Current date is Sat 12-05-2026\r\nEnter new date (mm-dd-yy): \r\n", 0},
      {"date", "1-2-90\r",
       "Current date is Sat 12-05-2026\r\nEnter new date (mm-dd-yy): 1-2-90\r\n"
       "The date is the host's: set it on the host\r\n",
       1},
      {"time 10:00", "", "The time is the host's: set it on the host\r\n", 1},
      {"time", "\r", "Current time is  9:04:05.60p\r\nEnter new time: \r\n", 0},
      {"ctty aux", "", "CTTY is not available: the console is the host's terminal\r\n", 1},
      {"q:", "", "Invalid drive specification\r\n", 1},
      {"cd q:", "", "Invalid drive specification\r\n", 1},
      {"chdir", "", "C:\\\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    tm.keyboard.type(c.keys);
    const Outcome outcome = command(c.line);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
  }
  command("break on");
  EXPECT_TRUE(tm.programs.break_checking());
  EXPECT_EQ(command("break").output, "BREAK is on\r\n");
  // VERIFY is the machine's too, not the interpreter's.
  command("verify on");
  EXPECT_TRUE(tm.programs.verify());
  EXPECT_EQ(command("verify").output, "VERIFY is on\r\n");
}

TEST_F(PromptAndBatchTest, TheLineKeepsItsBlanksAndAProgramNameEndsAtASeparator) {
  command("echo a  >o.txt");
  EXPECT_EQ(tmp.read("o.txt"), "a  \r\n");
  tmp.write("framlo.com", "");
  command("framlo;2;2;4;8");
  ASSERT_EQ(tm.programs.starts().size(), 1u);
  EXPECT_EQ(tm.programs.starts().front().tail, ";2;2;4;8");
}

TEST_F(PromptAndBatchTest, ErrorlevelIsTheLastProgramsAndBatchFilesNestOnlySoDeep) {
  tmp.write("tool.com", "");
  tmp.write("levels.bat",
            "@echo off\r\ntool\r\necho done\r\nif errorlevel 2 echo two\r\n"
            "if errorlevel 3 echo three\r\n");
  tm.programs.answer(dos::make_exit_word(dos::EndedBy::kNormalEnd, 2));
  EXPECT_EQ(command("levels").output, "done\r\ntwo\r\n");
  tmp.write("again.bat", "@call again\r\n");
  EXPECT_EQ(command("again").output, "Insufficient memory\r\n");
}

}  // namespace
}  // namespace command
