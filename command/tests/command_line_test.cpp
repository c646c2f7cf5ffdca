// The interpreter's reading of a line: pipes, redirections and quotes, and what is a syntax
// error; and the reading of its own tail and of a builtin's switches.
#include "command/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command/arguments.h"
#include "command/interpreter.h"

namespace command {
namespace {

// One stage's expected reading; a case names only the text when the stage has no redirection,
// since the rest default to none and no appending.
struct Expected {
  std::string text;
  std::optional<std::string> input = std::nullopt;
  std::optional<std::string> output = std::nullopt;
  bool append = false;
};

TEST(CommandLine, StagesAndRedirections) {
  struct Case {
    const char* line;
    std::vector<Expected> stages;
  };
  // Trace of "a > x > y < p < q": each redirection and its name leave the text but the blanks
  // around them stay, giving "a    ", and the last of each kind wins, so input q and output y;
  // blank and empty lines give no stages rather than an error.
  const Case cases[] = {
      {"dir /w", {{"dir /w"}}},
      {"type a | sort > out.txt", {{"type a "}, {" sort ", std::nullopt, "out.txt"}}},
      {"sort<in.txt>>out.txt /r", {{"sort /r", "in.txt", "out.txt", true}}},
      {R"(echo "a|b>c" > "my file")", {{R"(echo "a|b>c" )", std::nullopt, "my file"}}},
      {"a > x > y < p < q", {{"a    ", "q", "y"}}},
      {"> empty.txt", {{"", std::nullopt, "empty.txt"}}},
      {"a|b|c", {{"a"}, {"b"}, {"c"}}},
      {"   ", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<CommandLine> parsed = parse_command_line(c.line);
    // Stops this case before `parsed` is dereferenced when the line was refused.
    ASSERT_TRUE(parsed);
    // Checked first so the index loop below never reads past either list.
    ASSERT_EQ(parsed->stages.size(), c.stages.size());
    for (std::size_t i = 0; i < c.stages.size(); ++i) {
      const Stage& stage = parsed->stages[i];
      EXPECT_EQ(stage.text, c.stages[i].text);
      EXPECT_EQ(stage.redirections.input, c.stages[i].input);
      EXPECT_EQ(stage.redirections.output, c.stages[i].output);
      EXPECT_EQ(stage.redirections.append, c.stages[i].append);
    }
  }
}

TEST(CommandLine, SyntaxErrors) {
  // A pipe needs a command on both sides and a redirection needs a name; a stage of nothing but a
  // redirection fails beside a pipe, though "> empty.txt" alone parses.
  for (const char* line : {"echo a |", "| sort", "a | | b", "a |   ", "echo >", "sort < ",
                           "a > > b", "a >| b", "> x | sort", "a | > x"}) {
    EXPECT_FALSE(parse_command_line(line)) << line;
  }
}

TEST(CommandLine, TheLineFollowsTheCSwitch) {
  struct Case {
    const char* tail;
    std::optional<std::string> line;
  };
  // The line starts after /C in either case, with or without a blank, loses its leading blanks and
  // ends at a carriage return; words before /C are passed over.
  const Case cases[] = {
      {" /C dir *.txt", "dir *.txt"},
      {" /c  ver ", "ver "},
      {" C:\\ /P /C echo x", "echo x"},
      {" /cver", "ver"},
      {" /C dir\r junk", "dir"},
      {" /C", ""},
      {" /P", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const std::optional<std::string_view> line = line_of_tail(c.tail);
    // Made a string so a missing line and an empty one compare apart: " /C" gives "", " /P" gives
    // nullopt.
    EXPECT_EQ(line ? std::optional<std::string>(*line) : std::nullopt, c.line);
  }
}

TEST(Arguments, SwitchesComeOffTheEndOfAWordOnly) {
  struct Case {
    const char* word;
    const char* name;
    const char* switches;
  };
  // Only letters in the allowed set "PW" are taken, upper-cased: "/x" keeps its slash as part of
  // the name.
  const Case cases[] = {
      {"/w", "", "W"},
      {"/w/P", "", "WP"},
      {"*.txt/w", "*.txt", "W"},
      {"/home/u/notes.txt", "/home/u/notes.txt", ""},
      // Where a host path's end could be a switch, it is one.
      {"/home/u/w", "/home/u", "W"},
      {"/x", "/x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const NameAndSwitches taken = take_switches(c.word, "PW");
    EXPECT_EQ(taken.name, c.name);
    EXPECT_EQ(taken.switches, c.switches);
  }
}

TEST(Arguments, WildcardTargetsMapTheSourceName) {
  struct Case {
    const char* pattern;
    const char* source;
    const char* name;
  };
  // Trace of "new*" on "report.doc": n, e, w replace r, e, p, the star copies "ort", and the
  // pattern's missing extension drops "doc".
  const Case cases[] = {
      {"*.bak", "notes.txt", "notes.bak"}, {"*.*", "notes.txt", "notes.txt"},
      {"x?z.*", "abc.txt", "xbz.txt"},     {"????????.b", "ab.txt", "ab.b"},
      {"new*", "report.doc", "newort"},    {"*.", "report.doc", "report"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map_wildcard_name(c.pattern, c.source), c.name) << c.pattern << " " << c.source;
  }
}

}  // namespace
}  // namespace command
