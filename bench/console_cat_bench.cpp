// The console host's output path beside a terminal multiplexer's, both whole processes started
// the same way: `cat` of a large text inside `dosdeck --headless` and inside a detached tmux
// session of 80 x 25 (started, waited for, its screen taken, ended). After every run the last
// line of the text must be on the screen each of them shows. --mb=N (50) of text,
// --rounds=N (7). Prints medians with quartiles and the ratio of ours to tmux's.
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/processes.h"
#include "bench/screen_dump.h"
#include "testkit/temp_folder.h"

namespace {

// Lines of varied length, as a log or a listing has them, each numbered so the last is known.
std::string write_text(const std::string& path, long megabytes) {
  std::ofstream out(path, std::ios::binary);
  const std::string words = "the quick brown fox jumps over the lazy dog and keeps on running ";
  std::string line;
  const long target = megabytes * 1024 * 1024;
  long written = 0;
  for (long n = 0; written < target; ++n) {
    line = "line " + std::to_string(n) + ": " + words.substr(0, static_cast<std::size_t>(n * 7 % 60));
    out << line << '\n';
    written += static_cast<long>(line.size() + 1);
  }
  // As a screen shows it: blanks at the end of a row are not told apart from empty cells.
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = bench::option(argc, argv, "mb", 50);
  const int rounds = static_cast<int>(bench::option(argc, argv, "rounds", 7));
  testkit::TempFolder folder;
  const std::string text = folder.path() + "/text.txt";
  const std::string last_line = write_text(text, megabytes);
  const std::string ours_screen = folder.path() + "/ours.screen";
  const std::string tmux_screen = folder.path() + "/tmux.screen";
  const std::string socket = "dosdeck-bench-" + std::to_string(getpid());
  const std::vector<std::pair<std::string, std::string>> environment = {{"TERM", "xterm"}};

  // The tmux side as one process: a server of its own, the session's end waited for, the
  // screen taken, the server ended; all of it is timed, as the host's start and end are.
  const std::string tmux = "tmux -L " + socket + " -f /dev/null";
  const std::string tmux_run = tmux + " new-session -d -x 80 -y 25 'cat " + text + "; " + tmux +
                               " wait-for -S done; sleep 1000' && " + tmux + " wait-for done && " + tmux +
                               " capture-pane -p > " + tmux_screen + " && " + tmux +
                               " kill-server";

  const bench::Comparison comparison{
      "cat of " + std::to_string(megabytes) + " MB of text, 80x25",
      {"dosdeck", [&] { std::remove(ours_screen.c_str()); },
       [&] {
         return bench::Process{
             {DOSDECK_BINARY, "--headless", "--dump", ours_screen, "cat", text}, environment};
       },
       [&] { return bench::screen_ends_with(ours_screen, last_line); }},
      {"tmux", [&] { std::remove(tmux_screen.c_str()); },
       [&] { return bench::Process{{"sh", "-c", tmux_run}, environment}; },
       [&] { return bench::screen_ends_with(tmux_screen, last_line); }},
  };
  return bench::compare(comparison, rounds) ? 0 : 1;
}
