// The keyboard rule of the console host, one situation a test: where typed bytes end up while a
// program of the suite holds the keyboard, while a host program does, and in between.
#include "console/key_router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keyboard.h"

namespace console {
namespace {

using namespace std::chrono_literals;
using Clock = KeyRouter::Clock;

// Views the string's characters as bytes without copying, so the text must outlive the span; a
// literal or a temporary lasting to the end of the call is enough.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct RouterFixture : ::testing::Test {
  Clock::time_point t0 = Clock::now();
  std::string terminal;
  int arrivals = 0;
  int bells = 0;
  // The three callbacks record bytes passed on to the terminal, key arrivals and bells.
  KeyRouter router{{[this](std::span<const std::uint8_t> b) { terminal.append(b.begin(), b.end()); },
                    [this] { ++arrivals; }, [this] { ++bells; }},
                   t0};

  std::vector<std::uint16_t> drain() {
    std::vector<std::uint16_t> keys;
    while (auto key = router.pop()) keys.push_back(*key);
    return keys;
  }
};

TEST_F(RouterFixture, KeysTypedBeforeAProgramOfTheSuiteConnectsReachItsBuffer) {
  router.typed(bytes("ab"), t0 + 10ms);
  EXPECT_EQ(router.owner(), KeyRouter::Owner::kUndecided);
  EXPECT_EQ(router.keys_held(), 0u);
  router.suite_holds(t0 + 100ms);
  // Keys are BIOS words, scan code high and ASCII low: 0x1E61 is scan 0x1E with 'a'.
  EXPECT_EQ(drain(), (std::vector<std::uint16_t>{0x1E61, 0x3062}));
  EXPECT_TRUE(terminal.empty());
  EXPECT_GT(arrivals, 0);
}

TEST_F(RouterFixture, WhenNoProgramOfTheSuiteComesTheHeldBytesGoToTheTerminalAsTyped) {
  router.typed(bytes("ls\x1b[A\r"), t0 + 10ms);
  // The wait counts from t0, when the router became undecided, not from the typing at 10ms.
  ASSERT_EQ(router.next_deadline(), t0 + KeyRouter::kUndecidedWait);
  router.on_time(t0 + KeyRouter::kUndecidedWait - 1ms);
  EXPECT_TRUE(terminal.empty());
  // At the deadline the held bytes go out verbatim, escape sequence included, and the terminal
  // takes ownership.
  router.on_time(t0 + KeyRouter::kUndecidedWait);
  EXPECT_EQ(terminal, "ls\x1b[A\r");
  EXPECT_EQ(router.owner(), KeyRouter::Owner::kTerminal);
  // Once the terminal owns the keyboard, bytes pass straight through and Ctrl-C's byte is not
  // held.
  router.typed(bytes("x\x03"), t0 + 1s);
  EXPECT_EQ(terminal, "ls\x1b[A\rx\x03");
  EXPECT_EQ(router.keys_held(), 0u);
}

TEST_F(RouterFixture, KeysInTheBufferOutliveTheProgramThatLookedAtThem) {
  router.suite_holds(t0);
  router.typed(bytes("y"), t0 + 1ms);
  EXPECT_EQ(router.peek(), 0x1579);  // looked at, not taken
  // Keys already buffered survive the change of owner and come out ahead of later ones.
  router.undecided(t0 + 2ms);         // the program ended; its parent takes the keyboard back
  router.typed(bytes("n"), t0 + 3ms);
  router.suite_holds(t0 + 4ms);
  EXPECT_EQ(drain(), (std::vector<std::uint16_t>{0x1579, 0x316E}));
}

TEST_F(RouterFixture, KeysPastTheFifteenWaitInOrderAndNoneIsLost) {
  router.suite_holds(t0);
  std::string typed;
  for (int i = 0; i < 40; ++i) typed += static_cast<char>('a' + i % 26);
  router.typed(bytes(typed), t0);
  // All 40 keys are held and none rings the bell.
  EXPECT_EQ(router.keys_held(), 40u);
  std::string read;
  while (auto key = router.pop()) read += static_cast<char>(*key & 0xFF);
  EXPECT_EQ(read, typed);
  EXPECT_EQ(bells, 0);
}

TEST_F(RouterFixture, CtrlCIsABreakKeyAndCtrlBreakEmptiesTheBuffer) {
  router.suite_holds(t0);
  router.typed(bytes("a\x03"), t0);
  // A break is reported only once the keys typed before it are taken.
  EXPECT_FALSE(router.take_break());  // "a" comes first
  EXPECT_EQ(router.pop(), 0x1E61);
  EXPECT_TRUE(router.take_break());
  EXPECT_EQ(router.keys_held(), 0u);

  router.typed(bytes("abc\x1c"), t0);
  // 0x1C empties the buffer ("abc" is gone) and leaves the single word 0x0000.
  EXPECT_EQ(drain(), (std::vector<std::uint16_t>{0x0000}));
  EXPECT_EQ(screen::key_from_bios(0x0000), std::nullopt);
  EXPECT_EQ(screen::key_from_bios(screen::kBiosCtrlC), std::nullopt);

  // A host program gets Ctrl-C's byte for Ctrl-Break.
  router.undecided(t0);
  router.on_time(t0 + KeyRouter::kUndecidedWait);
  router.typed(bytes("\x1c"), t0 + 1s);
  EXPECT_EQ(terminal, "\x03");
}

TEST_F(RouterFixture, ALoneEscIsDecidedAfterItsWait) {
  router.suite_holds(t0);
  // A lone ESC is held rather than queued, since it may start a sequence.
  router.typed(bytes("\x1b"), t0);
  EXPECT_EQ(router.keys_held(), 0u);
  ASSERT_EQ(router.next_deadline(), t0 + KeyRouter::kEscapeWait);
  router.on_time(t0 + KeyRouter::kEscapeWait);
  // Once its wait passes, it becomes the Esc key, 0x011B.
  EXPECT_EQ(drain(), (std::vector<std::uint16_t>{0x011B}));
  router.typed(bytes("\x1b[D"), t0 + 1s);
  // An arrow sequence arriving whole becomes one key, Left as 0x4B00 with no ASCII.
  EXPECT_EQ(drain(), (std::vector<std::uint16_t>{0x4B00}));
}

}  // namespace
}  // namespace console
