// The program's end of the console host's link: what goes out and when, against a peer that
// records the frames and answers them, and the fall back to direct mode when no host answers.
#include "host/bios_client.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "bios_link/reply.h"
#include "host/bios_video.h"
#include "host/host_machine.h"

namespace host {
namespace {

using namespace bios_link;

// Reads `count` requests from `fd`, answers each as the host would for an empty screen, and
// hands back what it read.
std::vector<Request> answer_requests(int fd, std::size_t count) {
  std::vector<Request> seen;
  Bytes in;
  while (seen.size() < count) {
    const Split split = split_frame(in);
    if (split.result != Split::Result::kFrame) {
      std::uint8_t chunk[8192];
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      in.insert(in.end(), chunk, chunk + n);
      continue;
    }
    const DecodedRequest decoded = decode_request(split.frame);
    in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(split.size));
    seen.push_back(decoded.request);
    Bytes payload;
    if (std::holds_alternative<GetCursor>(decoded.request)) payload = cursor_payload({4, 2});
    if (std::holds_alternative<KeyRead>(decoded.request)) payload = key_payload(0x4B00);
    Bytes reply;
    append_reply(reply, decoded.status, decoded.op, payload);
    if (write(fd, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) break;
  }
  return seen;
}

TEST(BiosClient, QueuesDrawingAndJoinsTeletypeBytesIntoFewRequests) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  std::vector<Request> seen;
  std::thread host([&] { seen = answer_requests(fds[1], 5); });
  {
    BiosClient client(fds[0]);
    BiosVideo video(client);
    BiosKeyboard keyboard(client);
    for (int i = 0; i < 5000; ++i) video.teletype(static_cast<std::uint8_t>('a' + i % 26));
    video.set_cursor({1, 2});
    EXPECT_EQ(video.get_cursor(), (screen::CursorPos{4, 2}));  // sends the queue, then asks
    EXPECT_EQ(keyboard.read_key(), screen::keys::kLeft);
    EXPECT_FALSE(client.broken());
  }
  host.join();
  close(fds[1]);
  ASSERT_EQ(seen.size(), 5u);
  ASSERT_TRUE(std::holds_alternative<Teletype>(seen[0]));
  EXPECT_EQ(std::get<Teletype>(seen[0]).bytes.size(), kMaxTeletype);
  EXPECT_EQ(std::get<Teletype>(seen[1]).bytes.size(), 5000 - kMaxTeletype);
  EXPECT_EQ(std::get<Teletype>(seen[1]).bytes.back(), 'a' + 4999 % 26);
  EXPECT_EQ(seen[2], Request(SetCursor{{1, 2}}));
  EXPECT_EQ(seen[3], Request(GetCursor{}));
  EXPECT_EQ(seen[4], Request(KeyRead{}));
}

// DOS's console output and the BIOS drawing are requests of one queue, in the order made: a
// run of output is joined up to its bound, and drawing between two runs parts them.
TEST(BiosClient, ConsoleOutputTravelsInOrderWithTheDrawing) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  std::vector<Request> seen;
  std::thread host([&] { seen = answer_requests(fds[1], 6); });
  const Bytes text(kMaxConsoleOutput + 100, 0xB1);
  const std::uint8_t line_end[] = {'\r', '\n'};
  {
    BiosClient client(fds[0]);
    BiosVideo video(client);
    client.console_output(std::span(text).first(10));
    client.console_output(std::span(text).subspan(10));
    video.teletype('x');
    client.console_output(line_end);
    video.set_cursor({1, 2});
    EXPECT_EQ(video.get_cursor(), (screen::CursorPos{4, 2}));
  }
  host.join();
  close(fds[1]);
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0], Request(ConsoleOutput{Bytes(kMaxConsoleOutput, 0xB1)}));
  EXPECT_EQ(seen[1], Request(ConsoleOutput{Bytes(100, 0xB1)}));
  EXPECT_EQ(seen[2], Request(Teletype{{'x'}}));
  EXPECT_EQ(seen[3], Request(ConsoleOutput{{'\r', '\n'}}));
  EXPECT_EQ(seen[4], Request(SetCursor{{1, 2}}));
  EXPECT_EQ(seen[5], Request(GetCursor{}));
}

// A row drawn as a run (the BIOS's write of a count of cells, a window scrolled) is one
// request, not a request and a round trip a cell.
TEST(BiosClient, ARunOfCellsIsOneRequest) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  std::vector<Request> seen;
  std::thread host([&] { seen = answer_requests(fds[1], 3); });
  const std::vector<screen::Cell> row(screen::kColumns, screen::Cell{'=', 0x1E});
  {
    BiosClient client(fds[0]);
    BiosVideo video(client);
    video.set_cursor({2, 0});
    video.write_cells(row);
    EXPECT_EQ(video.get_cursor(), (screen::CursorPos{4, 2}));
  }
  host.join();
  close(fds[1]);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], Request(SetCursor{{2, 0}}));
  EXPECT_EQ(seen[1], Request(WriteCells{row}));
  EXPECT_EQ(seen[2], Request(GetCursor{}));
}

TEST(BiosClient, AHostThatGoesAwayEndsTheInputInsteadOfHanging) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  close(fds[1]);
  BiosClient client(fds[0]);
  BiosKeyboard keyboard(client);
  EXPECT_EQ(keyboard.read_key(), std::nullopt);
  EXPECT_TRUE(keyboard.input_ended());
  EXPECT_FALSE(keyboard.key_waiting(std::chrono::milliseconds{10}));
}

TEST(BiosClient, WithoutAHostThatAnswersTheMachineIsDirectMode) {
  setenv(kSocketVariable, "/nonexistent/dosdeck/bios", 1);
  EXPECT_EQ(BiosClient::from_environment(), nullptr);
  {
    HostMachine machine;
    EXPECT_FALSE(machine.inside_console_host());
  }
  unsetenv(kSocketVariable);
}

}  // namespace
}  // namespace host
