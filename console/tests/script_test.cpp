// The headless script's lines: each word with its arguments, and the mistakes a script writer
// makes, which must be refused with a message rather than guessed at.
#include "console/script.h"

#include <gtest/gtest.h>

namespace console::script {
namespace {

using namespace std::chrono_literals;

// WaitRow keeps rows counted from zero while scripts count from one, so "row 3" gives 2 and "row
// 25" gives 24.
TEST(ScriptLine, WordsGiveTheirSteps) {
  struct Case {
    std::string_view line;
    Step step;
  };
  // "type" keeps its text with trailing blanks, while a trailing \r after dump is dropped.
  // Durations are decimal seconds, so 0.3 gives 300ms and 2.5 gives 2500ms. Among these cases,
  // Keys' second field is true only for the lone Escape.
  const Case cases[] = {
      {"", Nothing{}},
      {"   # a comment", Nothing{}},
      {"keys Enter", Keys{"\r", false}},
      {"keys Down Down Enter", Keys{"\x1b[B\x1b[B\r", false}},
      {"keys Escape", Keys{"\x1b", true}},
      {"keys F1 C-c x", Keys{"\x1bOP\x03x", false}},
      {"keys C-\\", Keys{"\x1c", false}},
      {"keys M-0 M-x", Keys{"\x1b" "0\x1b" "x", false}},
      {"type dir *.txt  ", Keys{"dir *.txt  ", false}},
      {"wait row 3 rc=0", WaitRow{2, "rc=0"}},
      {"wait row 25 two words", WaitRow{24, "two words"}},
      {"wait screen C:\\>", WaitScreen{"C:\\>"}},
      {"wait match ^rc=[0-9]+$", WaitMatch{"^rc=[0-9]+$"}},
      {"wait exit", WaitExit{}},
      {"wait bells 2", WaitBells{2}},
      {"wait still 0.3", WaitStill{300ms}},
      {"timeout 2.5", Timeout{2500ms}},
      {"dump", Dump{false, ""}},
      {"dump attributes", Dump{true, ""}},
      {"dump attributes out.txt", Dump{true, "out.txt"}},
      {"dump out.txt\r", Dump{false, "out.txt"}},
      {"png menu.png", Png{"menu.png"}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_line(c.line);
    // ASSERT stops at the first line that does not parse, leaving the cases after it unchecked.
    ASSERT_TRUE(std::holds_alternative<Step>(parsed)) << c.line;
    EXPECT_EQ(std::get<Step>(parsed), c.step) << c.line;
  }
}

TEST(ScriptLine, MistakesAreRefused) {
  // The refused lines cover an unknown word, missing or extra arguments, rows 0 and 26, a pattern
  // that does not compile and trailing text after a number. They also cover a negative bell count,
  // zero or negative durations, a unit suffix and nan.
  for (std::string_view line : {"press Enter", "keys", "type", "wait", "wait row 0 x",
                                "wait row 26 x", "wait row x y", "wait row 3", "wait screen",
                                "wait match (", "wait exit now",
                                "wait bells", "wait bells -1", "wait bells 2x", "wait still", "wait still 0",
                                "wait still soon", "timeout", "timeout 0",
                                "timeout -1", "timeout 5s", "timeout nan", "dump a b", "png",
                                "png a.png b.png"}) {
    EXPECT_TRUE(std::holds_alternative<Error>(parse_line(line))) << line;
  }
}

}  // namespace
}  // namespace console::script
