// Fuzz target for the resident kit as the host serves it: up to four programs connect, send kit
// calls (and any other bytes) on their links, read or leave their answers, go away, while the
// user types hot keys and the kit's clock runs on as the input says. Whatever comes, every
// connection ends served or closed, and no pop-up outlives its bounds. No process group is
// ever frozen: the foreground group is unknown.
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bios_link/request.h"
#include "console/bios_server.h"
#include "console/resident_kit_service.h"

namespace {

using Clock = console::BiosServer::Clock;
using namespace std::chrono_literals;

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool more() const { return at < size; }
  std::uint8_t next() { return at < size ? data[at++] : 0; }
};

// Each input's host makes its socket folder in a place of the target's own, so the look for
// stale folders every host makes at its start reads a folder of one entry.
void private_socket_place() {
  static std::string place;
  static const bool placed = [] {
    place = (std::filesystem::temp_directory_path() / "kit-fuzz-XXXXXX").string();
    if (mkdtemp(place.data()) == nullptr) return false;
    setenv("TMPDIR", place.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    std::atexit([] { rmdir(place.c_str()); });
    return true;
  }();
  (void)placed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  private_socket_place();
  console::EventLoop loop;
  screen::ScreenModel screen;
  std::unique_ptr<console::BiosServer> server;
  Clock::time_point now = Clock::now();
  console::KeyRouter keys{{nullptr, [&] { server->keys_arrived(now); }, nullptr}, now};
  server = std::make_unique<console::BiosServer>(loop, screen, keys, [] {});
  console::ResidentKitService kit(console::ResidentKitService::Host{
      .take_waiting_output = [&] { server->serve_sent_before_pop_up(now); },
      .foreground_group = []() -> std::optional<pid_t> { return std::nullopt; },
      .answer_held = [&](console::SessionId s, const bios_link::Bytes& p) { server->answer_held(s, p, now); },
      .went_resident = [&](console::SessionId s) { server->set_resident(s, true, now); },
      .keys_on = [&](std::span<const std::uint8_t> b) { keys.typed(b, now); },
      .dropped = [] {},
  });
  server->set_kit(&kit);

  std::array<int, 4> programs{-1, -1, -1, -1};
  const auto drain = [&] {
    std::uint8_t answers[16384];
    for (const int fd : programs) {
      if (fd >= 0) {
        while (recv(fd, answers, sizeof answers, MSG_DONTWAIT) > 0) {
        }
      }
    }
  };
  Input in{data, size};
  while (in.more()) {
    const std::uint8_t op = in.next();
    int& program = programs[(op >> 4) % programs.size()];
    switch (op % 8) {
      case 0: {  // a program connects (or, connected, leaves)
        if (program >= 0) {
          close(program);
          program = -1;
          break;
        }
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) break;
        server->adopt(fds[0], {getpid(), getuid(), getgid()}, now);
        program = fds[1];
        break;
      }
      case 1:
      case 2: {  // a kit call, its operation and payload from the input
        if (program < 0) break;
        bios_link::KitRequest call;
        call.op = static_cast<std::uint8_t>(bios_link::kFirstKitOp + in.next() % 12);
        for (std::size_t n = in.next() % 12; n > 0 && in.more(); --n) call.payload.push_back(in.next());
        bios_link::Bytes frame;
        bios_link::encode_request(call, frame);
        (void)send(program, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        break;
      }
      case 3: {  // raw bytes on the link
        if (program < 0) break;
        std::vector<std::uint8_t> raw(in.next() % 64);
        for (std::uint8_t& byte : raw) byte = in.next();
        (void)send(program, raw.data(), raw.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        break;
      }
      case 4:  // the kit's clock runs on, up to a few seconds
        now += std::chrono::milliseconds(in.next()) * 20;
        server->on_time(now);
        kit.on_time(now);
        break;
      case 5: {  // the user types: hot keys among them (Alt and F-keys, Ctrl-letters)
        std::vector<std::uint8_t> typed(1 + in.next() % 16);
        for (std::uint8_t& byte : typed) byte = in.next();
        kit.user_keys(typed, now);
        break;
      }
      case 6:
        drain();
        break;
      default:
        loop.run_once(0ms);
        server->send_answers();
        break;
    }
  }
  for (int& program : programs) {
    if (program >= 0) close(program);
    program = -1;
  }
  // Every connection is closed once its program has gone, whatever the kit held.
  for (int round = 0; round < 8 && server->sessions() > 0; ++round) {
    loop.run_once(0ms);
    now += 10s;
    server->on_time(now);
    kit.on_time(now);
  }
  if (server->sessions() != 0) std::abort();
  return 0;
}
