// FIND, SORT and MORE: the lines of text they read (pieces, line ends, Ctrl-Z), MORE's count of
// rows on a small screen, and the filters through the interpreter in-process with files,
// redirection, pipes and the console: exact output bytes and exit codes, which name reaches
// them before a host program, and the pause at "-- More --".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "command/filter_text.h"
#include "command/filters.h"
#include "command/interpreter.h"
#include "command/more_filter.h"
#include "common/programs.h"
#include "common/run.h"
#include "dos/dos_name.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace command {
namespace {

using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

// Hands the text over one byte a read, so every line end and mark meets a piece's edge.
class ByteByByte final : public TextSource {
 public:
  explicit ByteByByte(std::string_view text) : text_(text) {}
  std::size_t read(std::span<char> into) override {
    if (text_.empty() || into.empty()) return 0;
    into[0] = text_.front();
    text_.remove_prefix(1);
    return 1;
  }

 private:
  std::string_view text_;
};

std::vector<std::string> lines_of(TextSource& source) {
  LineReader reader(source);
  std::vector<std::string> lines;
  while (const std::optional<std::string_view> line = reader.next_line()) lines.emplace_back(*line);
  return lines;
}

TEST(LineReaderTest, LinesEndAtLfAndTheTextAtCtrlZ) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string long_line(3 * LineReader::kPiece + 5, 'x');
  const Case cases[] = {
      {"one\r\ntwo\nthree", {"one", "two", "three"}},
      {"a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
      // A CR alone is inside its line; one before the end of the text ends with it.
      {"a\rb\r\nc\r", {"a\rb", "c"}},
      {"kept\r\nhalf\x1agone\r\nalso gone\r\n", {"kept", "half"}},
      {"\x1a" "after", {}},
      {"", {}},
      {long_line + "\nend", {long_line, "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    TextInMemory whole(c.text);
    EXPECT_EQ(lines_of(whole), c.lines);
    ByteByByte pieces(c.text);
    EXPECT_EQ(lines_of(pieces), c.lines);
  }
}

// Answers the waits from a list: true for a key, false for an input at its end.
class ScriptedWait final : public PageWait {
 public:
  explicit ScriptedWait(std::deque<bool> answers) : answers_(std::move(answers)) {}
  bool wait_for_key() override {
    ++waits;
    if (answers_.empty()) return false;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  int waits = 0;

 private:
  std::deque<bool> answers_;
};

// On a screen of 4 rows of 10 columns a screenful is 3 rows.
TEST(PagerTest, CountsRowsAsTheScreenFillsThem) {
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    std::string shown;
    int waits;
  };
  const Case cases[] = {
      {"three lines fill a screenful without a pause", {"1\n2\n3\n"}, "1\r\n2\r\n3\r\n", 0},
      {"the fourth waits", {"1\n2\n3\n4\n5\n6\n7\n"},
       "1\r\n2\r\n3\r\n-- More --\r\n4\r\n5\r\n6\r\n-- More --\r\n7\r\n", 2},
      {"a line of the width takes two rows", {"0123456789\nx\ny\n"},
       "0123456789\r\nx\r\n-- More --\r\ny\r\n", 1},
      {"a longer line wraps and may pause inside",
       {"0123456789abcdefghijklmnopqrstuvwxyz\n"},
       "0123456789abcdefghijklmnopqrst-- More --\r\nuvwxyz\r\n", 1},
      // The second TAB fills the row and wraps: a wrap lands on a stop.
      {"TABs are blanks to the next multiple of 8", {"a\tb\n\tc\td\n1\n2\n"},
       "a       b\r\n        c d\r\n-- More --\r\n1\r\n2\r\n", 1},
      {"a CR and a backspace move back along the row", {"012345678\rx\b\babcd\n1\n2\n3\n"},
       "012345678\rx\b\babcd\r\n1\r\n2\r\n-- More --\r\n3\r\n", 1},
      {"texts one after another share the screenful", {"1\n2\n", "3\n4\n"},
       "1\r\n2\r\n3\r\n-- More --\r\n4\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string shown;
    const TextSink out = [&shown](std::string_view text) { shown.append(text); };
    ScriptedWait wait({true, true, true});
    Pager pager(ScreenSize{4, 10}, out, wait);
    for (const std::string& text : c.texts) {
      TextInMemory source(text);
      pager.show(source);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(wait.waits, c.waits);
  }
}

TEST(PagerTest, WithNoKeyToComeTheRestGoesOnWithoutPauses) {
  std::string shown;
  const TextSink out = [&shown](std::string_view text) { shown.append(text); };
  ScriptedWait wait({});
  Pager pager(ScreenSize{3, 10}, out, wait);
  TextInMemory source("1\n2\n3\n4\n5\n6\n");
  pager.show(source);
  EXPECT_EQ(shown, "1\r\n2\r\n-- More --\r\n3\r\n4\r\n5\r\n6\r\n");
  EXPECT_EQ(wait.waits, 1);
}

struct FilterCase {
  const char* line;
  std::string output;
  int exit_code;
};

struct Outcome {
  int exit_code;
  std::string output;
  common::EndKind kind;
};

class FiltersTest : public ::testing::Test {
 protected:
  FiltersTest() {
    tmp.make_folder("bin");
    tmp.write("fruit.txt", "Apple pie\r\nbanana\r\ncherry\r\nGRAPE\r\nsaid \"hi\"\r\n");
    // LF line ends, an e acute (82h) and text after the end-of-text mark.
    tmp.write("other.txt", "Zebra\nalpha\n\x82t\x82\nEnd\x1a" "after mark\r\n");
    tmp.write("sort.txt",
              "pear\r\nApple\r\n\x84pfel\r\napple\r\nZoo\r\n\r\nbanana\r\n[x]\r\n1st\r\n");
  }

  Outcome command(std::string_view line) {
    tm.console.clear();
    const std::string tail = " /C " + std::string(line);
    const common::ProgramEnd end = common::execute(tm.machine, tail, run);
    return {end.exit_code, tm.console.bytes(), end.kind};
  }

  void expect(std::span<const FilterCase> cases) {
    for (const FilterCase& c : cases) {
      SCOPED_TRACE(c.line);
      const Outcome outcome = command(c.line);
      EXPECT_EQ(outcome.output, c.output);
      EXPECT_EQ(outcome.exit_code, c.exit_code);
    }
  }

  TempFolder tmp;
  ScopedCurrentDirectory cwd{tmp.path()};
  testkit::TestMachine tm{
      testkit::environment_of({{"DOSDECK_DRIVE_C", tmp.path()}, {"PATH", "C:\\BIN"}})};
};

TEST_F(FiltersTest, Find) {
  const FilterCase cases[] = {
      {"find \"an\" fruit.txt", "\r\n---------- FRUIT.TXT\r\nbanana\r\n", 0},
      {"FIND.EXE \"an\" fruit.txt", "\r\n---------- FRUIT.TXT\r\nbanana\r\n", 0},
      {"find /i \"AP\" fruit.txt", "\r\n---------- FRUIT.TXT\r\nApple pie\r\nGRAPE\r\n", 0},
      {"find /V /N \"a\" fruit.txt",
       "\r\n---------- FRUIT.TXT\r\n[1]Apple pie\r\n[3]cherry\r\n[4]GRAPE\r\n", 0},
      {"find /c \"e\" fruit.txt other.txt",
       "\r\n---------- FRUIT.TXT: 2\r\n\r\n---------- OTHER.TXT: 1\r\n", 0},
      {"find \"an\" fruit.txt/c", "\r\n---------- FRUIT.TXT: 1\r\n", 0},
      // DOS's upper case of code page 437: an E acute (90h) is the capital of an e acute (82h).
      {"find /i \"\x90\" other.txt", "\r\n---------- OTHER.TXT\r\n\x82t\x82\r\n", 0},
      {"find \"\x90\" other.txt", "\r\n---------- OTHER.TXT\r\n", 1},
      // Past the end-of-text mark nothing is read.
      {"find \"mark\" other.txt", "\r\n---------- OTHER.TXT\r\n", 1},
      {"find \"\"\"hi\"\"\" fruit.txt", "\r\n---------- FRUIT.TXT\r\nsaid \"hi\"\r\n", 0},
      {"find \"zzz\" f*.txt", "\r\n---------- FRUIT.TXT\r\n", 1},
      // Standard input: a count alone, and the empty string that no line holds.
      {"find /c /v \"\" < fruit.txt", "5\r\n", 0},
      {"find \"zzz\" < fruit.txt", "", 1},
      {"type fruit.txt | find /n \"e\"", "[1]Apple pie\r\n[3]cherry\r\n", 0},
      // Errors: 2, and a file missing among others does not stop the search of the rest.
      {"find \"an\" nofile.txt fruit.txt",
       "File not found - NOFILE.TXT\r\n\r\n---------- FRUIT.TXT\r\nbanana\r\n", 2},
      {"find \"a\" *.xyz", "File not found - *.XYZ\r\n", 2},
      {"find an fruit.txt", "FIND: Parameter format not correct\r\n", 2},
      {"find \"an fruit.txt", "FIND: Parameter format not correct\r\n", 2},
      {"find", "Required parameter missing\r\n", 2},
      {"find /c", "Required parameter missing\r\n", 2},
      {"find /x \"a\" fruit.txt", "Invalid switch - /x\r\n", 2},
  };
  expect(cases);
}

TEST_F(FiltersTest, Sort) {
  // By DOS's collating weights: the empty line first, digits before letters, a letter in any
  // case or with an accent as its plain capital, "[" after Z; equal lines in their order.
  const std::string ascending =
      "\r\n1st\r\n\x84pfel\r\nApple\r\napple\r\nbanana\r\npear\r\nZoo\r\n[x]\r\n";
  const FilterCase cases[] = {
      {"sort < sort.txt", ascending, 0},
      {"sort sort.txt", ascending, 0},
      {"SORT.EXE<sort.txt", ascending, 0},
      {"type sort.txt | sort /r",
       "[x]\r\nZoo\r\npear\r\nbanana\r\nApple\r\napple\r\n\x84pfel\r\n1st\r\n\r\n", 0},
      // From the second column: a line shorter than that sorts as empty.
      {"sort /+2 sort.txt", "\r\nbanana\r\npear\r\nZoo\r\n\x84pfel\r\nApple\r\napple\r\n1st\r\n[x]\r\n",
       0},
      {"sort /+99 /R < fruit.txt", "Apple pie\r\nbanana\r\ncherry\r\nGRAPE\r\nsaid \"hi\"\r\n", 0},
      {"sort < other.txt", "alpha\r\nEnd\r\n\x82t\x82\r\nZebra\r\n", 0},
      {"sort /+0 sort.txt", "Invalid switch - /+0\r\n", 1},
      {"sort /x", "Invalid switch - /x\r\n", 1},
      {"sort fruit.txt sort.txt", "Too many parameters\r\n", 1},
      {"sort nofile.txt", "File not found - NOFILE.TXT\r\n", 1},
      {"sort *.txt", "File not found - *.TXT\r\n", 1},
  };
  expect(cases);
}

TEST_F(FiltersTest, MoreIntoAFileOrPipeWritesTheTextWhole) {
  tm.console.set_redirected(true);
  const FilterCase cases[] = {
      {"more < other.txt", "Zebra\r\nalpha\r\n\x82t\x82\r\nEnd\r\n", 0},
      {"MORE.COM other.txt fruit.txt",
       "Zebra\r\nalpha\r\n\x82t\x82\r\nEnd\r\nApple pie\r\nbanana\r\ncherry\r\nGRAPE\r\nsaid "
       "\"hi\"\r\n",
       0},
      {"more nofile.txt", "File not found - NOFILE.TXT\r\n", 1},
      {"more /x", "Invalid switch - /x\r\n", 1},
  };
  expect(cases);
  command("type fruit.txt | more > paged.txt");
  EXPECT_EQ(tmp.read("paged.txt"), "Apple pie\r\nbanana\r\ncherry\r\nGRAPE\r\nsaid \"hi\"\r\n");
}

TEST_F(FiltersTest, FindSetsErrorlevelForTheBatchFile) {
  tmp.write("look.bat",
            "@echo off\r\nfind \"zzz\" fruit.txt > nul\r\nif errorlevel 1 echo none\r\n"
            "find \"an\" fruit.txt > nul\r\nif not errorlevel 1 echo found\r\n"
            "find \"an\" nofile.txt > nul\r\nif errorlevel 2 echo trouble\r\n");
  EXPECT_EQ(command("look").output, "none\r\nfound\r\ntrouble\r\n");
}

// The lines the issue asked for, as DOS gives them, through pipes.
TEST_F(FiltersTest, TheFiltersInPipes) {
  tmp.write("backup.zip", "");
  tmp.write("notes.txt", "A NOTE\r\nnothing\r\n");
  const Outcome zips = command("dir | find \"ZIP\"");
  EXPECT_EQ(zips.exit_code, 0);
  EXPECT_EQ(zips.output.rfind("BACKUP   ZIP ", 0), 0u) << zips.output;
  EXPECT_EQ(zips.output.find("\r\n"), zips.output.size() - 2) << "one line: " << zips.output;

  EXPECT_EQ(command("type fruit.txt | sort /R").output,
            "said \"hi\"\r\nGRAPE\r\ncherry\r\nbanana\r\nApple pie\r\n");

  // In the folder's order, as DIR lists them. An A with two dots (8Eh, the capital of 84h) is
  // not an A.
  const std::map<std::string, int> counts = {
      {"fruit.txt", 4}, {"notes.txt", 1}, {"other.txt", 2}, {"sort.txt", 4}};
  std::string counted;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
    const std::string name = entry.path().filename().string();
    if (!counts.contains(name)) continue;
    counted.append("\r\n---------- ").append(dos::upper_ascii(name)).append(": ");
    counted.append(std::to_string(counts.at(name))).append("\r\n");
  }
  EXPECT_EQ(command("find /C /I \"a\" *.txt").output, counted);

  // Enough files for DIR to fill more than a screenful: 24 lines, the prompt, a key, the rest.
  for (int i = 0; i < 30; ++i) tmp.write("file" + std::to_string(i) + ".dat", "");
  const std::string listing = command("dir").output;
  tm.keyboard.press(' ');
  const Outcome paged = command("dir | more");
  std::size_t twenty_fourth = 0;
  for (int i = 0; i < 24; ++i) twenty_fourth = listing.find("\r\n", twenty_fourth) + 2;
  ASSERT_LT(twenty_fourth, listing.size());
  EXPECT_EQ(paged.output.substr(0, twenty_fourth + 12),
            listing.substr(0, twenty_fourth) + "-- More --\r\n");
  // The rest to the last line, whose free space may have moved meanwhile.
  const std::size_t rest = listing.rfind("\r\n", listing.size() - 3);
  EXPECT_EQ(paged.output.substr(twenty_fourth + 12, rest - twenty_fourth),
            listing.substr(twenty_fourth, rest - twenty_fourth));
  EXPECT_EQ(tm.keyboard.reads(), 1);
  EXPECT_EQ(paged.exit_code, 0);
}

TEST_F(FiltersTest, MorePausesOnTheScreenUntilAKeyAndCtrlCEndsIt) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  tmp.write("lines.txt", text);
  std::string first_page;
  for (int i = 1; i <= 24; ++i) first_page += "line " + std::to_string(i) + "\r\n";

  tm.keyboard.press('x');
  const Outcome shown = command("more < lines.txt");
  EXPECT_EQ(shown.output, first_page + "-- More --\r\n" + text.substr(first_page.size()));
  EXPECT_EQ(tm.screen.row_text(24), testkit::screen_row(""));
  EXPECT_EQ(tm.screen.row_text(23), testkit::screen_row("line 30"));

  tm.keyboard.press_break();
  const Outcome broken = command("type lines.txt | more");
  EXPECT_EQ(broken.output, first_page + "-- More --^C\r\n");
  EXPECT_EQ(broken.kind, common::EndKind::kBreak);
}

TEST_F(FiltersTest, FromTheConsoleLinesAreTypedUntilCtrlZ) {
  tm.keyboard.type("pear\rApple\r\x1a\r");
  EXPECT_EQ(command("sort").output, "pear\r\nApple\r\n^Z\r\nApple\r\npear\r\n");
  // F6 types the mark; the end of the input ends the text too.
  tm.keyboard.type("one a\r");
  tm.keyboard.press(0x4000);
  tm.keyboard.type("\r");
  EXPECT_EQ(command("find \"a\"").output, "one a\r\none a\r\n^Z\r\n");
  tm.keyboard.type("b\ra\r");
  EXPECT_EQ(command("sort").output, "b\r\na\r\na\r\nb\r\n");
}

// FIND, SORT and MORE stand ahead of PATH: a host program of the name along it does not run,
// and is reached by its folder; a DOS program of the name in the current folder still runs.
TEST_F(FiltersTest, TheFiltersComeBeforeHostProgramsOfTheirNames) {
  for (const char* name : {"bin/find", "bin/sort", "bin/more"}) {
    tmp.write(name, "#!/bin/sh\n");
    chmod((tmp / name).c_str(), 0755);
  }
  const Outcome found = command("dir | find \"FRUIT\"");
  EXPECT_NE(found.output.find("FRUIT    TXT"), std::string::npos) << found.output;
  EXPECT_EQ(command("Sort < fruit.txt").output.substr(0, 11), "Apple pie\r\n");
  tm.console.set_redirected(true);
  EXPECT_EQ(command("more < fruit.txt").output.substr(0, 11), "Apple pie\r\n");
  EXPECT_TRUE(tm.programs.starts().empty());

  command("C:\\BIN\\find . -name x");
  ASSERT_EQ(tm.programs.starts().size(), 1u);
  EXPECT_EQ(tm.programs.starts().front().program, tmp / "bin/find");
  EXPECT_EQ(tm.programs.starts().front().tail, " . -name x");

  tm.programs.clear();
  tmp.write("find.com", "");
  command("find \"x\" fruit.txt");
  ASSERT_EQ(tm.programs.starts().size(), 1u);
  EXPECT_EQ(tm.programs.starts().front().program, "./find.com");
}

}  // namespace
}  // namespace command
