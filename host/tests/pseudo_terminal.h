// A pseudo-terminal for tests of direct mode: the code under test gets the slave side as its
// terminal, the test plays the user's terminal emulator on the master side (reads what was
// drawn, types keys, answers questions).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/terminal.h"

namespace testkit {

class PseudoTerminal {
 public:
  // `raw` sets the slave to raw mode at once, so that keys typed before the code under test
  // enters raw mode are neither echoed nor held back for a whole line.
  explicit PseudoTerminal(bool raw = true) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    if (raw) {
      termios t{};
      tcgetattr(slave_, &t);
      cfmakeraw(&t);
      tcsetattr(slave_, TCSANOW, &t);
    }
  }
  ~PseudoTerminal() {
    close_master();
    ::close(slave_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int slave() const { return slave_; }

  void type(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n <= 0) throw std::runtime_error("typing into the pseudo-terminal failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Everything `terminal` has written so far: a marker sent after it tells when all of it has
  // come through (the pseudo-terminal passes bytes on asynchronously).
  std::string drain(host::Terminal& terminal) const {
    terminal.write(kMarker);
    terminal.flush();
    std::string got;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < kMarker.size() ||
           got.compare(got.size() - kMarker.size(), kMarker.size(), kMarker) != 0) {
      if (std::chrono::steady_clock::now() > give_up) {
        throw std::runtime_error("the terminal output never arrived: " + got);
      }
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n > 0) got.append(chunk, static_cast<std::size_t>(n));
    }
    got.resize(got.size() - kMarker.size());
    return got;
  }

  // The user's terminal goes away: the slave side reads its end.
  void close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  static constexpr std::string_view kMarker = "<end of output>";
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace testkit
