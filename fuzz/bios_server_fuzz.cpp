// Fuzz target for the console host's BIOS as a program's bytes reach it: any input, written by
// one connection and split where the first byte says, is served against the host's screen and
// keyboard buffer. Whatever comes, the host answers or closes that connection and goes on
// serving the next one.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/bios_server.h"

namespace {

struct Host {
  console::EventLoop loop;
  screen::ScreenModel screen;
  console::KeyRouter keys{{nullptr, [this] { server->keys_arrived(console::BiosServer::Clock::now()); }, nullptr},
                          console::BiosServer::Clock::now()};
  std::unique_ptr<console::BiosServer> server =
      std::make_unique<console::BiosServer>(loop, screen, keys, [] {});
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Host host;
  if (size == 0) return 0;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) return 0;
  host.server->adopt(fds[0], {getpid(), getuid(), getgid()}, console::BiosServer::Clock::now());
  const std::size_t piece = 1 + data[0] % 64;
  for (std::size_t at = 1; at < size; at += piece) {
    const std::size_t n = std::min(piece, size - at);
    if (send(fds[1], data + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
    host.loop.run_once(std::chrono::milliseconds{0});
    std::uint8_t answers[65536];
    while (read(fds[1], answers, sizeof answers) > 0) {
    }
  }
  // A key for a read that waits, then the program leaves.
  const std::uint8_t key = 'k';
  host.keys.suite_holds(console::BiosServer::Clock::now());
  host.keys.typed({&key, 1}, console::BiosServer::Clock::now());
  close(fds[1]);
  for (int round = 0; round < 4 && host.server->sessions() > 0; ++round) {
    host.loop.run_once(std::chrono::milliseconds{0});
  }
  if (host.server->sessions() != 0) std::abort();
  while (host.keys.pop()) {
  }
  return 0;
}
