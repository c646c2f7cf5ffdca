// Keys, lines and timed waits when standard input is a file or pipe (a script feeding a program),
// or at its end (cron, </dev/null): line ends are Enter, the end is a break, a timed wait sleeps.
// The common services run here on the host's own keyboard, clock and console.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/keys.h"
#include "common/run.h"
#include "host/host_console.h"
#include "host/system_clock.h"
#include "host/terminal_keyboard.h"
#include "host/terminal_video.h"
#include "host/tests/pseudo_terminal.h"
#include "host/tests/test_pipe.h"

namespace host {
namespace {

using std::chrono::milliseconds;

using testkit::Pipe;

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A program's machine on the host: a pseudo-terminal as the user's terminal, keys from `input`.
struct HostPieces {
  explicit HostPieces(int input) : keyboard{terminal, video, console, input} {
    video.set_cursor_query_wait(milliseconds(1));  // the test's terminal never answers
  }
  testkit::PseudoTerminal pty;
  Terminal terminal{pty.slave()};
  TerminalVideo video{terminal};
  HostConsole console{terminal, video, pty.slave()};
  TerminalKeyboard keyboard;
  SystemClock clock;
  dos::Machine machine{video, console, keyboard, clock};
  common::Run run{machine};
};

constexpr std::optional<screen::KeyCode> kBreak = std::nullopt;
constexpr screen::KeyCode kEnter = screen::keys::kEnter;

TEST(PipedInput, KeyReads) {
  struct Case {
    const char* name;
    std::string_view input;
    std::vector<std::optional<screen::KeyCode>> reads;
  };
  const Case cases[] = {
      {"LF", "y\n", {'y', kEnter, kBreak}},
      {"CR LF", "y\r\nn\r\n", {'y', kEnter, 'n', kEnter, kBreak}},
      {"CR", "y\rn", {'y', kEnter, 'n', kBreak}},
      {"line ends in a row", "\n\r\n\r\r\n\n", {kEnter, kEnter, kEnter, kEnter, kEnter, kBreak}},
      {"end of input", "", {kBreak, kBreak}},
      {"a scan code is no line end", std::string_view("\0\x0d\n", 3), {0x0D00, kEnter, kBreak}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe input{c.input};
    HostPieces host{input.reader()};
    for (const auto& expected : c.reads) EXPECT_EQ(host.keyboard.read_key(), expected);
  }
}

TEST(PipedInput, LineInput) {
  struct Case {
    const char* name;
    std::string_view input;
    std::vector<std::string> lines;  // then the end of input, a break
  };
  const Case cases[] = {
      {"LF", "src\\A2.TXT\nt4\n", {"src\\A2.TXT", "t4"}},
      {"CR LF", "one\r\n\r\ntwo\r\n", {"one", "", "two"}},
      {"CR", "one\rtwo\r", {"one", "two"}},
      {"last line without its end", "one\nlast", {"one", "last"}},
      {"end of input", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe input{c.input};
    HostPieces host{input.reader()};
    for (const std::string& expected : c.lines) {
      common::Text line;
      common::input_line(host.run, line);
      EXPECT_EQ(line.view(), expected);
    }
    common::Text line;
    try {
      common::input_line(host.run, line);
      ADD_FAILURE() << "a line after the end of input: " << line.view();
    } catch (const common::ProgramEnd& end) {
      EXPECT_EQ(end.kind, common::EndKind::kBreak);
    }
  }
}

TEST(PipedInput, TimedWaitOnEndedInputSleeps) {
  Pipe input{""};
  HostPieces host{input.reader()};
  EXPECT_EQ(host.keyboard.read_key(), kBreak);
  const double cpu_before = process_cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  common::wait_key_seconds(host.run, "2");
  const auto waited = std::chrono::steady_clock::now() - start;
  // Between one and two seconds by the clock, and next to no processor time: it slept.
  EXPECT_GE(waited, milliseconds(990));
  EXPECT_LT(process_cpu_seconds() - cpu_before, 0.2);
}

TEST(PipedInput, CtrlCAtTheTerminalEndsATimedWaitByBreak) {
  // Keys from the terminal, and keys from a pipe while the terminal is raw (no signal then).
  for (const bool keys_from_pipe : {false, true}) {
    SCOPED_TRACE(keys_from_pipe ? "keys from a pipe" : "keys from the terminal");
    Pipe input;
    testkit::PseudoTerminal pty;
    Terminal terminal{pty.slave()};
    TerminalVideo video{terminal};
    HostConsole console{terminal, video, pty.slave()};
    TerminalKeyboard keyboard{terminal, video, console,
                              keys_from_pipe ? input.reader() : pty.slave()};
    SystemClock clock;
    dos::Machine machine{video, console, keyboard, clock};
    common::Run run{machine};
    terminal.enter_raw();
    pty.type("\x03");
    const auto start = std::chrono::steady_clock::now();
    try {
      common::wait_key_seconds(run, "30");
      ADD_FAILURE() << "the wait went on after the Ctrl-C";
    } catch (const common::ProgramEnd& end) {
      EXPECT_EQ(end.kind, common::EndKind::kBreak);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
}

}  // namespace
}  // namespace host
