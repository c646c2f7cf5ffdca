// HostConsole: DOS standard output at the user's terminal (code page 437 shown as UTF-8, the
// console driver's sequences, in order with the BIOS drawing) and anywhere else (raw bytes).
#include "host/host_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "bios_link/reply.h"

#include "host/tests/pseudo_terminal.h"

namespace host {
namespace {

using testkit::PseudoTerminal;

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A file standing in for redirected standard output.
class TempFile {
 public:
  TempFile() : file_(std::tmpfile()) {}
  ~TempFile() { std::fclose(file_); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return fileno(file_); }
  std::string contents() const {
    std::string out;
    char chunk[4096];
    for (off_t at = 0;;) {
      const ssize_t n = pread(fd(), chunk, sizeof chunk, at);
      if (n <= 0) return out;
      out.append(chunk, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  std::FILE* file_;
};

class HostConsoleTest : public ::testing::Test {
 protected:
  std::string output() {
    console.flush();
    return pty.drain(terminal);
  }

  PseudoTerminal pty;
  Terminal terminal{pty.slave()};
  TerminalVideo video{terminal};
  HostConsole console{terminal, video, pty.slave()};
};

TEST_F(HostConsoleTest, AnotherTerminalShowsWhatTheConsoleDriverShows) {
  // Standard output at a terminal that is not direct mode's gets the driver's sequences.
  PseudoTerminal other;
  Terminal other_side{other.slave()};  // only to read what arrives there
  HostConsole elsewhere{terminal, video, other.slave()};
  auto shown = [&] {
    elsewhere.flush();
    return other.drain(other_side);
  };
  struct Case {
    std::string_view written;
    std::string_view shown;
  };
  const Case cases[] = {
      {"A\xC4\xCD\x82", "A─═é"},
      {"\x01\x1a\x7f\x18", "☺→⌂↑"},  // controls the driver has no use for are PC symbols
      {"\a\b\t\n\r", "\a\b\t\n\r"},
      {"\x1b[2J", "\x1b[2J\x1b[H"},  // the terminal homes as DOS's clear does
      {"\x1b[1;33;44mX\x1b[0m", "\x1b[1;33;44mX\x1b[0m"},
      {"\x1b[5;10H\x1b[;7H\x1b[A\x1b[s\x1b[u", "\x1b[5;10H\x1b[;7H\x1b[A\x1b[s\x1b[u"},
      {"\x1b[1K", "\x1b[K"},  // the driver erases to the end of the line, whatever is asked
      // What the driver ignores never reaches the terminal either.
      {"\x1b[?25l\x1b[6n\x1b[3J\x1b"
       "cq",
       "q"},
      {"\x1b[1\xC4m!", "!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.written)));
    elsewhere.write(bytes_of(c.written));
    EXPECT_EQ(shown(), c.shown);
    // DOS output often arrives a byte at a time; the result is the same.
    for (char ch : c.written) elsewhere.write(bytes_of(std::string_view(&ch, 1)));
    EXPECT_EQ(shown(), c.shown);
  }
}

TEST_F(HostConsoleTest, ConsoleAndBiosOutputStayInOrder) {
  video.set_cursor({1, 1});
  video.write_cell({'V', 0x07});
  console.write(bytes_of("C"));  // DOS output goes on at the BIOS cursor
  video.set_cursor({3, 0});
  video.write_cell({'W', 0x07});
  video.flush();
  EXPECT_EQ(output(), "\x1b[2;2H\x1b[0mV\x1b[2;2HC\x1b[4;1HW\x1b[4;1H");
  EXPECT_EQ(video.shadow().cell(1, 1).ch, 'C');
}

TEST_F(HostConsoleTest, BiosCursorFollowsConsoleOutput) {
  video.set_cursor({0, 0});
  console.write(bytes_of("\x1b[5;10HX\x1b[1;31m"));
  EXPECT_EQ(video.get_cursor(), (screen::CursorPos{4, 10}));
  EXPECT_EQ(video.shadow().cell(4, 9).ch, 'X');
  // The console's colours come back after BIOS drawing in colours of its own.
  video.write_cell({'B', 0x1F});
  console.write(bytes_of("Y"));
  // Each glyph is placed by the drawing, in the colours the driver gave it.
  EXPECT_EQ(output(), "\x1b[5;10H\x1b[0mX\x1b[0;97;44mB\x1b[5;11H\x1b[0;91;40mY");
}

TEST_F(HostConsoleTest, FileGetsTheProgramsBytes) {
  TempFile file;
  HostConsole to_file{terminal, video, file.fd()};
  const std::string_view written = "\xC4\x1b[2J\x01\n\r\x1b[?25l";
  to_file.write(bytes_of(written));
  to_file.flush();
  EXPECT_EQ(file.contents(), written);
  EXPECT_EQ(to_file.write_calls(), 1u);
  EXPECT_EQ(output(), "");  // and the screen gets nothing

  // A large output leaves the buffer only when it fills.
  std::string block(1024, '\xB0');
  for (int i = 0; i < 200; ++i) to_file.write(bytes_of(block));
  to_file.flush();
  EXPECT_EQ(file.contents().size(), written.size() + 200 * block.size());
  EXPECT_LE(to_file.write_calls(), 5u);
}

TEST_F(HostConsoleTest, RedirectionIsNoticedWhenAnnounced) {
  TempFile file;
  const int standard_output = dup(pty.slave());
  HostConsole redirected{terminal, video, standard_output};
  video.set_cursor({0, 0});
  redirected.write(bytes_of("\xC4"));
  EXPECT_EQ(output(), "\x1b[1;1H\x1b[0m─");

  redirected.flush();
  dup2(file.fd(), standard_output);
  redirected.standard_output_changed();
  redirected.write(bytes_of("\xC4"));
  redirected.flush();
  EXPECT_EQ(file.contents(), "\xC4");
  EXPECT_EQ(output(), "");
  close(standard_output);
}

// The interpreter asks after a redirected command whether the file took everything.
TEST_F(HostConsoleTest, AWriteTheFileRefusesIsToldUntilOutputMovesOn) {
  const int standard_output = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (standard_output < 0) GTEST_SKIP() << "no /dev/full";
  HostConsole full{terminal, video, standard_output};
  full.write(bytes_of("hello\r\n"));
  full.flush();
  EXPECT_EQ(full.output_failure(), dos::DosError::kDiskFull);
  full.write(bytes_of("more"));
  full.flush();
  EXPECT_EQ(full.write_calls(), 1u) << "the rest is dropped, not tried again";

  TempFile file;
  dup2(file.fd(), standard_output);
  full.standard_output_changed();
  EXPECT_EQ(full.output_failure(), dos::DosError::kNone);
  full.write(bytes_of("taken"));
  full.flush();
  EXPECT_EQ(full.output_failure(), dos::DosError::kNone);
  EXPECT_EQ(file.contents(), "taken");
  close(standard_output);
}

// Inside the console host: output at the host's own terminal goes over the link as it is (its
// line feeds as the terminal's settings make them), output at a terminal nested inside it (a
// multiplexer's) goes to that terminal.
TEST(HostConsoleInsideTheHost, OnlyTheHostsOwnTerminalTakesTheOutputOverTheLink) {
  PseudoTerminal host_terminal(false);
  PseudoTerminal nested;
  struct stat host_status {};
  ASSERT_EQ(fstat(host_terminal.slave(), &host_status), 0);
  for (const bool nested_output : {false, true}) {
    SCOPED_TRACE(nested_output ? "a nested terminal" : "the host's terminal");
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    bios_link::Bytes received;
    std::thread host([&] {
      bios_link::Bytes in;
      std::uint8_t chunk[4096];
      for (ssize_t n; (n = read(fds[1], chunk, sizeof chunk)) > 0;) {
        in.insert(in.end(), chunk, chunk + n);
        for (bios_link::Split split; (split = bios_link::split_frame(in)).result == bios_link::Split::Result::kFrame;) {
          const bios_link::DecodedRequest decoded = bios_link::decode_request(split.frame);
          bios_link::Bytes payload;
          if (std::holds_alternative<bios_link::Hello>(decoded.request)) {
            payload = bios_link::hello_payload(bios_link::kVersion, host_status.st_rdev);
          } else if (const auto* output = std::get_if<bios_link::ConsoleOutput>(&decoded.request)) {
            received.insert(received.end(), output->bytes.begin(), output->bytes.end());
          }
          bios_link::Bytes reply;
          bios_link::append_reply(reply, decoded.status, decoded.op, payload);
          in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(split.size));
          if (write(fds[1], reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) return;
        }
      }
    });
    Terminal no_terminal{-1};
    TerminalVideo video{no_terminal};
    Terminal nested_side{nested.slave()};  // only to read what arrives there
    Terminal host_side{host_terminal.slave()};
    {
      BiosClient client(fds[0]);
      ASSERT_TRUE(client.greet());
      HostConsole console{no_terminal, video, nested_output ? nested.slave() : host_terminal.slave(), 2,
                          &client};
      console.write(bytes_of("\xC9\x1b[2L\n"));
      console.flush();
    }
    host.join();
    close(fds[1]);
    if (nested_output) {
      EXPECT_EQ(received, bios_link::Bytes{});
      EXPECT_EQ(nested.drain(nested_side), "╔\x1b[2L\r\n");
    } else {
      EXPECT_EQ(received, (bios_link::Bytes{0xC9, 0x1B, '[', '2', 'L', '\r', '\n'}));
      EXPECT_EQ(host_terminal.drain(host_side), "");
    }
  }
}

TEST_F(HostConsoleTest, AnotherTerminalGetsGlyphsDirectly) {
  PseudoTerminal other;
  Terminal other_side{other.slave()};  // only to read what arrives there
  HostConsole elsewhere{terminal, video, other.slave()};
  elsewhere.write(bytes_of("\xC9\x1b[2J"));
  elsewhere.flush();
  EXPECT_EQ(other.drain(other_side), "╔\x1b[2J\x1b[H");
  EXPECT_EQ(output(), "");
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// `nuvex ... 2>errors.log` keeps the error lines, as text; standard error at the terminal drawn
// on gets nothing more than the screen shows.
TEST(HostConsoleErrorLines, GoToStandardErrorWhenItIsNotTheScreen) {
  PseudoTerminal pty;
  Terminal terminal{pty.slave()};
  TerminalVideo video{terminal};
  TempFile log;
  HostConsole to_log{terminal, video, pty.slave(), log.fd()};
  to_log.error_line(bytes_of("*** ERROR ***  Access denied"));
  to_log.error_line(bytes_of("\xC9 b.txt"));
  EXPECT_EQ(log.contents(), "*** ERROR ***  Access denied\n\xE2\x95\x94 b.txt\n");

  HostConsole to_screen{terminal, video, pty.slave(), pty.slave()};
  to_screen.error_line(bytes_of("*** ERROR ***  Access denied"));
  EXPECT_EQ(pty.drain(terminal), "");
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// A text with LF line ends shows as lines on a terminal set to turn LF into CR LF, as it does
// for every other program; with that setting off the LF only goes down, as DOS's driver does.
TEST(HostConsoleLineEnds, FollowTheTerminalsOutputSettings) {
  for (const bool cr_lf : {true, false}) {
    SCOPED_TRACE(cr_lf ? "LF as CR LF" : "LF as it is");
    PseudoTerminal pty{false};
    termios modes{};
    tcgetattr(pty.slave(), &modes);
    modes.c_oflag = cr_lf ? (modes.c_oflag | OPOST | ONLCR) : (modes.c_oflag & ~ONLCR);
    tcsetattr(pty.slave(), TCSANOW, &modes);
    Terminal terminal{pty.slave()};
    TerminalVideo video{terminal};
    video.set_cursor({0, 0});
    HostConsole console{terminal, video, pty.slave()};
    console.write(bytes_of("one\ntwo\r\nthree"));
    EXPECT_EQ(video.shadow().row_text(1).substr(0, 6), cr_lf ? "two   " : "   two");
    EXPECT_EQ(video.shadow().row_text(2).substr(0, 5), "three");
  }
}

}  // namespace
}  // namespace host
