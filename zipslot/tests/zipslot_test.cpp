// zipslot against the in-process machine: which slot is chosen for which archives on disk, and
// the command line pkzip is started with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/run.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"
#include "zipslot/zipslot.h"

namespace zipslot {
namespace {

using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

TEST(Zipslot, PicksTheSlotAfterTheLastExistingOne) {
  struct Case {
    const char* name;
    std::vector<const char*> existing;
    const char* tail;  // the command line, as the started pkzip gets it
    std::string pkzip_tail;
  };
  const Case cases[] = {
      {"no slot", {}, " *.DOC", " TEMPFILE.ZIP *.DOC"},
      {"only the first", {"TEMPFILE.ZIP"}, " *.DOC", " TEMPFIL0.ZIP *.DOC"},
      {"three in a row", {"TEMPFILE.ZIP", "TEMPFIL0.ZIP", "TEMPFIL1.ZIP"}, " a", " TEMPFIL2.ZIP a"},
      {"only TEMPFIL3", {"TEMPFIL3.ZIP"}, " a", " TEMPFIL4.ZIP a"},
      {"a gap does not count", {"TEMPFILE.ZIP", "TEMPFIL5.ZIP"}, " a", " TEMPFIL6.ZIP a"},
      {"only TEMPFIL9 is never tested", {"TEMPFIL9.ZIP"}, " a", " TEMPFILE.ZIP a"},
      {"only TEMPFIL8", {"TEMPFIL8.ZIP"}, " a", " TEMPFIL9.ZIP a"},
      {"a slot in lower case", {"tempfil0.zip"}, " a", " TEMPFIL1.ZIP a"},
      {"no parameter", {}, "", " TEMPFILE.ZIP"},
      {"a second parameter is not passed on", {}, " a.txt b.txt", " TEMPFILE.ZIP a.txt"},
      {"quotes go, the blanks stay", {}, " \"x y z\"", " TEMPFILE.ZIP x y z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.make_folder("bin");
    folder.make_folder("work");
    folder.write("bin/PKZIP.COM", "\xCD\x20");
    for (const char* name : c.existing) folder.write(std::string("work/") + name, "PK");
    ScopedCurrentDirectory cwd{folder / "work"};
    testkit::TestMachine tm{testkit::environment_of({{"PATH", folder / "bin"}})};
    tm.programs.answer(0x0012);  // pkzip's own exit code is read and not used
    common::ProgramEnd end = common::execute(tm.machine, c.tail, zipslot::run);
    EXPECT_EQ(end.exit_code, 0);
    ASSERT_EQ(tm.programs.starts().size(), 1u);
    EXPECT_EQ(tm.programs.starts()[0].program, folder / "bin/PKZIP.COM");
    EXPECT_EQ(tm.programs.starts()[0].tail, c.pkzip_tail);
    EXPECT_TRUE(tm.console.bytes().empty()) << "zipslot prints nothing of its own";
  }
}

}  // namespace
}  // namespace zipslot
