// TerminalKeyboard: keys from the terminal (decoded) and from a file or pipe (as they are), and
// the end of input, which must end a program's key reads rather than stall or spin them.
#include "host/terminal_keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

#include "host/host_console.h"
#include "host/terminal_video.h"
#include "host/tests/pseudo_terminal.h"
#include "host/tests/test_pipe.h"

namespace host {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testkit::PseudoTerminal;

using testkit::Pipe;

class TerminalKeyboardTest : public ::testing::Test {
 protected:
  PseudoTerminal pty;
  Terminal terminal{pty.slave()};
  TerminalVideo video{terminal};
  HostConsole console{terminal, video, pty.slave()};
};

TEST_F(TerminalKeyboardTest, PipedBytesAreKeysAsDosReadsThem) {
  Pipe input;
  TerminalKeyboard keyboard{terminal, video, console, input.reader()};
  EXPECT_FALSE(keyboard.decodes_terminal_input());
  input.put(std::string_view("a\0\x4B\x1b[A", 6));
  EXPECT_EQ(keyboard.read_key(), screen::KeyCode{'a'});
  EXPECT_EQ(keyboard.read_key(), screen::KeyCode{0x4B00});  // 0, then the scan code
  EXPECT_EQ(keyboard.read_key(), screen::KeyCode{0x1B});    // no decoding off the terminal
  // A key waiting stays unread, and only the key read is taken from the input.
  EXPECT_TRUE(keyboard.key_waiting(milliseconds(0)));
  EXPECT_EQ(keyboard.read_key(), screen::KeyCode{'['});
  char rest = 0;
  EXPECT_EQ(::read(input.reader(), &rest, 1), 1);
  EXPECT_EQ(rest, 'A');
}

// A key read at the end is a break at once; a timed wait there waits out its time (a program
// that polls for a key in a loop would spin otherwise), with nothing waiting.
TEST_F(TerminalKeyboardTest, EndOfPipedInputIsABreakAtOnce) {
  Pipe input;
  TerminalKeyboard keyboard{terminal, video, console, input.reader()};
  EXPECT_FALSE(keyboard.key_waiting(milliseconds(0)));  // open but empty: nothing yet
  input.put("z");
  input.close_writer();
  EXPECT_EQ(keyboard.read_key(), screen::KeyCode{'z'});
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(keyboard.key_waiting(milliseconds(200)));
  EXPECT_FALSE(keyboard.key_waiting(milliseconds(200)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(400));
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(keyboard.read_key(), std::nullopt);
  EXPECT_EQ(keyboard.read_key(), std::nullopt);
  EXPECT_TRUE(keyboard.input_ended());
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(30));
}

TEST_F(TerminalKeyboardTest, TerminalKeysAreDecoded) {
  TerminalKeyboard keyboard{terminal, video, console, pty.slave()};
  ASSERT_TRUE(keyboard.decodes_terminal_input());
  pty.type("\x1b[A\xe2\x95\x94");
  EXPECT_EQ(keyboard.read_key(), screen::KeyCode{0x4800});
  EXPECT_EQ(keyboard.read_key(), screen::KeyCode{0xC9});
  // Esc on its own is told from a sequence by the silence after it.
  pty.type("\x1b");
  EXPECT_EQ(keyboard.read_key(), screen::KeyCode{0x1B});
  pty.type("\x03");
  EXPECT_EQ(keyboard.read_key(), std::nullopt);
  pty.type("q");
  EXPECT_TRUE(keyboard.key_waiting(seconds(10)));
  EXPECT_TRUE(keyboard.key_waiting(milliseconds(0)));
  EXPECT_EQ(keyboard.read_key(), screen::KeyCode{'q'});
  EXPECT_TRUE(terminal.raw());
}

TEST_F(TerminalKeyboardTest, DrawingIsOnTheScreenBeforeTheWait) {
  TerminalKeyboard keyboard{terminal, video, console, pty.slave()};
  video.set_cursor({0, 0});
  video.write_cell({'?', 0x07});
  console.write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("!"), 1));
  pty.type("y");
  EXPECT_EQ(keyboard.read_key(), screen::KeyCode{'y'});
  EXPECT_EQ(terminal.buffered(), 0u);
  EXPECT_EQ(pty.drain(terminal), "\x1b[1;1H\x1b[0m?\x1b[1;1H!");
}

TEST_F(TerminalKeyboardTest, TerminalGoneIsABreak) {
  TerminalKeyboard keyboard{terminal, video, console, pty.slave()};
  pty.close_master();
  EXPECT_EQ(keyboard.read_key(), std::nullopt);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(keyboard.key_waiting(milliseconds(200)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(200));
}

}  // namespace
}  // namespace host
