// Key-to-echo latency in a real terminal: the benchmark is the user's terminal (a
// pseudo-terminal of 80 x 25 it holds the master side of), types one key at a time and times
// each from the write of the key to the moment its echo appears in what the terminal is sent.
// Through dosdeck against through a detached tmux session of 80 x 25 (a client attached to it in
// the same terminal), both whole processes started the same way, one run of each a round, A and
// B interleaved; once with `cat` inside, once with the suite's interpreter at its prompt, and
// once with a .COM program that reads each key through the BIOS (INT 16h) and writes it through
// DOS (INT 21h function 02h), run by the interpreter inside dosdeck, against `cat` in tmux. Each
// run waits for the terminal to be made raw, types a warm-up key until it is echoed (not
// counted: it waits out the start), then the 26 letters, each once, at a typist's pace, so an
// echo can never be mistaken for an earlier one. --rounds=N (15). Prints the median, quartiles
// and worst of each side and the ratio of the medians.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/processes.h"
#include "testkit/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// What a terminal would print of the bytes it is sent: escape sequences (CSI, OSC and other
// strings, two- and three-byte escapes) are skipped, so a letter that ends a sequence is never
// taken for an echo.
class PrintedText {
 public:
  // Feeds bytes; true when `wanted` was printed among them.
  bool feed(const char* bytes, std::size_t size, char wanted) {
    bool seen = false;
    for (std::size_t i = 0; i < size; ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      switch (state_) {
        case State::kText:
          if (c == 0x1b) {
            state_ = State::kEscape;
          } else if (c == static_cast<unsigned char>(wanted)) {
            seen = true;
          }
          break;
        case State::kEscape:
          if (c == '[') {
            state_ = State::kCsi;
          } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
            state_ = State::kString;
          } else if (c >= 0x20 && c <= 0x2f) {
            state_ = State::kIntermediate;
          } else {
            state_ = State::kText;
          }
          break;
        case State::kCsi:
          if (c >= 0x40 && c <= 0x7e) state_ = State::kText;
          break;
        case State::kIntermediate:
          if (c >= 0x30 && c <= 0x7e) state_ = State::kText;
          break;
        case State::kString:
          if (c == 0x07) state_ = State::kText;
          if (c == 0x1b) state_ = State::kStringEscape;
          break;
        case State::kStringEscape:
          state_ = c == '\\' ? State::kText : State::kString;
          break;
      }
    }
    return seen;
  }

 private:
  enum class State { kText, kEscape, kCsi, kIntermediate, kString, kStringEscape };
  State state_ = State::kText;
};

struct Side {
  std::string name;
  std::vector<std::string> command;  // run in the terminal
  std::string cleanup;               // a shell command after each run (not timed)
};

class Run {
 public:
  explicit Run(const Side& side) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm", 1);
      std::vector<char*> argv;
      for (const std::string& a : side.command) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~Run() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Whatever it still writes is read, so it never blocks on a full terminal while ending.
      while (waitpid(pid_, nullptr, WNOHANG) == 0) read_for(std::chrono::milliseconds(10), 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0 && master_ >= 0; }

  // Waits until the program has taken the terminal out of its echoing line mode.
  bool wait_raw(std::chrono::milliseconds bound) {
    const Clock::time_point end = Clock::now() + bound;
    while (Clock::now() < end) {
      termios settings{};
      if (tcgetattr(master_, &settings) == 0 && (settings.c_lflag & (ECHO | ICANON)) == 0) return true;
      read_for(std::chrono::milliseconds(5), 0);
    }
    return false;
  }

  // Reads what the terminal is sent for up to `time`; true as soon as `wanted` is printed.
  bool read_for(std::chrono::microseconds time, char wanted) {
    const Clock::time_point end = Clock::now() + time;
    char buffer[65536];
    while (true) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(std::max<long>(left, 0))) <= 0) return false;
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      if (text_.feed(buffer, static_cast<std::size_t>(got), wanted)) return true;
      if (Clock::now() >= end) return false;
    }
  }

  // Types `key`; the time until its echo, or nothing when it did not come within a second.
  std::optional<double> type(char key, std::chrono::milliseconds bound) {
    const Clock::time_point pressed = Clock::now();
    if (write(master_, &key, 1) != 1) return std::nullopt;
    if (!read_for(bound, key)) return std::nullopt;
    return std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  PrintedText text_;
};

// One run: the latencies of the 26 letters, or nothing when the run failed.
std::optional<std::vector<double>> measure(const Side& side, std::mt19937& random) {
  std::vector<double> ms;
  {
    Run run(side);
    if (!run.started()) return std::nullopt;
    // Typed before the host has made the terminal raw, a key is echoed by the terminal itself.
    if (!run.wait_raw(std::chrono::seconds(10))) return std::nullopt;
    // The warm-up key waits out the start: typed again until it is echoed.
    bool warm = false;
    for (int tries = 0; tries < 50 && !warm; ++tries) {
      warm = run.type('#', std::chrono::milliseconds(200)).has_value();
    }
    if (!warm) return std::nullopt;
    run.read_for(std::chrono::milliseconds(100), 0);
    std::uniform_int_distribution<int> pause_ms(30, 90);
    for (char key = 'a'; key <= 'z'; ++key) {
      // A typist's pace, at no fixed phase to the host's frames.
      run.read_for(std::chrono::milliseconds(pause_ms(random)), 0);
      const std::optional<double> taken = run.type(key, std::chrono::seconds(1));
      if (!taken) return std::nullopt;
      ms.push_back(*taken);
    }
  }
  if (!side.cleanup.empty() && std::system(side.cleanup.c_str()) != 0) return std::nullopt;
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = static_cast<int>(bench::option(argc, argv, "rounds", 15));
  // The .COM program that echoes: MOV AH,0 ; INT 16h ; MOV DL,AL ; MOV AH,2 ; INT 21h ; JMP to
  // the start.
  const testkit::TempFolder folder;
  folder.write("KEYECHO.COM", std::string("\xB4\x00\xCD\x16\x88\xC2\xB4\x02\xCD\x21\xEB\xF4", 12));
  const std::string echo_program = folder / "KEYECHO.COM";
  // A tmux server of its own for each run: a socket just stopped cannot always be used again.
  int runs = 0;
  const auto in_tmux = [&](const std::string& program) -> Side {
    const std::string tmux = "tmux -L dosdeck-echo-bench-" + std::to_string(getpid()) + "-" +
                             std::to_string(++runs) + " -f /dev/null";
    return {"tmux",
            {"sh", "-c",
             tmux + " new-session -d -x 80 -y 25 '" + program + "' && exec " + tmux + " attach"},
            tmux + " kill-server 2>/dev/null; true"};
  };
  struct Comparison {
    std::string workload;
    std::function<Side(int)> side;
  };
  const Comparison comparisons[] = {
      {"cat",
       [&](int s) { return s == 0 ? Side{"dosdeck", {DOSDECK_BINARY, "cat"}, ""} : in_tmux("cat"); }},
      // The suite's interpreter: inside dosdeck its keys come from the host's keyboard buffer
      // and its echo goes back through the host; in tmux it reads and draws the terminal itself.
      {"the interpreter's prompt",
       [&](int s) {
         return s == 0 ? Side{"dosdeck", {DOSDECK_BINARY}, ""} : in_tmux(COMMAND_BINARY);
       }},
      // Keys through the host's BIOS to the .COM program, its echo through DOS, against a host
      // program's echo in tmux.
      {"a .COM program (INT 16h in, INT 21h out) against cat",
       [&](int s) {
         return s == 0 ? Side{"dosdeck", {DOSDECK_BINARY, COMMAND_BINARY, "/C", echo_program}, ""}
                       : in_tmux("cat");
       }},
  };
  std::mt19937 random(12345);
  for (const Comparison& c : comparisons) {
    std::vector<double> ms[2];
    for (int round = 0; round < rounds; ++round) {
      for (int k = 0; k < 2; ++k) {
        const int s = round % 2 == 0 ? k : 1 - k;  // A B, then B A
        const std::optional<std::vector<double>> got = measure(c.side(s), random);
        if (!got) {
          std::printf("key to echo, %s: %s FAILED in round %d\n", c.workload.c_str(),
                      s == 0 ? "dosdeck" : "tmux", round + 1);
          return 1;
        }
        ms[s].insert(ms[s].end(), got->begin(), got->end());
      }
    }
    const bench::Quartiles a = bench::quartiles(ms[0]);
    const bench::Quartiles b = bench::quartiles(ms[1]);
    const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf(
        "key to echo, %s, 80x25, %zu keys each: dosdeck %.3f ms [%.3f-%.3f] worst %.3f  "
        "tmux %.3f ms [%.3f-%.3f] worst %.3f  ratio %.3f\n",
        c.workload.c_str(), ms[0].size(), a.median, a.low, a.high, worst(ms[0]), b.median, b.low,
        b.high, worst(ms[1]), a.median / b.median);
    std::fflush(stdout);
  }
  return 0;
}
