// A suite program's DOS output inside the console host beside a host program's inside a
// terminal multiplexer, both whole processes: the interpreter's TYPE of a large code page 437
// text full of box drawing inside `dosdeck --headless`, and `cat` of the same text in UTF-8
// inside a detached tmux session of 80 x 25. The CPU time is the whole process tree's: the
// host waits for the interpreter, so the interpreter's time is in the host's. tmux's server
// leaves the tree it was started from, so its CPU is not in tmux's figure: compare its wall
// time. After every run the last line of the text must be on the screen each of them shows.
// --mb=N (19) of text, --rounds=N (5).
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/processes.h"
#include "bench/screen_dump.h"
#include "screen/cp437.h"
#include "testkit/temp_folder.h"

namespace {

struct Text {
  std::string last_line;  // as a screen shows it, in UTF-8
};

// Lines of about 78 bytes: a number, then runs of box drawing and shading (B0h-DFh) between
// words, as a drawn form or a listing of one has them. Written in code page 437 with CR LF,
// and again in UTF-8 with LF for the host program.
Text write_texts(const std::string& cp437_path, const std::string& utf8_path, long megabytes) {
  std::ofstream cp437_out(cp437_path, std::ios::binary);
  std::ofstream utf8_out(utf8_path, std::ios::binary);
  const std::string words = "form field total page ";
  const long target = megabytes * 1024 * 1024;
  long written = 0;
  std::string line;
  std::string utf8_line;
  for (long n = 0; written < target; ++n) {
    line = std::to_string(n) + " ";
    for (std::size_t i = 0; line.size() < 78; ++i) {
      if (i % 3 == 2) {
        line += words[(static_cast<std::size_t>(n) + i) % words.size()];
      } else {
        line += static_cast<char>(0xB0 + (n * 7 + static_cast<long>(i)) % 0x30);
      }
    }
    cp437_out << line << "\r\n";
    utf8_line = screen::cp437::to_text(line, screen::cp437::Charset::kUtf8);
    utf8_out << utf8_line << '\n';
    written += static_cast<long>(line.size() + 2);
  }
  while (!utf8_line.empty() && utf8_line.back() == ' ') utf8_line.pop_back();
  return {utf8_line};
}

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = bench::option(argc, argv, "mb", 19);
  const int rounds = static_cast<int>(bench::option(argc, argv, "rounds", 5));
  testkit::TempFolder folder;
  const std::string cp437_text = folder.path() + "/FORMS.TXT";
  const std::string utf8_text = folder.path() + "/forms.utf8";
  const Text text = write_texts(cp437_text, utf8_text, megabytes);
  const std::string ours_screen = folder.path() + "/ours.screen";
  const std::string tmux_screen = folder.path() + "/tmux.screen";
  // The interpreter runs in the folder of the text, which is its current DOS folder.
  if (chdir(folder.path().c_str()) != 0) return 1;
  const std::vector<std::pair<std::string, std::string>> environment = {{"TERM", "xterm"},
                                                                        {"LANG", "C.UTF-8"}};
  // A server of its own for every run: one just ended may still hold the last run's socket.
  int tmux_runs = 0;
  auto tmux_run = [&] {
    const std::string tmux = "tmux -L dosdeck-bench-" + std::to_string(getpid()) + "-" +
                             std::to_string(++tmux_runs) + " -f /dev/null";
    return tmux + " new-session -d -x 80 -y 25 'cat " + utf8_text + "; " + tmux +
           " wait-for -S done; sleep 1000' && " + tmux + " wait-for done && " + tmux +
           " capture-pane -p > " + tmux_screen + " && " + tmux + " kill-server";
  };

  const bench::Comparison comparison{
      "type of " + std::to_string(megabytes) + " MB of box drawing",
      {"dosdeck", [&] { std::remove(ours_screen.c_str()); },
       [&] {
         return bench::Process{{DOSDECK_BINARY, "--headless", "--dump", ours_screen, COMMAND_BINARY,
                                "/C", "type", "FORMS.TXT"},
                               environment};
       },
       [&] { return bench::screen_ends_with(ours_screen, text.last_line); }},
      {"tmux", [&] { std::remove(tmux_screen.c_str()); },
       [&] { return bench::Process{{"sh", "-c", tmux_run()}, environment}; },
       [&] { return bench::screen_ends_with(tmux_screen, text.last_line); }},
  };
  return bench::compare(comparison, rounds) ? 0 : 1;
}
