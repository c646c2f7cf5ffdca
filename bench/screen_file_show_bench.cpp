// Showing the largest screen file (a 63,900-byte text) into a file, `command /C S:\DOCS` beside
// `cat` of the same text, both whole processes started the same way. PLATGEN makes the screen
// file once, untimed. After every run the output file must hold the text as shown: a line feed,
// then the text. --rounds=N (21). Prints medians with quartiles and the ratios.
#include <cstdio>
#include <string>

#include "bench/processes.h"
#include "testkit/temp_folder.h"

int main(int argc, char** argv) {
  const int rounds = static_cast<int>(bench::option(argc, argv, "rounds", 21));
  testkit::TempFolder work;
  const std::string line = "\xBA DOCS     TXT      1234  3-07-94  1:45p \xB3 \xB1\xCC\xCD\xB5 \xBA\r\n";
  std::string text;
  while (text.size() < 63'900) text += line;
  text.resize(63'900);
  work.write("docs.txt", text);
  const std::pair<std::string, std::string> drive{"DOSDECK_DRIVE_S", work.path()};
  if (!bench::run_timed({{PLATGEN_BINARY, "S:\\DOCS.TXT", "S:\\DOCS"}, {drive}}) ||
      !work.exists("DOCS.com")) {
    std::printf("PLATGEN made no screen file\n");
    return 1;
  }
  const std::string output = work / "shown.txt";
  auto shown = [&](const std::string& expected) {
    return [&work, expected] { return work.read("shown.txt") == expected; };
  };

  std::printf("whole processes, %d rounds interleaved; medians [quartiles]\n", rounds);
  const bench::Comparison comparison{
      "screen file of 63,900 bytes",
      {"ours", nullptr,
       [&] {
         return bench::Process{{COMMAND_BINARY, "/C", "S:\\DOCS"},
                               {drive},
                               "/dev/null",
                               output};
       },
       shown("\n" + text)},
      {"cat", nullptr,
       [&] { return bench::Process{{"cat", work / "docs.txt"}, {}, "/dev/null", output}; },
       shown(text)}};
  return bench::compare(comparison, rounds) ? 0 : 1;
}
