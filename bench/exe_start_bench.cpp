// Starting an .EXE beside starting a .COM: the same small program (it prints a line through DOS
// and ends), once as a .COM image and once as an .EXE with a relocated data segment and its own
// stack, each run as a whole `command /C X` process started the same way. The difference is
// what reading the header, relocating and the arena cost. Each run's output is checked.
// --rounds=N (301).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/processes.h"
#include "testkit/program_code.h"
#include "testkit/temp_folder.h"

namespace {

constexpr const char* kText = "started\r\n$";

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

void add_text(testkit::ProgramCode& p) {
  for (const char* c = kText; *c != '\0'; ++c) p.bytes({static_cast<std::uint8_t>(*c)});
}

std::vector<std::uint8_t> com_image() {
  testkit::ProgramCode p;
  p.with_address({0xBA}, "text").bytes({0xB4, 0x09, 0xCD, 0x21});  // MOV DX,text ; 09h
  p.bytes({0xB8, 0x00, 0x4C, 0xCD, 0x21});                         // MOV AX,4C00h ; INT 21h
  p.label("text");
  add_text(p);
  return p.image();
}

std::vector<std::uint8_t> exe_file() {
  testkit::ProgramCode p(0);
  p.with_segment({0xB8}, 0x0002);                                   // MOV AX,seg text
  p.bytes({0x8E, 0xD8, 0xBA, 0x00, 0x00, 0xB4, 0x09, 0xCD, 0x21});  // MOV DS,AX ; MOV DX,0 ; 09h
  p.bytes({0xB8, 0x00, 0x4C, 0xCD, 0x21});                          // MOV AX,4C00h ; INT 21h
  while (p.size() < 0x20) p.bytes({0x90});
  add_text(p);
  return testkit::exe_file(p.image(), p.relocations(), {0x10, 0xFFFF, 0x0003, 0x0100, 0, 0});
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = static_cast<int>(bench::option(argc, argv, "rounds", 301));
  testkit::TempFolder work;
  work.write("SMALL.COM", text_of(com_image()));
  work.write("SMALL.EXE", text_of(exe_file()));
  if (chdir(work.path().c_str()) != 0) return 1;
  auto side = [&](const char* name, const char* program) {
    const std::string output = std::string(name) + ".out";
    return bench::Side{
        name, [&work, output] { work.write(output, ""); },
        [&work, program, output] {
          return bench::Process{{COMMAND_BINARY, "/C", program},
                                {{"DOSDECK_DRIVE_C", work.path()}},
                                "/dev/null",
                                work / output};
        },
        [&work, output] { return work.read(output) == "started\r\n"; }};
  };
  const bench::Comparison comparison{"command /C SMALL.EXE beside SMALL.COM",
                                     side("exe", "SMALL.EXE"), side("com", "SMALL.COM")};
  std::printf("whole processes, %d rounds interleaved; medians [quartiles]\n", rounds);
  return bench::compare(comparison, rounds) ? 0 : 1;
}
