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

namespace host {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testkit::PseudoTerminal;

class Pipe {
 public:
  Pipe() {
    if (pipe(fds_) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    close_writer();
    ::close(fds_[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int reader() const { return fds_[0]; }
  void put(std::string_view bytes) const {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_writer() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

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

TEST_F(TerminalKeyboardTest, EndOfPipedInputIsABreakAtOnce) {
  Pipe input;
  TerminalKeyboard keyboard{terminal, video, console, input.reader()};
  EXPECT_FALSE(keyboard.key_waiting(milliseconds(0)));  // open but empty: nothing yet
  input.put("z");
  input.close_writer();
  EXPECT_EQ(keyboard.read_key(), screen::KeyCode{'z'});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(keyboard.key_waiting(seconds(60)));
  EXPECT_FALSE(keyboard.key_waiting(seconds(60)));
  EXPECT_EQ(keyboard.read_key(), std::nullopt);
  EXPECT_EQ(keyboard.read_key(), std::nullopt);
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
  EXPECT_FALSE(keyboard.key_waiting(seconds(60)));
}

}  // namespace
}  // namespace host
