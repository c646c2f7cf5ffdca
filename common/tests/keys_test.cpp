// Key reads, timed waits against the fake clock, and line input.
#include <gtest/gtest.h>

#include <string>

#include "common/keys.h"
#include "common/run.h"
#include "testkit/test_machine.h"

namespace common {
namespace {

namespace keys = screen::keys;

// Each test gets a fresh fake machine. The run is bound to it, so tm must be declared before run.
class KeysTest : public ::testing::Test {
 protected:
  testkit::TestMachine tm;
  common::Run run{tm.machine};
};

TEST_F(KeysTest, ReadKeyStoresTheKeyCode) {
  // Plain, extended and high bytes alike must come back unchanged as the exit code.
  const screen::KeyCode presses[] = {keys::kLeft, 'a', keys::kEnter, keys::kF1, 0xE9};
  for (auto key : presses) tm.keyboard.press(key);
  for (auto key : presses) {
    // Each read takes the next queued key in press order and leaves its code in last_exit_code.
    read_key(run);
    EXPECT_EQ(run.last_exit_code, key);
  }
}

TEST_F(KeysTest, ABreakOrTheEndOfInputEndsTheProgram) {
  tm.keyboard.press_break();
  for (int i = 0; i < 2; ++i) {  // the break, then the end of the script
    try {
      // Both reads must throw ProgramEnd with kBreak: the first on the pressed break, the second
      // because the script has no keys left.
      read_key(run);
      FAIL() << "the key read returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.kind, EndKind::kBreak);
    }
  }
}

TEST_F(KeysTest, ReadKeyFlushesOutputFirst) {
  tm.keyboard.press('a');
  // The read flushes pending output once before it waits, even when a key is already queued.
  read_key(run);
  EXPECT_EQ(tm.console.flushes(), 1);
}

TEST_F(KeysTest, WaitOfZeroReturnsAtOnce) {
  // Ten hours and 50 hundredths is 36,000,000 + 500 ms, so any movement of the clock would show in
  // now_ms.
  tm.clock.set_time(10, 0, 0, 50);
  wait_key_seconds(run, "0");
  EXPECT_EQ(tm.clock.now_ms(), 36'000'500);
  // 65536 leaves 0 in its low 16 bits, so this wait also returns at once.
  wait_key_seconds(run, "65536");  // only the low 16 bits count
  EXPECT_EQ(tm.clock.now_ms(), 36'000'500);
}

TEST_F(KeysTest, WaitEndsAtTheNthChangeOfTheSecond) {
  struct Case {
    const char* seconds;
    int hundredths_at_start;
    std::int64_t elapsed_ms;
  };
  // The wait ends at the n-th change of the whole second, so the first step is only what remains
  // of the current second: "59" from 50 hundredths is 500 ms plus 58 full seconds, and "2" from 99
  // hundredths is 10 ms plus 1,000 ms.
  const Case cases[] = {
      {"59", 50, 58'500},  // between 58 and 59 seconds
      {"59", 0, 59'000},
      {"2", 99, 1'010},
      {"1", 30, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    tm.clock.set_time(10, 0, 0, c.hundredths_at_start);
    std::int64_t start = tm.clock.now_ms();
    wait_key_seconds(run, c.seconds);
    EXPECT_EQ(tm.clock.now_ms() - start, c.elapsed_ms);
  }
}

TEST_F(KeysTest, AKeyCutsTheWaitShortAndStaysUnread) {
  tm.clock.set_time(10, 0, 0);
  // The key arrives 3,200 ms into the wait, which stops there instead of at ten seconds. The wait
  // only peeks, so reads() stays 0 until read_key takes the key.
  tm.keyboard.press('y', 3'200);
  wait_key_seconds(run, "10");
  EXPECT_EQ(tm.clock.now_ms(), 36'003'200);
  EXPECT_EQ(tm.keyboard.reads(), 0);
  read_key(run);
  EXPECT_EQ(run.last_exit_code, 'y');
}

TEST_F(KeysTest, InputLineEditsAndEchoes) {
  struct Case {
    const char* name;
    std::vector<screen::KeyCode> keys;
    std::string line;
    std::string echo;
  };
  // Backspace echoes "\b \b" and does nothing on an empty line. A control character echoes as a
  // caret pair and needs two erasures. Esc echoes a backslash and a new line and drops what was
  // typed. Extended keys echo nothing.
  const Case cases[] = {
      {"plain", {'a', 'b', 'c', keys::kEnter}, "abc", "abc\r\n"},
      {"empty", {keys::kEnter}, "", "\r\n"},
      {"backspace", {'a', 'x', keys::kBackspace, 'b', keys::kEnter}, "ab", "ax\b \bb\r\n"},
      {"backspace on empty", {keys::kBackspace, 'q', keys::kEnter}, "q", "q\r\n"},
      {"escape starts over", {'n', 'o', keys::kEsc, 'y', keys::kEnter}, "y", "no\\\r\ny\r\n"},
      {"extended keys ignored", {keys::kLeft, 'z', keys::kF1, keys::kEnter}, "z", "z\r\n"},
      {"control character", {'a', 0x01, keys::kBackspace, keys::kEnter}, "a",
       "a^A\b \b\b \b\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm.console.clear();
    for (auto key : c.keys) tm.keyboard.press(key);
    // The line starts non-empty to show that input_line replaces it rather than appending to it.
    Text line = "old";
    input_line(run, line);
    EXPECT_EQ(line.view(), c.line);
    EXPECT_EQ(tm.console.bytes(), c.echo);
  }
}

TEST_F(KeysTest, InputLineTakesAtMost127Characters) {
  tm.keyboard.type(std::string(130, 'k'));
  tm.keyboard.press(keys::kEnter);
  Text line;
  input_line(run, line);
  EXPECT_EQ(line.view(), std::string(127, 'k'));
  // The three keys past 127 are refused with one bell each and are not stored.
  EXPECT_EQ(tm.screen.bell_count(), 3);
}

}  // namespace
}  // namespace common
