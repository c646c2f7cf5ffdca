// A drive's folder is its root for the interpreter's commands: from a folder inside drive C,
// names that climb with ".." past C's root stay at it, whether a command reads there (TYPE,
// DIR), writes there (COPY, redirection, MD) or moves there (CD). The folder above C's holds
// files of the same names, which no command may reach (and which an escape would reach inside
// the temporary tree).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "command/interpreter.h"
#include "common/programs.h"
#include "common/run.h"
#include "dos/drives.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace command {
namespace {

using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

class DriveRootTest : public ::testing::Test {
 protected:
  DriveRootTest() {
    for (const char* folder : {"top", "top/c", "top/c/sub"}) tmp.make_folder(folder);
    tmp.write("top/secret.txt", "host\r\n");
    tmp.write("top/outside.txt", "");
    tmp.write("top/c/secret.txt", "drive\r\n");
    tmp.write("top/c/inside.txt", "");
    cwd.emplace(tmp / "top/c/sub");
  }

  std::string command(std::string_view line) {
    tm.console.clear();
    common::execute(tm.machine, " /C " + std::string(line), run);
    return tm.console.bytes();
  }

  TempFolder tmp;
  std::optional<ScopedCurrentDirectory> cwd;
  testkit::TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", tmp / "top/c"}})};
};

TEST_F(DriveRootTest, ReadingPastTheRootReadsTheRoot) {
  EXPECT_EQ(command("type ..\\..\\secret.txt"), "drive\r\n");
  EXPECT_EQ(command("type \\..\\..\\secret.txt"), "drive\r\n");

  const std::string listing = command("dir ..\\..\\");
  EXPECT_NE(listing.find(" Directory of C:\\\r\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("INSIDE"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("OUTSIDE"), std::string::npos) << listing;
}

TEST_F(DriveRootTest, WritingPastTheRootWritesAtTheRoot) {
  struct Case {
    const char* line;
    const char* made;  // what the line makes in drive C's folder
  };
  const Case cases[] = {
      {"copy ..\\inside.txt ..\\..\\..\\copied.txt", "copied.txt"},
      {"echo made > ..\\..\\made.txt", "made.txt"},
      {"md ..\\..\\..\\newdir", "newdir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    command(c.line);
    EXPECT_TRUE(tmp.exists(std::string("top/c/") + c.made));
    EXPECT_FALSE(tmp.exists(std::string("top/") + c.made));
    EXPECT_FALSE(tmp.exists(c.made));
  }
  command("cd ..\\..\\..");
  EXPECT_EQ(dos::current_directory(), dos::real_path(tmp / "top/c"));
}

}  // namespace
}  // namespace command
