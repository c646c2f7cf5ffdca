// The script's matcher: the patterns the end-to-end scripts use, what it refuses, and the
// nested repetitions that make a backtracking matcher run for minutes.
#include "console/script_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace console::script {
namespace {

// Compiles the pattern and searches the text. A refused pattern fails the test and counts as no
// match. The streamed message runs only when the check fails, so std::get only ever reads the
// error string.
bool matches(std::string_view pattern, std::string_view text) {
  const auto compiled = Pattern::compile(pattern);
  const auto* p = std::get_if<Pattern>(&compiled);
  EXPECT_NE(p, nullptr) << pattern << ": " << std::get<std::string>(compiled);
  // search looks for a match anywhere in the text unless anchored. ">$" matches "C:\>" but "^>$"
  // does not.
  return p != nullptr && p->search(text);
}

TEST(ScriptPattern, MatchesAsTheScriptsExpect) {
  struct Case {
    std::string_view pattern;
    std::string_view text;
    bool match;
  };
  // The cases cover several forms. Counts {n}, {n,} and {n,m} are bounded both ways ("a{2,3}"
  // rejects four a's), and "(?:" groups without capturing. A "]" first in a class is literal, and
  // an empty alternative matches nothing. A "\\\\" in the source is one escaped backslash, which
  // matches one backslash in the text.
  const Case cases[] = {
      {"^rc=[0-9]+$", "rc=0", true},
      {"^rc=[0-9]+$", "rc=", false},
      {"^rc=[0-9]+$", " rc=1", false},
      {"^rc=[0-9]+$", "rc=12x", false},
      {"^[0-9]{5,}$", "12345", true},
      {"^[0-9]{5,}$", "1234", false},
      {"^a{2,3}$", "aaaa", false},
      {"^a{2,3}$", "aaa", true},
      {"^a{2}$", "aa", true},
      {"BREAK is o(n|ff)", "BREAK is off", true},
      {"BREAK is o(?:n|ff)", "BREAK is of", false},
      {"ADDRBOOK.+Users.+WHOAMI", " ADDRBOOK  Users  WHOAMI", true},
      {"ADDRBOOK.+Users.+WHOAMI", "ADDRBOOKUsers WHOAMI", false},
      {"Terminate batch job \\(Y/N\\)\\?", "Terminate batch job (Y/N)?", true},
      {"A:\\*\\.\\*\\):    dst$", "Target (A:*.*):    dst", true},
      {"^               src\\\\a\\.txt", "               src\\a.txt to x", true},
      {">$", "C:\\>", true},
      {"^>$", "C:\\>", false},
      {"[^a-z]x", "ax", false},
      {"[^a-z]x", "Ax", true},
      {"[]a]", "]", true},
      {"a-?b", "ab", true},
      {"\\d\\s\\w", "1 _", true},
      {"\\D", "123", false},
      {"colou?r", "color", true},
      {"(a|b)*c", "ababababx", false},
      {"x*", "", true},
      {"^$", "", true},
      {"^$", " ", false},
      {"(|a)b", "b", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches(c.pattern, c.text), c.match) << c.pattern << " against " << c.text;
  }
}

TEST(ScriptPattern, RefusesWhatItCannotTakeAndSaysWhy) {
  // The refused forms are unbalanced groups or brackets and a repeat with nothing to repeat. Also
  // refused: a reversed range or count, a count of 256, a backreference, \b, lookahead, a lone
  // backslash and a repeat of a repeat.
  for (const std::string_view bad : {"(", "a)", "[a", "*a", "a{", "a{3,2}", "a{256}", "\\1", "\\b",
                                     "(?=a)", "^*", "\\", "[z-a]", "a**{2"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(Pattern::compile(bad))) << bad;
  }
  // Repetitions that multiply past the program's bound are refused, not expanded.
  EXPECT_TRUE(std::holds_alternative<std::string>(Pattern::compile("((a{255}){255}){255}")));
  // Two hundred nested groups around one character are refused too, even though they repeat
  // nothing.
  EXPECT_TRUE(std::holds_alternative<std::string>(Pattern::compile(std::string(200, '(') + "a" + std::string(200, ')'))));
}

TEST(ScriptPattern, NestedRepetitionsAgainstAnAlmostMatchEndAtOnce) {
  // A backtracking matcher tries every way of splitting the row: 2^40 and more.
  const std::string row(41, 'a');
  // Each search must return quickly. The rows hold only a's, or end in "!", so no way of splitting
  // them helps. The last case adds the "b" and matches.
  EXPECT_FALSE(matches("(a|aa)*b", row));
  EXPECT_FALSE(matches("(a*)*b", std::string(80, 'a')));
  EXPECT_FALSE(matches("^(a+)+$", std::string(79, 'a') + "!"));
  EXPECT_TRUE(matches("(a|aa)*b", row + "b"));
}

}  // namespace
}  // namespace console::script
