// The console host's resident kit on its link, against programs on the other end of sockets and
// a sleeping process group as the foreground program: the calls of a control run, a copy that
// waits for its orders, the hot key taken from the typed bytes, the foreground frozen around
// the pop-up, the copy let go when DOS is idle, and a pop-up the copy never comes for dropped.
#include "console/resident_kit_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bios_link/kit_calls.h"
#include "bios_link/reply.h"
#include "console/tests/sleeping_group.h"

namespace console {
namespace {

using namespace std::chrono_literals;
using namespace bios_link;
using Clock = BiosServer::Clock;
using test_support::reaches_state;
using test_support::SleepingGroup;
namespace fs = std::filesystem;

constexpr ResidentId kId{'g', 'r', 'a', 'b', 'k', 'e', 'e', 'p'};

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct KitFixture : ::testing::Test {
  EventLoop loop;
  fs::path base =
      fs::temp_directory_path() / std::string("kit-service-").append(std::to_string(getpid()));
  screen::ScreenModel screen;
  std::string typed_on;  // bytes that reached the keyboard
  int drops = 0;
  std::optional<SleepingGroup> foreground;
  std::unique_ptr<KeyRouter> router;
  std::unique_ptr<BiosServer> server;
  std::unique_ptr<ResidentKitService> kit;

  KitFixture() {
    fs::create_directories(base / "started");
    fs::create_directories(base / "working");
    foreground.emplace(base / "started", base / "working");
    router = std::make_unique<KeyRouter>(
        KeyRouter::Outputs{[](std::span<const std::uint8_t>) {}, [] {}, nullptr}, Clock::now());
    server = std::make_unique<BiosServer>(loop, screen, *router, [] {});
    kit = std::make_unique<ResidentKitService>(ResidentKitService::Host{
        .take_waiting_output = [this] { server->serve_sent_before_pop_up(Clock::now()); },
        .foreground_group = [this]() -> std::optional<pid_t> { return foreground->leader; },
        .answer_held = [this](SessionId s,
                              const Bytes& p) { server->answer_held(s, p, Clock::now()); },
        .went_resident = [this](SessionId s) { server->set_resident(s, true, Clock::now()); },
        .keys_on = [this](std::span<const std::uint8_t> b) { typed_on.append(b.begin(), b.end()); },
        .dropped = [this] { ++drops; },
    });
    server->set_kit(kit.get());
  }
  ~KitFixture() override {
    foreground.reset();
    fs::remove_all(base);
  }

  int connect() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    server->adopt(fds[0], {getpid(), getuid(), getgid()}, Clock::now());
    return fds[1];
  }

  void send(int fd, const KitCall& call) { send_request(fd, encode_kit_call(call)); }
  void send_request(int fd, const Request& request) {
    Bytes out;
    encode_request(request, out);
    ASSERT_EQ(write(fd, out.data(), out.size()), static_cast<ssize_t>(out.size()));
  }

  void pump_once() {
    loop.run_once(std::chrono::milliseconds{2});
    server->on_time(Clock::now());
    kit->on_time(Clock::now());
  }

  // The payload of the next reply on `fd` (kOk only), pumping the host for at most `most`.
  std::optional<Bytes> reply(int fd, std::chrono::milliseconds most = 2s) {
    Bytes in;
    for (const Clock::time_point end = Clock::now() + most; Clock::now() < end;) {
      pump_once();
      std::uint8_t chunk[4096];
      const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) in.insert(in.end(), chunk, chunk + n);
      const Split split = split_frame(in);
      if (split.result != Split::Result::kFrame) continue;
      if (split.frame.first != static_cast<std::uint8_t>(Status::kOk)) return std::nullopt;
      return Bytes(split.frame.payload.begin(), split.frame.payload.end());
    }
    return std::nullopt;
  }

  // Installs a copy with this hot key from a new connection, which then waits for its orders.
  int install_copy(ResidentId id, screen::ScanKey key) {
    const int copy = connect();
    send(copy, Install{id, key.scan_code, key.shift_state, 0x10});
    const auto installed = reply(copy);
    EXPECT_EQ(installed, (Bytes{0}));
    send(copy, AwaitOrder{});
    return copy;
  }

  void type(std::string_view keys) { kit->user_keys(bytes_of(keys), Clock::now()); }
};

TEST_F(KitFixture, AControlRunInstallsACopyThatCapturesOnItsHotKeyWithTheForegroundFrozen) {
  const int control = connect();
  send(control, InstallationCheck{kId});
  EXPECT_EQ(resident_from(*reply(control)), (Resident{false, 0}));
  send(control, HotKeyCheck{11});
  EXPECT_EQ(reply(control), (Bytes{0}));

  const int copy = install_copy(kId, {11, screen::shift_bits::kAlt});
  EXPECT_FALSE(reply(copy, 50ms)) << "the copy waits while nothing is due";
  send(control, InstallationCheck{kId});
  const Resident resident = *resident_from(*reply(control));
  EXPECT_TRUE(resident.resident);
  send(control, HotKeyCheck{11});
  EXPECT_EQ(reply(control), (Bytes{1}));

  type("ab\x1b[48;4u");  // Shift-Alt-0 is no hot key
  type(
      "\x1b"
      "0cd");
  const auto order = reply(copy);
  ASSERT_TRUE(order);
  EXPECT_EQ(order_from(*order),
            (Order{Order::Kind::kPopUp, fs::canonical(base / "working").string()}));
  EXPECT_TRUE(reaches_state(foreground->leader, true)) << "frozen for the pop-up";
  EXPECT_EQ(typed_on, "ab\x1b[48;4ucd");

  send(copy, PopUpDone{});
  EXPECT_EQ(reply(copy), Bytes{});
  EXPECT_TRUE(reaches_state(foreground->leader, false)) << "going on after it";

  // Disabled, the key reaches the keyboard; a pop-up request waits for ENABLE.
  send(control, ControlCall{KitOp::kDisable, resident.number});
  EXPECT_EQ(reply(control), Bytes{});
  typed_on.clear();
  send(copy, AwaitOrder{});
  type(
      "\x1b"
      "0");
  EXPECT_EQ(typed_on,
            "\x1b"
            "0");
  send(control, ControlCall{KitOp::kRequestPopUp, resident.number});
  EXPECT_EQ(reply(control), Bytes{});
  EXPECT_FALSE(reply(copy, 50ms));
  send(control, ControlCall{KitOp::kEnable, resident.number});
  EXPECT_EQ(reply(control), Bytes{});
  ASSERT_TRUE(reply(copy));
  send(copy, PopUpDone{});
  EXPECT_EQ(reply(copy), Bytes{});

  // Released: still found until DOS is idle, then told to leave.
  send(copy, AwaitOrder{});
  send(control, ControlCall{KitOp::kRelease, resident.number});
  EXPECT_EQ(reply(control), Bytes{});
  send(control, InstallationCheck{kId});
  EXPECT_TRUE(resident_from(*reply(control))->resident);
  send(control, DosIdle{});
  EXPECT_EQ(reply(control), Bytes{});
  EXPECT_EQ(order_from(*reply(copy)), (Order{Order::Kind::kLeave, ""}));
  send(control, InstallationCheck{kId});
  EXPECT_FALSE(resident_from(*reply(control))->resident);
  close(copy);
  close(control);
}

TEST_F(KitFixture, AKilledCopyIsForgottenAndAPopUpItNeverComesForIsDropped) {
  const int copy = install_copy(kId, {46, screen::shift_bits::kCtrl});
  close(copy);
  for (int i = 0; i < 20; ++i) pump_once();
  type("\x03");
  EXPECT_EQ(typed_on, "\x03") << "the hot key is the foreground's again";
  EXPECT_EQ(kit->copies().size(), 0U);

  // A copy that is busy (it does not wait for its order) never gets its pop-up.
  const int busy = connect();
  send(busy, Install{kId, 46, screen::shift_bits::kCtrl, 0x10});
  ASSERT_EQ(reply(busy), (Bytes{0}));
  typed_on.clear();
  type("\x03");
  EXPECT_EQ(typed_on, "");
  const Clock::time_point end = Clock::now() + ResidentCopies::kStartBound + 200ms;
  while (drops == 0 && Clock::now() < end) pump_once();
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(test_support::state_of(foreground->leader) == 'T', false);
  close(busy);
}

// A copy stopped while its order waited: the host gives the pop-up up, and the copy that reads
// the order later is told it is gone, so no capture is made of a screen no one asked for.
TEST_F(KitFixture, APopUpGivenUpBeforeTheCopyReadItsOrderIsNeverMade) {
  const int copy = install_copy(kId, {11, screen::shift_bits::kAlt});
  type("\x1b" "0");
  const Clock::time_point end = Clock::now() + ResidentCopies::kRunBound + 500ms;
  while (drops == 0 && Clock::now() < end) pump_once();
  ASSERT_EQ(drops, 1);
  EXPECT_TRUE(reaches_state(foreground->leader, false)) << "the foreground goes on";

  const auto order = reply(copy);  // read only now, as a copy that was stopped does
  ASSERT_TRUE(order);
  EXPECT_EQ(order_from(*order)->kind, Order::Kind::kPopUp);
  send(copy, PopUpStarting{});
  EXPECT_EQ(reply(copy), (Bytes{0}));

  // The next hot key is a pop-up of its own, and that one is made.
  send(copy, AwaitOrder{});
  type("\x1b" "0");
  ASSERT_TRUE(reply(copy));
  send(copy, PopUpStarting{});
  EXPECT_EQ(reply(copy), (Bytes{1}));
  EXPECT_TRUE(reaches_state(foreground->leader, true));
  send(copy, PopUpDone{});
  EXPECT_EQ(reply(copy), Bytes{});
  EXPECT_EQ(drops, 1);
  close(copy);
}

TEST_F(KitFixture, AForegroundProgramsRequestsThatCameDuringAPopUpWaitForItsEnd) {
  const int copy = install_copy(kId, {11, screen::shift_bits::kAlt});
  const int program = connect();
  type(
      "\x1b"
      "0");
  ASSERT_TRUE(reply(copy));
  // Sent just before its process was stopped, the text would be drawn on the screen the copy
  // reads and then be wiped out when the copy puts the screen back.
  send_request(program, Teletype{Bytes{'X'}});
  EXPECT_FALSE(reply(program, 50ms)) << "served during the pop-up";
  EXPECT_EQ(screen.row_text(0).substr(0, 1), " ");
  send(copy, PopUpDone{});
  EXPECT_EQ(reply(copy), Bytes{});
  EXPECT_EQ(reply(program), Bytes{}) << "not served after the pop-up";
  EXPECT_EQ(screen.row_text(0).substr(0, 1), "X");
  close(program);
  close(copy);
}

TEST_F(KitFixture, WhatAProgramSentBeforeTheHotKeysMomentIsOnTheScreenTheCopyReads) {
  const int copy = install_copy(kId, {11, screen::shift_bits::kAlt});
  const int program = connect();
  pump_once();
  // Sent before the moment, not yet taken in by the host when the moment comes.
  send_request(program, Teletype{Bytes{'X'}});
  type(
      "\x1b"
      "0");
  kit->on_time(Clock::now());
  EXPECT_EQ(screen.row_text(0).substr(0, 1), "X") << "left out of the captured screen";
  ASSERT_TRUE(reply(copy));
  EXPECT_EQ(reply(program), Bytes{});
  send(copy, PopUpDone{});
  EXPECT_EQ(reply(copy), Bytes{});
  close(program);
  close(copy);
}

}  // namespace
}  // namespace console
