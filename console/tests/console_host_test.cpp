// The console host with a real command in its pseudo-terminal: what it keeps for a program that
// never reads its input stays within its bound however long the program asks.
#include "console/console_host.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace console {
namespace {

// Ends the host once `enough` bytes were dropped, keeping the largest queue seen on the way.
class WatchingFrontend final : public Frontend {
 public:
  explicit WatchingFrontend(std::uint64_t enough) : enough_(enough) {}
  void attach(ConsoleHost& host) override { host_ = &host; }
  std::optional<Clock::time_point> deadline() const override { return std::nullopt; }
  void tick() override {
    if (host_ == nullptr) return;
    most_queued = std::max(most_queued, host_->queued_for_program());
    ++rounds;
    if (host_->dropped_for_program() >= enough_ || rounds > kMostRounds) host_->end(0);
  }

  static constexpr int kMostRounds = 200000;
  std::size_t most_queued = 0;
  int rounds = 0;

 private:
  std::uint64_t enough_;
  ConsoleHost* host_ = nullptr;
};

TEST(ConsoleHost, CursorReportsForAProgramThatNeverReadsStayWithinTheBound) {
  // Megabytes of cursor-position requests from a program that reads none of the reports.
  WatchingFrontend frontend(8 * 1024 * 1024);
  ConsoleHost host(frontend);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  host.start({"/bin/sh", "-c", "stty raw -echo; yes \"$(printf '\\033[6n')\""}, environment);
  host.run();
  EXPECT_LT(frontend.rounds, WatchingFrontend::kMostRounds) << "no report was dropped";
  EXPECT_GE(host.dropped_for_program(), 8u * 1024 * 1024);
  EXPECT_LE(frontend.most_queued, ConsoleHost::kMaxToProgram);
  // What is kept is whole reports only.
  EXPECT_GT(frontend.most_queued, 0u);
}

}  // namespace
}  // namespace console
