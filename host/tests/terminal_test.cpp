// Terminal: raw mode and getting out of it however the process ends, and the cursor question
// that must not eat the user's keys.
#include "host/terminal.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "host/tests/pseudo_terminal.h"

namespace host {
namespace {

using testkit::PseudoTerminal;

constexpr std::string_view kReset =
    "\x18\x1b[0m\x1b[?25h\x1b"
    "7\x1b[r\x1b"
    "8";

termios modes_of(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return t;
}

bool is_raw(const termios& t) {
  return (t.c_lflag & (ECHO | ICANON | ISIG)) == 0 && (t.c_iflag & (IXON | ICRNL)) == 0 &&
         (t.c_oflag & OPOST) == 0;
}

TEST(Terminal, RawOnFirstUseAndBackOnRestore) {
  PseudoTerminal pty(/*raw=*/false);
  const termios before = modes_of(pty.slave());
  Terminal terminal{pty.slave()};
  EXPECT_FALSE(terminal.raw());
  terminal.write("a\nb");
  EXPECT_FALSE(terminal.raw());  // buffered, nothing sent yet
  terminal.flush();
  EXPECT_TRUE(is_raw(modes_of(pty.slave())));
  EXPECT_EQ(terminal.write_calls(), 1u);

  terminal.restore();
  const termios after = modes_of(pty.slave());
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  // LF went out as LF alone, and the reset followed what was written.
  EXPECT_EQ(pty.drain(terminal), std::string("a\nb") + std::string(kReset));
}

TEST(Terminal, NoDeviceMeansNothingHappens) {
  Terminal none{-1};
  EXPECT_FALSE(none.available());
  none.write("text");
  none.flush();
  EXPECT_EQ(none.buffered(), 0u);
  EXPECT_EQ(none.write_calls(), 0u);
  EXPECT_EQ(none.wait_input(std::chrono::milliseconds(0)), Terminal::Input::kEnd);
  EXPECT_EQ(none.query_cursor(std::chrono::milliseconds(0)), std::nullopt);
}

TEST(Terminal, CursorAnswerIsPickedFromTypedKeys) {
  PseudoTerminal pty;
  Terminal terminal{pty.slave()};
  // Keys typed before the answer, an Esc that looks like its start, and a key after it.
  pty.type("k\x1b\x1b[3;77Rz");
  EXPECT_EQ(terminal.query_cursor(std::chrono::seconds(10)), (TerminalPosition{2, 76}));
  EXPECT_EQ(terminal.take_pending(), "k\x1bz");
  EXPECT_EQ(pty.drain(terminal), "\x1b[6n");
}

bool handled_by_default(int signal_number) {
  struct sigaction current {};
  sigaction(signal_number, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
}

// The process dies of the signal, and the terminal is back in its modes with the reset sent.
TEST(Terminal, EndingSignalRestoresTheModes) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGABRT, SIGSEGV}) {
    SCOPED_TRACE(signal_number);
    // A handler someone else installed (a sanitizer's, for faults) is theirs to keep.
    if (!handled_by_default(signal_number)) continue;
    PseudoTerminal pty(/*raw=*/false);
    const termios before = modes_of(pty.slave());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      Terminal terminal{pty.slave()};
      terminal.enter_raw();
      raise(signal_number);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(modes_of(pty.slave()).c_lflag, before.c_lflag);
    Terminal reader{pty.slave()};
    EXPECT_EQ(pty.drain(reader), kReset);
  }
}

TEST(Terminal, StopAndContinue) {
  PseudoTerminal pty(/*raw=*/false);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A group of its own, whose parent is in another group of the session: a stop signal to
    // an orphaned group (as under a CI runner without job control) would be discarded.
    setpgid(0, 0);
    Terminal terminal{pty.slave()};
    terminal.enter_raw();
    raise(SIGTSTP);
    // Continued: raw again, or the exit code says not.
    _exit(is_raw(modes_of(pty.slave())) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_FALSE(is_raw(modes_of(pty.slave())));
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace host
