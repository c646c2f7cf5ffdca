// PLATGEN against the in-process machine: the header file it writes, the copy command it
// starts (recorded, with the header file looked at while the command "runs"), the clean-up,
// the notes, and every way it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/run.h"
#include "screen/cp437.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"
#include "platgen/platgen.h"
#include "common/screen_file.h"

namespace platgen {
namespace {

using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

// The temporary header file's name on disk (code page 437's middle dots as UTF-8), and the one of
// a text converted from UTF-8.
const std::string kTemporary = "com····.tmp";
const std::string kTextTemporary = "txt····.tmp";

// The copy command's line that joins the header with a converted text.
const std::string kConvertedTail =
    " /C copy com\xFA\xFA\xFA\xFA.tmp /b + txt\xFA\xFA\xFA\xFA.tmp /a DOCS.com ";

// Each test gets a fresh temporary folder with work as the current directory, and a test machine
// whose COMSPEC names INTERP.COM there, so the copy command PLATGEN starts is recorded and
// answered by the handler set in platgen.
class PlatgenTest : public ::testing::Test {
 protected:
  // Returns true only so it can initialise laid_out, which makes the layout happen after folder
  // exists and before cwd enters work.
  static bool lay_out(const TempFolder& folder) {
    folder.make_folder("work");
    folder.write("INTERP.COM", "\xCD\x20");
    return true;
  }

  common::ProgramEnd platgen(std::string_view tail) {
    // Reads both temporary files at the moment the copy starts, since run deletes them right
    // after; an absent one is recorded as (missing). A run refused before the copy leaves both
    // strings as the previous run set them.
    tm.programs.on_start([this](const dos::ProgramStart&) {
      header_while_copying = folder.exists("work/" + kTemporary)
                                 ? folder.read("work/" + kTemporary)
                                 : std::string("(missing)");
      text_while_copying = folder.exists("work/" + kTextTemporary)
                               ? folder.read("work/" + kTextTemporary)
                               : std::string("(missing)");
      // PLATGEN does not look at this result: it deletes the temporaries and prints its notes
      // either way.
      return dos::ExitWord{0};
    });
    return common::execute(tm.machine, tail, platgen::run);
  }

  // Trailing blanks are stripped so a row compares equal to the text printed on it; leading blanks
  // stay.
  std::vector<std::string> screen_lines() {
    std::vector<std::string> out;
    for (const auto& r : tm.rows()) {
      std::string line = r;
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out.push_back(line);
    }
    return out;
  }

  // The lines a log would have got since `count` of them.
  std::vector<std::string> error_lines_since(std::size_t count) const {
    const std::vector<std::string>& all = tm.console.error_lines();
    return {all.begin() + static_cast<std::ptrdiff_t>(count), all.end()};
  }

  // Declaration order is initialisation order: the folder is made, laid out and entered, and only
  // then is the machine built with COMSPEC pointing into it.
  TempFolder folder;
  bool laid_out = lay_out(folder);
  ScopedCurrentDirectory cwd{folder / "work"};
  testkit::TestMachine tm{testkit::environment_of({{"COMSPEC", folder / "INTERP.COM"}})};
  std::string header_while_copying;
  std::string text_while_copying;
};

// An ASCII source reaches the copy by its own name and the name argument is uppercased into
// DOCS.com; every note but the last ends with a blank line, so the notes fall on rows 0, 2, 4 and
// 6.
TEST_F(PlatgenTest, WritesTheHeaderAndStartsTheCopyCommand) {
  folder.write("work/notes.txt", "Hello\r\n");
  common::ProgramEnd end = platgen(" notes.txt docs");
  EXPECT_EQ(end.exit_code, 0);
  ASSERT_EQ(tm.programs.starts().size(), 1u);
  EXPECT_EQ(tm.programs.starts()[0].program, folder / "INTERP.COM");
  EXPECT_EQ(tm.programs.starts()[0].tail,
            " /C copy com\xFA\xFA\xFA\xFA.tmp /b + notes.txt /a DOCS.com ");
  // The header seen during the copy must equal kScreenFileHeader byte for byte, tying the three
  // escape-notation pieces PLATGEN writes to the screen file format.
  EXPECT_EQ(header_while_copying,
            std::string(reinterpret_cast<const char*>(common::kScreenFileHeader.data()),
                        common::kScreenFileHeader.size()));
  EXPECT_FALSE(folder.exists("work/" + kTemporary)) << "the header file is deleted afterwards";
  auto lines = screen_lines();
  EXPECT_EQ(lines[0], "Program's Syntax is--:  DOCS [|Pipe [Filter]] [>Redirect [PRN/File.Ext]]");
  EXPECT_EQ(lines[2], "DOCS, by itself, acts like the DIR command without /W or /P options.");
  EXPECT_EQ(lines[4], "You may use Ctrl-S to toggle pause the STDOUT display and Ctrl-C to abort.");
  EXPECT_EQ(lines[6], "You may wish to use LZEXE on DOCS to save on space storage.");
  EXPECT_TRUE(tm.console.bytes().empty()) << "messages go through the BIOS";
  EXPECT_EQ(text_while_copying, "(missing)") << "an ASCII text goes to the copy as it is";
  EXPECT_TRUE(tm.console.error_lines().empty());
}

// Each case checks that the converted bytes reach the copy through the text temporary, with the
// notice both on screen row 0 and in the error log, which pushes the usual notes down one row.
TEST_F(PlatgenTest, AUtf8TextReachesTheCopyAsCodePage437) {
  struct Case {
    const char* name;
    std::string text;
    std::string converted;  // what the copy joins with the header
    const char* notice;
  };
  const Case cases[] = {
      {"box characters and an accented letter", "╔══╗\r\n║café║\r\n╚══╝\r\n",
       "\xC9\xCD\xCD\xBB\r\n\xBA"
       "caf\x82\xBA\r\n\xC8\xCD\xCD\xBC\r\n",
       "NOTES.TXT: converted from UTF-8 to code page 437"},
      {"a byte order mark dropped", "\xEF\xBB\xBF▒ ok", "\xB1 ok",
       "NOTES.TXT: converted from UTF-8 to code page 437, byte order mark dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write("work/notes.txt", c.text);
    // The recorded starts and the screen are reset between cases, and logged marks where this
    // case's error lines begin, since the log keeps earlier ones.
    tm.programs.clear();
    tm.screen.set_mode(3);
    const std::size_t logged = tm.console.error_lines().size();
    EXPECT_EQ(platgen(" notes.txt docs").exit_code, 0);
    ASSERT_EQ(tm.programs.starts().size(), 1u);
    EXPECT_EQ(tm.programs.starts()[0].tail, kConvertedTail);
    EXPECT_EQ(text_while_copying, c.converted);
    EXPECT_EQ(header_while_copying.size(), common::kScreenFileHeader.size());
    EXPECT_FALSE(folder.exists("work/" + kTemporary));
    EXPECT_FALSE(folder.exists("work/" + kTextTemporary));
    EXPECT_EQ(error_lines_since(logged), std::vector<std::string>{c.notice});
    EXPECT_EQ(screen_lines()[0], c.notice);
    EXPECT_EQ(screen_lines()[1].rfind("Program's Syntax is--:  DOCS", 0), 0u);
  }
}

// Each match is decided on its own and cut at its own end mark, as the copy cuts each; the
// text is joined in the order the search finds them, the order the copy would take them in.
TEST_F(PlatgenTest, EveryMatchOfAWildcardIsDecidedOnItsOwn) {
  // parts is what lies on disk; carried is what each match adds to the join. A is UTF-8 whose é
  // becomes 0x82 and is cut at its end mark; B is not UTF-8 and C is pure ASCII, so both pass as
  // their bytes.
  const std::pair<std::string, std::string> parts[] = {
      {"a.txt", "é\x1A, dropped"}, {"b.txt", "\x82 kept"}, {"c.txt", "ascii"}};
  const std::pair<std::string, std::string> carried[] = {
      {"parts\\A.TXT", "\x82"}, {"parts\\B.TXT", "\x82 kept"}, {"parts\\C.TXT", "ascii"}};
  folder.make_folder("work/parts");
  for (const auto& [name, bytes] : parts) folder.write("work/parts/" + name, bytes);
  std::string joined;
  // The expected join follows the order the machine's own search returns the matches, under the
  // names it reports, such as parts\A.TXT.
  common::Run search(tm.machine);
  for (auto match = common::find_first(search, "parts\\*.txt"); match;
       match = common::find_next(search)) {
    for (const auto& [name, text] : carried) joined += name == *match ? text : "";
  }

  EXPECT_EQ(platgen(" parts\\*.txt docs").exit_code, 0);
  ASSERT_EQ(tm.programs.starts().size(), 1u);
  EXPECT_EQ(tm.programs.starts()[0].tail, kConvertedTail);
  EXPECT_EQ(text_while_copying, joined);
  // Only A.TXT was converted, so it is the only notice; B and C are carried without one.
  EXPECT_EQ(tm.console.error_lines(),
            std::vector<std::string>{"parts\\A.TXT: converted from UTF-8 to code page 437"});
}

// '═' is three bytes of UTF-8 and one code page 437 byte, so 63,900 of them are 191,700 bytes on
// disk yet exactly the limit once converted.
TEST_F(PlatgenTest, TheLimitCountsTheBytesAConvertedTextComesTo) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  std::string most;  // three bytes of UTF-8 each, one byte each once converted
  for (std::size_t i = 0; i < 63'900; ++i) most += "═";
  // With the byte order mark, or with one more character, the file is 191,703 bytes, equal to
  // kLargestReadable. It is still read, and it comes to 63,900 and 63,901 bytes respectively.
  const Case cases[] = {
      {"63,900 characters", most, true},
      {"63,900 characters and a byte order mark", "\xEF\xBB\xBF" + most, true},
      {"one character more", most + "═", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write("work/notes.txt", c.text);
    tm.programs.clear();
    tm.screen.set_mode(3);
    platgen(" notes.txt docs");
    EXPECT_EQ(tm.programs.starts().size(), c.accepted ? 1u : 0u);
    if (c.accepted) {
      // Both accepted cases expect the same text, since the byte order mark is not carried.
      EXPECT_EQ(text_while_copying, std::string(63'900, '\xCD'));
    } else {
      // The size shown is the converted count, not the 191,703 bytes on disk.
      EXPECT_EQ(screen_lines()[0], "notes.txt has 63901 bytes which excedes the 63,900 limit!");
    }
  }
}

// Neither text is converted. The first is code page 437 bytes that are not UTF-8; the second turns
// invalid after a valid start. So the file is taken whole as bytes, with no text temporary and no
// notice.
TEST_F(PlatgenTest, TextsThatAreNotUtf8GoToTheCopyAsTheyAre) {
  const std::string texts[] = {
      "\xC9\xCD\xBB caf\x82\r\n",  // code page 437 bytes
      "caf\xC3\xA9 then \x82",     // UTF-8 at first, broken later
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    folder.write("work/notes.txt", text);
    tm.programs.clear();
    EXPECT_EQ(platgen(" notes.txt docs").exit_code, 0);
    ASSERT_EQ(tm.programs.starts().size(), 1u);
    EXPECT_EQ(tm.programs.starts()[0].tail,
              " /C copy com\xFA\xFA\xFA\xFA.tmp /b + notes.txt /a DOCS.com ");
    EXPECT_EQ(text_while_copying, "(missing)");
    EXPECT_TRUE(tm.console.error_lines().empty());
  }
}

TEST_F(PlatgenTest, ACharacterCodePage437LacksIsNamedAndNothingIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"a euro sign",
       {{"notes.txt", "╔══╗\r\n║ 5€ ║\r\n"}},
       "notes.txt",
       "NOTES.TXT:2:4: U+20AC is not in code page 437 text; nothing written"},
      {"an arrow that would end the text",
       {{"notes.txt", "Press → now"}},
       "notes.txt",
       "NOTES.TXT:1:7: U+2192 is not in code page 437 text; nothing written"},
      {"in one match of a wildcard",
       {{"parts/a.txt", "é"}, {"parts/b.txt", "ok\n Ж"}},
       "parts\\*.txt",
       "parts\\B.TXT:2:2: U+0416 is not in code page 437 text; nothing written"},
  };
  folder.write("work/DOCS.com", "an older screen file");
  folder.make_folder("work/parts");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, bytes] : c.files) folder.write("work/" + name, bytes);
    tm.programs.clear();
    tm.screen.set_mode(3);
    const std::size_t logged = tm.console.error_lines().size();
    EXPECT_EQ(platgen(std::string(" ") + c.source + " docs").exit_code, 1);
    EXPECT_TRUE(tm.programs.starts().empty());
    EXPECT_FALSE(folder.exists("work/" + kTemporary));
    EXPECT_FALSE(folder.exists("work/" + kTextTemporary));
    EXPECT_EQ(folder.read("work/DOCS.com"), "an older screen file");
    EXPECT_EQ(screen_lines()[0], c.error);
    EXPECT_EQ(screen_lines()[1], "") << "no help, no notes";
    EXPECT_EQ(error_lines_since(logged), std::vector<std::string>{c.error});
    // The case's files are removed so they do not join a later case's matches.
    for (const auto& [name, bytes] : c.files) std::filesystem::remove(folder / ("work/" + name));
  }
}

// The sources are ASCII, so on-disk sizes are what count. 4,294,967,396 is 2^32 + 100, and the
// last case's two files add up to the same. Files above kLargestReadable are measured, not read.
TEST_F(PlatgenTest, TheSizeOfEveryMatchCounts) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::size_t>> files;
    const char* source;
    bool accepted;
  };
  const Case cases[] = {
      {"exactly the limit", {{"a.txt", 63'900}}, "a.txt", true},
      {"one byte more", {{"a.txt", 63'901}}, "a.txt", false},
      {"wildcards add up", {{"a.txt", 40'000}, {"b.txt", 23'901}}, "*.txt", false},
      {"wildcards within the limit", {{"a.txt", 40'000}, {"b.txt", 23'900}}, "*.TXT", true},
      // 100 in 32 bits.
      {"past 4 GiB", {{"huge.txt", 4'294'967'396}}, "huge.txt", false},
      {"a total past 4 GiB", {{"a.txt", 2'147'483'648}, {"b.txt", 2'147'483'748}}, "*.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t total = 0;
    for (const auto& [name, size] : c.files) {
      // At most 65,536 bytes are written and the file is then resized, so the huge cases cost no
      // disk time; their content is never read.
      folder.write("work/" + name, std::string(std::min<std::size_t>(size, 65'536), 'x'));
      std::filesystem::resize_file(folder / ("work/" + name), size);  // large ones stay sparse
      total += size;
    }
    tm.programs.clear();
    tm.screen.set_mode(3);
    platgen(std::string(" ") + c.source + " big");
    EXPECT_EQ(tm.programs.starts().size(), c.accepted ? 1u : 0u);
    EXPECT_FALSE(folder.exists("work/" + kTemporary));
    if (!c.accepted) {
      EXPECT_EQ(screen_lines()[0], std::string(c.source) + " has " + std::to_string(total) +
                                       " bytes which excedes the 63,900 limit!");
      // Row 2 is the help's first line: the size message ends with a blank line and the help
      // follows it.
      EXPECT_EQ(screen_lines()[2], "Syntax---:  PLATGEN [Source.Ext] [Comname]");
    }
    for (const auto& [name, size] : c.files) std::remove((folder / ("work/" + name)).c_str());
  }
}

// Every refusal here exits 0 through the help or the missing-file message. It starts nothing and
// leaves work holding only notes.txt.
TEST_F(PlatgenTest, RefusalsShowTheHelpAndWriteNothing) {
  struct Case {
    const char* name;
    std::string tail;
    const char* first_line;
  };
  // 80 characters of Source plus the 12-character name come to 92, one over the 91 allowed
  // together.
  const std::string long_source(80, 'a');
  const Case cases[] = {
      {"no parameters", "", "Syntax---:  PLATGEN [Source.Ext] [Comname]"},
      {"no name", " notes.txt", "Syntax---:  PLATGEN [Source.Ext] [Comname]"},
      {"missing source", " gone.txt docs", "Unable to locate a file named gone.txt!"},
      {"a name that redirects", " notes.txt \"a>b\"", "Syntax---:  PLATGEN [Source.Ext] [Comname]"},
      {"a source that joins", " \"notes.txt+x\" docs", "Syntax---:  PLATGEN [Source.Ext] [Comname]"},
      {"a source with a blank", " \"notes .txt\" docs", "Syntax---:  PLATGEN [Source.Ext] [Comname]"},
      {"a pipe", " notes.txt \"d|sort\"", "Syntax---:  PLATGEN [Source.Ext] [Comname]"},
      {"too long together", " " + long_source + " abcdefghijkl",
       "Syntax---:  PLATGEN [Source.Ext] [Comname]"},
  };
  folder.write("work/notes.txt", "Hello\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm.programs.clear();
    tm.screen.set_mode(3);
    EXPECT_EQ(platgen(c.tail).exit_code, 0);
    EXPECT_TRUE(tm.programs.starts().empty());
    EXPECT_FALSE(folder.exists("work/" + kTemporary));
    EXPECT_EQ(screen_lines()[0], c.first_line);
  }
  EXPECT_EQ(folder.listing("work"), "notes.txt");
}

// A symbolic link at the header's name must make PLATGEN fail without writing through it. Once the
// link is gone, a leftover plain file is replaced rather than appended to, as the header size
// shows.
TEST_F(PlatgenTest, TheTemporaryFileNeverGoesThroughALink) {
  folder.write("work/notes.txt", "Hello\r\n");
  folder.write("victim.txt", "someone else's file");
  std::filesystem::create_symlink(folder / "victim.txt", folder / ("work/" + kTemporary));
  const common::ProgramEnd end = platgen(" notes.txt docs");
  EXPECT_NE(end.exit_code, 0);
  EXPECT_EQ(folder.read("victim.txt"), "someone else's file");
  EXPECT_TRUE(tm.programs.starts().empty()) << "no screen file is made";
  EXPECT_EQ(screen_lines()[0].rfind("Unable to write the temporary file com", 0), 0u);

  // A plain file of ours left behind by an earlier run is simply replaced.
  std::filesystem::remove(folder / ("work/" + kTemporary));
  folder.write("work/" + kTemporary, "a stale header that is much longer than the real one");
  tm.programs.clear();
  EXPECT_EQ(platgen(" notes.txt docs").exit_code, 0);
  EXPECT_EQ(header_while_copying.size(), common::kScreenFileHeader.size());
}

TEST_F(PlatgenTest, TheLongestNamesThatFitAreTaken) {
  // The file search holds 59 characters of Source; the name takes the rest of the 91.
  const std::string source(59, 's');
  folder.write("work/" + source, "text");
  platgen(" " + source + " " + std::string(32, 'N'));
  ASSERT_EQ(tm.programs.starts().size(), 1u);
  // 59 + 32 = 91 characters of names, plus the 35 fixed characters, gives a 126-character tail.
  EXPECT_EQ(tm.programs.starts()[0].tail.size(), 126u);
}

}  // namespace
}  // namespace platgen
