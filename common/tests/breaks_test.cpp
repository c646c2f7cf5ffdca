// Breaks during a program's work, on the in-process machine whose clock moves only when the test
// moves it: when the library's calls look for a typed Ctrl-C (BREAK on or off, console or not,
// how often), what a break found shows, and a copy broken off part way.
#include "common/breaks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/files.h"
#include "common/keys.h"
#include "common/screen.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace common {
namespace {

using testkit::ScopedCurrentDirectory;
using testkit::TempFolder;

class BreaksTest : public ::testing::Test {
 protected:
  // Whether `call` ended the program by a break.
  template <typename Call>
  bool ends_by_break(Call call) {
    try {
      call();
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.kind, EndKind::kBreak);
      return true;
    }
    return false;
  }

  TempFolder tmp;
  ScopedCurrentDirectory cwd{tmp.path()};
  testkit::TestMachine tm{testkit::environment_of({{"DOSDECK_DRIVE_C", tmp.path()}})};
  common::Run run{tm.machine};
};

TEST_F(BreaksTest, CallsLookForABreakAsDosDoesAndNoMoreOftenThanTheSpacing) {
  struct Case {
    const char* name;
    bool break_on;
    bool console;
    std::int64_t later_ms;
    bool ends;
  };
  constexpr std::int64_t kSpacing = dos::BreakWatch::kSpacing.count();
  const Case cases[] = {
      {"BREAK on, any call", true, false, kSpacing, true},
      {"BREAK off, any call", false, false, kSpacing, false},
      {"BREAK off, console output", false, true, kSpacing, true},
      {"BREAK on, too soon after the last look", true, false, kSpacing - 1, false},
      {"console output too soon", false, true, kSpacing - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TestMachine machine;
    common::Run fresh(machine.machine);
    fresh.machine.programs.set_break_checking(c.break_on);
    machine.keyboard.press_break();
    machine.clock.advance_ms(c.later_ms);
    const bool ended = ends_by_break([&] {
      if (c.console) {
        set_dos_output(fresh);
        print_text(fresh, "text");
      } else {
        (void)find_first(fresh, "*.*");
      }
    });
    EXPECT_EQ(ended, c.ends);
    // DOS's break handling shows where it acted; a break not looked for stays for a key read.
    EXPECT_EQ(machine.console.bytes(), c.ends ? "^C\r\n" : c.console ? "text" : "");
    EXPECT_EQ(machine.keyboard.exhausted(), c.ends);
  }
}

TEST_F(BreaksTest, AKeyReadMetByABreakShowsIt) {
  tm.keyboard.press_break();
  EXPECT_TRUE(ends_by_break([&] { read_key(run); }));
  EXPECT_EQ(tm.console.bytes(), "^C\r\n");
}

// Moves the fake clock on as the copy moves bytes, as a long copy takes time.
class SlowCopy final : public dos::CopyObserver {
 public:
  explicit SlowCopy(testkit::FakeClock& clock) : clock_(clock) {}
  void transferred(dos::Transfer, std::size_t) override {
    clock_.advance_ms(dos::BreakWatch::kSpacing.count());
    ++pieces;
  }
  int pieces = 0;

 private:
  testkit::FakeClock& clock_;
};

TEST_F(BreaksTest, ABreakDuringACopyLeavesTheTargetAsItWasAndNothingBeside) {
  // Two pieces of the copy, in the kernel (16 MiB a step) or through the buffer: a break is
  // looked for between them. Sparse, so it costs no disk to read.
  tmp.write("source.dat", "");
  std::filesystem::resize_file(tmp / "source.dat", 17 << 20);
  const std::string contents = tmp.read("source.dat");
  for (const bool break_on : {true, false}) {
    SCOPED_TRACE(break_on ? "BREAK on" : "BREAK off");
    tmp.write("old.dat", "old contents");
    testkit::TestMachine machine(testkit::environment_of({{"DOSDECK_DRIVE_C", tmp.path()}}));
    common::Run fresh(machine.machine);
    SlowCopy slow(machine.clock);
    fresh.files.copy_observer = &slow;
    fresh.machine.programs.set_break_checking(break_on);
    // Typed once the copy is under way: the look before the copy finds nothing yet.
    machine.keyboard.press_break(1);
    for (const char* target : {"old.dat", "new.dat"}) {
      SCOPED_TRACE(target);
      const bool ended = ends_by_break(
          [&] { (void)copy_file(fresh, "source.dat", target, CopyRule::kAlways); });
      EXPECT_EQ(ended, break_on);
      if (break_on) {
        EXPECT_GT(slow.pieces, 0) << "the break came during the copy, not before it";
        EXPECT_EQ(tmp.listing(), "old.dat source.dat");
        EXPECT_EQ(tmp.read("old.dat"), "old contents");
        machine.keyboard.press_break(1);
      } else {
        EXPECT_EQ(tmp.read(target), contents);
      }
    }
    (void)std::remove((tmp / "new.dat").c_str());
  }
}

}  // namespace
}  // namespace common
