// PLATGEN against the in-process machine: the header file it writes, the copy command it
// starts (recorded, with the header file looked at while the command "runs"), the clean-up,
// the notes, and every way it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

// The temporary header file's name on disk (code page 437's middle dots as UTF-8).
const std::string kTemporary = "com····.tmp";

class PlatgenTest : public ::testing::Test {
 protected:
  static bool lay_out(const TempFolder& folder) {
    folder.make_folder("work");
    folder.write("INTERP.COM", "\xCD\x20");
    return true;
  }

  common::ProgramEnd platgen(std::string_view tail) {
    tm.programs.on_start([this](const dos::ProgramStart&) {
      header_while_copying = folder.exists("work/" + kTemporary)
                                 ? folder.read("work/" + kTemporary)
                                 : std::string("(missing)");
      return dos::ExitWord{0};
    });
    return common::execute(tm.machine, tail, platgen::run);
  }

  std::vector<std::string> screen_lines() {
    std::vector<std::string> out;
    for (const auto& r : tm.rows()) {
      std::string line = r;
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out.push_back(line);
    }
    return out;
  }

  TempFolder folder;
  bool laid_out = lay_out(folder);
  ScopedCurrentDirectory cwd{folder / "work"};
  testkit::TestMachine tm{testkit::environment_of({{"COMSPEC", folder / "INTERP.COM"}})};
  std::string header_while_copying;
};

TEST_F(PlatgenTest, WritesTheHeaderAndStartsTheCopyCommand) {
  folder.write("work/notes.txt", "Hello\r\n");
  common::ProgramEnd end = platgen(" notes.txt docs");
  EXPECT_EQ(end.exit_code, 0);
  ASSERT_EQ(tm.programs.starts().size(), 1u);
  EXPECT_EQ(tm.programs.starts()[0].program, folder / "INTERP.COM");
  EXPECT_EQ(tm.programs.starts()[0].tail,
            " /C copy com\xFA\xFA\xFA\xFA.tmp /b + notes.txt /a DOCS.com ");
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
}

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
      EXPECT_EQ(screen_lines()[2], "Syntax---:  PLATGEN [Source.Ext] [Comname]");
    }
    for (const auto& [name, size] : c.files) std::remove((folder / ("work/" + name)).c_str());
  }
}

TEST_F(PlatgenTest, RefusalsShowTheHelpAndWriteNothing) {
  struct Case {
    const char* name;
    std::string tail;
    const char* first_line;
  };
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
  EXPECT_EQ(tm.programs.starts()[0].tail.size(), 126u);
}

}  // namespace
}  // namespace platgen
